// A store purchase by mouse: while the store's sheet asks to confirm, no progress box waits under
// it; once paid, the notes come in the order of their events ("购买成功，正在为您充值" first,
// then "充值成功，话费已到账" when the platform has credited the receipt), each on top when it
// is the one to read.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "localplatform/demo/DemoStoreRecharge.h"
#include "platform/Resources.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"
#include "ui/Window.h"

using namespace xclient;
using Resources::localized;

namespace {

class StorePurchaseInput : public XClientTest {
protected:
    // The alert a person sees on top (the window's topmost overlay that is an alert).
    ui::AlertView* topAlert()
    {
        for (QWidget* w : window().overlays())
            if (auto* a = dynamic_cast<ui::AlertView*>(w))
                return a;
        return nullptr;
    }
    // Progress boxes (alerts without buttons) a person sees.
    int shownProgressBoxes()
    {
        int n = 0;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            n += a->numberOfButtons() == 0 && a->isVisible() ? 1 : 0;
        return n;
    }
    int credits()
    {
        int n = 0;
        for (const auto& [receipt, count] : demo->storeRecharge()->credits())
            n += count;
        return n;
    }
};

} // namespace

TEST_F(StorePurchaseInput, TheSheetHasNoBoxUnderItAndTheNotesComeInTheirOrder)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(2));
    auto list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
    ASSERT_NE(list, nullptr);
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        const auto& goods = list->drawnGoods();
        for (int i = 0; i < goods.size() && row < 0; ++i)
            if (goods.at(i)->goodsTypeStr == QLatin1String("apple"))
                row = i + 1;
        return row > 0;
    }, 5000)) << "no store goods on the tab";
    // The row brought above the tab bar with the wheel, turned over the goods just above the bar.
    ui::TableView* table = list->listTableView();
    auto rowInWindow = [&] {
        return table->rectForRowAtIndexPath({0, row}).translated(table->mapTo(&window(), QPoint(0, 0)));
    };
    const double barTop = tabs().barView()->mapTo(&window(), QPoint(0, 0)).y();
    for (int i = 0; i < 10 && rowInWindow().bottom() > barTop; ++i) {
        wheel(QPointF(160, barTop - 40), -1);
        run(150);
        settle();
    }
    ASSERT_LE(rowInWindow().bottom(), barTop);
    ASSERT_TRUE(clickAt(rowInWindow().center()));

    const QString sheet = QStringLiteral("确认您的购买");
    ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->title() == sheet; }, 10000)) << "no store sheet";
    settle();
    EXPECT_EQ(shownProgressBoxes(), 0) << "a progress box waits under the sheet";
    const int creditsBefore = credits();
    ASSERT_TRUE(click(topAlert()->buttonAtIndex(1)));  // 购买

    // The platform credits the receipt soon after the payment; both notes are due by then.
    ASSERT_TRUE(waitUntil([&] { return credits() > creditsBefore; }, 10000)) << "the receipt was not credited";
    run(500);
    settle();
    QStringList read;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitUntil([&] { return topAlert() && topAlert()->numberOfButtons() > 0; }, 5000)) << "note " << i;
        settle();
        read << topAlert()->message();
        ASSERT_TRUE(click(topAlert()->buttonAtIndex(0)));
        settle();
    }
    EXPECT_EQ(read, (QStringList{localized("buy_successed"), localized("store_recharge_credited")}));
}
