// The demo operator's payments, asked by the real client's request road over loopback: an
// order for each pay type, the payment pages, and a balance that moves with what is paid
// (and only with that).
#include "core_api/ApiTestSupport.h"

#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "screens/recharge/cards/CardFlow.h"
#include "screens/recharge/payment/PayTypeFlow.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <httplib.h>

#include <QRegularExpression>
#include <QUrl>

using namespace pavo::test;
using localplatform::DemoOperator;

namespace {

// Each test gets its own demo operator and its own settings folder, so every balance starts at
// 25.80 and no order is left over from another test. The client is signed in as the demo account,
// whose id is kept in uid for building orders.
class DemoPaymentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings must point at the temporary folder before pointClientAtDemo prepares the
        // client, which also needs the operator already started.
        pavo::test::useSettingsIn(dir.path());
        demo = packagedDemo();
        const std::string why = demo->start(withoutSip());
        // A failed start ends SetUp here and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(why.empty()) << why;
        uid = QString::fromStdString(localplatform::demo_account().uid);
        pointClientAtDemo(*demo, {.device = true, .signedIn = true});
    }
    void TearDown() override
    {
        demo->stop();
        pavo::test::dropSettings();
    }

    // Sends one request of the given type and pumps events until its notification has arrived,
    // then returns what it carried. The log is made before the request so that the answer can't be
    // missed. A timeout is recorded as a failure, but the test goes on.
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        NotificationLog log{{notification}};
        WebServerController::sharedInstance().requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    QVariantMap order(const QString& data) { return ask(30, data, "kNotificationRechargeFininsh"); }
    // Asks the operator afresh on each call, so a test sees the balance as the operator holds it
    // at that moment. It is compared as text, with both decimals.
    QString balance() { return ask(11, "", "kNotificationSearchBalanceFinish").value("balance").toString(); }

    // A page of the demo operator, by GET; its body ("" for anything but 200).
    std::string page(const QString& url)
    {
        const QUrl u(url);
        httplib::Client c(u.host().toStdString(), u.port());
        // Path and query are sent in their encoded form, so escaped values reach the operator as
        // they stand in the address.
        const auto r = c.Get(u.path(QUrl::FullyEncoded).toStdString() +
                             (u.hasQuery() ? "?" + u.query(QUrl::FullyEncoded).toStdString() : ""));
        // No answer at all and any status but 200 both give an empty string, which the tests read
        // as a refusal.
        return r && r->status == 200 ? r->body : std::string();
    }
    // Finds the link whose id is directly followed by its href, both in single quotes, and turns
    // "&amp;" back into "&" so that the address can be requested or compared. Gives a null string
    // if the page has no such link.
    static QString link(const std::string& html, const char* id)
    {
        const auto m = QRegularExpression(QString("id='%1' href='([^']+)'").arg(id)).match(QString::fromStdString(html));
        return m.hasMatch() ? m.captured(1).replace("&amp;", "&") : QString();
    }
    QString absolute(const QString& path) { return QString::fromStdString(demo->apiUrl()) + path; }

    // Declared before demo, so the folder is removed only after the operator has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<DemoOperator> demo;
    QString uid;
};

} // namespace

// Walks the payer's way: order, gateway page, its "pay" link, then the link back to the client.
// Goods 1 costs 30.00, so 25.80 becomes 55.80.
TEST_F(DemoPaymentsTest, AWalletWebPaymentCreditsTheBalanceOnce)
{
    EXPECT_EQ(balance(), "25.80");
    const QVariantMap reply = order(PayTypeFlow::walletOrderData(uid, "707", "7", "1"));
    ASSERT_EQ(reply.value("result").toInt(), 0);
    const auto url = PayTypeFlow::webPayURL(reply.value("epayresult"));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->startsWith(QString::fromStdString(demo->apiUrl()) + "/gateway/epay?out_trade_no=E"))
        << url->toStdString();
    const std::string gateway = page(*url);
    EXPECT_NE(gateway.find("30元套餐"), std::string::npos);
    EXPECT_NE(gateway.find("¥30.00"), std::string::npos);

    const std::string done = page(absolute(link(gateway, "pay")));
    const QString back = link(done, "back");
    EXPECT_TRUE(back.startsWith("pavo://epay/return?out_trade_no=E")) << back.toStdString();
    EXPECT_TRUE(back.endsWith("&result=success")) << back.toStdString();
    EXPECT_EQ(balance(), "55.80");
    // The same order paid again is not credited again.
    EXPECT_TRUE(link(page(absolute(link(gateway, "pay"))), "back").endsWith("&result=fail"));
    EXPECT_EQ(balance(), "55.80");
    EXPECT_EQ(demo->payments().ordersIn("paid"), 1);
}

TEST_F(DemoPaymentsTest, ACancelledWebPaymentChangesNothing)
{
    const QVariantMap reply = order(PayTypeFlow::walletOrderData(uid, "707", "7", "2"));
    // Without a payment address the page is asked for with an empty one, so the checks below fail
    // instead of the test reading an empty optional.
    const std::string gateway = page(PayTypeFlow::webPayURL(reply.value("epayresult")).value_or(""));
    const QString back = link(page(absolute(link(gateway, "cancel"))), "back");
    EXPECT_TRUE(back.endsWith("&result=cancel")) << back.toStdString();
    EXPECT_EQ(balance(), "25.80");
    // Cancelling settles the order as failed instead of leaving it open, and the recharge check
    // (type 27) still answers 0.
    EXPECT_EQ(demo->payments().ordersIn("failed"), 1);
    EXPECT_EQ(ask(27, "", "kNotificationCheckRechargeFininsh").value("result").toInt(), 0);
}

