/*
 * Holds the display service's decisions apart from any page: callers pass in a reply or a status
 * and get back a value to act on. A reply map becomes a State, remember() keeps it in local
 * storage, and sections() turns that State into table rows. The switch and reminder checks only
 * return what is due; sending requests and showing alerts stay with the caller. Local storage is
 * touched in remember() and storedStatus() alone.
 */
#include "screens/more/display/DisplayPhoneFlow.h"

#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/Resources.h"

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

int integer(const QVariantMap& reply, const char* key)
{
    return int(ReplyValue::integerValue(reply.value(QString::fromLatin1(key))));
}

} // namespace

QString DisplayPhoneFlow::requestData(Operation op)
{
    // Indexed by the enum's value, so the order has to follow Operation: Stop is 3 and gives
    // "operate=stop". A new operation needs a word here and a key in progressKey(), or the index
    // runs past the array.
    static const char* const words[] = {"search", "open", "cancel", "stop", "recover"};
    return QStringLiteral("operate=") + QString::fromLatin1(words[int(op)]);
}

const char* DisplayPhoneFlow::progressKey(Operation op)
{
    static const char* const keys[] = {"check_state", "open_state", "auto_canner_state", "stop_state", "auto_open_state"};
    return keys[int(op)];
}

DisplayPhoneFlow::State DisplayPhoneFlow::stateFromReply(const QVariantMap& reply)
{
    return {integer(reply, "status"), integer(reply, "flag"), ReplyValue::text(reply.value(QStringLiteral("renewal_time")))};
}

QString DisplayPhoneFlow::storedTypeOfStatus(int status)
{
    // 1 and 2 trade places between the reply and the stored text: status 1 is kept as "2".
    // statusOfStoredType() undoes the swap, so the two have to change together.
    switch (status) {
    case 1: return QStringLiteral("2");
    case 2: return QStringLiteral("1");
    default: return QStringLiteral("0");
    }
}

void DisplayPhoneFlow::remember(const State& state)
{
    PublicFunction::setLocalDataString(storedTypeOfStatus(state.status), QString::fromLatin1(kStoredType));
    // Status 2 leaves the flag alone, so a reminder already shown is not repeated until the
    // service has been on again.
    if (state.status == 1)
        PublicFunction::setLocalDataBoolen(false, QString::fromLatin1(kShowRenewStateFlag));
}

int DisplayPhoneFlow::statusOfStoredType(const QString& stored)
{
    if (stored == QLatin1String("1"))
        return 2;
    if (stored == QLatin1String("2"))
        return 1;
    return 0;
}

int DisplayPhoneFlow::storedStatus()
{
    return statusOfStoredType(PublicFunction::getLocalStringDataValue(QString::fromLatin1(kStoredType)));
}

QString DisplayPhoneFlow::successText(const QString& reason)
{
    return QString(reason).replace(text("go_display"), text("come_display"));
}

QString DisplayPhoneFlow::refusalText(const QString& reason)
{
    return QString(reason).replace(QStringLiteral("去电"), QStringLiteral("来电"));
}

QList<DisplayPhoneFlow::Section> DisplayPhoneFlow::sections(const State& state)
{
    const QString service = text("setup_display_phone");
    // Any other status is drawn as never opened, even if the reply carried a flag or a validity.
    if (state.status != 1 && state.status != 2)
        return {Section{{Row{Row::Kind::Service, service, false, {}}}, {}}};
    return {
        Section{{Row{Row::Kind::Service, service, state.status == 1, {}}}, {}},
        Section{{Row{Row::Kind::Renewal, text("auto_renew"), state.autoRenewal(), {}}},
                text(state.autoRenewal() ? "auto_renew_open" : "auto_renew_close")},
        Section{{Row{Row::Kind::ValidTime, text("invalid_time"), false, state.validTime}}, {}},
    };
}

DisplayPhoneFlow::ServiceMove DisplayPhoneFlow::serviceSwitchMoved(bool on, int status)
{
    if (!on)
        return {Operation::Stop, false};
    return {Operation::Open, status == 0};
}

const char* DisplayPhoneFlow::confirmationKey(const QVariantMap& functionMore)
{
    // A missing key yields an empty map and then an empty text, which falls through to the base
    // account.
    const QString charge = functionMore.value(QStringLiteral("ios_outing_display"))
                               .toMap()
                               .value(QStringLiteral("ios_charge_account"))
                               .toString();
    if (charge == QLatin1String("balance"))
        return "charge_from_balanceAccount";
    if (charge == QLatin1String("free"))
        return "free_charge";
    return "charge_from_baseAccount";
}

bool DisplayPhoneFlow::renewalDue(const State& state, const QDate& today, bool shownForThisLapse)
{
    // No date known (the summary hands none over before an answer) is no date passed.
    if ((state.status != 1 && state.status != 2) || state.autoRenewal() || shownForThisLapse || state.validTime.isNull())
        return false;
    // The expired text needs its own test because its characters sort after digits. Zero-padded
    // year-month-day texts sort in calendar order, so comparing them as text is enough; a validity
    // equal to today has not passed yet.
    return state.validTime == QString::fromUtf8(kExpiredText) ||
           today.toString(QStringLiteral("yyyy-MM-dd")) > state.validTime;
}
