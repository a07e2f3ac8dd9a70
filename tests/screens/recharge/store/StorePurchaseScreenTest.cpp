// The store purchase from the recharge tab, through the window on virtual time: the balance
// gate (a purchase started before the balance reply goes on with it; a failed reply ends it
// with "net_error"), the store's sheet (bought, or cancelled: "user_canner_buy"), the store's
// products asked at most twice, and the credit shown once the platform confirmed the receipt.
// The demo store runs on loopback, the platform's API server confirms receipts with it.
#include "core/SettingKeys.h"
#include "screens/recharge/RechargeScreensTestSupport.h"

#include "localplatform/demo/DemoStore.h"
#include "localplatform/demo/DemoStoreRecharge.h"
#include "platform/Resources.h"
#include "platform/StorePurchase.h"
#include "screens/recharge/list/RechargeListTableCell.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"
#include "ui/WindowAlertPresenter.h"

using namespace recharge_test;
using localplatform::DemoStore;
using Resources::localized;

namespace {

class StorePurchaseScreen : public RechargeScreenTest {
protected:
    void SetUp() override
    {
        RechargeScreenTest::SetUp();
        ui::installWindowAlertPresenter();
        ASSERT_TRUE(store.start());
        recharge = std::make_unique<localplatform::DemoStoreRecharge>(store, [this](long long cents) { credited += cents; });
        api.server().setHandler("order/iphone_pay", [this](const localplatform::ReceivedRequest& r) {
            return recharge->iphonePay(r);
        });
        api.server().setReply("user/wallet", R"({"result":0,"reason":"ok","balance":"10.00"})");
        settings::showHiddenFunction.setValue(true);
        settings::paySource.setValue("appstore");
        StorePaymentQueue::setStoreURL(QUrl(QString::fromStdString(store.baseUrl())));
        auto six = goods(50001, "6", "6元话费", "60分钟", "apple");
        six->appleIdStr = "com.pavo.client.recharge6";
        storeGoods({goods(1, "30", "30元套餐", "含300分钟"), six});
    }
    void TearDown() override
    {
        RechargeScreenTest::TearDown();
        api.server().setHandler("order/iphone_pay", nullptr);
        store.stop();
        StorePaymentQueue::setStoreURL(QUrl());
        AlertPresenter::install(nullptr);
    }
    void open()
    {
        list = std::make_shared<RechargeListViewController>();
        show(list);
    }
    void tapStoreGoods(int row = 2)
    {
        h.tap(list->listTableView()->cellForRowAtIndexPath({0, row}));
        h.finishAnimations();
    }
    bool alertTitled(const QString& title, int ms = 5000)
    {
        return waitFor([&] { return topAlert() && topAlert()->title() == title; }, ms);
    }
    // A visible alert (not only the top one) with this message.
    static ui::AlertView* alertSaying(const QString& message)
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            if (a->message() == message)
                return a;
        return nullptr;
    }

    DemoStore store;
    std::unique_ptr<localplatform::DemoStoreRecharge> recharge;
    long long credited = 0;
    std::shared_ptr<RechargeListViewController> list;
};

} // namespace