// Here the credit hangs on the report to notify_url, not on a page the payer opens. Placing the
// order alone leaves the balance at 25.80.
TEST_F(DemoPaymentsTest, TheWalletProgramsOrderIsCreditedWhenTheWalletReportsIt)
{
    const QVariantMap reply = order(PayTypeFlow::walletOrderData(uid, "704", "4", "3"));
    ASSERT_EQ(reply.value("result").toInt(), 0);
    const QString id = reply.value("orderid").toString();
    EXPECT_EQ(reply.value("notify_url").toString(), QString::fromStdString(demo->apiUrl()) + "/notify/wallet");
    EXPECT_EQ(balance(), "25.80");
    // Any status other than success is taken as a final failure: the report is answered, but the
    // order is closed by it.
    EXPECT_FALSE(page(reply.value("notify_url").toString() + "?out_trade_no=" + id + "&trade_status=WAIT_BUYER_PAY")
                     .empty());
    EXPECT_EQ(balance(), "25.80");
    // A failed report settled the order: a later success is not credited.
    EXPECT_TRUE(page(reply.value("notify_url").toString() + "?out_trade_no=" + id + "&trade_status=TRADE_SUCCESS").empty());

    // The first order is settled for good, so the success needs a new one. Goods 3 adds 100.00:
    // 25.80 becomes 125.80.
    const QVariantMap second = order(PayTypeFlow::walletOrderData(uid, "704", "4", "3"));
    EXPECT_EQ(page(second.value("notify_url").toString() + "?out_trade_no=" + second.value("orderid").toString() +
                   "&trade_status=TRADE_SUCCESS"),
              "success");
    EXPECT_EQ(balance(), "125.80");
    EXPECT_EQ(ask(27, "", "kNotificationCheckRechargeFininsh").value("result").toInt(), 1);

    // What the demo account paid makes no other account one that has recharged.
    demo->subscribers().phoneRegister("phone=13955554444&device_id=d&ptype=x86_64");
    localplatform::DemoSubscribers::Record other;
    ASSERT_TRUE(demo->subscribers().find("13955554444", &other));
    // Switching the stored account id and password makes the next request go out as the other
    // account.
    settings::accountId.setValue(QString::fromStdString(other.uid));
    settings::accountPassword.setValue(QString::fromStdString(other.password));
    const QVariantMap state = ask(27, "", "kNotificationCheckRechargeFininsh");
    EXPECT_EQ(state.value("result").toInt(), 0) << state.value("reason").toString().toStdString();
}

// The order is known by its tn, which leads to the gateway page and comes back in the return
// address. Goods 2 costs 50.00, so 25.80 becomes 75.80.
TEST_F(DemoPaymentsTest, ThePlugInsOrderIsPaidOnTheCardNetworksPage)
{
    const QVariantMap reply = order(PayTypeFlow::walletOrderData(uid, "705", "19", "2"));
    const QString tn = reply.value("bankOrderId").toString();
    ASSERT_TRUE(tn.startsWith("U")) << tn.toStdString();
    const std::string gateway = page(QString::fromStdString(demo->payments().unionGateway()) + "?tn=" + tn);
    EXPECT_NE(gateway.find("¥50.00"), std::string::npos);
    EXPECT_EQ(link(page(absolute(link(gateway, "pay"))), "back"), "pavo://uppay/return?tn=" + tn + "&result=success");
    EXPECT_EQ(balance(), "75.80");
}

TEST_F(DemoPaymentsTest, CardsAreAcceptedOnceAndWrongOnesRefused)
{
    using CardFlow::kOperatorCardSource;
    // The cases share one operator and must keep their order: each balance builds on the one
    // before. The first card adds 100.00 to 25.80, and the same card again gives 6. The 18-digit
    // brand card adds 30.00 for 155.80, while 19 digits give 5. An order under the id 20002
    // instead of the demo account's gives 2.
    struct Case {
        QString data;
        int result;
        QString balance;
    } cases[] = {
        {PayTypeFlow::orderData(uid, "2", "1", kOperatorCardSource, "123456789012345", "1234567890123456789"), 0,
         "125.80"},
        {PayTypeFlow::orderData(uid, "2", "1", kOperatorCardSource, "123456789012345", "1234567890123456789"), 6,
         "125.80"},
        {PayTypeFlow::orderData(uid, "3", "1", kOperatorCardSource, "0123", "12345678"), 5, "125.80"},
        {PayTypeFlow::orderData(uid, CardFlow::kBrandCardPayType, CardFlow::kBrandCardGoodsId,
                                CardFlow::kBrandCardSource, "812345678901234567", "812345678901234567"),
         0, "155.80"},
        {PayTypeFlow::orderData(uid, CardFlow::kBrandCardPayType, CardFlow::kBrandCardGoodsId,
                                CardFlow::kBrandCardSource, "8123456789012345678", "8123456789012345678"),
         5, "155.80"},
        {PayTypeFlow::orderData("20002", "2", "1", kOperatorCardSource, "223456789012345", "2234567890123456789"), 2,
         "155.80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const QVariantMap reply = order(c.data);
        EXPECT_EQ(reply.value("result").toInt(), c.result);
        // The reply carries a reason text for accepted cards too, not only for refused ones.
        EXPECT_FALSE(reply.value("reason").toString().isEmpty());
        // Checked after refusals as well, to show that they leave the balance alone.
        EXPECT_EQ(balance(), c.balance);
    }
}
