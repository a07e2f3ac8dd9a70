// The pay-type screen through the window, against the loopback API server: its rows, the
// order each kind sends and what each answer leads to (the wallet web page, the wallet
// program, the card plug-in, the operator-card form), the boxes, and the replies it must
// not act on.
#include "screens/recharge/RechargeScreensTestSupport.h"
#include "screens/recharge/RechargeTestSupport.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/payment/AlixPayOb.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/SelectPayTypeCell.h"
#include "support/PictureProbes.h"
#include "ui/Button.h"
#include "ui/WebView.h"

#include <QFile>

using namespace recharge_test;

namespace {

// Every test starts with the screen pushed over a plain root controller, so that leaving it has
// somewhere to go. The goods chosen are number 3 at a price of 0.5, which is why the orders below
// carry goodsid=3.
class PayTypeTest : public RechargeScreenTest {
protected:
    void SetUp() override
    {
        RechargeScreenTest::SetUp();
        // Addresses the desktop would open (the wallet's download), kept.
        PavoApplication::shared().setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // Stored before the screen is shown, because its rows are made from this list. A test that
        // stores another list has to call viewWillAppear for the rows to follow.
        storePayTypes();
        show(std::make_shared<ui::ViewController>());
        screen = std::make_shared<RechargeSelectPayTypeViewController>();
        MoneyInfoNode choice;
        // A price below one yuan shows two things: the wallet's amount loses its fraction and
        // becomes 0, and a rise in the balance has to be told in cents.
        choice.moneyStr = "0.5";
        choice.goodIDStr = "3";
        choice.moneyNameStr = QString::fromUtf8("体验套餐");
        choice.moneyDescriptStr = QString::fromUtf8("含60分钟，当月有效");
        screen->setSelectInfo(choice);
        push(screen);
    }
    void TearDown() override
    {
        // The opener captures this fixture, while the application object is shared and outlives
        // it. Left in place, it would write to a destroyed list.
        PavoApplication::shared().setUrlOpener(nullptr);
        // The wallet test writes its keys to this file; left behind, they would reach the tests
        // that follow.
        QFile::remove(PavoClientDelegate::operatorFilePath());
        RechargeScreenTest::TearDown();
    }
    // Null when the table has no cell there or the cell is of another class.
    SelectPayTypeCell* row(int r) const
    {
        return dynamic_cast<SelectPayTypeCell*>(screen->mainTableView()->cellForRowAtIndexPath({0, r}));
    }
    // Taps a row's pay button; waits for the order's answer when one is sent.
    void pay(int r)
    {
        // Counted before the tap, so that a request sent at once is still seen as a new one.
        const int before = api.requestsTo("order/pay");
        h.tap(row(r)->payButton());
        // A kind that sends no order is not pending after the tap, and waiting for its answer
        // would only run into the time limit.
        if (screen->isOrderPending()) {
            // Both conditions are needed: an order that ended without reaching the server must not
            // pass for an answered one. A failed assertion here leaves only this helper, and the
            // calling test runs on.
            ASSERT_TRUE(waitFor([&] { return !screen->isOrderPending() && api.requestsTo("order/pay") > before; }));
        }
        h.advance(100);
        h.finishAnimations();
    }
    // Held here as well as by the navigation stack, so a test can still ask the screen about its
    // order after it was popped.
    std::shared_ptr<RechargeSelectPayTypeViewController> screen;
    QList<QUrl> opened;
};

// The end of the order's data that the kinds sent from this screen share; only the pay type before
// it differs between them.
const char kFillers[] = "&src=35&wmlflag=n&cardno=012345678901234&cardpwd=0123456789012345678&subbank=";

} // namespace

