// The store purchase's steps of the tour of the real client (the tour's list, TourGroups.def,
// runs them through storeTour below), on the demo operator and its application store:
//
//   1. "store-goods":    on the recharge tab, the first store goods (6元话费) tapped: the
//                        balance answered, the store's products fetched, the store's sheet
//                        asks to confirm the purchase;
//   2. "store-bought":   "购买" tapped on the sheet: the store takes the payment, the receipt
//                        is stored and the tab says "购买成功，正在为您充值";
//   3. "store-credited": the payment's note closed, the platform's confirmation of the receipt
//                        with the store shows: the receipt store is empty and the balance is
//                        6 yuan higher.
//
// The driver offers step(), tap(), type(), settle(), finishAnimations(), waitUntil(), wait(),
// window() and tabs().
#include "tools/pavo-tour/steps/PlatformBalance.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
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

// A visible alert whose title or message is `text`.
inline ui::AlertView* alertWith(const QString& text)
{
    for (ui::AlertView* a : ui::AlertView::visibleAlerts())
        if (a->title() == text || a->message() == text)
            return a;
    return nullptr;
}

template <typename TourDriver>
bool tapButton(TourDriver& tour, ui::AlertView* alert, int index)
{
    ui::Button* button = alert ? alert->buttonAtIndex(index) : nullptr;
    if (!button)
        return false;
    tour.finishAnimations();
    tour.tap(button);
    tour.finishAnimations();
    return true;
}

using tour_balance::balance;

} // namespace store_tour

template <typename TourDriver>
bool storeTourSteps(TourDriver& tour)
{
    using namespace store_tour;
    using Resources::localized;
    std::shared_ptr<RechargeListViewController> list;
    QString before;
    bool ok = tour.step(QStringLiteral("store-goods"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        list = tabs ? std::dynamic_pointer_cast<RechargeListViewController>(tabs->viewControllers().value(2)) : nullptr;
        if (!list) {
            *why = QStringLiteral("tab 2 is not the recharge list");
            return false;
        }
        // Back to the tabs from what the steps before left open, as the desktop's back key does.
        for (int i = 0; i < 8 && !tour.window().isAncestorOf(tour_screens::tabButton(tabs, 2)); ++i) {
            tour.key(Qt::Key_Escape);
            tour.finishAnimations();
        }
        tour.tap(tour_screens::tabButton(tabs, 2));
        tour.finishAnimations();
        int row = -1;
        tour.waitUntil([&] {
            const auto& goods = list->drawnGoods();
            for (int i = 0; i < goods.size() && row < 0; ++i)
                if (goods.at(i)->goodsTypeStr == QLatin1String("apple"))
                    row = i + 1;
            return row > 0;
        }, 5000);
        if (row < 0) {
            *why = QStringLiteral("no store goods on the tab");
            return false;
        }
        before = balance(tour);
        list->doMissTipAction();
        tour.finishAnimations();
        // The row may lie below the tab bar: the list is swiped up, as a finger does.
        ui::TableView* table = tour_screens::need(list->listTableView(), QStringLiteral("goods table"));
        ui::ScrollView* scroll = tour_screens::need(list->mainScrollView(), QStringLiteral("recharge tab's scroll view"));
        auto rowInWindow = [&] {
            return table->rectForRowAtIndexPath({0, row}).translated(table->mapTo(&tour.window(), QPoint(0, 0)));
        };
        for (int i = 0; i < 3 && rowInWindow().bottom() > 420; ++i) {
            tour.swipe(QPointF(300, 400), QPointF(300, 200), 20);
            tour.finishAnimations();
            tour.wait(300);
        }
        // A swipe the goods table took for itself leaves the list where it was: then the list
        // is scrolled to the row as the wheel would.
        if (rowInWindow().bottom() > 420) {
            scroll->setContentOffset(QPointF(0, scroll->contentOffset().y() + rowInWindow().bottom() - 400));
            tour.finishAnimations();
        }
        // The list comes to rest before the finger taps (a tap on a moving list only stops it);
        // a tap that did not take is tapped again, as a person does.
        QPointF offset(-1, -1);
        for (int i = 0; i < 10 && scroll->contentOffset() != offset; ++i) {
            offset = scroll->contentOffset();
            tour.wait(200);
            tour.finishAnimations();
        }
        for (int i = 0; i < 3 && !list->isPaymentUnderWay() && ui::AlertView::visibleAlerts().isEmpty(); ++i) {
            tour.tap(rowInWindow().center());
            tour.waitUntil([&] { return list->isPaymentUnderWay() || !ui::AlertView::visibleAlerts().isEmpty(); }, 1000);
        }
        const QString sheet = QStringLiteral("确认您的购买");
        if (!tour.waitUntil([&] { return alertWith(sheet) != nullptr; }, 10000)) {
            const QRectF r = rowInWindow();
            *why = QStringLiteral("the store's sheet did not come (row %1 at %2,%3 %4x%5; gate %6; alerts %7)")
                       .arg(row).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(list->serverStateType())
                       .arg(ui::AlertView::visibleAlerts().size());
            return false;
        }
        tour.finishAnimations();
        *why = alertWith(sheet)->message();
        return alertWith(sheet)->message().contains(QStringLiteral("6元话费"));
    });
    if (!ok)
        return false;
    ok &= tour.step(QStringLiteral("store-bought"), [&](QString* why) {
        tapButton(tour, alertWith(QStringLiteral("确认您的购买")), 1);
        if (!tour.waitUntil([&] { return alertWith(localized("buy_successed")) != nullptr; }, 10000)) {
            *why = QStringLiteral("no word of the payment");
            return false;
        }
        tour.finishAnimations();
        *why = alertWith(localized("buy_successed"))->title() + QStringLiteral(": ") + localized("buy_successed");
        return true;
    });
    ok &= tour.step(QStringLiteral("store-credited"), [&](QString* why) {
        // The notes come in their order: the payment's is read and closed first, then the
        // credit's shows.
        tapButton(tour, alertWith(localized("buy_successed")), 0);
        const QString credited = localized("store_recharge_credited");
        if (!tour.waitUntil([&] { return alertWith(credited) != nullptr; }, 10000)) {
            *why = QStringLiteral("the credit was not confirmed");
            return false;
        }
        tour.finishAnimations();
        const int left = DB_UnComfirmIAPOrderForm::shareInstance().countRecords();
        const QString after = balance(tour);
        *why = QStringLiteral("\"%1\", receipts left %2, balance %3 -> %4").arg(credited).arg(left).arg(before, after);
        const bool higher = qRound((after.toDouble() - before.toDouble()) * 100) == 600;
        tapButton(tour, alertWith(credited), 0);
        return left == 0 && higher;
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool storeTour(TourDriver& tour, const TourContext&)
{
    storeTourSteps(tour);
    return true;
}
#endif
