/*
 * Decides the More tab's content from the operator's switches, the stored settings and the system
 * messages, with no view involved. `model` puts each switch through `isOn` and keeps a row only if
 * its screen is available too. The offers mark lives in two stored settings, the period's start
 * and a touched flag: `offersNewMark` reads both and may start a new period, while `offersOpened`
 * sets only the flag.
 */
#include "screens/more/tab/MoreMenuFlow.h"

#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "platform/Resources.h"

#include <cstdlib>

using Resources::localized;

namespace MoreMenuFlow {

bool isOn(const QVariantMap& moreInfo, const char* key)
{
    // A missing key gives an empty map and then an invalid value, so an unknown switch counts as
    // off. The type check also turns down a number 1 or a boolean true.
    const QVariant entry = moreInfo.value(QLatin1String(key)).toMap().value(QStringLiteral("ios_function_open"));
    return entry.typeId() == QMetaType::QString && entry.toString() == QLatin1String("1");
}

QList<Section> model(const QVariantMap& moreInfo, const QString& accountId, const std::function<bool(int tag)>& available)
{
    // An empty `available` function lets every switched-on row through.
    auto row = [&](int tag, const char* switchKey, const QString& title, QList<Row>& into) {
        if (isOn(moreInfo, switchKey) && (!available || available(tag)))
            into << Row{tag, title};
    };
    QList<Section> sections;
    if (!accountId.isEmpty())
        sections << Section{{kAccountCardRow, localized("Personal_center")}};
    Section checkIn;
    row(kCheckInRow, kCheckInSwitch, QStringLiteral("每日领红包"), checkIn);
    if (!checkIn.isEmpty())
        sections << checkIn;
    Section menu;
    row(kOffersRow, kOffersSwitch, localized("Favourable_info"), menu);
    row(kDisplayNumberRow, kDisplayNumberSwitch, localized("setup_display_number"), menu);
    row(kBalanceRow, kBalanceSwitch, localized("Query_balance"), menu);
    row(kSetupRow, kSetupSwitch, localized("Setup"), menu);
    Section more;
    row(kActivitiesRow, kActivitiesSwitch, QString::fromUtf8(kActivitiesTitle), more);
    row(kInviteRow, kInviteSwitch, localized("Recommend"), more);
    row(kHelpRow, kHelpSwitch, localized("HelpCenter"), more);
    sections << menu << more;
    return sections;
}

bool offersNewMark(const QDateTime& now)
{
    const QVariant last = settings::lastShowNewBeforeFavourable.value();
    // The + 1 makes the limit inclusive: 172800 s after the start is still the old period, 172801
    // s begins a new one.
    if (last.typeId() == QMetaType::QDateTime && last.toDateTime().isValid() &&
        std::llabs(last.toDateTime().secsTo(now)) < kNewMarkPeriodSeconds + 1)
        return !settings::newBeforeFavourableTouch.value();
    settings::lastShowNewBeforeFavourable.setValue(now);
    // Without this reset, an opening in the last period would hide the mark in the new one from
    // the second call on.
    settings::newBeforeFavourableTouch.setValue(false);
    return true;
}

void offersOpened() { settings::newBeforeFavourableTouch.setValue(true); }

bool hasUnreadMessage()
{
    const auto messages = SysMessageConnection::allSysMessage();
    if (!messages)
        return false;
    // Null entries are skipped, and the first unread message ends the search.
    for (const auto& m : *messages)
        if (m && !m->msg_IsRead())
            return true;
    return false;
}

QString accountText(const QString& softwareName, const QString& accountId)
{
    return Resources::fillTemplate(localized("section_account"), {softwareName}) + accountId;
}

QString phoneText(const QString& mobile)
{
    return localized("bind_phone") + (mobile.isEmpty() ? localized("bind_phone_sub_title") : mobile);
}

} // namespace MoreMenuFlow