TEST_F(PayTypeTest, ShowsTheAccountTheGoodsAndEveryPayType)
{
    auto* title = dynamic_cast<ui::Label*>(screen->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("选择支付方式"));
    EXPECT_EQ(screen->accountLabel()->text(), "10001");
    EXPECT_EQ(screen->phoneLabel()->text(), "13800138000");
    EXPECT_EQ(screen->chooseMoneyInfoLabel()->text(), QString::fromUtf8("体验套餐"));
    ASSERT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(row(0)->descriptLable()->text(), QString::fromUtf8("支付宝网页支付"));
    // A button's tag is 100 plus its row, so the six rows run from 100 to 105.
    EXPECT_EQ(row(0)->payButton()->tag(), 100);
    EXPECT_EQ(row(5)->payButton()->tag(), 105);
    EXPECT_TRUE(row(5)->seperateLineImageView()->isHidden());
    EXPECT_FALSE(row(4)->seperateLineImageView()->isHidden());
    // The icon at half its size, centred in the 45 x 43 area.
    EXPECT_EQ(row(0)->leftIconView()->frame(), QRectF(20, 9, 25, 25));
    ASSERT_NE(screen->bottomSecondLabel(), nullptr);
    EXPECT_EQ(screen->bottomSecondLabel()->text(), QString::fromUtf8("含60分钟，当月有效"));
    // The table is as tall as its content: six rows of 43 make 258, and the foot view and a margin
    // of 20 are added.
    EXPECT_EQ(screen->mainTableView()->frame().height(), screen->footViewHeight() + 43 * 6 + 20);

    // The number is read again each time the screen appears, so clearing the setting shows the
    // unbound text without building a new screen.
    settings::mobile.setValue("");
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->phoneLabel()->text(), QString::fromUtf8("未绑定"));
}

TEST_F(PayTypeTest, TheWebWalletPageOpensFromTheOrderAndItsReturnShowsTheSuccessBox)
{
    // The order number stands between two other tags, so the page has to find out_trade_no by its
    // name and not by its place. It is compared with the number in the return link below.
    api.server().setReply("order/pay",
                          R"({"result":0,"reason":"ok","epayresult":{"method":"get","url":"http://127.0.0.1:9/gw?",)"
                          R"("tags":[{"name":"a","value":"1 2"},{"name":"out_trade_no","value":"E1"},{"name":"b","value":"x/y"}]}})");
    pay(0);
    EXPECT_EQ(lastData("order/pay"), QString("account=10001&paytype=7&goodsid=3") + kFillers);
    auto* page = dynamic_cast<PaymentPageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url(), "http://127.0.0.1:9/gw?a=1%202&out_trade_no=E1&b=x%2Fy");
    EXPECT_EQ(page->pageTitle(), QString::fromUtf8("支付宝网页支付"));
    // The recording backend lets the test play the page's own navigation without a real web
    // engine.
    auto* web = dynamic_cast<ui::RecordingWebBackend*>(page->mainWebView()->backend());
    ASSERT_NE(web, nullptr);
    // A return that names another order (a page may go anywhere) pays nothing.
    EXPECT_FALSE(web->followLink(QUrl("pavo://epay/return?out_trade_no=E2&result=success")));
    h.finishAnimations();
    EXPECT_EQ(top(), page);
    EXPECT_EQ(topAlert(), nullptr);
    // followLink gives false for both returns, as neither is to be loaded as a page. What tells
    // them apart is the effect: only the matching number closes the page and brings up the box.
    EXPECT_FALSE(web->followLink(QUrl("pavo://epay/return?out_trade_no=E1&result=success")));
    h.finishAnimations();
    EXPECT_EQ(top(), screen.get());
    ui::AlertView* box = topAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->tag(), RechargeSelectPayTypeViewController::kSuccessTag);
    EXPECT_EQ(box->message(), QString::fromUtf8("正在为您核实支付情况，请在2分钟后查询余额"));
    EXPECT_TRUE(tapAlert(1));
    EXPECT_EQ(topAlert(), nullptr);
}

