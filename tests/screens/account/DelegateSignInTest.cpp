// Signing in through the real application delegate: a logged-out launch lays the login
// screen over the tab bar; the account login against the loopback API server writes the
// account, asks the delegate for its five refreshes (their data as the delegate sends
// them), and 2 s later the login stack is gone, the user logged in, the dial tab shown.
#include "app/shell/StartupFixture.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/navigation/CustomNavigationController.h"
#include "support/ServerPointing.h"
#include "core/pavo_md5.h"
#include "localplatform/api/ApiServer.h"
#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/account/LoginViewController.h"
#include "ui/Button.h"
#include "ui/TextField.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using localplatform::ApiServer;

namespace {

// Launching is left to each test, because the settings that decide which screen comes up must be
// stored first. The server and the fixed device information are set up before that, as a launch
// sends requests of its own.
class DelegateSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerAccountScreens();
        device = std::make_shared<FixedDeviceInfo>();
        DeviceInfo::install(device);
        server = std::make_unique<ApiServer>(ApiServer::testKeys());
        ASSERT_TRUE(server->start());
        pavo::test::pointClientAt(*server);
    }
    void TearDown() override
    {
        // The program ends first, while the server and device information it may still use are in
        // place. The delegate is cleared before the server stops.
        s.end();
        SignInOutcome::setDelegate(nullptr);
        server->stop();
        pavo::test::forgetServer();
        DeviceInfo::install(nullptr);
    }
    // After the launch's seeding: the server to ask.
    void pointAtServer() { pavo::test::pointClientAt(*server); }
    // A reply crosses a real socket, so waiting for it takes real time; s.h.advance() moves only
    // the screens' virtual time.
    bool until(const std::function<bool()>& done, int ms = 10000) { return s.h.pumpUntil(done, ms); }
    void typeInto(ui::TextField* field, const QString& text)
    {
        field->setFocus();
        s.h.settle();
        // Selecting everything makes the typed text replace what the field held instead of adding
        // to it.
        field->selectAll();
        s.h.type(text);
        s.h.finishAnimations();
    }
    QVariantMap infoOf(int type) const
    {
        // requests and requestInfos run in parallel, so an index found in one is valid in the
        // other: with 28, 25, 27 recorded, type 27 gives index 2. The latest request of a type
        // wins, and a type never sent gives an empty map.
        const int i = int(s.requests.lastIndexOf(type));
        return i < 0 ? QVariantMap() : s.requestInfos.value(i);
    }

    pavo::test::Startup s;
    std::shared_ptr<FixedDeviceInfo> device;
    std::unique_ptr<ApiServer> server;
};

} // namespace

TEST_F(DelegateSignInTest, ALoggedOutStartShowsTheLoginScreenAndSigningInLandsOnTheDialTab)
{
    settings::showSlidScreenFlag.setValue(true);  // the first-run pages were seen
    PavoClientDelegate& d = s.launch();
    pointAtServer();
    s.h.advance(3000);  // the activation's requests
    auto stack = d.loginNavigation();
    ASSERT_TRUE(stack) << "no login stack over the tab bar";
    auto* login = dynamic_cast<LoginViewController*>(stack->topViewController());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->view()->isVisible());
    s.h.finishAnimations();
    const QImage over = s.h.grab();
    s.h.savePng("login-over-tab-bar");
    // The strip from y 440 to 480 is the bottom of the window, where the tab bar would show
    // through if the login view were too short.
    EXPECT_GT(pavo::test::UiHarness::share(over, QRectF(0, 440, 320, 40), QColor(245, 245, 245)), 0.9)
        << "the login screen covers the tab bar";
    // The weak pointer can tell later whether the stack was released. The test's own shared
    // pointer has to go now, or it would keep the stack alive and the expiry check could not pass.
    std::weak_ptr<ui::NavigationController> watched = stack;
    stack.reset();

    server->setReply("account/nobind_login",
                     R"({"result":0,"reason":"登录成功","uid":"10001","mobile":"13800138000","email":"",)"
                     R"("basicbalance":"25.80","first":"0"})");
    // Drops what the launch and activation asked for, so the exact lists below hold only the
    // requests of the sign-in.
    s.clearRequests();
    int replies = 0;
    NotificationCenter::defaultCenter().addObserver(&replies, "kNotificationPhoneLoginFinish",
                                                    [&replies](const Notification&) { ++replies; });
    typeInto(login->accountTextField(), "13800138000");
    typeInto(login->pwdTextField(), "123456");
    s.h.tap(login->accountLoginButton());
    ASSERT_TRUE(until([&] { return replies == 1; }));
    NotificationCenter::defaultCenter().removeObserver(&replies);

    EXPECT_EQ(settings::accountId.value(), "10001");
    EXPECT_EQ(s.requests, (QList<int>{28, 25, 27, 35, 41})) << "the delegate's five refreshes, in order";
    EXPECT_EQ(infoOf(25).value("data").toString(), "pwd=e10adc3949ba59abbe56e057f20f883e&flag=");
    // The sign is the MD5 of the account id 10001 from the reply, just as the pwd above is the MD5
    // of the typed 123456.
    EXPECT_EQ(infoOf(27).value("data").toString(),
              "phone=&sign=" + pavo_md5::shareUtility().md5(QStringLiteral("10001")));

    s.clearRequests();
    // 1999 ms and then 1 ms pin the delay to exactly 2000 ms: a hand-over that came early would
    // already show in the two checks between them.
    s.h.advance(1999);
    EXPECT_FALSE(d.userIsLogined());
    EXPECT_TRUE(d.loginNavigation());
    s.h.advance(1);
    s.h.settle();
    s.h.settle();
    EXPECT_TRUE(d.userIsLogined());
    EXPECT_FALSE(d.loginNavigation()) << "the login stack left the window";
    EXPECT_TRUE(watched.expired()) << "and was let go with its screens";
    EXPECT_EQ(s.requests, QList<int>{15}) << "the system messages; no token stored, no report";
    ASSERT_TRUE(d.pavoTabBarController());
    EXPECT_EQ(d.pavoTabBarController()->selectedIndex(), 0) << "the dial tab";
    s.h.finishAnimations();
    s.h.savePng("signed-in-dial-tab");
}

TEST_F(DelegateSignInTest, AStoredAccountStartsWithoutTheLoginScreen)
{
    // The account must be stored before the launch, which chooses its first screen from it.
    s.logIn("10001", "123456");
    PavoClientDelegate& d = s.launch();
    EXPECT_FALSE(d.loginNavigation());
}

TEST_F(DelegateSignInTest, ACardOpenedAccountWithoutItsSecondStepStartsOnTheLoginStack)
{
    // The card opening stored the account id and the number; the process ended before the
    // second step's login stored a password.
    settings::showSlidScreenFlag.setValue(true);
    // An id without a password is the case under test: the launch must treat it as logged out,
    // drop the id and keep the number.
    settings::accountId.setValue("10002");
    settings::mobile.setValue("13912345678");
    PavoClientDelegate& d = s.launch();
    EXPECT_FALSE(d.userIsLogined());
    auto stack = d.loginNavigation();
    ASSERT_TRUE(stack) << "no login stack over the tab bar";
    EXPECT_TRUE(dynamic_cast<LoginViewController*>(stack->topViewController()));
    EXPECT_TRUE(settings::accountId.value().isEmpty()) << "no half-signed-in account id";
    EXPECT_EQ(settings::mobile.value(), "13912345678") << "kept for the second step";
}
