// The dial tab by keyboard, signed in: the day's message takes Esc, and once it has gone
// the digits typed reach the dial plate again, also after the dial settings that `*` opens;
// a call placed from the plate by Enter takes the digits typed into its open keypad.
#include "XClient.h"

#include "app/dialogs/SystemAlertView.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/call/FunctionBoardView.h"
#include "screens/calling/call/NumberBoardView.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Label.h"

using namespace xclient;

namespace {

class DialInput : public SignedInTest {
protected:
    // Each test meets the day's message its own way.
    DialInput() { keepTheDaysMessage = true; }
    static DialViewController& dial() { return DialViewController::shareInstance(); }
    static QString typedNumber()
    {
        DialPlateView* plate = dial().myDialPlateView();
        return plate && plate->isInput() && plate->phoneNumberLab() ? plate->phoneNumberLab()->text() : QString();
    }
    void waitForTheDaysMessage()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!dial().messageAlertView())
                    dial().displaySystemMessageAlert();
                return dial().messageAlertView() != nullptr;
            },
            10000));
        settle();
    }
};

} // namespace

TEST_F(DialInput, EscClosesTheDaysMessageAndDigitsReachThePlateAgain)
{
    waitForTheDaysMessage();
    // While the message is up, digits go nowhere under it.
    ASSERT_TRUE(type("12"));
    EXPECT_EQ(typedNumber(), QString());
    ASSERT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([&] { return dial().messageAlertView() == nullptr; }, 3000));
    settle();
    ASSERT_TRUE(type("138"));
    settle();
    EXPECT_EQ(typedNumber(), "138");
}

TEST_F(DialInput, AfterTheMessageIsClickedAwayDigitsReachThePlate)
{
    closeTheDaysMessage();
    ASSERT_TRUE(type("1380"));
    settle();
    EXPECT_EQ(typedNumber(), "1380");
    ASSERT_TRUE(key(Qt::Key_Backspace));
    settle();
    EXPECT_EQ(typedNumber(), "138");
}

TEST_F(DialInput, TheDialSettingsFromTheStarKeyTakeEscAndTheDigitsAfter)
{
    closeTheDaysMessage();
    ASSERT_TRUE(type("*"));
    ASSERT_NE(waitForTop<DialSetViewController>(), nullptr) << "`*` did not open the dial settings";
    ASSERT_TRUE(key(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == &tabs() && !tabStack()->isTransitioning(); }))
        << "Esc did not leave the dial settings";
    settle();
    ASSERT_TRUE(type("138"));
    settle();
    EXPECT_EQ(typedNumber(), "138");
}

TEST_F(DialInput, TheOpenInCallKeypadTakesTheDigitsTyped)
{
    // Direct calls, today's direct-call tip already seen: Enter opens the call screen at once.
    settings::dialModeType.setValue(1);
    settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
    closeTheDaysMessage();
    ASSERT_TRUE(type("13800138000"));
    ASSERT_TRUE(key(Qt::Key_Return));
    std::shared_ptr<CallViewController> call;
    ASSERT_TRUE(waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000));
    settle();
    ui::Button* keypad = nullptr;
    for (ui::Button* b : pavo::test::viewsOf<ui::Button>(call->functionBoardView()))
        if (b->tag() == FunctionBoardView::Keypad)
            keypad = b;
    ASSERT_NE(keypad, nullptr);
    ASSERT_TRUE(click(keypad));
    settle();
    ASSERT_TRUE(call->numberBoardView()->isVisible());
    ASSERT_TRUE(type("12*0#"));
    settle();
    EXPECT_EQ(call->callNameLbl()->text(), "12*0#");
    // A letter presses no key.
    ASSERT_TRUE(type("a"));
    settle();
    EXPECT_EQ(call->callNameLbl()->text(), "12*0#");
    ASSERT_TRUE(click(call->smallHangUpBtn()));
    EXPECT_TRUE(waitUntil([&] { return call->isClosed(); }, 5000));
}
