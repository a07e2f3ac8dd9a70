// Logging in and out through the real client, a hundred times on the virtual clock: the
// login screen typed into and the login answered by the loopback API server, the settings
// page's logout confirmed through the window. Nothing of a cycle stays: no navigation stack
// or screen, no observer, no timer, no window view, no key of the account. And a logout
// during a call ends the call first.
#include "core/AccountRecord.h"
#include "screens/more/MoreScreensTestSupport.h"

#include "call/CallManager.h"
#include "core/SettingKeys.h"
#include "screens/account/LoginViewController.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/more/setup/SetupViewController.h"
#include "ui/Window.h"

#include <QCoreApplication>

using namespace more_test;

namespace {

const char kLoginReply[] =
    R"({"result":0,"reason":"登录成功","uid":"10001","mobile":"13800138000","email":"","basicbalance":"25.80","first":"0"})";

// The keys that belong to the account and none of the client's.
const char* const kAccountKeys[] = {settings::accountId.name(),          settings::accountPassword.name(),
                                    settings::mobile.name(),             settings::email.name(),
                                    settings::qqLoginOpenId.name(),      settings::qqLoginToken.name(),
                                    settings::qqLoginExpireDate.name(),  settings::qqNickName.name(),
                                    settings::isRechargedAccount.name(), settings::isVip.name(),
                                    AccountRecord::kLoginBalance,        AccountRecord::kOpenPhoneDisplayType};

} // namespace

class LogoutCycles : public MoreScreenTest {
protected:
    void SetUp() override
    {
        MoreScreenTest::SetUp();
        api.server().setReply("account/nobind_login", kLoginReply);
        api.server().setReply("user/show_num", R"({"result":0,"reason":"ok","status":1,"flag":2,"renewal_time":"2026-09-01"})");
    }
    // Everything settled: the timers that are due have run, replies have come in.
    void quiet()
    {
        s.h.advance(5000);
        s.h.finishAnimations();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.h.settle();
    }
    // Opens the settings and logs out through the window.
    std::weak_ptr<ui::ViewController> logOut()
    {
        auto* page = openPage<SetupViewController>("527");
        EXPECT_TRUE(page);
        if (!page)
            return {};
        std::weak_ptr<ui::ViewController> watched = page->shared_from_this();
        s.h.tap(page->logoutBtn());
        s.h.finishAnimations();
        EXPECT_TRUE(tapAlert(1));
        return watched;
    }
    // Logs in on the login screen over the tab bar, as a subscriber types it.
    std::weak_ptr<ui::NavigationController> logIn()
    {
        auto stack = app->loginNavigation();
        EXPECT_TRUE(stack);
        if (!stack)
            return {};
        auto* login = dynamic_cast<LoginViewController*>(stack->topViewController());
        EXPECT_TRUE(login);
        std::weak_ptr<ui::NavigationController> watched = stack;
        stack.reset();
        const int before = requestsTo("account/nobind_login");
        typeInto(login->accountTextField(), "13800138000");
        typeInto(login->pwdTextField(), "123456");
        s.h.tap(login->accountLoginButton());
        EXPECT_TRUE(pumpUntil([&] { return requestsTo("account/nobind_login") == before + 1 &&
                                           settings::accountId.value() == "10001"; }));
        s.h.advance(2100);  // the sign-in's completion
        s.h.finishAnimations();
        return watched;
    }
};

TEST_F(LogoutCycles, AHundredLoginsAndLogoutsLeaveNothingBehind)
{
    // One cycle first: what a signed-in client holds after it is the measure.
    logOut();
    logIn();
    quiet();
    const int observers = NotificationCenter::defaultCenter().observerCount();
    const int timers = s.h.scheduler().pendingTimers();
    const int windowViews = int(s.h.window().findChildren<QWidget*>().size());
    std::vector<std::weak_ptr<ui::ViewController>> pages;
    std::vector<std::weak_ptr<ui::NavigationController>> stacks;

    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        pages.push_back(logOut());
        ASSERT_FALSE(app->userIsLogined());
        ASSERT_TRUE(app->loginNavigation());
        for (const char* key : kAccountKeys)
            ASSERT_FALSE(PublicFunction::getLocalIdDataValue(key).isValid()) << key;
        stacks.push_back(logIn());
        ASSERT_TRUE(app->userIsLogined());
        ASSERT_FALSE(app->loginNavigation());
    }
    quiet();
    for (const auto& page : pages)
        EXPECT_TRUE(page.expired()) << "a settings page outlived its logout";
    for (const auto& stack : stacks)
        EXPECT_TRUE(stack.expired()) << "a login stack outlived its login";
    EXPECT_EQ(nav()->viewControllers().size(), 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), observers);
    EXPECT_EQ(s.h.scheduler().pendingTimers(), timers);
    EXPECT_EQ(int(s.h.window().findChildren<QWidget*>().size()), windowViews);
    EXPECT_EQ(requestsTo("account/nobind_login"), 101);
}

TEST_F(LogoutCycles, ALogoutDuringACallEndsTheCallFirst)
{
    settings::dialModeType.setValue(1);
    // Today's direct-call tip was shown already.
    settings::directCallDate.setValue(s.h.clock().now().toString("yyyy-MM-dd"));
    api.device().network_ = NetworkKind::LocalWifi;
    auto node = std::make_shared<CallInfoNode>();
    node->setCalleePhone("13900139000");
    CallWrapper::shareCallWrapper().initiatingCall(node);
    s.h.settle();
    std::weak_ptr<CallViewController> screen = CallWrapper::shareCallWrapper().callViewController();
    ASSERT_FALSE(screen.expired()) << "a direct call's screen";
    ASSERT_TRUE(CallWrapper::shareCallWrapper().isCalling());

    // The settings page lies under the call screen; its logout runs as the confirmation does.
    auto* page = openPage<SetupViewController>("527");
    ASSERT_TRUE(page);
    page->onLogOut();
    s.h.settle();
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling()) << "the call ended";
    EXPECT_FALSE(CallManager::shareInstance().isCalling());
    EXPECT_TRUE(screen.expired() || screen.lock()->isClosed()) << "its screen closed";
    EXPECT_TRUE(app->loginNavigation());
    EXPECT_FALSE(app->userIsLogined());
    quiet();
    EXPECT_TRUE(screen.expired());
}
