#pragma once

// The world of a recharge-screen test: the 320 x 480 window on virtual time with a
// navigation stack as the tab bar's (the recharge tab, or a screen under test, at its
// root), the loopback API server with a logged-in account, stored goods and pay types,
// and the wallet and card plug-in recording what they are handed.
#include "app/navigation/CustomNavigationController.h"
#include "core/ArchivedList.h"
#include "core/PayTypeNode.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "platform/CardPaymentPlugin.h"
#include "platform/WalletService.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace recharge_test {

inline const char kUid[] = "10001";
inline const char kPassword[] = "123456";

// A goods as the server's list gives it.
inline std::shared_ptr<RechargeCellNode> goods(int id, const QString& price, const QString& name,
                                               const QString& minutes = QString(), const QString& type = "normal",
                                               const QString& description = QString())
{
    auto g = std::make_shared<RechargeCellNode>();
    g->goodsID = id;
    g->priceNumStr = price;
    g->nameStr = name;
    g->minuteStr = minutes;
    g->goodsTypeStr = type;
    g->desStr = description;
    return g;
}

inline void storeGoods(const QList<std::shared_ptr<RechargeCellNode>>& list)
{
    settings::rechargeListNodeArray.setValue(ArchivedList::archiveAll(list));
}

// The demo operator's pay types: web wallet, wallet program, card plug-in, three operators.
inline void storePayTypes(const QList<std::pair<QString, QString>>& kinds = {
                              {"707", "7"}, {"704", "4"}, {"705", "19"}, {"701", "1"}, {"702", "2"}, {"703", "3"}})
{
    const QMap<QString, QString> names{{"701", "移动充值卡"}, {"702", "联通充值卡"}, {"703", "电信充值卡"},
                                       {"704", "支付宝钱包"}, {"705", "银联卡"},     {"706", "其他"},
                                       {"707", "支付宝网页支付"}};
    const QMap<QString, QString> icons{{"701", "yd.png"},  {"702", "lt.png"}, {"703", "dx.png"},
                                       {"704", "zfb.png"}, {"705", "yl.png"}, {"707", "zfbWeb.png"}};
    QList<std::shared_ptr<PayTypeNode>> list;
    for (const auto& [kind, type] : kinds) {
        auto n = std::make_shared<PayTypeNode>();
        n->payKindStr = kind;
        n->payTypeStr = type;
        n->descStr = names.value(kind);
        n->leftIconImageName = icons.value(kind);
        list << n;
    }
    settings::rechargePayTypes.setValue(ArchivedList::archiveAll(list));
}

using pavo::test::boxText;
using pavo::test::topAlert;

class RechargeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.ok());
        settings::accountId.setValue(kUid);
        settings::accountPassword.setValue(kPassword);
        settings::mobile.setValue("13800138000");
        api.server().setPassword(kUid, kPassword);
        wallet = std::make_shared<RecordingWalletService>();
        WalletService::install(wallet);
        plugin = std::make_shared<RecordingCardPaymentPlugin>();
        CardPaymentPlugin::install(plugin);
    }
    void TearDown() override
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        nav.reset();
        h.advance(3000);
        h.settle();
        WalletService::install(nullptr);
        CardPaymentPlugin::install(nullptr);
    }

    // A stack on the window with `root` at its root, as the tab bar's navigation.
    void show(const std::shared_ptr<ui::ViewController>& root)
    {
        nav = std::make_shared<CustomNavigationController>(root);
        h.window().setRootViewController(nav);
        h.finishAnimations();
    }
    void push(const std::shared_ptr<ui::ViewController>& screen)
    {
        nav->pushViewController(screen, false);
        h.finishAnimations();
    }
    ui::ViewController* top() const { return nav ? nav->topViewController() : nullptr; }
    bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        return pavo::test::LoopbackApi::pumpUntil(h, done, ms);
    }
    // The data field of the last request to a type path ("order/pay").
    QString lastData(const std::string& path) { return QString::fromStdString(api.lastData(path)); }
    // Taps an alert's button as a finger would.
    bool tapAlert(int index) { return pavo::test::tapAlertButton(h, index); }

    pavo::test::UiHarness h;
    pavo::test::LoopbackApi api;
    std::shared_ptr<CustomNavigationController> nav;
    std::shared_ptr<RecordingWalletService> wallet;
    std::shared_ptr<RecordingCardPaymentPlugin> plugin;
};

} // namespace recharge_test
