// A payment on the wallet's web page whose page process is killed (kill -9), with the demo
// operator behind: right after the person's tap on the page's pay button, when the platform
// has taken and credited the payment but the page never came back to the client; before any
// tap; or before any tap while another credit (a refund) raised the balance by the price.
// Each time the page does not stay with its last picture: the client at once leaves it, asks
// the platform's balance and tells only what it found (how far the balance rose), never that
// this payment arrived, so that nobody pays twice by mistake nor trusts a payment never made.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/SelectPayTypeCell.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/WebView.h"
#include "ui/Window.h"
#include "ui/remoteweb/RemoteWebBackend.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

using namespace xclient;

namespace {

constexpr char kPayPage[] = "/gateway/epay/pay";

class WalletPageEndInput : public XClientTest {
protected:
    // The first goods' pay types, from the recharge tab, by the mouse.
    RechargeSelectPayTypeViewController* openPayTypes()
    {
        if (!selectTab(2))
            return nullptr;
        auto list = std::dynamic_pointer_cast<RechargeListViewController>(tabs().viewControllers().value(2));
        if (!list)
            return nullptr;
        QWidget* goods = nullptr;
        waitUntil(
            [&] {
                goods = list->drawnGoods().size() >= 3 ? list->listTableView()->cellForRowAtIndexPath({0, 1}) : nullptr;
                return goods != nullptr;
            },
            5000);
        settle();
        if (!goods || !click(goods))
            return nullptr;
        return waitForTop<RechargeSelectPayTypeViewController>();
    }
    // The wallet's web page, opened by the web payment's pay button and drawn.
    PaymentPageViewController* openWalletPage(RechargeSelectPayTypeViewController* payTypes)
    {
        auto* row = dynamic_cast<SelectPayTypeCell*>(payTypes->mainTableView()->cellForRowAtIndexPath({0, 0}));
        if (!row || row->descriptLable()->text() != QStringLiteral("支付宝网页支付") || !click(row->payButton()))
            return nullptr;
        auto* page = waitForTop<PaymentPageViewController>(15000);
        if (!page || !waitUntil([&] { return page->loadingIndicator() == nullptr; }, 30000))
            return nullptr;
        waitUntil([&] { return !payButton(page).isEmpty(); }, 10000);
        run(300);  // its picture after the layout that placed the button
        return page;
    }
    // Where the page's pay button is in the window, asked of the page.
    QRectF payButton(PaymentPageViewController* page)
    {
        QString json;
        bool answered = false;
        page->mainWebView()->evaluateJavaScript(
            QStringLiteral("(function(){var e=document.getElementById('pay');if(!e)return '';var r=e.getBoundingClientRect();"
                           "return JSON.stringify({x:r.left,y:r.top,w:r.width,h:r.height});})()"),
            [&](const QString& r) {
                json = r;
                answered = true;
            });
        waitUntil([&] { return answered; }, 5000);
        const QJsonObject r = QJsonDocument::fromJson(json.toUtf8()).object();
        if (r.isEmpty())
            return {};
        const QPointF origin = page->mainWebView()->mapTo(client.window, QPoint(0, 0));
        return QRectF(origin.x() + r.value("x").toDouble(), origin.y() + r.value("y").toDouble(), r.value("w").toDouble(),
                      r.value("h").toDouble());
    }
};

} // namespace

TEST_F(WalletPageEndInput, TheClientSaysWhatBecameOfThePaymentAtOnce)
{
    launchSignedIn();
    const QString rose = QString::fromUtf8(RechargeSelectPayTypeViewController::kBalanceRoseAfterPageEndedText);
    const QString unknown = QString::fromUtf8(RechargeSelectPayTypeViewController::kUnknownAfterPageEndedText);
    const struct {
        const char* what;
        bool tapped;            // the pay button tapped before the process is killed
        bool paid;              // what the platform has then
        long long otherCredit;  // cents credited meanwhile by something else (a refund)
        QString message;        // what the client says (%1 the balance then)
    } cases[] = {
        {"killed after the tap", true, true, 0,
         rose.arg("30.00", "%1", QString::fromUtf8(RechargeSelectPayTypeViewController::kBalanceDetailsPlace))},
        {"killed before any tap", false, false, 0, unknown},
        {"killed before any tap, a refund meanwhile", false, false, 3000,
         rose.arg("30.00", "%1", QString::fromUtf8(RechargeSelectPayTypeViewController::kBalanceDetailsPlace))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the tabs from what the case before left open.
        for (int i = 0; i < 4 && topOfTabStack() != &tabs(); ++i) {
            key(Qt::Key_Escape);
            waitUntil([&] { return !tabStackMoving(); });
            settle();
        }
        RechargeSelectPayTypeViewController* payTypes = openPayTypes();
        ASSERT_NE(payTypes, nullptr) << "the pay types did not open";
        PaymentPageViewController* page = openWalletPage(payTypes);
        ASSERT_NE(page, nullptr) << "the wallet's page did not open and load";
        const long long before = demo->payments().balanceCents();
        const int paidBefore = demo->payments().ordersIn("paid");
        const qint64 pageProcess = ui::remoteWebProcessId();
        ASSERT_GT(pageProcess, 0);

        // The payment is made once the tap reaches the platform; the page's answer waits,
        // and the page's process is killed before it has it.
        demo->api().setMode(kPayPage, localplatform::ApiServer::Mode::Stall);
        if (c.tapped) {
            const QRectF pay = payButton(page);
            ASSERT_FALSE(pay.isEmpty()) << "no pay button on the page";
            ASSERT_TRUE(clickAt(pay.center()));
            ASSERT_TRUE(waitUntil([&] { return demo->payments().ordersIn("paid") == paidBefore + 1; }, 15000))
                << "the tap did not pay";
        }
        if (c.otherCredit)
            demo->payments().credit(c.otherCredit, "退款");
        ASSERT_EQ(::kill(pid_t(pageProcess), SIGKILL), 0);
        demo->api().releaseStalled();
        demo->api().setMode(kPayPage, localplatform::ApiServer::Mode::Normal);

        // The page goes at once, with its live-looking button; the platform is asked.
        ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == payTypes && !tabStackMoving(); }, 5000))
            << "the page stayed after its process was killed";
        ui::AlertView* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = ui::AlertView::visibleAlert(RechargeSelectPayTypeViewController::kPageEndedTag)); },
                              8000))
            << "nothing said of the payment"
            << (ui::AlertView::visibleAlert(RechargeSelectPayTypeViewController::kSuccessTag) ? " but that it arrived" : "");
        settle();
        EXPECT_EQ(ui::AlertView::visibleAlert(RechargeSelectPayTypeViewController::kSuccessTag), nullptr);
        EXPECT_EQ(demo->payments().balanceCents(), before + (c.paid ? 3000 : 0) + c.otherCredit);
        const QString expected =
            c.message == unknown ? c.message
                                 : QString(c.message).replace(QStringLiteral("%1"),
                                                              QString::number(double(demo->payments().balanceCents()) / 100, 'f', 2));
        EXPECT_EQ(alert->message(), expected);
        EXPECT_EQ(ui::ProgressHUD::HUDForView(tabStack()->view()), nullptr);
        // Its second button leads to the balance.
        ASSERT_TRUE(click(alert->buttonAtIndex(1)));
        ASSERT_TRUE(waitUntil([&] { return topOfTabStack() != payTypes && !tabStackMoving(); }, 5000));
        settle();
    }
}
