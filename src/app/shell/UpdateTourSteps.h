#pragma once
// The application delegate's alerts about new versions in the tour of the real client, with
// the demo account signed in. Each comes from the demo operator's configuration as its console
// turns it, at the client's next start (as a person quits the client and starts it again): a
// new version offered and put off, the reminder that the client's certificate runs out, and
// the version made one every client must take, whose answer ends the client to be updated.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"

#include "app/shell/ServerMessages.h"
#include "core/SettingKeys.h"
#include "localplatform/demo/DemoConfiguration.h"
#include "platform/Resources.h"
#include "ui/AlertView.h"
#include "ui/Button.h"

#include <QDate>
#include <QString>

#include <functional>

namespace update_tour {

using Update = localplatform::DemoConfiguration::Update;

struct UpdateState {
    // The demo operator's console: a new version announced, the certificate running out.
    const std::function<void(Update)>& announce;
    const std::function<void(bool)>& expire;
    // Quits the client and starts it again on its folder.
    const std::function<bool(QString*)>& relaunch;
    // The exit status the client asked for (-1: none).
    const std::function<int()>& termination;
};

// "yyyy-MM-dd" as the reminder writes it: "2026年5月14日".
inline QString dayInWords(const QString& day)
{
    const QDate d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()) : day;
}

inline QString newVersion() { return QString::fromLatin1(localplatform::DemoConfiguration::kNewVersion); }

inline QString certificateExpiryDay()
{
    return QString::fromStdString(localplatform::DemoConfiguration::certificateExpiryDay());
}

// The alert `tag` on the window after a new start, within the configuration's 3 s and its
// answer; null (with why) when it does not come.
template <typename Tour>
ui::AlertView* startAgainFor(Tour& tour, UpdateState& s, int tag, QString* why)
{
    if (!s.relaunch(why))
        return nullptr;
    if (!tour.waitUntil([&] { return ui::AlertView::visibleAlert(tag) != nullptr; }, 15000)) {
        *why = QStringLiteral("no alert %1 within 15 s of the start").arg(tag);
        return nullptr;
    }
    tour.finishAnimations();
    return ui::AlertView::visibleAlert(tag);
}

// Taps the alert's button `index`; whether the alert went.
template <typename Tour>
bool answer(Tour& tour, int tag, int index, QString* why)
{
    ui::AlertView* alert = ui::AlertView::visibleAlert(tag);
    ui::Button* button = alert ? alert->buttonAtIndex(index) : nullptr;
    if (!button) {
        *why = QStringLiteral("no alert %1 with a button %2").arg(tag).arg(index);
        return false;
    }
    const QString title = alert->buttonTitleAtIndex(index);
    tour.tap(button);
    tour.finishAnimations();
    if (!tour.waitUntil([&] { return ui::AlertView::visibleAlert(tag) == nullptr; }, 3000)) {
        *why = QStringLiteral("\"%1\" tapped, the alert is still up").arg(title);
        return false;
    }
    *why = QStringLiteral("\"%1\" tapped: the alert went").arg(title);
    return true;
}

// The operator announces the new version (and that the certificate runs out): the
// configuration asked for 3 s after the start brings it, and the client offers it
// ("发现新版本", "以后再说" / "立即更新").
template <typename Tour>
bool updateOffered(Tour& tour, UpdateState& s, QString* why)
{
    using Resources::localizedString;
    if (!s.announce || !s.expire || !s.relaunch || !s.termination)
        return tour_screens::fail(why, QStringLiteral("the tour cannot turn the operator's console"));
    s.announce(Update::Offered);
    s.expire(true);
    ui::AlertView* alert = startAgainFor(tour, s, ServerMessages::kUpdateAlertTag, why);
    if (!alert)
        return false;
    *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
    return alert->title() == localizedString(QStringLiteral("unForeceUpdata_title")) && alert->message().contains(newVersion()) &&
           alert->buttonTitleAtIndex(0) == localizedString(QStringLiteral("updata_wait")) &&
           alert->buttonTitleAtIndex(1) == localizedString(QStringLiteral("updata_now"));
}

