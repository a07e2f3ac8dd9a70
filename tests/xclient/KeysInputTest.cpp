// Keys that go where a person means them: Esc closes the topmost thing only (the brand card's
// error over its screen), and a field of the registration's second step takes keys after the
// first click on it.
#include "XClient.h"

#include "app/dialogs/CustomPointView.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace xclient;

namespace {

// Two scenarios, one signed in and one signed out, drive the window with clicks and keys and read
// the outcome back from the screens' own widgets. The first polls the helper below until it finds
// a box, then expects null from it after Esc. Both let animations settle before checking text,
// focus or the top of the stack.
class KeysInput : public XClientTest {
protected:
    // Searches the window afresh on each call, so no pointer to a closed box is kept; null means
    // that none is visible.
    CustomPointView* shownTip()
    {
        for (CustomPointView* v : pavo::test::viewsOf<CustomPointView>(&window()))
            if (v->isVisible())
                return v;
        return nullptr;
    }
};

} // namespace

TEST_F(KeysInput, EscOnTheBrandCardsErrorClosesTheErrorOnly)
{
    launchSignedIn();
    SSCardRechargeViewController* card = openBrandCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(click(card->pwdTextField()));
    // The demo operator refuses this code, and the refusal is what brings up the error.
    ASSERT_TRUE(type("123"));
    ASSERT_TRUE(click(card->rechangeBtn()));
    ASSERT_TRUE(waitUntil([&] { return shownTip() != nullptr; }, 5000)) << "no error shown";
    settle();
    EXPECT_EQ(shownTip()->tipLable()->text(), QStringLiteral("充值卡密码错误"));

    ASSERT_TRUE(key(Qt::Key_Escape));
    settle();
    EXPECT_EQ(shownTip(), nullptr) << "the error is still up";
    EXPECT_EQ(topOfTabStack(), card) << "the card screen under the error went";
    // The next Esc goes back from the card screen.
    ASSERT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([&] { return topOfTabStack() == &tabs(); }));
}

TEST_F(KeysInput, TheSecondStepsFieldsTakeKeysAfterTheFirstClick)
{
    launch();
    swipeFirstRunPagesAway();
    auto* login = waitForLoginTop<LoginViewController>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(click(login->registBuuton()));
    auto* regist = waitForLoginTop<RegistViewController>();
    ASSERT_NE(regist, nullptr);
    ASSERT_TRUE(click(regist->accountTextField()));
    settle();
    ASSERT_TRUE(type("13911113333"));
    ASSERT_TRUE(click(regist->phoneRegistButton()));
    auto* second = waitForLoginTop<RegistSecondStepViewController>(10000);
    ASSERT_NE(second, nullptr) << "no second step";
    // The new screen can be on top of the stack while it is still sliding in, so the clicks wait
    // for the transition to end.
    ASSERT_TRUE(waitUntil([&] { return !PavoClientDelegate::sharePavoClientDelegate()->loginNavigation()->isTransitioning(); }));
    settle();

    for (ui::TextField* field : {second->pwdTextField(), second->accountTextField()}) {
        SCOPED_TRACE(field == second->pwdTextField() ? "password" : "number");
        // A field may already hold text, so only the addition is checked: an empty one must read
        // 65, one holding 139 must read 13965.
        const QString before = field->text();
        // One click, as a person clicks, and the keys.
        ASSERT_TRUE(click(field));
        // Typed with no pause after the click, so that one click must have been enough to give the
        // field the keys.
        ASSERT_TRUE(type("65"));
        settle();
        EXPECT_EQ(field->text(), before + "65") << "the field took no keys";
        EXPECT_EQ(focus(), field);
        EXPECT_EQ(second->mainScrollView()->contentOffset().y(), 0) << "the form moved while it was edited";
    }
}