TEST_F(PayTypeTest, AWebPaymentLeftUnpaidShowsNothing)
{
    api.server().setReply("order/pay", R"({"result":0,"epayresult":{"method":"get","url":"http://127.0.0.1:9/gw?",)"
                                       R"("tags":[{"name":"out_trade_no","value":"E7"}]}})");
    pay(0);
    auto* page = dynamic_cast<PaymentPageViewController*>(top());
    ASSERT_NE(page, nullptr);
    // The number matches this time, so the page closes, but a result of cancel brings no success
    // box.
    dynamic_cast<ui::RecordingWebBackend*>(page->mainWebView()->backend())
        ->followLink(QUrl("pavo://epay/return?out_trade_no=E7&result=cancel"));
    h.finishAnimations();
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(topAlert(), nullptr);

    // A method other than "get" opens nothing.
    api.server().setReply("order/pay", R"({"result":0,"epayresult":{"method":"post","url":"http://127.0.0.1:9/gw?"}})");
    // The order itself succeeds here, but a post method yields no address, so no page is pushed.
    pay(0);
    EXPECT_EQ(top(), screen.get());
}

TEST_F(PayTypeTest, TheWalletProgramGetsTheSignedOrderForTheWholeAmountAndItsReturnIsVerified)
{
    // Two pairs, one for each direction: the partner's private key signs the order, and the
    // wallet's public key checks the return. The test keeps the wallet's private key so that it
    // can answer as the wallet.
    const KeyPair partner = makeKeyPair(), walletKeys = makeKeyPair();
    QFile f(PavoClientDelegate::operatorFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PropertyList::serialize(QVariantMap{
        {"ios_alipay_info", QVariantMap{{"ios_alipay_private_key", partner.privateBase64()},
                                        {"ios_alipay_public_key", walletKeys.publicPem}}}}));
    // Closed before paying, so that the buffered bytes are in the file when the screen needs the
    // keys.
    f.close();
    api.server().setReply("order/pay", R"({"result":0,"reason":"ok","orderid":"W77","notify_url":"http://n/notify"})");
    pay(1);
    EXPECT_EQ(lastData("order/pay"), QString("account=10001&paytype=4&goodsid=3") + kFillers);
    EXPECT_EQ(screen->orderNO(), "W77");
    ASSERT_EQ(wallet->payments.size(), 1);
    // The wallet is handed the scheme by which it calls back; the return addresses built below use
    // the same one.
    EXPECT_EQ(wallet->payments[0].scheme, "pavo");
    const auto fields = WalletOrder::fieldsOf(wallet->payments[0].paymentText);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->value("total_fee").toString(), "0");  // "0.5" is ordered as 0
    EXPECT_EQ(fields->value("out_trade_no").toString(), "W77");
    EXPECT_EQ(fields->value("body").toString(), QString::fromUtf8("充值0"));
    EXPECT_EQ(fields->value("notify_url").toString(), "http://n/notify");
    EXPECT_EQ(topAlert(), nullptr);

    // The wallet's return, through the application delegate's notification.
    WalletResult r;
    r.statusCode = 9000;
    r.resultString = "out_trade_no=\"W77\"&success=\"true\"";
    // The signature covers exactly the result string, so the string must be complete before it is
    // signed.
    r.signString = WalletCrypto::sign(r.resultString, walletKeys.privatePem);
    // Same text and same success status, but signed with the partner's key, so only the check of
    // the signature can turn it down.
    WalletResult forged = r;
    forged.signString = WalletCrypto::sign(r.resultString, partner.privatePem);
    // The forged return goes first. After the genuine one a box would already be up, and its
    // absence could no longer be checked.
    NotificationCenter::defaultCenter().post("kNotificationAlixPayRechargeFininsh", nullptr,
                                             {{"alixpayURL", forged.returnURL("pavo")}});
    h.settle();
    EXPECT_EQ(topAlert(), nullptr);
    NotificationCenter::defaultCenter().post("kNotificationAlixPayRechargeFininsh", nullptr,
                                             {{"alixpayURL", r.returnURL("pavo")}});
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), RechargeSelectPayTypeViewController::kSuccessTag);
}