// "以后再说": the alert goes, the client runs on (this start also heard that the client's
// certificate runs out).
template <typename Tour>
bool updatePutOff(Tour& tour, UpdateState& s, QString* why)
{
    if (!answer(tour, ServerMessages::kUpdateAlertTag, 0, why))
        return false;
    if (s.termination() != -1) {
        *why = QStringLiteral("the client asked to end (%1)").arg(s.termination());
        return false;
    }
    const QString expiry = settings::cerExpirationDate.value();
    *why += QStringLiteral("; the client runs on, and holds the certificate's end, %1").arg(expiry);
    return expiry == certificateExpiryDay();
}

// Started again: the reminder that the enterprise version runs out on the operator's date, at
// once (once a day).
template <typename Tour>
bool expiryReminded(Tour& tour, UpdateState& s, QString* why)
{
    s.announce(Update::None);
    ui::AlertView* alert = startAgainFor(tour, s, ServerMessages::kExpiryAlertTag, why);
    if (!alert)
        return false;
    const QString day = dayInWords(certificateExpiryDay());
    *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
    // The template filled with the packaged software name, "Pavo", then its own "电话".
    const QString expected =
        QStringLiteral("你当前使用的企业版Pavo电话%1就要过期了，赶紧更新最新的版本，谢谢支持").arg(day);
    return alert->message() == expected &&
           alert->buttonTitleAtIndex(0) == Resources::localizedString(QStringLiteral("downtip"));
}

// Its "取消".
template <typename Tour>
bool expiryReminderClosed(Tour& tour, UpdateState&, QString* why)
{
    return answer(tour, ServerMessages::kExpiryAlertTag, 1, why);
}

// The operator makes the version one every client must take: started again, the forced alert
// ("版本更新").
template <typename Tour>
bool updateForced(Tour& tour, UpdateState& s, QString* why)
{
    s.expire(false);
    s.announce(Update::Forced);
    ui::AlertView* alert = startAgainFor(tour, s, ServerMessages::kUpdateAlertTag, why);
    if (!alert)
        return false;
    *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
    return alert->title() == Resources::localizedString(QStringLiteral("forceUpdata_title")) &&
           alert->message().contains(newVersion());
}

// "立即更新": the download page is handed to the desktop and the client ends to be updated;
// the operator takes the announcement back and the client is started again.
template <typename Tour>
bool forcedUpdateEndsTheClient(Tour& tour, UpdateState& s, QString* why)
{
    if (!answer(tour, ServerMessages::kUpdateAlertTag, 1, why))
        return false;
    const int status = s.termination();
    if (status != 0) {
        *why += QStringLiteral("; the client did not end (%1)").arg(status);
        return false;
    }
    const QString ended = *why;
    s.announce(Update::None);
    if (!s.relaunch(why))
        return false;
    tour.finishAnimations();
    *why = ended + QStringLiteral("; the client ended to be updated (status 0); the operator took the "
                                  "announcement back and the client started again");
    return true;
}

} // namespace update_tour

// `announce` and `expire` turn the demo operator's console; `relaunch` quits the client and
// starts it again on its folder; `termination` is the exit status the client asked for (-1:
// none).
template <typename Tour>
bool updateTourSteps(Tour& tour, const std::function<void(localplatform::DemoConfiguration::Update)>& announce,
                     const std::function<void(bool)>& expire, const std::function<bool(QString*)>& relaunch,
                     const std::function<int()>& termination)
{
    using namespace update_tour;
    static constexpr TourStep<Tour, UpdateState> steps[] = {
        {"update-alert", &updateOffered<Tour>, OnFailure::StopsGroup},
        {"update-alert-later", &updatePutOff<Tour>},
        {"expiry-reminder", &expiryReminded<Tour>},
        {"expiry-reminder-closed", &expiryReminderClosed<Tour>},
        {"update-alert-forced", &updateForced<Tour>},
        {"update-alert-forced-ends", &forcedUpdateEndsTheClient<Tour>},
    };
    UpdateState state{announce, expire, relaunch, termination};
    const bool ok = runTourSteps(tour, state, steps);
    // The console as it was, whatever happened above.
    if (announce && expire) {
        announce(Update::None);
        expire(false);
    }
    return ok;
}
