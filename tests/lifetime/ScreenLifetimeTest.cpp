// The screens' paths where a view outlived its screen (or a screen its views): the notice
// list and the call log destroyed after their view tree, the backup's confirmation left up
// while the stack pops to its root (as an ad's link does), then tapped; tables that outlive
// their screen, and a service whose answer comes after its screen went. No screen lets go of
// its delegates by hand: what holds one holds it weakly.
#include "support/UiHarness.h"
#include "support/ViewsOf.h"

#include "app/shell/ScreenCatalogue.h"
#include "platform/FeedbackService.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "ui/AlertView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <functional>

using pavo::test::UiHarness;

TEST(ScreenLifetime, TheNoticeListGoesAfterItsViewTree)
{
    UiHarness h;
    auto list = std::make_shared<NoticeViewController>();
    ASSERT_NE(list->view(), nullptr);
    ASSERT_NE(list->noticeTable(), nullptr);
    delete list->view();
    EXPECT_EQ(list->noticeTable(), nullptr);
    list.reset();  // its destructor lets go of its table: there is none left
    h.settle();
}

TEST(ScreenLifetime, TheCallLogGoesAfterItsViewTree)
{
    UiHarness h;
    auto log = std::make_shared<CallListViewController>();
    ASSERT_NE(log->view(), nullptr);
    ASSERT_NE(log->callListTable(), nullptr);
    delete log->view();
    EXPECT_EQ(log->callListTable(), nullptr);
    log.reset();
    h.settle();
}

TEST(ScreenLifetime, TheBackupConfirmationLeftUpWhileTheStackPopsToItsRootClosesWhenTapped)
{
    UiHarness h;
    auto root = std::make_shared<ui::ViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root);
    h.window().setRootViewController(nav);
    h.finishAnimations();
    std::weak_ptr<ContactBackupViewController> backup;
    {
        auto screen = std::make_shared<ContactBackupViewController>();
        backup = screen;
        nav->pushViewController(screen, false);
        h.finishAnimations();
        h.tap(screen->backupButton());
        h.finishAnimations();
    }
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView* alert = ui::AlertView::visibleAlerts().first();
    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();
    h.settle();
    ASSERT_TRUE(backup.expired());  // the screen was let go while its alert stayed up
    h.tap(alert->buttonAtIndex(1));
    h.finishAnimations();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST(ScreenLifetime, TablesThatOutliveTheirScreenAskItNothing)
{
    UiHarness h;
    const struct {
        const char* screen;
        std::function<std::shared_ptr<ui::ViewController>()> make;
    } cases[] = {
        {"notice list", makeNew<NoticeViewController>},
        {"call log", makeNew<CallListViewController>},
        {"dial mode", makeNew<DialModeTypeViewController>},
        {"dial settings", makeNew<DialSetViewController>},
        {"caller display", makeNew<DisplayPhoneViewController>},
        {"packages and coupons", makeNew<MonthBagViewController>},
        {"earn-credit list", makeNew<MakeTelePhoneFareViewController>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        auto screen = c.make();
        ASSERT_NE(screen->view(), nullptr);
        h.settle();
        // The tables taken out of the screen's view tree, as a view kept by an animation or a
        // transition is, while the screen goes.
        QWidget keeper;
        QList<QPointer<ui::TableView>> tables;
        for (ui::TableView* table : pavo::test::viewsOf<ui::TableView>(screen->view())) {
            table->setParent(&keeper);
            tables << table;
        }
        ASSERT_FALSE(tables.isEmpty());
        const std::weak_ptr<ui::ViewController> gone = screen;
        screen.reset();
        h.settle();
        ASSERT_TRUE(gone.expired());
        for (const QPointer<ui::TableView>& table : tables) {
            ASSERT_TRUE(table);
            EXPECT_EQ(table->dataSource(), nullptr);
            EXPECT_EQ(table->tableDelegate(), nullptr);
            table->reloadData();
            table->setContentOffset(QPointF(0, 40));
            EXPECT_EQ(table->numberOfSections() > 0 ? table->numberOfRowsInSection(0) : 0, 0);
        }
    }
}

TEST(ScreenLifetime, AFeedbackAnswerAfterItsScreenWentReachesNoOne)
{
    UiHarness h;
    auto service = std::make_shared<FeedbackService>();
    FeedbackService::install(service);
    {
        auto screen = std::make_shared<FeedbackViewController>();
        service->setDelegate(screen.get());
        ASSERT_EQ(service->delegate(), screen.get());
        // No service address: the answer comes at the next turn, once the screen is gone.
        ASSERT_TRUE(service->post({{"content", "你好"}}));
    }
    EXPECT_EQ(service->delegate(), nullptr);
    h.settle();
    EXPECT_FALSE(service->isPosting());
    FeedbackService::install(nullptr);
}
