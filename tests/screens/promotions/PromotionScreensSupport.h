#pragma once

// The promotion screens in the launched client: the application delegate on the test's
// window and virtual time (StartupFixture), the promotion screens in the catalogue, the
// loopback API server the screens' requests reach, a signed-in account with a bound phone,
// a notification schedule and share accounts of the test's own, and analytics that record.
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "core/PublicFunction.h"
#include "platform/Analytics.h"
#include "platform/DesktopNotifier.h"
#include "platform/LocalNotifications.h"
#include "platform/SocialShare.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace promotions_test {

class PromotionScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.ok());
        LocalNotificationService::install(std::make_shared<DesktopLocalNotifications>(dir.filePath("notifications.plist")));
        SocialShareService::install(std::make_shared<DesktopSocialShare>(dir.filePath("share-accounts.plist")));
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        s.h.clock().setTimeZone(QTimeZone("Asia/Shanghai"));
        s.h.clock().setNow(QDateTime(QDate(2026, 3, 18), QTime(10, 0), QTimeZone("Asia/Shanghai")));
        s.logIn(QStringLiteral("10001"), QStringLiteral("123456"));
        api.server().setPassword("10001", "123456");
        PublicFunction::setLocalDataString(QStringLiteral("13800138000"), "mobile");
        PublicFunction::setLocalDataBoolen(true, "kShowSlidScreenFlag");  // the first-run pages were seen
        registerPromotionScreens();
    }
    void TearDown() override
    {
        s.end();
        PavoShareService::install(nullptr);
        Analytics::install(nullptr);
        SocialShareService::install(nullptr);
        LocalNotificationService::install(nullptr);
    }

    PavoClientDelegate& launch()
    {
        PavoClientDelegate& d = s.launch();
        s.h.finishAnimations();
        return d;
    }
    // Opens a page code as the page router does for an ad, a push or a link.
    void route(const QString& key)
    {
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
    QRectF windowRect(QWidget* v) const { return ui::viewOf(v)->convertRect(ui::viewOf(v)->bounds(), nullptr); }

    QTemporaryDir dir;
    pavo::test::Startup s;
    pavo::test::LoopbackApi api{false};
    std::shared_ptr<RecordingAnalytics> analytics;
};

} // namespace promotions_test
