// A password the platform no longer takes (changed elsewhere) is no network outage: the client
// started with it reaches the platform, which refuses the account, and shows the login screen
// with the platform's reason, never the outage alert. Signed in again by hand with the
// password the platform holds, the push channel delivers. Every sign-in by hand brings the
// push channel up at once, whatever wait it was in.
#include "XClient.h"

#include "app/shell/PavoClientDelegate.h"
#include "app/shell/PushMessages.h"
#include "core/PushChannel.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/PackagedKeys.h"
#include "screens/account/LoginViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/TextField.h"

#include <filesystem>

using namespace xclient;

namespace {

constexpr char kOutageText[] = "当前网络接入不可用,请联系客服";

class RefusedPasswordInput : public XClientTest {
protected:
    // The demo operator starts again, its subscribers as a state of its own holds them: the
    // demo account's password is `password` now, as after a change made elsewhere.
    void restartOperatorWithPassword(const std::string& password)
    {
        demo->stop();
        const std::string state = home + "/platform/operator.json";
        std::string why;
        ASSERT_TRUE(localplatform::write_file_atomically(
            state, R"({"kind":"pavo-demo-operator","version":1,"demo_account":{"demo_password":")" + password + R"("}})",
            0600, &why))
            << why;
        ASSERT_EQ(startOperator(state), "");
        ASSERT_EQ(demo->accountChanges().demoPassword(), password);
    }
    static ui::AlertView* alertSaying(const QString& text)
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            if (a->message() == text)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(RefusedPasswordInput, TheLoginScreenSaysThePlatformsReasonAndThePushChannelFollowsTheNewSignIn)
{
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // The client ends with the account it signed in; meanwhile the password changes elsewhere.
    client = LaunchedClient{};
    session.reset();
    settle();
    ASSERT_NO_FATAL_FAILURE(restartOperatorWithPassword("654321"));

    // Started again with the stored password: the platform answers and refuses it.
    ASSERT_NO_FATAL_FAILURE(launch());
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    ui::AlertView* reason = nullptr;
    ASSERT_TRUE(waitUntil([&] { return loginScreen() && (reason = alertSaying(QStringLiteral("密码错误"))); }, 20000))
        << "no login screen with the platform's reason"
        << (alertSaying(QString::fromUtf8(kOutageText)) ? " (the outage alert instead)" : "");
    EXPECT_FALSE(app->userIsLogined());
    EXPECT_TRUE(demo->api().countFor("account/nobind_login") >= 1) << "the platform was asked";
    // Time for a search of the servers to have ended: never the outage alert.
    run(3000);
    EXPECT_EQ(alertSaying(QString::fromUtf8(kOutageText)), nullptr) << "a refused password shown as an outage";
    settle();

    // Signed in again by hand with the password the platform holds now.
    reason = alertSaying(QStringLiteral("密码错误"));
    ASSERT_NE(reason, nullptr);
    ASSERT_TRUE(click(reason->buttonAtIndex(reason->cancelButtonIndex())));
    settle();
    LoginViewController* login = loginScreen();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(click(login->accountTextField()));
    settle();
    ASSERT_TRUE(type(QString::fromStdString(localplatform::demo_account().mobile)));
    ASSERT_TRUE(click(login->pwdTextField()));
    settle();
    ASSERT_TRUE(type(QStringLiteral("654321")));
    settle();
    ASSERT_TRUE(click(login->accountLoginButton()));
    ASSERT_TRUE(waitUntil([&] { return app->userIsLogined() && !app->loginNavigation(); }, 10000))
        << "not signed in by hand";
    settle();  // the day's message was read at the first sign-in: none shows

    // A push for the account arrives while the client runs.
    const std::string uid = localplatform::demo_account().uid;
    ASSERT_TRUE(waitUntil([&] { return demo->pushes().channelsOf(uid) >= 1; }, 10000))
        << "the account holds no push channel";
    ASSERT_FALSE(demo->pushes().send("balance", uid).empty());
    ui::AlertView* push = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (push = ui::AlertView::visibleAlert(PushMessages::kPushAlertTag)); }, 10000))
        << "the push never arrived";
    if (push) {
        EXPECT_EQ(push->message(), QStringLiteral("您的话费账单已更新，点“查看”看看余额和有效期"));
    }
}

TEST_F(RefusedPasswordInput, ASignInByHandBringsThePushChannelUpAtOnce)
{
    // The platform's push service fails for a while: the channel waits longer after each try
    // (1, 2, 4, 8 s...). Right after its fifth failure its next try is 16 s away.
    demo->api().setMode("push/connect", localplatform::ApiServer::Mode::Garbage);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(swipeFirstRunPagesAway());
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return PushChannel::shared().failures() >= 5; }, 40000))
        << "the channel did not keep failing: " << PushChannel::shared().failures();
    demo->api().setMode("push/connect", localplatform::ApiServer::Mode::Normal);
    const int connects = demo->api().countFor("push/connect");

    // The sign-in by hand brings the channel up now, not after its wait.
    ASSERT_NO_FATAL_FAILURE(logInByMouse());
    EXPECT_TRUE(waitUntil([&] { return demo->api().countFor("push/connect") > connects; }, 4000))
        << "the channel waits out its back-off after the sign-in";
    const std::string uid = localplatform::demo_account().uid;
    ASSERT_TRUE(waitUntil([&] { return demo->pushes().channelsOf(uid) >= 1; }, 6000));
    ASSERT_FALSE(demo->pushes().send("balance", uid).empty());
    EXPECT_TRUE(waitUntil([&] { return ui::AlertView::visibleAlert(PushMessages::kPushAlertTag) != nullptr; }, 6000))
        << "the push did not arrive";
}
