#pragma once

// The balance screens in the launched client: the application delegate on the test's
// window and virtual time (StartupFixture), the recharge and settings groups in the
// catalogue, the loopback API server the screens' requests reach, a signed-in account,
// and analytics that record.
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/PublicFunction.h"
#include "platform/Analytics.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

namespace balance_test {

// The wallet reply of the demo account as the tests use it.
inline const char* kWalletReply = R"({"result":0,"reason":"ok","uid":"10001","phone":"13800138000","balance":"25.80",
 "valid_date":"2027-12-31","vip_validtime":"2027-06-30 23:59:59",
 "packagelist":[{"package_name":"每月100分钟","eff_time":"2026-12-01","exp_time":"2026-12-31","call_time":100,"prefix":"","month_left_time":3600},
                {"package_name":"周末畅聊","eff_time":"2026-12-05","exp_time":"2026-12-27","call_time":-1,"prefix":"","month_left_time":0}],
 "coupon_info":[{"name":"充50送10分钟","start_time":"2026-12-01","end_time":"2027-01-31","flag":"n","active_condition":50},
                {"name":"新用户通话券","start_time":"2026-11-01","end_time":"2026-12-31","flag":"y","active_condition":10},
                {"name":"周末优惠券","start_time":"2026-12-01","end_time":"2027-03-31","flag":"n","active_condition":30}]})";

class BalanceScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.ok());
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        s.logIn(QStringLiteral("10001"), QStringLiteral("123456"));
        api.server().setPassword("10001", "123456");
        PublicFunction::setLocalDataString(QStringLiteral("13800138000"), "mobile");
        PublicFunction::setLocalDataBoolen(true, "kShowSlidScreenFlag");  // the first-run pages were seen
        PublicFunction::setLocalDataBoolen(true, "kShowHiddenFunction");
        api.server().setReply("user/wallet", kWalletReply);
        registerRechargeScreens();
        registerMoreScreens();
    }
    void TearDown() override
    {
        s.end();
        Analytics::install(nullptr);
    }

    PavoClientDelegate& launch()
    {
        PavoClientDelegate& d = s.launch();
        s.h.finishAnimations();
        return d;
    }
    // Opens a page key as the page router does for an ad, a push or a link.
    void route(const QString& key)
    {
        if (!s.delegate)
            launch();
        s.delegate->localPageJumpWithUrl(key, 0);
        s.h.finishAnimations();
    }
    ui::NavigationController* nav() { return s.delegate->tabBarNavigation().get(); }
    template <typename Screen>
    Screen* top()
    {
        return nav() ? dynamic_cast<Screen*>(nav()->topViewController()) : nullptr;
    }
    bool until(const std::function<bool()>& done) { return pavo::test::LoopbackApi::pumpUntil(s.h, done); }
    // The title a screen shows in the navigation bar.
    static QString barTitle(ui::ViewController* screen)
    {
        auto* label = dynamic_cast<ui::Label*>(screen->navigationItem().titleView());
        return label ? label->text() : screen->title();
    }
    static QRectF windowRect(QWidget* v) { return ui::viewOf(v)->convertRect(ui::viewOf(v)->bounds(), nullptr); }

    pavo::test::Startup s;
    pavo::test::LoopbackApi api{false};
    std::shared_ptr<RecordingAnalytics> analytics;
};

} // namespace balance_test
