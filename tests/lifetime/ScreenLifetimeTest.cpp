// The screens' paths where a view outlived its screen (or a screen its views): the notice
// list and the call log destroyed after their view tree, and the backup's confirmation left
// up while the stack pops to its root (as an ad's link does), then tapped.
#include "support/UiHarness.h"

#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "ui/AlertView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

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
