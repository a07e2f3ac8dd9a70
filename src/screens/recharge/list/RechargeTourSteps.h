#pragma once
// The recharge tab on the demo operator: a goods and its pay types, a payment on the wallet's
// web page that the platform credits, an operator card sent through its form, and the brand's
// card with its length message and its redemption; then back on the tab.
#include "tools/pavo-tour/steps/PageElement.h"
#include "tools/pavo-tour/steps/PlatformBalance.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/PavoAdView.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListTableCell.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/SelectPayTypeCell.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace recharge_tour {

using tour_balance::balance;
using tour_screens::fail;
using tour_screens::tapAlertButton;
using tour_screens::topAlert;
using tour_web::elementRect;

// What the steps hand on: the screens they reached, and the balance before the payment.
struct RechargeState {
    std::shared_ptr<RechargeListViewController> list;
    RechargeSelectPayTypeViewController* payTypes = nullptr;
    PaymentPageViewController* page = nullptr;
    QString before;
    RechargeInPutViewController* form = nullptr;
    // The tab showed its goods: the steps after it ran, and the group leaves the screens it
    // opened.
    bool tabShown = false;

    ui::NavigationController* nav() const { return list ? list->navigationController() : nullptr; }
    ui::ViewController* top() const { return nav() ? nav()->topViewController() : nullptr; }
};

inline ui::TableViewCell* rowOf(ui::TableView* table, int row) { return table ? table->cellForRowAtIndexPath({0, row}) : nullptr; }

// The success box stays its two seconds and takes the taps meanwhile; as a person would,
// wait for it to go before leaving the screen, so that what comes next starts on the tabs.
template <typename Tour>
void leaveCardScreen(Tour& tour, const RechargeState& state)
{
    tour.waitUntil([&] { return !state.nav() || !ui::ProgressHUD::HUDForView(state.nav()->view()); }, 5000);
    if (state.nav())
        state.nav()->popViewControllerAnimated(true);
    tour.finishAnimations();
}

