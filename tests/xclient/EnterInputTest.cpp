// Enter on a form does what the form's return key does, nothing more: each form filled by
// clicks and typing, then Enter, and the demo operator receives no request; the forms under the
// navigation bar put the keys away (the recovery, the bound phone's two steps, the password
// change, feedback), the registration, its second step and the brand's card keep them. The
// form's button still sends it. The login's Enter signs in (LoginInput, RefusedEntryInput).
#include "XClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "localplatform/demo/DemoFeedback.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserInfoHeadView.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"

#include <QUrl>

using namespace xclient;

namespace {

class EnterInput : public XClientTest {
protected:
    // A click on the field, then the text, as a person types it.
    void fill(ui::TextField* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(click(field));
        settle();
        ASSERT_TRUE(type(text));
        settle();
    }
    // Enter in the last field filled: the demo operator gets no request of `path`, and the
    // field keeps the keys or gives them up.
    void enterSendsNothing(ui::TextField* field, const char* path, bool keepsKeys)
    {
        const int before = demo->api().countFor(path);
        ASSERT_TRUE(key(Qt::Key_Return));
        run(500);
        settle();
        EXPECT_EQ(demo->api().countFor(path), before) << "Enter sent " << path;
        EXPECT_EQ(field->hasFocus(), keepsKeys) << (keepsKeys ? "Enter took the keys" : "Enter kept the keys");
    }
    // A click on the form's button; the demo operator then gets one more request of `path`.
    void clickSends(QWidget* button, const char* path)
    {
        const int before = demo->api().countFor(path);
        ASSERT_TRUE(click(button));
        EXPECT_TRUE(waitUntil([&] { return demo->api().countFor(path) > before; }, 5000)) << "the button sent no " << path;
        // What the reply brings (a notice, the next step) is let come.
        run(300);
        settle();
    }
    // The progress box over a stack goes (a notice stays its time and takes the clicks).
    static void waitForTheBoxToGo(ui::NavigationController* nav)
    {
        waitUntil([&] { return !nav || !ui::ProgressHUD::HUDForView(nav->view()); }, 6000);
        settle();
    }
};

} // namespace

TEST_F(EnterInput, OnTheFormsOfTheSignedOut)
{
    launch();
    swipeFirstRunPagesAway();
    auto login = PavoClientDelegate::sharePavoClientDelegate()->loginNavigation();
    auto* loginScreen = waitForLoginTop<LoginViewController>();
    ASSERT_NE(loginScreen, nullptr);

    {
        SCOPED_TRACE("password recovery");
        ASSERT_TRUE(click(loginScreen->findPwdButton()));
        auto* recovery = waitForLoginTop<FindPwdViewController>();
        ASSERT_NE(recovery, nullptr);
        fill(recovery->accountTextField(), "13800138000");
        enterSendsNothing(recovery->accountTextField(), "user/find_pwd", false);
        ASSERT_TRUE(key(Qt::Key_Escape));
        ASSERT_EQ(waitForLoginTop<LoginViewController>(), loginScreen);
    }
    {
        SCOPED_TRACE("registration");
        ASSERT_TRUE(click(loginScreen->registBuuton()));
        auto* regist = waitForLoginTop<RegistViewController>();
        ASSERT_NE(regist, nullptr);
        fill(regist->accountTextField(), "13911114444");
        enterSendsNothing(regist->accountTextField(), "account/reg", true);
        clickSends(regist->phoneRegistButton(), "account/reg");
    }
    {
        SCOPED_TRACE("second step");
        auto* second = waitForLoginTop<RegistSecondStepViewController>(10000);
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !login->isTransitioning(); }));
        fill(second->pwdTextField(), "000000");
        enterSendsNothing(second->pwdTextField(), "account/nobind_login", true);
    }
}

TEST_F(EnterInput, OnTheFormsOfTheSignedIn)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(3));
    ASSERT_TRUE(click(MoreViewController::sharedPointer()->headerCell()->accountLab()));
    auto* centre = waitForTop<PersonalCenterViewController>();
    ASSERT_NE(centre, nullptr);
    {
        SCOPED_TRACE("bound phone");
        ASSERT_TRUE(clickRow(centre->menu(), PersonalCenterFlow::kBindPhoneRow));
        auto* one = waitForTop<BindPhoneStepOneViewController>();
        ASSERT_NE(one, nullptr);
        fill(one->newBindPhoneTextField(), "13922225555");
        fill(one->passwordTextField(), QString::fromStdString(localplatform::demo_account().password));
        enterSendsNothing(one->passwordTextField(), "user/bind_req", false);
        clickSends(one->getVerifyNOBtn(), "user/bind_req");
        auto* two = waitForTop<BindPhoneStepTwoViewController>(10000);
        ASSERT_NE(two, nullptr);
        fill(two->verifyNOTextField(), "000000");
        enterSendsNothing(two->verifyNOTextField(), "user/bind_submit", false);
        clickSends(two->bindNewPhoneBtn(), "user/bind_submit");
        waitForTheBoxToGo(tabStack());
        for (int i = 0; i < 3 && topOfTabStack() != centre; ++i) {
            ASSERT_TRUE(key(Qt::Key_Escape));
            waitUntil([&] { return topOfTabStack() == centre && !tabStack()->isTransitioning(); });
        }
        ASSERT_EQ(topOfTabStack(), centre);
    }
    {
        SCOPED_TRACE("password change");
        ASSERT_TRUE(clickRow(centre->menu(), PersonalCenterFlow::kModifyPwdRow));
        auto* change = waitForTop<ModifyPWDViewController>();
        ASSERT_NE(change, nullptr);
        fill(change->oldPwdField(), QString::fromStdString(localplatform::demo_account().password));
        fill(change->newPwdField(), "654321");
        fill(change->confirmPwdField(), "654321");
        enterSendsNothing(change->confirmPwdField(), "user/change_pwd", false);
    }
    {
        SCOPED_TRACE("brand card");
        for (int i = 0; i < 4 && topOfTabStack() != &tabs(); ++i) {
            waitForTheBoxToGo(tabStack());
            ASSERT_TRUE(key(Qt::Key_Escape));
            waitUntil([&] { return topOfTabStack() == &tabs() && !tabStack()->isTransitioning(); });
        }
        SSCardRechargeViewController* card = openBrandCard();
        ASSERT_NE(card, nullptr);
        fill(card->pwdTextField(), "123");
        enterSendsNothing(card->pwdTextField(), "order/pay", true);
        EXPECT_TRUE(window().overlays().isEmpty()) << "Enter redeemed the card";
    }
    {
        SCOPED_TRACE("feedback");
        PavoApplication::shared().handleOpenURL(QUrl(QStringLiteral("adspace://inline?param={\"page\":\"537\"}")),
                                                QStringLiteral("desktop"));
        auto* feedback = waitForTop<FeedbackViewController>();
        ASSERT_NE(feedback, nullptr);
        ASSERT_NE(demo->feedback(), nullptr);
        const size_t before = demo->feedback()->received().size();
        fill(feedback->textField(), "hello");
        ASSERT_EQ(feedback->textField()->text(), QStringLiteral("hello"));
        ASSERT_TRUE(key(Qt::Key_Return));
        run(500);
        settle();
        EXPECT_EQ(demo->feedback()->received().size(), before) << "Enter sent the message";
        EXPECT_FALSE(feedback->textField()->hasFocus()) << "Enter kept the keys";
        EXPECT_EQ(feedback->textField()->text(), QStringLiteral("hello"));
    }
}
