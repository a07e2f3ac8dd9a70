// The pay-type screen's logic: what each kind leads to, the order's data, the wallet web
// page's address, and which order replies are acted on.
#include "screens/recharge/payment/PayTypeFlow.h"

#include <gtest/gtest.h>

using namespace PayTypeFlow;

TEST(PayTypeFlow, EachKindLeadsWhereItShould)
{
    // An empty event means that nothing is reported for the kind. 706 and the empty kind get
    // neither an action nor an event, while 704 and 707 share both.
    struct Case {
        const char* kind;
        KindAction action;
        const char* event;
    } cases[] = {
        {"701", KindAction::OperatorCard, "RechargePage_Click_YdBtn"},
        {"702", KindAction::OperatorCard, "RechargePage_Click_LtBtn"},
        {"703", KindAction::OperatorCard, "RechargePage_Click_DxBtn"},
        {"704", KindAction::WalletOrder, "RechargePage_Click_AlixpayBtn"},
        {"705", KindAction::PluginOrder, "RechargePage_Click_YinlianBtn"},
        {"706", KindAction::Nothing, ""},
        {"707", KindAction::WalletOrder, "RechargePage_Click_AlixpayBtn"},
        {"", KindAction::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(actionOfKind(c.kind), c.action);
        EXPECT_EQ(analyticsEventOfKind(c.kind), QString(c.event));
    }
}

TEST(PayTypeFlow, TheOrderCarriesTheFillersAndEscapesEveryValue)
{
    EXPECT_EQ(walletOrderData("10001", "704", "4", "3"),
              "account=10001&paytype=4&goodsid=3&src=35&wmlflag=n&cardno=012345678901234&cardpwd=0123456789012345678"
              "&subbank=");
    // 705 replaces the pay type it is given: 5 goes in and paytype=19 comes out, while 704 above
    // keeps its 4. The card number and password are the same fixed digits for both.
    EXPECT_EQ(walletOrderData("10001", "705", "5", "3"),
              "account=10001&paytype=19&goodsid=3&src=35&wmlflag=n&cardno=012345678901234&cardpwd=0123456789012345678"
              "&subbank=");
    // An unescaped & in the card number would start a new field, so 12&34 travels as 12%2634. The
    // percent sign is escaped as well, so p=w d% becomes p%3Dw%20d%25 and decodes back to itself.
    EXPECT_EQ(orderData("10001", "2", "1", "56", "12&34", "p=w d%"),
              "account=10001&paytype=2&goodsid=1&src=56&wmlflag=n&cardno=12%2634&cardpwd=p%3Dw%20d%25&subbank=");
}

TEST(PayTypeFlow, TheWalletAmountDropsTheFraction)
{
    // The fraction is cut, not rounded: 99.9 gives 99 and 0.5 gives 0. Text that is no number, the
    // empty one included, gives 0 as well.
    struct Case {
        const char* price;
        const char* amount;
    } cases[] = {{"0.5", "0"}, {"30", "30"}, {"99.9", "99"}, {"", "0"}, {"abc", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(walletAmount(c.price), QString(c.amount)) << c.price;
}

TEST(PayTypeFlow, TheWebPageQueryEscapesValues)
{
    const QVariantList tags{QVariantMap{{"name", "a"}, {"value", "1 2"}}, QVariantMap{{"name", "b"}, {"value", "x/y"}}};
    EXPECT_EQ(webPayQuery(tags), "a=1%202&b=x%2Fy");
    EXPECT_EQ(webPayQuery({}), "");
    // Every reserved character is escaped, so a value holding & or = cannot end its own pair or
    // begin another.
    EXPECT_EQ(webPayQuery({QVariantMap{{"name", "s"}, {"value", ":/?#[]@!$&'()*+,;="}}}),
              "s=%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D");
    EXPECT_EQ(webPayQuery({QVariantMap{{"name", "subject"}, {"value", "\\u5145\\u503c"}}}), "subject=%E5%85%85%E5%80%BC");

    // The address already ends in its question mark, so the query is appended as it stands.
    const QVariantMap get{{"method", "get"}, {"url", "http://pay.example/gw?"}, {"tags", tags}};
    EXPECT_EQ(webPayURL(get).value_or("none"), "http://pay.example/gw?a=1%202&b=x%2Fy");
    QVariantMap post = get;
    post["method"] = "post";
    // No address comes back for another method, for an empty map or for a value that is not a map
    // at all, so the caller has to test the optional before opening a page.
    EXPECT_FALSE(webPayURL(post));
    EXPECT_FALSE(webPayURL(QVariantMap{}));
    EXPECT_FALSE(webPayURL(QString("get")));
}

TEST(PayTypeFlow, ServerTextsLoseTheirEscapes)
{
    // In the third row the text holds two backslashes before the r and two before the n. The whole
    // run becomes one line feed, so nothing is left of the carriage return.
    struct Case {
        QString in, out;
    } cases[] = {
        {"\\u5145\\u503c30", QString::fromUtf8("充值30")},
        {"say \"hi\"", "say \"hi\""},
        {"a\\\\r\\\\nb", "a\nb"},
        {"plain", "plain"},
        {"\\u12", "\\u12"},  // a broken escape leaves the text as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceUnicode(c.in), c.out) << c.in.toStdString();
}

TEST(PayTypeFlow, OnlyTheWaitingKindTakesOneReply)
{
    const QVariantMap ok704{{"result", 0}, {"orderid", "W1"}, {"notify_url", "http://n"}};
    PendingOrder p;
    // Nobody waits: ignored.
    EXPECT_EQ(p.take(ok704).action, OrderReply::Ignore);

    p.sent("704");
    OrderReply r = p.take(ok704);
    EXPECT_EQ(r.action, OrderReply::StartWallet);
    EXPECT_EQ(r.orderId, "W1");
    EXPECT_EQ(r.value, "http://n");
    // A second reply after a handled one.
    EXPECT_EQ(p.take(ok704).action, OrderReply::Ignore);

    // A stopped request leaves no kind waiting for another screen's reply.
    p.sent("704");
    p.stopped();
    EXPECT_EQ(p.take(ok704).action, OrderReply::Ignore);

    // Operator cards are the card screen's replies.
    p.sent("701");
    EXPECT_EQ(p.take(ok704).action, OrderReply::Ignore);

    // The last column is the error's text for ShowError and the reply's value otherwise. A result
    // of "0" as a string counts as success. A missing or unreadable result is a failure, shown
    // with the reply's reason or, without one, with the network text. A success that lacks its
    // order number or address still gives its action, with an empty value, so the caller must
    // check for that.
    struct Case {
        const char* kind;
        QVariantMap reply;
        OrderReply::Action action;
        QString value;
    } cases[] = {
        {"705", QVariantMap{{"result", 0}, {"bankOrderId", "U1"}}, OrderReply::StartPlugin, "U1"},
        {"705", QVariantMap{{"result", "0"}}, OrderReply::StartPlugin, ""},
        {"707",
         QVariantMap{{"result", 0},
                     {"epayresult", QVariantMap{{"method", "get"}, {"url", "http://g?"}, {"tags", QVariantList{}}}}},
         OrderReply::OpenWebPage, "http://g?"},
        {"707", QVariantMap{{"result", 0}}, OrderReply::OpenWebPage, ""},
        {"704", QVariantMap{{"result", 3}, {"reason", QString::fromUtf8("商品不存在")}}, OrderReply::ShowError,
         QString::fromUtf8("商品不存在")},
        {"705", QVariantMap{{"reason", "x"}}, OrderReply::ShowError, "x"},
        {"707", QVariantMap{{"result", "abc"}}, OrderReply::ShowError, QString::fromUtf8("请检查您的网络后重试")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // One PendingOrder serves all the rows. That works because take() ends the wait after an
        // error as well as after a success, which the last check of the loop confirms.
        p.sent(c.kind);
        r = p.take(c.reply);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.action == OrderReply::ShowError ? r.text : r.value, c.value);
        EXPECT_FALSE(p.isWaiting());
    }
}

TEST(PayTypeFlow, MoneyIsReadInCentsOrNotAtAll)
{
    // Whole cents let two balances be subtracted exactly. One or two decimals are read, and so is
    // a bare point: 0.5 is 50 and 26. is 2600. A sign, a third decimal, an exponent, a comma or a
    // full-width digit gives no amount rather than a guessed one.
    struct Case {
        const char* yuan;
        std::optional<qint64> cents;
    } cases[] = {{"30", 3000},         {"25.80", 2580},     {"0.5", 50},         {"26.", 2600},
                 {"-1.00", std::nullopt}, {"1.234", std::nullopt}, {"", std::nullopt}, {"1e3", std::nullopt},
                 {"26,30", std::nullopt}, {"９", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(centsOf(QString::fromUtf8(c.yuan)), c.cents) << c.yuan;
    // The balance counts only when result is 0: the same 25.80 under result 9999 is ignored.
    EXPECT_EQ(balanceCentsOf({{"result", 0}, {"balance", "25.80"}}), 2580);
    EXPECT_EQ(balanceCentsOf({{"result", 9999}, {"balance", "25.80"}}), std::nullopt);
    EXPECT_EQ(balanceCentsOf({{"result", 0}}), std::nullopt);
}
