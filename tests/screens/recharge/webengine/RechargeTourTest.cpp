// The recharge group's tour steps, run here on the test window with the real web engine
// against the demo operator: the tab, a goods and its pay types, a payment on the wallet's
// web page, an operator card and the brand's card, each checked by the steps themselves.
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/AdListInfoCenter.h"
#include "core/ArchivedList.h"
#include "core/RechargeCellNode.h"
#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "platform/CredentialStore.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "support/HarnessTour.h"
#include "support/UiHarness.h"
#include "ui/webengine/WebEngineBackend.h"

#include "screens/recharge/list/RechargeTourSteps.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(RechargeTour, TheStepsPassOnTheDemoOperator)
{
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // as root the sandbox cannot start
    ui::WebView::setClientSchemes({"adspace", "pavo"});
    ui::installWebEngineBackend();
    QTemporaryDir dir;
    pavo::test::useSettingsIn(dir.path());
    const localplatform::ApiServerKeys keys = localplatform::ApiServer::testKeys();
    ServerSecurity security;
    for (const auto& k : keys.signKeys)
        security.signKeys << QString::fromStdString(k);
    ServerSecurity::install(security);
    localplatform::DemoOperator demo(keys);
    localplatform::DemoOperator::Options options;
    options.sip = false;
    ASSERT_EQ(demo.start(options), "");
    const auto& account = localplatform::demo_account();
    const std::pair<SettingKey<QString>, QString> seeded[] = {
        {settings::mainServerAddress, QString::fromStdString(demo.apiUrl())},
        {settings::brandId, "pavo"},
        {settings::phoneType, "iphone-app"},
        {settings::version, "1"},
        {settings::agwAnType, "1"},
        {settings::agwKnType, "1"},
        {settings::accountId, QString::fromStdString(account.uid)},
        {settings::accountPassword, QString::fromStdString(account.password)},
        {settings::mobile, QString::fromStdString(account.mobile)},
        {settings::rechargeTipText, "充值即送通话分钟"},
        {settings::rechargeTipShowTime, "10"}};
    for (const auto& [key, value] : seeded)
        key.setValue(value);

    pavo::test::UiHarness h;
    // With PAVO_RECHARGE_PICTURES set, each step's picture goes to that folder.
    pavo::test::HarnessTour tour(h, nullptr, qEnvironmentVariable("PAVO_RECHARGE_PICTURES"));
    // What the client has after its login: the configuration (pay types, the card gateway),
    // the ads, and the goods list the application delegate composes.
    int replies = 0;
    int owner = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, "kNotificationDefaultConfigFinish",
                                                    [&](const Notification&) { ++replies; });
    WebServerController::sharedInstance().requestHttpServer(0, 23, {{"data", ""}});
    WebServerController::sharedInstance().requestHttpServer(0, 41, {{"data", ""}});
    auto stripPictures = [] {
        const auto strip = AdListInfoCenter::adInfoListWithType("200001");
        return strip ? strip->imgPath.size() : 0;
    };
    ASSERT_TRUE(tour.waitUntil([&] { return replies == 1 && stripPictures() == 6; }, 10000));
    NotificationCenter::defaultCenter().removeObserver(&owner);
    QList<std::shared_ptr<RechargeCellNode>> goods;
    for (const auto& [id, price, name] : {std::tuple{1, "30", "30元套餐"}, {2, "50", "50元套餐"}, {3, "100", "100元套餐"}}) {
        auto g = std::make_shared<RechargeCellNode>();
        g->goodsID = id;
        g->priceNumStr = price;
        g->nameStr = QString::fromUtf8(name);
        g->goodsTypeStr = "normal";
        goods << g;
    }
    settings::rechargeListNodeArray.setValue(ArchivedList::archiveAll(goods));

    auto list = std::make_shared<RechargeListViewController>();
    auto tabs = std::make_shared<PavoTabBarController>();
    tabs->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(), list,
                              std::make_shared<ui::ViewController>()});
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    h.window().setRootViewController(nav);
    tabs->customTabBar();
    h.settle();
    h.finishAnimations();
    tour.setTabs(tabs.get());

    const long long before = demo.payments().balanceCents();
    rechargeTourSteps(tour);
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed.size(), 9) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(demo.payments().balanceCents(), before + 3000 + 10000 + 3000);

    // Back on the tab, as the tour leaves it.
    h.finishAnimations();
    if (!qEnvironmentVariableIsEmpty("PAVO_RECHARGE_PICTURES"))
        h.grab().save(qEnvironmentVariable("PAVO_RECHARGE_PICTURES") + "/recharge-after.png");
    EXPECT_EQ(tabs->selectedViewController(), list.get());
    EXPECT_EQ(list->view()->mapTo(&h.window(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(ui::viewOf(list->view())->frame().height(), 431);
    nav.reset();
    h.advance(3000);
    h.settle();
    demo.stop();
    ui::WebView::setBackendFactory({});
    ServerSecurity::install(std::nullopt);
    pavo::test::dropSettings();
}
