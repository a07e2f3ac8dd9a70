// The dial tab by keyboard, signed in: the day's message takes Esc, and once it has gone
// the digits typed reach the dial plate again.
#include "XClient.h"

#include "app/dialogs/SystemAlertView.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "ui/Label.h"

using namespace xclient;

namespace {

class DialInput : public XClientTest {
protected:
    void SetUp() override
    {
        XClientTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        launch();
        swipeFirstRunPagesAway();
        logInByMouse();
    }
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