// The recharge tab (tab 2) tapped: the brand's card and the demo's three goods, the ad strip
// and the promotion line.
template <typename Tour>
bool showTab(Tour& tour, RechargeState& state, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    state.list = tabs ? std::dynamic_pointer_cast<RechargeListViewController>(tabs->viewControllers().value(2)) : nullptr;
    RechargeListViewController* list = state.list.get();
    if (!list || tabs->tabBarButtons().size() < 3)
        return fail(why, QStringLiteral("tab 2 is not the recharge list"));
    // Back to the tabs from what the steps before left open, as the desktop's back key does.
    for (int i = 0; i < 8 && !tour.window().isAncestorOf(tabs->tabBarButtons().at(2)); ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
    if (!tour.window().isAncestorOf(tabs->tabBarButtons().at(2)))
        return fail(why, QStringLiteral("the tab bar is not on the window"));
    tour.tap(tabs->tabBarButtons().at(2));
    tour.finishAnimations();
    // The demo's three goods, and its store goods after them (the store's steps).
    if (!tour.waitUntil([&] { return list->drawnGoods().size() >= 3; }, 5000))
        return fail(why, QStringLiteral("%1 goods drawn").arg(list->drawnGoods().size()));
    auto* first = dynamic_cast<RechargeListTableCell*>(rowOf(list->listTableView(), 1));
    if (!first || first->leftTextLabel()->text() != QStringLiteral("30元"))
        return fail(why, QStringLiteral("the first goods row is not 30元"));
    if (!list->adView() || !list->showLabel() || !list->listTableView())
        return fail(why, QStringLiteral("no ad strip or promotion line over the goods"));
    // The tip of the day has its time; the picture shows the list under it.
    tour.wait(200);
    *why = QStringLiteral("%1 rows, strip of %2 ads, line \"%3\"")
               .arg(list->listTableView()->numberOfRowsInSection(0))
               .arg(list->adView()->adInfoList().size())
               .arg(list->showLabel()->text());
    state.tabShown = true;
    return true;
}

// The first goods (30元套餐) tapped: the pay types open with it.
template <typename Tour>
bool openGoods(Tour& tour, RechargeState& state, QString* why)
{
    state.list->doMissTipAction();
    tour.finishAnimations();
    tour.tap(rowOf(state.list->listTableView(), 1));
    tour.finishAnimations();
    state.payTypes = dynamic_cast<RechargeSelectPayTypeViewController*>(state.top());
    if (!state.payTypes)
        return fail(why, QStringLiteral("the pay types did not open"));
    *why = tour_screens::need(state.payTypes->chooseMoneyInfoLabel(), QStringLiteral("amount line"))->text();
    return state.payTypes->accountInfo().goodIDStr == QStringLiteral("1");
}

// The demo's six pay types listed, each with its icon.
template <typename Tour>
bool listPayTypes(Tour&, RechargeState& state, QString* why)
{
    RechargeSelectPayTypeViewController* payTypes = state.payTypes;
    if (!payTypes || state.top() != payTypes)
        return fail(why, QStringLiteral("not on the pay types"));
    tour_screens::need(payTypes->mainTableView(), QStringLiteral("pay types table"));
    QStringList names;
    for (int r = 0; r < payTypes->mainTableView()->numberOfRowsInSection(0); ++r)
        if (auto* cell = dynamic_cast<SelectPayTypeCell*>(rowOf(payTypes->mainTableView(), r)))
            names << cell->descriptLable()->text();
    *why = names.join(QStringLiteral(", "));
    return names.size() == 6 && names.first() == QStringLiteral("支付宝网页支付");
}

// The wallet's web page (the demo operator's gateway) opened in the client's web view from the
// first pay type.
template <typename Tour>
bool openWebPayPage(Tour& tour, RechargeState& state, QString* why)
{
    if (!state.payTypes || state.top() != state.payTypes)
        return fail(why, QStringLiteral("not on the pay types"));
    state.before = balance(tour);
    auto* row = dynamic_cast<SelectPayTypeCell*>(rowOf(state.payTypes->mainTableView(), 0));
    tour.tap(tour_screens::need(row, QStringLiteral("web payment row"))->payButton());
    tour.waitUntil([&] { return (state.page = dynamic_cast<PaymentPageViewController*>(state.top())) != nullptr; }, 5000);
    PaymentPageViewController* page = state.page;
    if (!page)
        return fail(why, QStringLiteral("the wallet's web page did not open"));
    tour.finishAnimations();
    if (!tour.waitUntil([&] { return page->loadingIndicator() == nullptr; }, 15000))
        return fail(why, QStringLiteral("the wallet's web page did not load"));
    // The page has drawn once its button has a place.
    tour.waitUntil([&] { return !elementRect(tour, page->mainWebView(), QStringLiteral("pay")).isEmpty(); }, 5000);
    tour.wait(300);
    *why = QUrl(page->url()).path();
    return true;
}

// The page's pay button tapped: its return to the client's scheme caught, the success box
// shown, and the balance the platform answers 30 yuan higher.
template <typename Tour>
bool payOnWebPage(Tour& tour, RechargeState& state, QString* why)
{
    if (!state.page || state.top() != state.page)
        return fail(why, QStringLiteral("not on the wallet's web page"));
    const QRectF pay = elementRect(tour, state.page->mainWebView(), QStringLiteral("pay"));
    if (pay.isEmpty())
        return fail(why, QStringLiteral("no pay button on the wallet's page"));
    tour.tap(pay.center());
    // Two page loads in the page's process and the way back to the client.
    if (!tour.waitUntil([&] { return topAlert() != nullptr; }, 30000))
        return fail(why, QStringLiteral("no success box after the payment"));
    tour.finishAnimations();
    const QString text = topAlert()->message();
    const bool back = state.top() == state.payTypes;
    const QString after = balance(tour);
    *why = QStringLiteral("\"%1\", balance %2 -> %3").arg(text, state.before, after);
    return back && text == QStringLiteral("正在为您核实支付情况，请在2分钟后查询余额") &&
           qRound((after.toDouble() - state.before.toDouble()) * 100) == 3000;
}

// The web payment's box closed, and the first operator's card form: its number (grouped by
// four) and password typed.
template <typename Tour>
bool fillOperatorCard(Tour& tour, RechargeState& state, QString* why)
{
    tapAlertButton(tour, topAlert(), 0);  // the web payment's box
    if (!state.payTypes || state.top() != state.payTypes)
        return fail(why, QStringLiteral("not on the pay types"));
    auto* row = dynamic_cast<SelectPayTypeCell*>(rowOf(state.payTypes->mainTableView(), 3));
    tour.tap(tour_screens::need(row, QStringLiteral("operator card row"))->payButton());
    tour.finishAnimations();
    state.form = dynamic_cast<RechargeInPutViewController*>(state.top());
    RechargeInPutViewController* form = state.form;
    if (!form)
        return fail(why, QStringLiteral("the card form did not open"));
    tour.tap(form->cardTextField());
    tour.type(QStringLiteral("1380013800012345"));
    tour.tap(form->pwdTextField());
    tour.type(QStringLiteral("88886666"));
    tour.settle();
    *why = QStringLiteral("card shown as \"%1\"").arg(form->cardTextField()->text());
    return form->cardTextField()->text() == QStringLiteral("1380 0138 0001 2345");
}

// The card sent: the platform accepts it, the goods is covered, the form closes under the
// success box.
template <typename Tour>
bool sendOperatorCard(Tour& tour, RechargeState& state, QString* why)
{
    if (!state.form || state.top() != state.form)
        return fail(why, QStringLiteral("not on the card form"));
    tour.tap(state.form->okButton());
    if (!tour.waitUntil([&] { return topAlert() != nullptr; }, 5000))
        return fail(why, QStringLiteral("no answer to the card"));
    tour.finishAnimations();
    *why = QStringLiteral("\"%1\", the form closed: %2").arg(topAlert()->message()).arg(state.top() == state.payTypes);
    return topAlert()->tag() == RechargeInPutViewController::kSuccessTag && state.top() == state.payTypes;
}

// The card's box closed, back on the tab and the brand's card screen from its first row: 19
// characters typed, the length message shows and all 19 stay.
template <typename Tour>
bool typeLongBrandCard(Tour& tour, RechargeState& state, QString* why)
{
    RechargeListViewController* list = state.list.get();
    tapAlertButton(tour, topAlert(), 0);  // the card's box
    // Back to the tab with the desktop's back key, then its first row.
    for (int i = 0; i < 4 && !list->isVisible(); ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        tour.waitUntil([&] { return list->isVisible(); }, 1000);
    }
    if (!list->isVisible())
        return fail(why, QStringLiteral("not back on the recharge tab"));
    tour.tap(rowOf(list->listTableView(), 0));
    tour.finishAnimations();
    auto* card = dynamic_cast<SSCardRechargeViewController*>(state.top());
    if (!card)
        return fail(why, QStringLiteral("the brand-card screen did not open (on top: %1, %2 alerts)")
                             .arg(state.top() ? state.top()->layoutClassName() : QStringLiteral("nothing"))
                             .arg(ui::AlertView::visibleAlerts().size()));
    // The 19th character: the length message, and all 19 characters stay.
    tour.tap(card->pwdTextField());
    tour.type(QStringLiteral("1234567890123456789"));
    tour.waitUntil([&] { return topAlert() != nullptr; }, 3000);
    tour.finishAnimations();
    const QString kept = card->pwdTextField()->text();
    *why = QStringLiteral("\"%1\", the field holds %2 characters")
               .arg(topAlert() ? topAlert()->message() : QStringLiteral("no message"))
               .arg(kept.size());
    return topAlert() && topAlert()->message() == QStringLiteral("充值卡密码不能超过18位") &&
           kept == QStringLiteral("1234567890123456789");
}

// The length message closed, the field emptied, a card password typed and sent: the platform
// redeems it.
template <typename Tour>
bool redeemBrandCard(Tour& tour, RechargeState& state, QString* why)
{
    auto* card = dynamic_cast<SSCardRechargeViewController*>(state.top());
    if (!card)
        return fail(why, QStringLiteral("not on the brand-card screen"));
    if (topAlert())
        tapAlertButton(tour, topAlert(), 0);  // the length message
    tour.finishAnimations();
    card->pwdTextField()->clear();
    tour.tap(card->pwdTextField());
    tour.type(QStringLiteral("812345678901234567"));
    tour.tap(card->rechangeBtn());
    ui::ProgressHUD* box = nullptr;
    tour.waitUntil(
        [&] {
            box = state.nav() ? ui::ProgressHUD::HUDForView(state.nav()->view()) : nullptr;
            return box && box->labelText() == QStringLiteral("充值成功");
        },
        5000);
    tour.finishAnimations();
    *why = QStringLiteral("%1; button \"%2\"")
               .arg(box ? box->labelText() : QStringLiteral("no box"), card->rechangeBtn()->currentTitle());
    return box && box->labelText() == QStringLiteral("充值成功") && card->pwdTextField()->text().isEmpty();
}

} // namespace recharge_tour

template <typename Tour>
bool rechargeTourSteps(Tour& tour)
{
    using namespace recharge_tour;
    static constexpr TourStep<Tour, RechargeState> steps[] = {
        {"recharge-tab", &showTab<Tour>, OnFailure::StopsGroup},
        {"recharge-goods", &openGoods<Tour>},
        {"recharge-paytypes", &listPayTypes<Tour>},
        {"recharge-webpay-page", &openWebPayPage<Tour>},
        {"recharge-webpay", &payOnWebPage<Tour>},
        {"recharge-operator-card", &fillOperatorCard<Tour>},
        {"recharge-operator-card-sent", &sendOperatorCard<Tour>},
        {"recharge-brand-card-length", &typeLongBrandCard<Tour>},
        {"recharge-brand-card", &redeemBrandCard<Tour>},
    };
    RechargeState state;
    const bool ok = runTourSteps(tour, state, steps);
    if (state.tabShown)
        leaveCardScreen(tour, state);
    return ok;
}
