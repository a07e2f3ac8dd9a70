// A payment's web page in the client's web view: the card network's gateway opened by the
// desktop's plug-in, and the end of the page at the client's own scheme, caught in the web
// view (never opened), which closes the page and reports the result once.
#include "app/navigation/CustomNavigationController.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/SettingsStore.h"
#include "platform/CredentialStore.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/WebGatewayCardPlugin.h"
#include "support/UiHarness.h"
#include "ui/WebView.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// The tests start a payment through the plug-in, then drive the page by hand through its recording
// web backend. followLink stands for an address the page tries to open, and its answer says
// whether the web view may load it. Results keeps what it hears in order, so comparing the whole
// list checks both the value and that it came once. The payment page is pushed over payScreen on
// nav, and a closed page shows as payScreen being on top again. How a return address is read is
// also tested alone, through the static resultOfReturn, with no window.
struct Results : CardPaymentPluginDelegate {
    void paymentResult(const QString& result) override { heard << result; }
    QStringList heard;
};

class PaymentPageTest : public ::testing::Test {
protected:
    // The settings have to point into the temporary folder before the brand and the gateway are
    // written, or the values would land in other settings. The returns used in these tests carry
    // the brand's text, "pavo", as their scheme.
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        settings::brandId.setValue("pavo");
        PublicFunction::setLocalDataString("http://127.0.0.1:9/gateway/union", WebGatewayCardPlugin::kGatewayKey);
        h.window().setRootViewController(nav);
        h.settle();
    }
    void TearDown() override { pavo::test::dropSettings(); }

    // Asks nav afresh at each call. Null means that another screen is on top, so the tests use it
    // both to reach the page and to see whether it is still there.
    PaymentPageViewController* page() const { return dynamic_cast<PaymentPageViewController*>(nav->topViewController()); }
    // Null when no payment page is on top and also when its backend is of another type, so a test
    // asserts on it before the first use.
    RecordingWebBackend* backend() const
    {
        return page() ? dynamic_cast<RecordingWebBackend*>(page()->mainWebView()->backend()) : nullptr;
    }

    // Declared first and so destroyed last: the folder is removed after the harness and the
    // controllers are gone.
    QTemporaryDir dir;
    UiHarness h;
    // Has to stay above nav, whose initializer takes it as the root screen; members are
    // initialized in the order of their declaration.
    std::shared_ptr<ViewController> payScreen = std::make_shared<ViewController>();
    std::shared_ptr<CustomNavigationController> nav = std::make_shared<CustomNavigationController>(payScreen);
    std::shared_ptr<Results> results = std::make_shared<Results>();
    WebGatewayCardPlugin plugin;
};

} // namespace

TEST_F(PaymentPageTest, TheGatewayOpensWithTheTransactionAndItsReturnEndsThePayment)
{
    // True says only that the page was opened. The outcome comes later, through the delegate.
    ASSERT_TRUE(plugin.startPay("U0001", "00", payScreen.get(), results));
    h.finishAnimations();
    ASSERT_NE(page(), nullptr);
    ASSERT_NE(backend(), nullptr);
    // The transaction number and the mode are added to the configured gateway as its query:
    // "U0001" and "00" give "?tn=U0001&mode=00". The one entry also shows that the page was loaded
    // once.
    EXPECT_EQ(backend()->history, (QList<QUrl>{QUrl("http://127.0.0.1:9/gateway/union?tn=U0001&mode=00")}));
    EXPECT_EQ(page()->pageTitle(), QString::fromUtf8("银联在线支付"));

    // Pages of the gateway load; other addresses of the client's scheme are refused.
    EXPECT_TRUE(backend()->followLink(QUrl("http://127.0.0.1:9/gateway/union/pay?id=U0001&result=success")));
    EXPECT_FALSE(backend()->followLink(QUrl("pavo://inline?param=%7B%7D")));
    // The gateway's own address above carried "result=success" too, but without the client's
    // scheme it is a page like another and reports nothing.
    EXPECT_TRUE(results->heard.isEmpty());

    // QUrl lowers the case of a scheme, so "PAVO" matches "pavo". The refusal only keeps the web
    // view from loading the address; its result is still taken.
    EXPECT_FALSE(backend()->followLink(QUrl("PAVO://uppay/return?tn=U0001&result=success")));
    // The result is there as soon as followLink returns, before the page has finished closing.
    EXPECT_EQ(results->heard, QStringList{"success"});
    h.finishAnimations();
    h.advance(100);
    EXPECT_EQ(nav->topViewController(), payScreen.get());
    // Compared again after the close, because a page that leaves reports "cancel" when it has no
    // result yet. Here that must add nothing.
    EXPECT_EQ(results->heard, QStringList{"success"});
}

TEST_F(PaymentPageTest, APageLeftWithoutAResultReportsCancelOnce)
{
    ASSERT_TRUE(plugin.startPay("U0002", "00", payScreen.get(), results));
    h.finishAnimations();
    ASSERT_NE(page(), nullptr);
    // The page is taken off from outside, as by going back, so no return address was ever seen and
    // the leaving itself has to report.
    nav->popViewControllerAnimated(false);
    h.finishAnimations();
    h.advance(100);
    EXPECT_EQ(results->heard, QStringList{"cancel"});
}