TEST_F(StorePurchaseScreen, APurchaseStartedBeforeTheBalanceReplyGoesOnWithItAndIsCredited)
{
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Stall);
    open();
    tapStoreGoods();
    EXPECT_EQ(list->serverStateType(), StorePurchaseFlow::BalanceGate::Waiting);
    EXPECT_EQ(topAlert()->title(), localized("linking"));
    EXPECT_FALSE(list->listTableView()->isUserInteractionEnabled());
    h.advance(5000);
    EXPECT_EQ(store.productRequests(), 0);

    // The reply comes: the purchase goes on at once (well within 2 s), to the store's sheet.
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    ASSERT_TRUE(alertTitled(QString::fromUtf8("确认您的购买")));
    EXPECT_EQ(store.productRequests(), 1);
    EXPECT_TRUE(topAlert()->message().contains(QString::fromUtf8("6元话费")));
    ASSERT_TRUE(tapAlert(1));  // 购买

    // Paid: "crediting" first, then the credit the platform confirmed.
    ASSERT_TRUE(waitFor([&] { return alertSaying(localized("buy_successed")) != nullptr; }));
    EXPECT_EQ(alertSaying(localized("buy_successed"))->title(), localized("do_good"));
    EXPECT_TRUE(list->listTableView()->isUserInteractionEnabled());
    // The notes come in their order: the payment's is read and closed, then the credit's shows.
    ASSERT_TRUE(tapAlert(0));
    ASSERT_TRUE(waitFor([&] { return alertSaying(localized("store_recharge_credited")) != nullptr; }));
    EXPECT_EQ(credited, 600);
    EXPECT_EQ(store.unfinished(), 0);
    EXPECT_EQ(DB_UnComfirmIAPOrderForm::shareInstance().countRecords(), 0);
    const auto data = localplatform::ApiServer::formFields(lastData("order/iphone_pay").toStdString());
    EXPECT_EQ(data.at("goodsid"), "50001");
    EXPECT_EQ(data.at("paytype"), "217");
}

TEST_F(StorePurchaseScreen, AFailedBalanceReplyEndsAWaitingPurchaseWithNetError)
{
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Stall);
    api.server().setReply("user/wallet", R"({"result":9999,"reason":"请检查您的网络后重试"})");
    open();
    tapStoreGoods();
    api.server().releaseStalled();
    ASSERT_TRUE(waitFor([&] { return topAlert() && topAlert()->message() == localized("net_error"); }));
    EXPECT_TRUE(list->listTableView()->isUserInteractionEnabled());
    EXPECT_EQ(store.productRequests(), 0);

    // Until the tab is shown again every store purchase ends at once.
    ASSERT_TRUE(tapAlert(0));
    tapStoreGoods();
    ASSERT_TRUE(waitFor([&] { return topAlert() && topAlert()->message() == localized("net_error"); }));
}

TEST_F(StorePurchaseScreen, AWaitWithoutAnyBalanceReplyEndsAtItsBound)
{
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Stall);
    open();
    tapStoreGoods();
    h.advance(StorePurchaseFlow::BalanceGate::kWaitBoundMs);
    ASSERT_TRUE(waitFor([&] { return topAlert() && topAlert()->message() == localized("net_error"); }));
    EXPECT_TRUE(list->listTableView()->isUserInteractionEnabled());
    api.server().releaseStalled();
}

TEST_F(StorePurchaseScreen, CancellingTheStoresSheetShowsUserCannerBuy)
{
    open();
    ASSERT_TRUE(waitFor([&] { return list->serverStateType() == StorePurchaseFlow::BalanceGate::Answered; }));
    tapStoreGoods();
    ASSERT_TRUE(alertTitled(QString::fromUtf8("确认您的购买")));
    ASSERT_TRUE(tapAlert(0));  // 取消
    ASSERT_TRUE(alertTitled(localized("buy")));
    EXPECT_EQ(topAlert()->message(), localized("user_canner_buy"));
    EXPECT_TRUE(list->listTableView()->isUserInteractionEnabled());
    EXPECT_EQ(store.paid(), 0);
    EXPECT_EQ(credited, 0);
}

TEST_F(StorePurchaseScreen, AStoreThatKnowsNoProductIsAskedTwiceThenItunesError)
{
    auto odd = goods(50009, "6", "6元话费", "", "apple");
    odd->appleIdStr = "com.pavo.client.nothing";
    storeGoods({odd});
    open();
    ASSERT_TRUE(waitFor([&] { return list->serverStateType() == StorePurchaseFlow::BalanceGate::Answered; }));
    tapStoreGoods(1);
    ASSERT_TRUE(waitFor([&] { return topAlert() && topAlert()->message() == localized("itunes_error"); }));
    EXPECT_EQ(store.productRequests(), 2);
    EXPECT_TRUE(list->appBuyMoney().isEmpty());
    EXPECT_TRUE(list->listTableView()->isUserInteractionEnabled());
}
