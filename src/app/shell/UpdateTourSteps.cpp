// The application delegate's alerts about new versions in the tour of the real client, with
// the demo account signed in; each comes from the demo operator's configuration as its console
// turns it, at the client's next start (as a person quits the client and starts it again):
//
//   1. "update-alert":             the operator announces version 1.1.0: the configuration
//                                  asked for 3 s after the start brings it, and the client
//                                  offers it ("发现新版本", "以后再说" / "立即更新");
//   2. "update-alert-later":       "以后再说": the alert goes, the client runs on (this start
//                                  also heard that the client's certificate runs out);
//   3. "expiry-reminder":          started again: the reminder that the enterprise version runs
//                                  out on the operator's date, at once (once a day);
//   4. "expiry-reminder-closed":   its "取消";
//   5. "update-alert-forced":      the operator makes 1.1.0 a version every client must take:
//                                  started again, the forced alert ("版本更新");
//   6. "update-alert-forced-ends": "立即更新": the download page is handed to the desktop and
//                                  the client ends to be updated; the operator takes the
//                                  announcement back and the client is started again.
//
// The driver offers step(), tap(), settle(), finishAnimations() and waitUntil().
#include "tools/pavo-tour/steps/ScreenStack.h"

#include "app/shell/PavoClientDelegate.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "localplatform/demo/DemoConfiguration.h"
#include "platform/Resources.h"
#include "ui/AlertView.h"
#include "ui/Button.h"

#include <QDate>
#include <QString>

#include <functional>

namespace update_tour {

// "yyyy-MM-dd" as the reminder writes it: "2026年5月14日".
inline QString dayInWords(const QString& day)
{
    const QDate d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()) : day;
}

} // namespace update_tour

// `announce` and `expire` turn the demo operator's console; `relaunch` quits the client and
// starts it again on its folder; `termination` is the exit status the client asked for (-1:
// none).
template <typename TourDriver>
bool updateTourSteps(TourDriver& tour, const std::function<void(localplatform::DemoConfiguration::Update)>& announce,
                     const std::function<void(bool)>& expire, const std::function<bool(QString*)>& relaunch,
                     const std::function<int()>& termination)
{
    using namespace update_tour;
    using Update = localplatform::DemoConfiguration::Update;
    using Resources::localizedString;
    const QString version = QString::fromLatin1(localplatform::DemoConfiguration::kNewVersion);
    bool ok = true;

    // The alert `tag` on the window after a new start, within the configuration's 3 s and its
    // answer; null (with why) when it does not come.
    auto startAgainFor = [&](int tag, QString* why) -> ui::AlertView* {
        if (!relaunch(why))
            return nullptr;
        if (!tour.waitUntil([&] { return ui::AlertView::visibleAlert(tag) != nullptr; }, 15000)) {
            *why = QStringLiteral("no alert %1 within 15 s of the start").arg(tag);
            return nullptr;
        }
        tour.finishAnimations();
        return ui::AlertView::visibleAlert(tag);
    };
    // Taps the alert's button `index`; whether the alert went.
    auto answer = [&](int tag, int index, QString* why) {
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
    };

    ok &= tour.step(QStringLiteral("update-alert"), [&](QString* why) {
        if (!announce || !expire || !relaunch || !termination)
            return tour_screens::fail(why, QStringLiteral("the tour cannot turn the operator's console"));
        announce(Update::Offered);
        expire(true);
        ui::AlertView* alert = startAgainFor(PavoClientDelegate::kUpdateAlertTag, why);
        if (!alert)
            return false;
        *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
        return alert->title() == localizedString(QStringLiteral("unForeceUpdata_title")) && alert->message().contains(version) &&
               alert->buttonTitleAtIndex(0) == localizedString(QStringLiteral("updata_wait")) &&
               alert->buttonTitleAtIndex(1) == localizedString(QStringLiteral("updata_now"));
    });
    if (!ok) {
        if (announce && expire) {
            announce(Update::None);
            expire(false);
        }
        return false;
    }

    ok &= tour.step(QStringLiteral("update-alert-later"), [&](QString* why) {
        if (!answer(PavoClientDelegate::kUpdateAlertTag, 0, why))
            return false;
        if (termination() != -1) {
            *why = QStringLiteral("the client asked to end (%1)").arg(termination());
            return false;
        }
        const QString expiry = settings::cerExpirationDate.value();
        *why += QStringLiteral("; the client runs on, and holds the certificate's end, %1").arg(expiry);
        return expiry == QString::fromStdString(localplatform::DemoConfiguration::certificateExpiryDay());
    });

    ok &= tour.step(QStringLiteral("expiry-reminder"), [&](QString* why) {
        announce(Update::None);
        ui::AlertView* alert = startAgainFor(PavoClientDelegate::kExpiryAlertTag, why);
        if (!alert)
            return false;
        const QString day = dayInWords(QString::fromStdString(localplatform::DemoConfiguration::certificateExpiryDay()));
        *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
        return alert->message().contains(day) && alert->message().contains(QStringLiteral("就要过期了")) &&
               alert->buttonTitleAtIndex(0) == localizedString(QStringLiteral("downtip"));
    });

    ok &= tour.step(QStringLiteral("expiry-reminder-closed"), [&](QString* why) {
        return answer(PavoClientDelegate::kExpiryAlertTag, 1, why);
    });

    ok &= tour.step(QStringLiteral("update-alert-forced"), [&](QString* why) {
        expire(false);
        announce(Update::Forced);
        ui::AlertView* alert = startAgainFor(PavoClientDelegate::kUpdateAlertTag, why);
        if (!alert)
            return false;
        *why = QStringLiteral("\"%1\": %2").arg(alert->title(), alert->message());
        return alert->title() == localizedString(QStringLiteral("forceUpdata_title")) && alert->message().contains(version);
    });

    ok &= tour.step(QStringLiteral("update-alert-forced-ends"), [&](QString* why) {
        if (!answer(PavoClientDelegate::kUpdateAlertTag, 1, why))
            return false;
        const int status = termination();
        if (status != 0) {
            *why += QStringLiteral("; the client did not end (%1)").arg(status);
            return false;
        }
        const QString ended = *why;
        announce(Update::None);
        if (!relaunch(why))
            return false;
        tour.finishAnimations();
        *why = ended + QStringLiteral("; the client ended to be updated (status 0); the operator took the "
                                      "announcement back and the client started again");
        return true;
    });
    // The console as it was, whatever happened above.
    announce(Update::None);
    expire(false);
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool updateTour(TourDriver& tour, const TourContext& context)
{
    updateTourSteps(tour, context.announceUpdate, context.expireCertificate, context.relaunch, context.clientTermination);
    return true;
}
#endif