TEST_F(PayTypeTest, APaymentPageThatEndsBeforeItsReturnSaysOnlyHowTheBalanceMoved)
{
    // The price is 0.5. A balance that rose by the price or more says nothing of this payment:
    // another recharge, a refund or a gift raises it as well. Only how far it rose is told.
    const QString wallet = R"({"result":0,"reason":"查询成功","balance":"%1"})";
    const QString rose = QString::fromUtf8(RechargeSelectPayTypeViewController::kBalanceRoseAfterPageEndedText);
    const QString details = QString::fromUtf8(RechargeSelectPayTypeViewController::kBalanceDetailsPlace);
    const QString unknown = QString::fromUtf8(RechargeSelectPayTypeViewController::kUnknownAfterPageEndedText);
    const QString failed = QString::fromUtf8(RechargeSelectPayTypeViewController::kCheckFailedAfterPageEndedText);
    // The text follows from the difference of the two balances. 26.30 - 25.80 is told as 0.50,
    // 125.80 - 25.80 as 100.00 and 26.00 - 25.80 as 0.20, whether or not that reaches the price.
    // An equal or lower balance gives the unknown text, and a balance that cannot be read on
    // either side gives the failed one.
    const struct {
        const char* what;
        QString before, after;  // the balance replies ("" for no answer)
        bool plugIn;            // the card network's gateway, not the wallet's page
        QString said;
    } cases[] = {
        {"risen by the price", wallet.arg("25.80"), wallet.arg("26.30"), false, rose.arg("0.50", "26.30", details)},
        {"risen by a credit of 100", wallet.arg("25.80"), wallet.arg("125.80"), false,
         rose.arg("100.00", "125.80", details)},
        {"risen on the gateway", wallet.arg("25.80"), wallet.arg("26.30"), true, rose.arg("0.50", "26.30", details)},
        {"risen by less than the price", wallet.arg("25.80"), wallet.arg("26.00"), false,
         rose.arg("0.20", "26.00", details)},
        {"nothing arrived", wallet.arg("25.80"), wallet.arg("25.80"), false, unknown},
        {"fallen", wallet.arg("25.80"), wallet.arg("20.00"), false, unknown},
        {"nothing arrived at the gateway", wallet.arg("25.80"), wallet.arg("25.80"), true, unknown},
        // A check that failed says so: it is no check that saw no rise.
        {"no balance before", R"({"result":5,"reason":"忙"})", wallet.arg("26.30"), false, failed},
        {"no balance after", wallet.arg("25.80"), "", false, failed},
        {"no balance after at the gateway", wallet.arg("25.80"), "", true, failed},
        {"a balance that is no money", wallet.arg("25.80"), wallet.arg("26,30"), false, failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler stays with the server after this block, so it shares ownership of the list.
        // Each request takes the next reply: the first is the balance before the payment, the
        // second the one after it.
        auto replies = std::make_shared<QStringList>(QStringList{c.before, c.after});
        api.server().setHandler("user/wallet", [replies](const localplatform::ReceivedRequest&) {
            return replies->isEmpty() ? std::string("{}") : replies->takeFirst().toStdString();
        });
        // An earlier case may have left the server answering garbage, which would spoil the first
        // balance of this one.
        api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Normal);
        int balances = 0;
        // Counts the answers, not the requests: the payment must not be ended until the earlier
        // balance has arrived, or there would be nothing to compare with.
        NotificationCenter::defaultCenter().addObserver(this, "kNotificationSearchBalanceFinish",
                                                        [&](const Notification&) { ++balances; });
        // The server's count runs on through all the cases, so each one measures from its own
        // start.
        const int asked = api.requestsTo("user/wallet");
        if (c.plugIn) {
            api.server().setReply("order/pay", R"({"result":0,"bankOrderId":"U0009"})");
            pay(2);
            ASSERT_FALSE(plugin->starts.isEmpty());
        } else {
            api.server().setReply("order/pay", R"({"result":0,"epayresult":{"method":"get","url":"http://127.0.0.1:9/gw?",)"
                                               R"("tags":[{"name":"out_trade_no","value":"E8"}]}})");
            pay(0);
            ASSERT_NE(dynamic_cast<PaymentPageViewController*>(top()), nullptr);
        }
        // The balance as the page opened, asked quietly.
        ASSERT_TRUE(waitFor([&] { return balances == 1; }));
        EXPECT_EQ(api.requestsTo("user/wallet"), asked + 1);
        h.advance(100);
        EXPECT_EQ(topAlert(), nullptr);
        // Switched only now, after the first balance was answered, so that the second check alone
        // fails.
        if (c.after.isEmpty())
            api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Garbage);
        if (c.plugIn) {
            // The plug-in reports an ended gateway page with the payment page's own word for it,
            // and the same check of the balance follows.
            ASSERT_TRUE(plugin->finish(QString::fromLatin1(PaymentPageViewController::kEnded)));
        } else {
            auto* page = dynamic_cast<PaymentPageViewController*>(top());
            ASSERT_NE(page, nullptr);
            dynamic_cast<ui::RecordingWebBackend*>(page->mainWebView()->backend())->endPage("killed");
            h.finishAnimations();
            EXPECT_EQ(top(), screen.get()) << "the ended page stayed";
        }
        // The box while the platform is asked, then what it said.
        ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
        h.settle();
        // Exactly two requests for a payment, one as the page opened and one after it ended.
        EXPECT_EQ(api.requestsTo("user/wallet"), asked + 2);
        ui::AlertView* box = topAlert();
        EXPECT_EQ(box->tag(), RechargeSelectPayTypeViewController::kPageEndedTag) << "never the success box";
        EXPECT_EQ(box->message(), c.said);
        EXPECT_FALSE(box->message().contains(QString::fromUtf8("已到账"))) << "never that this payment arrived";
        // The progress box must be gone once the alert is up, or it would stay over the screen.
        EXPECT_EQ(boxText(nav->view()), QString());
        // The observer refers to a counter that lives only in this round of the loop, so it must
        // go before the round ends.
        NotificationCenter::defaultCenter().removeObserver(this);
        tapAlert(0);
        EXPECT_EQ(topAlert(), nullptr);
    }
    api.server().setMode("user/wallet", localplatform::ApiServer::Mode::Normal);
}

