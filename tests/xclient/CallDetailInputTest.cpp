// A call log entry's detail by mouse, signed in: the detail (the navigation bar shown) and
// the dial tab (the bar hidden) each slide in and rest at the size of what is left to them,
// so that the detail's message-and-call bar stands on the window's bottom edge (its call
// button places the call) and, after Back, every tab fills the window down to its bottom
// edge; the dial plate still comes and goes by the tab and by the floating button.
#include "XClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/dialtab/CallListViewController.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

using namespace xclient;

namespace {

class CallDetailInput : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        placeAndEndADirectCall("13800138000");
    }
    static DialViewController& dial() { return DialViewController::shareInstance(); }
    static ui::NavigationController* stack() { return PavoClientDelegate::sharePavoClientDelegate()->tabBarNavigation().get(); }

    // A direct call typed on the plate and hung up at once: the call log gets its entry.
    void placeAndEndADirectCall(const QString& number)
    {
        settings::dialModeType.setValue(1);
        settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
        ASSERT_TRUE(type(number));
        ASSERT_TRUE(key(Qt::Key_Return));
        std::shared_ptr<CallViewController> call;
        ASSERT_TRUE(waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000));
        settle();
        ASSERT_TRUE(click(call->smallHangUpBtn()));
        ASSERT_TRUE(waitUntil([&] { return call->isClosed(); }, 5000));
        auto list = dial().myCallListController();
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return !list->callListData().isEmpty(); }, 3000));
        settle();
    }

    // A view's rectangle in the stack's view (which the window shows whole).
    static QRect inStack(QWidget* view)
    {
        QWidget* top = stack()->view();
        return QRect(view->mapTo(top, QPoint(0, 0)), view->size());
    }
    static int stackHeight() { return stack()->view()->height(); }

    // Clicks the detail button of the call log's first entry; the detail starts sliding in.
    ContactDetailViewController* openTheFirstEntrysDetail()
    {
        auto list = dial().myCallListController();
        ui::TableViewCell* cell = list->callListTable()->cellForRowAtIndexPath({0, 0});
        if (!cell)
            return nullptr;
        ui::Button* more = nullptr;
        for (ui::Button* b : pavo::test::viewsOf<ui::Button>(cell))
            if (b->isVisible() && b->currentTitle() == QStringLiteral("›"))
                more = b;
        if (!more || !click(more))
            return nullptr;
        return dynamic_cast<ContactDetailViewController*>(stack()->topViewController());
    }

    // The tabs' own area: the tab bar controller's view and its tab bar reach the bottom edge.
    void expectTheTabsFillTheWindow(const char* when)
    {
        SCOPED_TRACE(when);
        const QRect tabsView = inStack(tabs().view());
        EXPECT_EQ(tabsView.bottom(), stackHeight() - 1) << "tabs' view " << tabsView.y() << "+" << tabsView.height();
        EXPECT_EQ(inStack(tabs().barView()).bottom(), stackHeight() - 1);
        if (ui::ViewController* shown = tabs().selectedViewController()) {
            EXPECT_EQ(inStack(shown->view()).bottom() + 1, inStack(tabs().barView()).top());
        }
    }
};

} // namespace

TEST_F(CallDetailInput, TheDetailsMessageAndCallBarStandsOnTheWindowsBottomEdge)
{
    ContactDetailViewController* detail = openTheFirstEntrysDetail();
    ASSERT_NE(detail, nullptr);
    // Already while it slides in, under the bar the detail has just shown.
    EXPECT_EQ(inStack(detail->view()).bottom(), stackHeight() - 1);
    EXPECT_EQ(inStack(detail->inviteView()).bottom(), stackHeight() - 1);
    settle();
    EXPECT_EQ(detail->navigationController()->isNavigationBarHidden(), false);
    EXPECT_EQ(inStack(detail->view()).top(), ui::NavigationBar::kHeight);
    const QRect bar = inStack(detail->inviteView());
    EXPECT_EQ(bar.bottom(), stackHeight() - 1);
    EXPECT_TRUE(detail->inviteView()->isVisible());
    // What stands above the bar ends where the bar begins.
    EXPECT_EQ(inStack(detail->detailTable()).bottom() + 1, bar.top());
    // Both its buttons are there to be clicked: what stands at their centres is they.
    for (ui::Button* button : {detail->sendMessageButton(), detail->makeCallButton()}) {
        QWidget* hit = stack()->view()->childAt(inStack(button).center());
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit));
    }
    // And the call button calls the entry's number.
    ASSERT_TRUE(click(detail->makeCallButton()));
    std::shared_ptr<CallViewController> call;
    ASSERT_TRUE(waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000))
        << "no call placed by the detail's call button";
    EXPECT_EQ(call->callInfo() ? call->callInfo()->calleePhone() : QString(), "13800138000");
    settle();
    ASSERT_TRUE(click(call->smallHangUpBtn()));
    EXPECT_TRUE(waitUntil([&] { return call->isClosed(); }, 5000));
}

TEST_F(CallDetailInput, AfterBackEveryTabFillsTheWindowAndThePlateComesAndGoes)
{
    ContactDetailViewController* detail = openTheFirstEntrysDetail();
    ASSERT_NE(detail, nullptr);
    settle();
    ASSERT_TRUE(click(detail->navigationItem().leftBarButtonItem()));
    // The dial tab slides back in at the size it rests at: the whole window, the bar hidden.
    expectTheTabsFillTheWindow("sliding back");
    settle();
    ASSERT_EQ(stack()->topViewController(), static_cast<ui::ViewController*>(&tabs()));
    EXPECT_TRUE(stack()->isNavigationBarHidden());
    expectTheTabsFillTheWindow("back on the dial tab");
    for (int i : {1, 2, 3, 0}) {
        ASSERT_TRUE(click(tabs().tabBarButtons().value(i)));
        settle();
        ASSERT_EQ(tabs().selectedIndex(), i);
        expectTheTabsFillTheWindow(qPrintable(QStringLiteral("tab %1").arg(i)));
    }
    // The dial tab clicked again puts the plate away, the floating button brings it back,
    // and the tab again puts it away and brings it back.
    ASSERT_TRUE(dial().isDialPlateShown());
    ASSERT_TRUE(click(tabs().tabBarButtons().value(0)));
    settle();
    EXPECT_FALSE(dial().myDialPlateView()->isVisible());
    ASSERT_TRUE(tabs().tipsButton()->isVisible());
    ASSERT_TRUE(click(tabs().tipsButton()));
    settle();
    DialPlateView* plate = dial().myDialPlateView();
    EXPECT_TRUE(plate->isVisible());
    EXPECT_EQ(inStack(plate).bottom() + 1, inStack(tabs().barView()).top());
    ASSERT_TRUE(click(tabs().tabBarButtons().value(0)));
    settle();
    EXPECT_FALSE(plate->isVisible());
    ASSERT_TRUE(click(tabs().tabBarButtons().value(0)));
    settle();
    EXPECT_TRUE(plate->isVisible());
    EXPECT_EQ(inStack(plate).bottom() + 1, inStack(tabs().barView()).top());
}

