#pragma once

// The world of a messages test: the application delegate launched on the harness's window
// and virtual time, a global database of the test's own, the feature switch on, and the
// promotions group's screens registered (others the router may open stand in).
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/CSImageView.h"
#include "core/AdListInfoCenter.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "core/WebServerController.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Analytics.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "support/LoopbackApi.h"
#include "support/PictureProbes.h"
#include "support/ScreenStandIn.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>


#include <functional>

namespace messages_test {

using pavo::test::Startup;
using pavo::test::UiHarness;

using pavo::test::pngOf;
using pavo::test::shareWhere;

class MessagesTest : public ::testing::Test {
protected:
    Startup s;
    UiHarness& h = s.h;
    localplatform::ApiServer server{localplatform::ApiServer::testKeys()};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    PavoClientDelegate* app = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(FMDataBaseManager::shareInstance().createGloabDatabase(s.dir.filePath("gloab.db")));
        Analytics::install(analytics);
        CSImageView::clearCache();
        settings::showHiddenFunction.setValue(true);
        settings::showSlidScreenFlag.setValue(true);  // the first-run pages were seen
        s.logIn();
    }
    void TearDown() override
    {
        // No picture download may still run when the process ends.
        EXPECT_TRUE(WebServerController::sharedInstance().imgDownloadEngine().waitUntilIdle(10000));
        s.end();
        AdListInfoCenter::deleteAllAdInfo();
        Analytics::install(nullptr);
        FMDataBaseManager::shareInstance().setGloabDatabasehandle(nullptr);
        server.stop();
    }
    // The client launched, with this group's screens and stand-ins for the others'.
    void launch()
    {
        // The balance, of the recharge group, under its page code.
        pavo::test::standIn<QueryBalanceViewController>(std::nullopt, {.pageCodes = {504}});
        registerPromotionScreens();
        app = &s.launch();
        h.finishAnimations();
    }
    QString url(const QString& path) const { return QString::fromStdString(server.baseUrl()) + path; }
    std::shared_ptr<CustomNavigationController> nav() const { return app->tabBarNavigation(); }
    ui::ViewController* top() const { return nav()->topViewController(); }
    // Opens a page through the router as the client's links do.
    void route(const QString& page)
    {
        app->router().localPageJumpWithUrl(page, 0, QString());
        h.finishAnimations();
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return pavo::test::LoopbackApi::pumpUntil(h, done, timeoutMs);
    }
    static std::shared_ptr<SysMessageObj> message(int id, const QString& time, const QString& text,
                                                  const QString& title = QString(), int redirectType = 0,
                                                  const QString& page = QStringLiteral("515"),
                                                  const QString& button = QStringLiteral("去看看"))
    {
        auto m = std::make_shared<SysMessageObj>();
        m->setMsg_msgId(id);
        m->setMsg_time(time);
        m->setMsg_text(text);
        m->setMsg_title(title);
        m->setMsg_redirectType(redirectType);
        m->setMsg_redirectPage(page);
        m->setMsg_buttonTitle(button);
        return m;
    }
    static void store(const std::shared_ptr<SysMessageObj>& m) { ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(m)); }
};

} // namespace messages_test
