#pragma once
// The shell's steps of the tour of the real client, after the dial tab's notices, with the
// demo account signed in: a push of the demo operator's push list (localplatform/demo/
// pushes.json) reaches the running client as its alert, the alert opens the notice list by the
// push's page code (and the platform hears which push was opened), and back on the dial tab
// the plate's balance key opens the balance. What the shell opens here are screens of the
// calling and the recharge groups: the steps cross the groups, and stand with the tour's other
// walk across them (ReachTourSteps.h), not beside the shell.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/PushMessages.h"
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

struct ShellState {
    // Sends a row of the demo's push list to the demo account and answers its id.
    const std::function<QString(const QString& row)>& sendPush;
    // Whether the platform heard that a push id was opened.
    const std::function<bool(const QString& id)>& opened;
    QString id;  // the push sent
};

inline ui::AlertView* pushAlert()
{
    for (ui::AlertView* a : ui::AlertView::visibleAlerts())
        if (a->tag() == PushMessages::kPushAlertTag)
            return a;
    return nullptr;
}

template <typename Tour>
bool pushArrives(Tour& tour, ShellState& s, QString* why)
{
    if (!s.sendPush)
        return tour_screens::fail(why, QStringLiteral("no platform to send a push"));
    // A person looks at the window: the push comes as the window's alert.
    PavoApplication::shared().becomeActive();
    s.id = s.sendPush(QStringLiteral("notices"));
    if (s.id.isEmpty())
        return tour_screens::fail(why, QStringLiteral("the demo operator has no \"notices\" push"));
    if (!tour.waitUntil([] { return pushAlert() != nullptr; }, 30000))
        return tour_screens::fail(why, QStringLiteral("push %1 did not reach the client").arg(s.id));
    tour.finishAnimations();
    *why = pushAlert()->message();
    return true;
}

template <typename Tour>
bool pushOpensItsPage(Tour& tour, ShellState& s, QString* why)
{
    ui::AlertView* alert = pushAlert();
    if (!alert)
        return tour_screens::fail(why, QStringLiteral("no push alert"));
    tour.tap(tour_screens::need(alert->buttonAtIndex(1), QStringLiteral("\"查看\" button")));
    tour.finishAnimations();
    auto* list = tour_screens::topScreen<NoticeViewController>();
    const int notices = int(DialExplainObj::assistantNotices().size());
    if (!list || notices == 0 || !list->noticeTable() || list->noticeTable()->numberOfRowsInSection(0) != notices)
        return tour_screens::fail(why, QStringLiteral("the notice list did not open with the %1 notices").arg(notices));
    if (!s.opened || !tour.waitUntil([&] { return s.opened(s.id); }, 10000))
        return tour_screens::fail(why, QStringLiteral("the platform did not hear that push %1 was opened").arg(s.id));
    return true;
}

template <typename Tour>
bool balanceKeyOpensTheBalance(Tour& tour, ShellState&, QString* why)
{
    using tour_screens::need;
    if (auto* list = tour_screens::topScreen<NoticeViewController>())
        list->backToPreController();
    tour.finishAnimations();
    DialViewController& dial = DialViewController::shareInstance();
    need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
    tour.finishAnimations();
    if (!dial.isDialPlateShown())
        dial.showDialPlate(true);
    tour.finishAnimations();
    tour.tap(need(need(dial.myDialPlateView(), QStringLiteral("dial plate"))->balanceBtn(), QStringLiteral("balance key")));
    tour.finishAnimations();
    if (!tour_screens::topScreen<QueryBalanceViewController>())
        return tour_screens::fail(why, QStringLiteral("the balance did not open"));
    tour.wait(1000);  // the wallet's answer, for the picture
    tour.finishAnimations();
    return true;
}

} // namespace shell_tour

// `sendPush` sends a row of the demo's push list to the demo account and answers its id;
// `opened` tells whether the platform heard that a push id was opened.
template <typename Tour>
bool shellTourSteps(Tour& tour, const std::function<QString(const QString& row)>& sendPush,
                    const std::function<bool(const QString& id)>& opened)
{
    using namespace shell_tour;
    static constexpr TourStep<Tour, ShellState> steps[] = {
        {"push-alert", &pushArrives<Tour>},
        {"push-page", &pushOpensItsPage<Tour>},
        {"dial-balance-key", &balanceKeyOpensTheBalance<Tour>},
    };
    ShellState state{sendPush, opened, QString()};
    return runTourSteps(tour, state, steps);
}
