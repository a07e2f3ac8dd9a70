#pragma once

// A screen test in the launched client: the application delegate on the test's window and
// virtual time (app/shell/StartupFixture.h), the platform's API server on loopback that the
// screens' requests reach, and analytics that record. Screens are opened as a subscriber
// reaches them: by page code through the router, or from the screen that leads to them.
//
//   class BalanceScreenTest : public pavo::test::LaunchedClientTest { ... };
//   TEST_F(BalanceScreenTest, X) { signIn(); route("504"); ASSERT_TRUE(top<QueryBalanceViewController>()); }
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "support/LoopbackApi.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace pavo::test {

class LaunchedClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.ok());
        Analytics::install(analytics);
    }
    void TearDown() override
    {
        s.end();
        // The server's threads call handlers a test set up, over members of a derived
        // fixture that go before this one's: none answers after the test.
        api.server().stop();
        Analytics::install(nullptr);
    }

    // An account signed in, its password known to the server, bound to 13800138000, the
    // first-run pages seen.
    void signIn(const QString& id = QStringLiteral("10001"), const QString& password = QStringLiteral("123456"))
    {
        s.logIn(id, password);
        api.server().setPassword(id.toStdString(), password.toStdString());
        settings::mobile.setValue(QStringLiteral("13800138000"));
        settings::showSlidScreenFlag.setValue(true);
    }
    PavoClientDelegate& launch()
    {
        app = &s.launch();
        s.h.finishAnimations();
        return *app;
    }
    // Opens a page code as the page router does for an ad, a push or a link (the client
    // launched first if it is not yet).
    void route(const QString& page)
    {
        if (!s.delegate)
            launch();
        s.delegate->router().localPageJumpWithUrl(page, 0);
        s.h.finishAnimations();
    }
    ui::NavigationController* nav() { return s.delegate ? s.delegate->tabBarNavigation().get() : nullptr; }
    template <typename Screen>
    Screen* top()
    {
        return nav() ? dynamic_cast<Screen*>(nav()->topViewController()) : nullptr;
    }
    // Waits (real time, bounded) for the server's replies to reach the screens.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return LoopbackApi::pumpUntil(s.h, done, timeoutMs);
    }
    int requestsTo(const std::string& path) const { return api.requestsTo(path); }
    // The data field of the last request to a path.
    std::string lastData(const std::string& path) const { return api.lastData(path); }
    // The title a screen shows in the navigation bar.
    static QString barTitle(ui::ViewController* screen)
    {
        auto* label = dynamic_cast<ui::Label*>(screen->navigationItem().titleView());
        return label ? label->text() : screen->title();
    }
    static QRectF windowRect(QWidget* v) { return ui::viewOf(v)->convertRect(ui::viewOf(v)->bounds(), nullptr); }

    Startup s;
    LoopbackApi api{false};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    PavoClientDelegate* app = nullptr;  // once launched
};

} // namespace pavo::test