TEST_F(PaymentPageTest, APageWhoseProcessEndedReportsItOnceAndCloses)
{
    // Both rounds share one plug-in and one transaction number, so the second also shows that a
    // payment can be started again once the page before it has closed. The list is cleared so that
    // each round counts its own results.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "after its load" : "while it loads");
        results->heard.clear();
        ASSERT_TRUE(plugin.startPay("U0003", "00", payScreen.get(), results));
        h.finishAnimations();
        ASSERT_NE(backend(), nullptr);
        if (loaded)
            backend()->finishLoad();
        backend()->endPage(QStringLiteral("killed"));
        EXPECT_EQ(results->heard, QStringList{PaymentPageViewController::kEnded});
        h.finishAnimations();
        h.advance(100);
        EXPECT_EQ(nav->topViewController(), payScreen.get());
        EXPECT_EQ(results->heard, QStringList{PaymentPageViewController::kEnded}) << "and never a cancel after it";
    }
}

TEST_F(PaymentPageTest, WithoutAGatewayOrATransactionThePlugInIsMissing)
{
    // Each row breaks one condition and keeps the others valid, so a refusal can be laid to that
    // one.
    struct Case {
        const char* what;
        QString gateway, tn;
        ViewController* presenter;
    } cases[] = {
        {"no gateway configured", "", "U1", payScreen.get()},
        {"a gateway that is no web address", "file:///etc/passwd", "U1", payScreen.get()},
        {"an empty transaction number", "http://127.0.0.1:9/g", "", payScreen.get()},
        {"no presenting screen", "http://127.0.0.1:9/g", "U1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plug-in was built before this value was set, so the gateway has to be read when the
        // payment starts.
        PublicFunction::setLocalDataString(c.gateway, WebGatewayCardPlugin::kGatewayKey);
        EXPECT_FALSE(plugin.startPay(c.tn, "00", c.presenter, results));
        // Only the root screen is left: a refused start pushes no page.
        EXPECT_EQ(nav->viewControllers().size(), 1);
    }
    // A refusal is told by the return value alone. The delegate hears nothing, not even "cancel".
    EXPECT_TRUE(results->heard.isEmpty());
}

TEST(PaymentPage, OnlyTheReturnOfItsOwnSchemeHostAndOrderCarriesAResult)
{
    // The host of the return address, the query parameter that names the order, and the order's
    // number. All three have to match.
    const PaymentPageViewController::Order order{"epay", "out_trade_no", "E1"};
    struct Case {
        const char* url;
        // No value means that the address is not this page's return. An empty string means that it
        // is, but names no result, as in the third row.
        std::optional<QString> result;
    } cases[] = {
        {"pavo://epay/return?out_trade_no=E1&result=success", QString("success")},
        {"pavo://epay/return?out_trade_no=E1&result=cancel", QString("cancel")},
        {"pavo://epay/return?out_trade_no=E1", QString("")},
        // Another order's return, or one that names none, is not this page's.
        {"pavo://epay/return?out_trade_no=E2&result=success", std::nullopt},
        {"pavo://epay/return?out_trade_no=E1x&result=success", std::nullopt},
        {"pavo://epay/return?result=success", std::nullopt},
        {"pavo://epay/return?tn=E1&result=success", std::nullopt},
        {"pavo://epay/return", std::nullopt},
        {"pavo://uppay/return?out_trade_no=E1&result=success", std::nullopt},
        {"other://epay/return?out_trade_no=E1&result=success", std::nullopt},
        {"http://epay/return?out_trade_no=E1&result=success", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaymentPageViewController::resultOfReturn(QUrl(c.url), "pavo", order), c.result) << c.url;
    // With no scheme configured, an address that lacks one as well must not count as a match,
    // though its order number is right.
    EXPECT_FALSE(PaymentPageViewController::resultOfReturn(QUrl("://epay/return?out_trade_no=E1&result=success"), "",
                                                           order));
    // A page opened without an order takes no return at all.
    EXPECT_FALSE(PaymentPageViewController::resultOfReturn(QUrl("pavo://epay/return?out_trade_no=&result=success"),
                                                           "pavo", {"epay", "out_trade_no", ""}));
}

TEST_F(PaymentPageTest, AReturnForAnotherTransactionIsRefusedAndThePageStays)
{
    ASSERT_TRUE(plugin.startPay("U0003", "00", payScreen.get(), results));
    h.finishAnimations();
    ASSERT_NE(backend(), nullptr);
    // The first address names another transaction and the second names none. Neither may report a
    // result or close the page.
    for (const char* other : {"pavo://uppay/return?tn=U0004&result=success", "pavo://uppay/return?result=success"}) {
        EXPECT_FALSE(backend()->followLink(QUrl(other))) << other;
        h.finishAnimations();
        EXPECT_TRUE(results->heard.isEmpty()) << other;
        EXPECT_NE(page(), nullptr) << "the page stays: " << other;
    }
    // The page's own return still works, so the refused ones did not use up its single report.
    EXPECT_FALSE(backend()->followLink(QUrl("pavo://uppay/return?tn=U0003&result=success")));
    EXPECT_EQ(results->heard, QStringList{"success"});
}
