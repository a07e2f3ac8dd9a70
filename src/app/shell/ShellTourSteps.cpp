// The shell's steps of the tour of the real client, after the dial tab's notices, with the
// demo account signed in:
//
//   1. "push-alert":       the demo operator sends the "notices" push of its push list
//                          (localplatform/demo/pushes.json): it reaches the running client
//                          through its push channel and shows as the push alert with its text;
//   2. "push-page":        the alert's "查看" tapped: the notice list opens by its page code
//                          (539) with the demo's notices; the platform hears which push was
//                          opened (push feedback);
//   3. "dial-balance-key": back on the dial tab, the plate's balance key (beside the number)
//                          opens the balance with the demo account's wallet.
//
// The driver offers step(), tap(), settle(), finishAnimations(), waitUntil() and tabs().
#include "tools/pavo-tour/steps/ScreenStack.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "core/DialExplainObj.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/TableView.h"

#include <QString>

#include <functional>

namespace shell_tour {

inline ui::AlertView* pushAlert()
{
    for (ui::AlertView* a : ui::AlertView::visibleAlerts())
        if (a->tag() == PavoClientDelegate::kPushAlertTag)
            return a;
    return nullptr;
}

} // namespace shell_tour

// `sendPush` sends a row of the demo's push list to the demo account and answers its id;
// `opened` tells whether the platform heard that a push id was opened.
template <typename TourDriver>
bool shellTourSteps(TourDriver& tour, const std::function<QString(const QString& row)>& sendPush,
                    const std::function<bool(const QString& id)>& opened)
{
    using namespace shell_tour;
    using tour_screens::need;
    using tour_screens::topScreen;
    bool ok = true;
    QString id;

    ok &= tour.step(QStringLiteral("push-alert"), [&](QString* why) {
        if (!sendPush)
            return tour_screens::fail(why, QStringLiteral("no platform to send a push"));
        // A person looks at the window: the push comes as the window's alert.
        PavoApplication::shared().becomeActive();
        id = sendPush(QStringLiteral("notices"));
        if (id.isEmpty()) {
            *why = QStringLiteral("the demo operator has no \"notices\" push");
            return false;
        }
        if (!tour.waitUntil([] { return pushAlert() != nullptr; }, 30000)) {
            *why = QStringLiteral("push %1 did not reach the client").arg(id);
            return false;
        }
        tour.finishAnimations();
        *why = pushAlert()->message();
        return true;
    });

    ok &= tour.step(QStringLiteral("push-page"), [&](QString* why) {
        ui::AlertView* alert = pushAlert();
        if (!alert) {
            *why = QStringLiteral("no push alert");
            return false;
        }
        tour.tap(need(alert->buttonAtIndex(1), QStringLiteral("\"查看\" button")));
        tour.finishAnimations();
        auto* list = topScreen<NoticeViewController>();
        const int notices = int(DialExplainObj::assistantNotices().size());
        if (!list || notices == 0 || !list->noticeTable() || list->noticeTable()->numberOfRowsInSection(0) != notices) {
            *why = QStringLiteral("the notice list did not open with the %1 notices").arg(notices);
            return false;
        }
        if (!opened || !tour.waitUntil([&] { return opened(id); }, 10000)) {
            *why = QStringLiteral("the platform did not hear that push %1 was opened").arg(id);
            return false;
        }
        return true;
    });

    ok &= tour.step(QStringLiteral("dial-balance-key"), [&](QString* why) {
        if (auto* list = topScreen<NoticeViewController>())
            list->backToPreController();
        tour.finishAnimations();
        DialViewController& dial = DialViewController::shareInstance();
        need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        tour.finishAnimations();
        if (!dial.isDialPlateShown())
            dial.showDialPlate(true);
        tour.finishAnimations();
        tour.tap(need(need(dial.myDialPlateView(), QStringLiteral("dial plate"))->balanceBtn(),
                      QStringLiteral("balance key")));
        tour.finishAnimations();
        if (!topScreen<QueryBalanceViewController>()) {
            *why = QStringLiteral("the balance did not open");
            return false;
        }
        tour.wait(1000);  // the wallet's answer, for the picture
        tour.finishAnimations();
        return true;
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool shellTour(TourDriver& tour, const TourContext& context)
{
    shellTourSteps(tour, context.sendPush, context.pushOpened);
    return true;
}
#endif