TEST_F(PayTypeTest, WalletAnswersAndOrderFailuresReachTheSubscriber)
{
    // One order goes out per row, always from the wallet program's row. Some failures end in an
    // alert that has to be tapped and others in the progress box, and each row checks that the
    // other of the two stays empty. An alertTag of 0 is an alert without a tag of its own.
    struct Case {
        const char* what;
        const char* reply;
        int walletAnswer;
        int alertTag;        // -1: no alert
        QString alertText;
        QString boxText;     // the progress box's error, "" when it just goes
    } cases[] = {
        {"no wallet program", R"({"result":0,"orderid":"W1","notify_url":"n"})", WalletService::NotInstalled,
         RechargeSelectPayTypeViewController::kNoWalletTag, QString::fromUtf8("您还没有安装支付宝客户端，点击确定前往下载"), ""},
        {"the wallet refused", R"({"result":0,"orderid":"W2","notify_url":"n"})", WalletService::Refused, -1, "",
         QString::fromUtf8("支付宝订单提交失败，请稍后重试")},
        {"no order id", R"({"result":0,"notify_url":"n"})", WalletService::HandedOver, 0,
         QString::fromUtf8("下单失败，请重新提交!"), ""},
        {"the server refused", R"({"result":3,"reason":"商品已下架"})", WalletService::HandedOver, -1, "",
         QString::fromUtf8("商品已下架")},
        {"a reply without result", R"({"reason":"?"})", WalletService::HandedOver, -1, "",
         QString::fromUtf8("请检查您的网络后重试")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wallet->answer = c.walletAnswer;
        api.server().setReply("order/pay", c.reply);
        // Tapped directly, because pay() also moves the clock and finishes the animations, and
        // here the box's text is to be read as soon as the answer has settled.
        h.tap(row(1)->payButton());
        ASSERT_TRUE(waitFor([&] { return !screen->isOrderPending(); }));
        h.settle();
        EXPECT_EQ(boxText(nav->view()), c.boxText);
        if (c.alertTag < 0) {
            EXPECT_EQ(topAlert(), nullptr);
        } else {
            ASSERT_NE(topAlert(), nullptr);
            EXPECT_EQ(topAlert()->tag(), c.alertTag);
            EXPECT_EQ(topAlert()->message(), c.alertText);
            tapAlert(0);
            // The first button of this box confirms, which hands the download address to the
            // opener kept by the fixture.
            if (c.alertTag == RechargeSelectPayTypeViewController::kNoWalletTag) {
                EXPECT_EQ(opened.value(opened.size() - 1), QUrl(WalletService::shared().downloadURL()))
                    << "the wallet's download opens";
            }
        }
        // The error in the progress box goes by itself within this time, and the next row starts
        // without it.
        h.advance(2500);
        h.finishAnimations();
        EXPECT_EQ(boxText(nav->view()), "");
    }
    // A garbled reply is a failure too, and starts no wallet.
    const int handed = int(wallet->payments.size());
    api.server().setMode("order/pay", localplatform::ApiServer::Mode::Garbage);
    h.tap(row(1)->payButton());
    ASSERT_TRUE(waitFor([&] { return !screen->isOrderPending(); }));
    h.settle();
    EXPECT_EQ(boxText(nav->view()), QString::fromUtf8("请检查您的网络后重试"));
    EXPECT_EQ(wallet->payments.size(), handed);
}

TEST_F(PayTypeTest, ThePlugInTakesTheTransactionAndItsSuccessShowsTheBox)
{
    api.server().setReply("order/pay", R"({"result":0,"bankOrderId":"U0001"})");
    pay(2);
    EXPECT_EQ(lastData("order/pay"), QString("account=10001&paytype=19&goodsid=3") + kFillers);
    ASSERT_EQ(plugin->starts.size(), 1);
    EXPECT_EQ(plugin->starts[0].tn, "U0001");
    EXPECT_EQ(plugin->starts[0].mode, "00");
    // The plug-in puts its page over this screen, so it has to be given the screen itself as the
    // presenter.
    EXPECT_EQ(plugin->starts[0].presenter, screen.get());
    EXPECT_TRUE(plugin->finish("fail"));
    h.settle();
    EXPECT_EQ(topAlert(), nullptr);

    // The same row can be paid again after a failure, since the first attempt left no order
    // pending.
    pay(2);
    EXPECT_TRUE(plugin->finish("success"));
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), RechargeSelectPayTypeViewController::kSuccessTag);
    tapAlert(0);

    // The server accepts this order but names no transaction, and the subscriber is told so in an
    // alert.
    api.server().setReply("order/pay", R"({"result":0,"bankOrderId":""})");
    pay(2);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), QString::fromUtf8("tn值为空"));
    tapAlert(0);

    plugin->available = false;
    api.server().setReply("order/pay", R"({"result":0,"bankOrderId":"U0002"})");
    // Taken before the tap, because the payments above have already asked for balances.
    const int balances = api.requestsTo("user/wallet");
    h.tap(row(2)->payButton());
    ASSERT_TRUE(waitFor([&] { return !screen->isOrderPending(); }));
    h.settle();
    EXPECT_EQ(boxText(nav->view()), QString::fromUtf8(RechargeSelectPayTypeViewController::kPluginMissingText));
    // No payment started: no balance to compare with is asked.
    EXPECT_FALSE(waitFor([&] { return api.requestsTo("user/wallet") > balances; }, 1000))
        << "the balance was asked for a payment that never started";
}

