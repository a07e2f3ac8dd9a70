#pragma once
// The store purchase's steps of the tour of the real client, on the demo operator and its
// application store: the first store goods on the recharge tab (6元话费) bought through the
// store's sheet, then the platform's confirmation of its receipt, which credits the balance.
#include "tools/pavo-tour/steps/PlatformBalance.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <memory>

namespace store_tour {

using Resources::localized;
using tour_balance::balance;
using tour_screens::tapAlertButton;

inline const QString kSheet = QStringLiteral("确认您的购买");

struct StoreState {
    std::shared_ptr<RechargeListViewController> list;
    QString before;  // the balance before the purchase
};

// A visible alert whose title or message is `text`.
inline ui::AlertView* alertWith(const QString& text)
{
    for (ui::AlertView* a : ui::AlertView::visibleAlerts())
        if (a->title() == text || a->message() == text)
            return a;
    return nullptr;
}

// Back to the tabs from what the steps before left open, as the desktop's back key does, and
// the recharge tab's button tapped.
template <typename Tour>
void toRechargeTab(Tour& tour, PavoTabBarController* tabs)
{
    for (int i = 0; i < 8 && !tour.window().isAncestorOf(tour_screens::tabButton(tabs, 2)); ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
    tour.tap(tour_screens::tabButton(tabs, 2));
    tour.finishAnimations();
}

// The goods table's row of the first store goods, once the tab has drawn them; -1 when none.
template <typename Tour>
int storeGoodsRow(Tour& tour, RechargeListViewController* list)
{
    int row = -1;
    tour.waitUntil([&] {
        const auto& goods = list->drawnGoods();
        for (int i = 0; i < goods.size() && row < 0; ++i)
            if (goods.at(i)->goodsTypeStr == QLatin1String("apple"))
                row = i + 1;
        return row > 0;
    }, 5000);
    return row;
}

template <typename Tour>
QRectF rowInWindow(Tour& tour, ui::TableView* table, int row)
{
    return table->rectForRowAtIndexPath({0, row}).translated(table->mapTo(&tour.window(), QPoint(0, 0)));
}

// The row may lie below the tab bar: the list is swiped up, as a finger does, and comes to
// rest before the finger taps (a tap on a moving list only stops it).
template <typename Tour>
void bringIntoSight(Tour& tour, ui::TableView* table, ui::ScrollView* scroll, int row)
{
    for (int i = 0; i < 3 && rowInWindow(tour, table, row).bottom() > 420; ++i) {
        tour.swipe(QPointF(300, 400), QPointF(300, 200), 20);
        tour.finishAnimations();
        tour.wait(300);
    }
    // A swipe the goods table took for itself leaves the list where it was: then the list
    // is scrolled to the row as the wheel would.
    if (rowInWindow(tour, table, row).bottom() > 420) {
        scroll->setContentOffset(QPointF(0, scroll->contentOffset().y() + rowInWindow(tour, table, row).bottom() - 400));
        tour.finishAnimations();
    }
    QPointF offset(-1, -1);
    for (int i = 0; i < 10 && scroll->contentOffset() != offset; ++i) {
        offset = scroll->contentOffset();
        tour.wait(200);
        tour.finishAnimations();
    }
}

// On the recharge tab, the first store goods tapped: the balance answered, the store's
// products fetched, the store's sheet asks to confirm the purchase.
template <typename Tour>
bool goodsTapped(Tour& tour, StoreState& state, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    state.list = tabs ? std::dynamic_pointer_cast<RechargeListViewController>(tabs->viewControllers().value(2)) : nullptr;
    RechargeListViewController* list = state.list.get();
    if (!list)
        return tour_screens::fail(why, QStringLiteral("tab 2 is not the recharge list"));
    toRechargeTab(tour, tabs);
    const int row = storeGoodsRow(tour, list);
    if (row < 0)
        return tour_screens::fail(why, QStringLiteral("no store goods on the tab"));
    state.before = balance(tour);
    list->doMissTipAction();
    tour.finishAnimations();
    ui::TableView* table = tour_screens::need(list->listTableView(), QStringLiteral("goods table"));
    ui::ScrollView* scroll = tour_screens::need(list->mainScrollView(), QStringLiteral("recharge tab's scroll view"));
    bringIntoSight(tour, table, scroll, row);
    // A tap that did not take is tapped again, as a person does.
    for (int i = 0; i < 3 && !list->isPaymentUnderWay() && ui::AlertView::visibleAlerts().isEmpty(); ++i) {
        tour.tap(rowInWindow(tour, table, row).center());
        tour.waitUntil([&] { return list->isPaymentUnderWay() || !ui::AlertView::visibleAlerts().isEmpty(); }, 1000);
    }
    if (!tour.waitUntil([&] { return alertWith(kSheet) != nullptr; }, 10000)) {
        const QRectF r = rowInWindow(tour, table, row);
        *why = QStringLiteral("the store's sheet did not come (row %1 at %2,%3 %4x%5; gate %6; alerts %7)")
                   .arg(row).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(list->serverStateType())
                   .arg(ui::AlertView::visibleAlerts().size());
        return false;
    }
    tour.finishAnimations();
    *why = alertWith(kSheet)->message();
    return alertWith(kSheet)->message().contains(QStringLiteral("6元话费"));
}

// "购买" tapped on the sheet: the store takes the payment, the receipt is stored and the tab
// says "购买成功，正在为您充值".
template <typename Tour>
bool goodsBought(Tour& tour, StoreState&, QString* why)
{
    tapAlertButton(tour, alertWith(kSheet), 1);
    if (!tour.waitUntil([&] { return alertWith(localized("buy_successed")) != nullptr; }, 10000))
        return tour_screens::fail(why, QStringLiteral("no word of the payment"));
    tour.finishAnimations();
    *why = alertWith(localized("buy_successed"))->title() + QStringLiteral(": ") + localized("buy_successed");
    return true;
}

// The platform's confirmation of the receipt with the store: the receipt store is empty and
// the balance is 6 yuan higher.
template <typename Tour>
bool goodsCredited(Tour& tour, StoreState& state, QString* why)
{
    // The notes come in their order: the payment's is read and closed first, then the
    // credit's shows.
    tapAlertButton(tour, alertWith(localized("buy_successed")), 0);
    const QString credited = localized("store_recharge_credited");
    if (!tour.waitUntil([&] { return alertWith(credited) != nullptr; }, 10000))
        return tour_screens::fail(why, QStringLiteral("the credit was not confirmed"));
    tour.finishAnimations();
    const int left = DB_UnComfirmIAPOrderForm::shareInstance().countRecords();
    const QString after = balance(tour);
    *why = QStringLiteral("\"%1\", receipts left %2, balance %3 -> %4").arg(credited).arg(left).arg(state.before, after);
    const bool higher = qRound((after.toDouble() - state.before.toDouble()) * 100) == 600;
    tapAlertButton(tour, alertWith(credited), 0);
    return left == 0 && higher;
}

} // namespace store_tour

template <typename Tour>
bool storeTourSteps(Tour& tour)
{
    using namespace store_tour;
    static constexpr TourStep<Tour, StoreState> steps[] = {
        {"store-goods", &goodsTapped<Tour>, OnFailure::StopsGroup},
        {"store-bought", &goodsBought<Tour>},
        {"store-credited", &goodsCredited<Tour>},
    };
    StoreState state;
    return runTourSteps(tour, state, steps);
}
