#pragma once

// The world of a settings-screen test: the real application delegate launched on the test's
// window and virtual time with every screen group registered, an account signed in (10001,
// Chinese, bound to 13800138000), the platform's API server on loopback, recorded analytics.
// Screens are opened as a subscriber reaches them: by page code through the router, or from
// the screen that leads to them.
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/PublicFunction.h"
#include "platform/AlertPresenter.h"
#include "platform/Analytics.h"
#include "app/shell/ScreenCatalogue.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/WindowAlertPresenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace more_test {

using pavo::test::boxText;
using pavo::test::topAlert;
using pavo::test::viewNamed;
using pavo::test::viewsOf;

class MoreScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerScreens();
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        // Message boxes are alerts on the window, as in the client.
        ui::installWindowAlertPresenter();
        PublicFunction::setLocalDataBoolen(true, "kShowSlidScreenFlag");
        s.logIn(QStringLiteral("10001"), QStringLiteral("123456"));
        PublicFunction::setLocalDataString(QStringLiteral("13800138000"), "mobile");
        app = &s.launch();
        api = std::make_unique<pavo::test::LoopbackApi>(false);
        ASSERT_TRUE(api->ok());
        api->server().setPassword("10001", "123456");
        s.h.finishAnimations();
    }
    void TearDown() override
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        s.end();
        api.reset();
        AlertPresenter::install(nullptr);
        Analytics::install(nullptr);
    }

    ui::NavigationController* nav() { return app->tabBarNavigation().get(); }
    template <typename Screen>
    Screen* top()
    {
        return nav() ? dynamic_cast<Screen*>(nav()->topViewController()) : nullptr;
    }
    // A page of the packaged page table, as the router opens it.
    template <typename Screen>
    Screen* openPage(const char* code)
    {
        app->localPageJumpWithUrl(QString::fromLatin1(code), 0);
        s.h.finishAnimations();
        return top<Screen>();
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return pavo::test::LoopbackApi::pumpUntil(s.h, done, timeoutMs);
    }
    int requestsTo(const std::string& path) const { return api->requestsTo(path); }
    // The data field of the last request to a path.
    std::string lastData(const std::string& path) const { return api->lastData(path); }
    bool tapAlert(int index) { return pavo::test::tapAlertButton(s.h, index); }
    void back()
    {
        s.h.key(Qt::Key_Escape);
        s.h.finishAnimations();
    }
    // Types into a field as a person does: a click on it, then the keys.
    void typeInto(ui::TextField* field, const QString& text)
    {
        s.h.tap(field);
        s.h.settle();
        s.h.type(text);
        s.h.finishAnimations();
    }

    pavo::test::Startup s;
    PavoClientDelegate* app = nullptr;
    std::unique_ptr<pavo::test::LoopbackApi> api;
    std::shared_ptr<RecordingAnalytics> analytics;
};

} // namespace more_test