TEST_F(PayTypeTest, CardKindsOpenTheFormWithoutTheNetworkAndUnknownKindsDoNothing)
{
    // Each pair is a kind and the pay type sent for it. The rows become one kind that does
    // nothing, one operator card and one wallet page.
    storePayTypes({{"706", "6"}, {"702", "2"}, {"707", "7"}});
    screen->viewWillAppear(false);
    h.settle();
    h.tap(row(0)->payButton());
    h.finishAnimations();
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(api.requestsTo("order/pay"), 0);

    // The network stays off for the rest of the test. An order is refused before anything is sent,
    // while the operator card's form still opens further down, as opening it sends nothing.
    api.device().network_ = NetworkKind::None;
    h.tap(row(2)->payButton());
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), RechargeSelectPayTypeViewController::kNetErrorTag);
    EXPECT_EQ(topAlert()->message(), QString::fromUtf8("网络连接失败，请检查网络后重试"));
    tapAlert(0);
    EXPECT_EQ(api.requestsTo("order/pay"), 0);

    h.tap(row(1)->payButton());
    h.finishAnimations();
    auto* form = dynamic_cast<RechargeInPutViewController*>(top());
    ASSERT_NE(form, nullptr);
    // The form needs all three to send its own order later: the kind and pay type of the tapped
    // row, and the goods chosen before this screen.
    EXPECT_EQ(form->moneyInfoObject().payKindStr, "702");
    EXPECT_EQ(form->moneyInfoObject().paytypeStr, "2");
    EXPECT_EQ(form->moneyInfoObject().goodIDStr, "3");
}

