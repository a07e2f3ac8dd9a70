// The wallet's web payment in the real web engine, against the demo operator on loopback:
// the gateway page loads, its pay (or cancel) link is followed as a subscriber's tap would,
// and the page's own return to the client's scheme is caught in the web view; the balance
// is higher after a payment and unchanged after a cancelled one.
#include "app/navigation/CustomNavigationController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "platform/CredentialStore.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "screens/recharge/payment/PayTypeFlow.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "support/UiHarness.h"
#include "support/WaitFor.h"
#include "ui/WebView.h"
#include "ui/webengine/WebEngineBackend.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// The engine and the HTTP replies work on real time: wait for them, with a limit.
bool waitFor(const std::function<bool()>& done, int ms = 30000) { return pavo::test::pumpEventsUntil(done, ms); }

class WalletWebPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // as root the sandbox cannot start
        WebView::setClientSchemes({"adspace", "pavo"});
        installWebEngineBackend();
        pavo::test::useSettingsIn(dir.path());
        demo = pavo::test::packagedDemo();
        ASSERT_EQ(demo->start(pavo::test::withoutSip()), "");
        pavo::test::pointClientAtDemo(*demo, {.device = true, .signedIn = true});
        h.window().setRootViewController(nav);
        h.settle();
    }
    void TearDown() override
    {
        nav->popToRootViewControllerAnimated(false);
        h.settle();
        demo->stop();
        WebView::setBackendFactory({});
        pavo::test::dropSettings();
    }

    QString orderPage()
    {
        QVariantMap reply;
        NotificationCenter::defaultCenter().addObserver(this, "kNotificationRechargeFininsh",
                                                        [&](const Notification& n) { reply = n.userInfo; });
        WebServerController::sharedInstance().requestHttpServer(
            0, 30, {{"data", PayTypeFlow::walletOrderData(settings::accountId.value(), "707", "7", "1")}});
        EXPECT_TRUE(waitFor([&] { return !reply.isEmpty(); }, 5000));
        NotificationCenter::defaultCenter().removeObserver(this);
        orderId = PayTypeFlow::webPayOrderId(reply.value("epayresult"));
        return PayTypeFlow::webPayURL(reply.value("epayresult")).value_or(QString());
    }

    // Opens the page, waits for it, follows one of its links by script; the result heard.
    QString payThroughPage(const char* linkId)
    {
        const QString url = orderPage();
        EXPECT_FALSE(url.isEmpty());
        auto heard = std::make_shared<QStringList>();
        auto page = std::make_shared<PaymentPageViewController>(
            PaymentPageViewController::Order{"epay", PayTypeFlow::kWebPayOrderTag, orderId},
            [heard](const QString& r) { *heard << r; });
        page->setTitle(QString::fromUtf8(PayTypeFlow::kWebPayTitle), url);
        nav->pushViewController(page, false);
        h.settle();
        EXPECT_TRUE(waitFor([&] { return page->loadingIndicator() == nullptr; }));
        page->mainWebView()->evaluateJavaScript(QString("document.getElementById('%1').click(); 'ok'").arg(linkId));
        EXPECT_TRUE(waitFor([&] { return !heard->isEmpty(); }));
        h.finishAnimations();
        EXPECT_EQ(nav->topViewController(), root.get());
        return heard->value(0);
    }

    QTemporaryDir dir;
    UiHarness h;
    QString orderId;  // of the last order
    std::unique_ptr<localplatform::DemoOperator> demo;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<CustomNavigationController> nav = std::make_shared<CustomNavigationController>(root);
};

} // namespace

TEST_F(WalletWebPageTest, APaymentOnThePageReturnsSuccessAndRaisesTheBalance)
{
    const long long before = demo->payments().balanceCents();
    EXPECT_EQ(payThroughPage("pay"), "success");
    EXPECT_EQ(demo->payments().balanceCents(), before + 3000);
}

TEST_F(WalletWebPageTest, ACancelledPaymentReturnsCancelAndChangesNothing)
{
    const long long before = demo->payments().balanceCents();
    EXPECT_EQ(payThroughPage("cancel"), "cancel");
    EXPECT_EQ(demo->payments().balanceCents(), before);
}

