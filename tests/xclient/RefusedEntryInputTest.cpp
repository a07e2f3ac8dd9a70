// After a refusal the keyboard stays where a person types: a sign-in the operator refuses
// ("账号不存在") leaves the keys in the login screen's field, its text selected, so that the
// next typing replaces it and Enter tries again, with no click between.
#include "XClient.h"

#include "app/shell/PavoClientDelegate.h"
#include "localplatform/api/ApiServer.h"
#include "screens/account/LoginViewController.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"

using namespace xclient;

TEST_F(XClientTest, AfterARefusedSignInTheKeysStayInTheLoginScreensField)
{
    launch();
    swipeFirstRunPagesAway();
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
    LoginViewController* login = loginScreen();
    settle();
    ASSERT_TRUE(click(login->accountTextField()));
    ASSERT_TRUE(type("13900139000"));  // no such account
    ASSERT_TRUE(key(Qt::Key_Tab));
    ASSERT_TRUE(type("123456"));
    ASSERT_TRUE(key(Qt::Key_Return));
    const int tries = demo->api().countFor("account/nobind_login");
    ASSERT_TRUE(waitUntil([&] {
        ui::NavigationController* stack = login->navigationController();  // the box lies over the login stack
        ui::ProgressHUD* box = stack ? ui::ProgressHUD::HUDForView(stack->view()) : nullptr;
        return box && box->mode() == ui::HUDMode::Error && box->labelText() == QStringLiteral("账号不存在");
    }, 10000)) << "no refusal shown";
    ASSERT_GE(tries, 1);
    settle();
    EXPECT_EQ(focus(), login->pwdTextField()) << "the keys left the field after the refusal";
    // The keyboard alone: back to the account, retyped, and Enter from the password.
    ASSERT_TRUE(key(Qt::Key_Backtab));
    settle();
    ASSERT_EQ(focus(), login->accountTextField());
    ASSERT_TRUE(type(QString::fromStdString(localplatform::demo_account().mobile)));
    ASSERT_TRUE(key(Qt::Key_Tab));
    ASSERT_TRUE(type(QString::fromStdString(localplatform::demo_account().password)));
    EXPECT_EQ(login->accountTextField()->text(), QString::fromStdString(localplatform::demo_account().mobile));
    EXPECT_EQ(login->pwdTextField()->text(), QString::fromStdString(localplatform::demo_account().password))
        << "the next typing did not replace the refused entry";
    ASSERT_TRUE(key(Qt::Key_Return));
    EXPECT_TRUE(waitUntil([&] { return PavoClientDelegate::sharePavoClientDelegate()->userIsLogined(); }, 10000))
        << "Enter after the refusal signed nothing in";
    EXPECT_GT(demo->api().countFor("account/nobind_login"), tries);
}