TEST_F(PayTypeTest, AnOrderLeftBehindStartsNothingWhenItsReplyComesLater)
{
    api.server().setReply("order/pay", R"({"result":0,"orderid":"W9","notify_url":"n"})");
    // The server takes the request but holds its answer back, so the screen can be left while the
    // order is under way.
    api.server().setMode("order/pay", localplatform::ApiServer::Mode::Stall);
    h.tap(row(1)->payButton());
    // Without this wait the screen could be popped before the request had arrived, and no late
    // reply would be tried.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("order/pay") == 1; }));
    ASSERT_TRUE(screen->isOrderPending());
    // Leaving the screen is what stops the order; the pending state has to be gone before any
    // reply comes.
    nav->popViewControllerAnimated(false);
    h.finishAnimations();
    EXPECT_FALSE(screen->isOrderPending());
    // Back to normal before the held answer is let go, so that the second order below is answered
    // at once.
    api.server().setMode("order/pay", localplatform::ApiServer::Mode::Normal);
    api.server().releaseStalled();
    // Another screen's order of the same type: its reply reaches every observer of the
    // type's notification, and starts no wallet here.
    int replies = 0;
    NotificationCenter::defaultCenter().addObserver(this, "kNotificationRechargeFininsh",
                                                    [&](const Notification&) { ++replies; });
    // The server still answers with a success for W9. A screen that went on waiting for its 704
    // order would take this reply as its own and start the wallet.
    WebServerController::sharedInstance().requestHttpServer(0, 30, {{"data", "account=10001&paytype=1"}});
    EXPECT_TRUE(waitFor([&] { return replies == 1; }));
    // The counter it refers to is local to this test.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Time for a wallet start or an alert that comes late, so that the checks below do not pass
    // merely by being early.
    h.advance(500);
    EXPECT_TRUE(wallet->payments.isEmpty());
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("kNowPayMoneyString"), "");
}

TEST_F(PayTypeTest, LooksLikeAListOfPayTypes)
{
    h.finishAnimations();
    const QImage shot = h.grab();
    const QRectF windowRect(QPointF(0, 0), h.window().size());
    // A view's own position is relative to its parent; mapping it to the window gives the
    // coordinates of the picture that was taken.
    auto onWindow = [&](QWidget* v) { return QRectF(v->mapTo(&h.window(), QPoint(0, 0)), QSizeF(v->size())); };
    // Lightness runs from 0 to 255. The rows' names have to be below 110, while the account's grey
    // text needs the wider limit of 180.
    auto dark = [](QColor c) { return c.lightness() < 110; };
    auto ink = [](QColor c) { return c.lightness() < 180; };  // the grey of the account's lines
    auto white = [](QColor c) { return pavo::test::UiHarness::near(c, Qt::white, 10); };
    // The account and the goods above the rows: their texts drawn.
    for (ui::Label* label : {screen->accountLabel(), screen->chooseMoneyInfoLabel()})
        EXPECT_GT(pavo::test::shareWhere(shot, onWindow(label), ink), 0.02) << label->text().toStdString();
    double lastBottom = 0;
    for (int r = 0; r < 5; ++r) {  // the rows that fit on the window
        SelectPayTypeCell* c = row(r);
        ASSERT_NE(c, nullptr) << r;
        const QRectF cell = onWindow(c);
        // Half a pixel is allowed for rounding when rows are placed; anything more counts as an
        // overlap.
        EXPECT_GE(cell.top(), lastBottom - 0.5) << "row " << r << " overlaps the one above";
        lastBottom = cell.bottom();
        // The kind's icon drawn where its view is, inside its row.
        const QRectF icon = onWindow(c->leftIconView());
        EXPECT_TRUE(cell.contains(icon)) << r;
        // The edges are trimmed by 3 so that the rim does not count. On a white row a missing icon
        // would leave the area almost wholly white, so less than half white means that a picture
        // is there.
        EXPECT_LT(pavo::test::shareWhere(shot, icon.adjusted(3, 3, -3, -3), white), 0.5) << r;
        // The name drawn in dark ink, the pay button's picture inside the row and the window.
        EXPECT_GT(pavo::test::shareWhere(shot, onWindow(c->descriptLable()), dark), 0.02) << r;
        const QRectF button = onWindow(c->payButton());
        // The button must lie inside both, since one that reached past its row or the window could
        // be drawn and still be out of reach.
        EXPECT_TRUE(windowRect.contains(button) && cell.contains(button)) << r;
        EXPECT_LT(pavo::test::shareWhere(shot, button.adjusted(4, 4, -4, -4), white), 0.5) << r;
        // Compares the label's whole frame and not just its ink, so a longer name in the same
        // label cannot run under the button either.
        EXPECT_LE(onWindow(c->descriptLable()).right(), button.left()) << "the name runs under the button in row " << r;
    }
}
