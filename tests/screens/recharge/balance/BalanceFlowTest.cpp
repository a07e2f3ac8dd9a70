// The balance rows as tables: what each wallet reply shows under each set of flags, what
// the waiting and no-network rows are, and how a damaged reply is read.
#include "screens/recharge/balance/BalanceFlow.h"

#include "platform/Resources.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace BalanceFlow;
using Resources::localized;

namespace {

// A literal that does not parse gives an empty map, the same as {}, which rebuild() refuses. A
// typing slip in a test's JSON therefore shows up as a missing result, not as a parse error.
QVariantMap reply(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).toVariant().toMap(); }

// Flags not set here keep their defaults. In the rows, limit governs the validity date (tag 4),
// vipLimit the VIP row (tag 5) and packages the package row (tag 6).
Flags flags(bool limit, bool vipLimit, bool packages = true)
{
    Flags f;
    f.limit = limit;
    f.vipLimit = vipLimit;
    f.packageLeftTime = packages;
    return f;
}

// The order of the rows is kept, so comparing tags checks their sequence as well as their
// presence.
QList<int> tags(const QList<RowText>& rows)
{
    QList<int> out;
    for (const RowText& r : rows)
        out << r.tag;
    return out;
}

QString textOf(const QList<RowText>& rows, int tag)
{
    for (const RowText& r : rows)
        if (r.tag == tag)
            return r.text;
    return QStringLiteral("<none>");
}

} // namespace

TEST(BalanceFlowTest, TheFlagsAreOnOnlyForTheTextOne)
{
    // The entry mixes kinds of value on purpose: "yes" is off although it is not empty, and the
    // list stays off although its one element is "1".
    const Flags f = Flags::fromEntry({{"ios_balance_tariff", "1"},
                                      {"ios_balance_limit", "0"},
                                      {"ios_balance_vipLimit", 1},
                                      {"ios_package_leftTime", "yes"},
                                      {"ios_balance_ticket", QVariantList{"1"}},
                                      {"ios_balance_tipsView", "1"}});
    EXPECT_TRUE(f.tariff);
    EXPECT_FALSE(f.limit);
    EXPECT_TRUE(f.vipLimit) << "a number 1 reads as its text";
    EXPECT_FALSE(f.packageLeftTime);
    EXPECT_FALSE(f.ticket) << "a list is no switch";
    EXPECT_TRUE(f.tipsView);
}

TEST(BalanceFlowTest, WaitingRowsFollowTheFlagsAndTheVipRowOnlyWithTheValidityRow)
{
    const QString w = localized("waiting");
    struct Case {
        bool limit, vipLimit;
        QList<int> rows;
    };
    // With vipLimit alone no row is added while waiting: tag 5 needs tag 4 before it, so only the
    // last case has both.
    for (const Case& c : {Case{false, false, {0, 1, 2}}, Case{true, false, {0, 1, 2, 4}}, Case{false, true, {0, 1, 2}},
                          Case{true, true, {0, 1, 2, 4, 5}}}) {
        SCOPED_TRACE(testing::Message() << c.limit << c.vipLimit);
        const QList<RowText> rows = waitingRows(flags(c.limit, c.vipLimit));
        EXPECT_EQ(tags(rows), c.rows);
        for (const RowText& r : rows)
            EXPECT_TRUE(r.text.endsWith(w)) << r.text.toStdString();
    }
    EXPECT_EQ(textOf(waitingRows(flags(true, true)), AccountRow), localized("query_balance_account") + w);
}

TEST(BalanceFlowTest, ASuccessShowsTheReplysAccount)
{
    // The stored account and phone differ from the reply's, so the checks below show that the
    // reply wins. The money gains its unit, and the VIP time is cut to its date.
    const auto r = rebuild(reply(R"({"result":0,"uid":"10001","phone":"13800138000","balance":"25.80",
        "valid_date":"2027-12-31","vip_validtime":"2027-06-30 23:59:59"})"),
                           flags(true, true), "stored", "13900000000");
    ASSERT_TRUE(r);
    EXPECT_EQ(tags(r->rows), (QList<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(textOf(r->rows, AccountRow), localized("query_balance_account") + "10001");
    EXPECT_EQ(textOf(r->rows, PhoneRow), localized("query_balance_phone") + "13800138000");
    EXPECT_EQ(textOf(r->rows, MoneyRow), localized("query_balance_money") + QStringLiteral("25.80元"));
    EXPECT_EQ(textOf(r->rows, ValidDateRow), localized("query_balance_valid_date") + "2027-12-31");
    EXPECT_EQ(textOf(r->rows, VipRow), localized("query_balance_vip") + "2027-06-30");
    EXPECT_TRUE(r->packages.isEmpty());
    EXPECT_TRUE(r->coupons.isEmpty());
}

TEST(BalanceFlowTest, TheVipTextAndThePhoneAsTheirTable)
{
    struct Case {
        QVariant vip;
        QString shown;
    };
    const QString notVip = QString::fromUtf8(kNotVip);
    // The first ten characters are shown, and a shorter text gives nothing: "2027-06-3" has nine.
    // The not-a-VIP sentence is let through whole. A number is read as decimal text first, so
    // 20270630123 is cut to 2027063012, while lists and maps give an empty text.
    for (const Case& c : {Case{"2027-06-30 23:59:59", "2027-06-30"}, Case{"2027-06-30", "2027-06-30"},
                          Case{"2027-06-3", ""}, Case{notVip, notVip}, Case{"", ""}, Case{QVariant(), ""},
                          Case{QVariantList{"2027-06-30 23:59:59"}, ""}, Case{QVariantMap{{"a", 1}}, ""},
                          Case{20270630123LL, "2027063012"}}) {
        SCOPED_TRACE(c.vip.toString().toStdString());
        EXPECT_EQ(vipText(c.vip), c.shown);
    }
    struct Phone {
        const char* json;
        QString shown;
    };
    // A stored number is handed in each time, yet a success with an empty, missing or list phone
    // shows the unbound text: after a success the stored number is no fallback.
    for (const Phone& p : {Phone{R"({"result":0,"phone":""})", QString::fromUtf8(kUnbound)},
                           Phone{R"({"result":0})", QString::fromUtf8(kUnbound)},
                           Phone{R"({"result":0,"phone":["138"]})", QString::fromUtf8(kUnbound)},
                           Phone{R"({"result":0,"phone":"13800138000"})", "13800138000"}}) {
        const auto r = rebuild(reply(p.json), flags(false, false), "10001", "13900000000");
        ASSERT_TRUE(r) << p.json;
        EXPECT_EQ(textOf(r->rows, PhoneRow), localized("query_balance_phone") + p.shown) << p.json;
    }
}

TEST(BalanceFlowTest, WithTheLimitOffAndTheVipLimitOnTheVipRowComesOnlyWithASuccess)
{
    const Flags f = flags(false, true);
    EXPECT_EQ(tags(waitingRows(f)), (QList<int>{0, 1, 2}));
    // A failure follows the waiting rows' rule, so tag 5 stays away without tag 4. The success
    // below adds it on vipLimit alone.
    const auto failed = rebuild(reply(R"({"result":9999,"reason":"请检查您的网络后重试"})"), f, "10001", "");
    ASSERT_TRUE(failed);
    EXPECT_EQ(tags(failed->rows), (QList<int>{0, 1, 2}));
    const auto ok = rebuild(reply(R"({"result":0,"vip_validtime":"您还不是VIP用户"})"), f, "10001", "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(tags(ok->rows), (QList<int>{0, 1, 2, 5}));
    EXPECT_EQ(textOf(ok->rows, VipRow), localized("query_balance_vip") + QString::fromUtf8(kNotVip));
}

// Here the stored values do count, unlike after a success: the account is the stored one, and the
// phone is the stored number or, when that is empty, the unbound text. The result 9999 is taken
// both as text and as a number.
TEST(BalanceFlowTest, ATransportFailureShowsTheStoredAccountAndNoNetwork)
{
    const QString none = localized("no_network");
    // The client's own failure reply carries its result as text.
    const auto r = rebuild(reply(R"({"result":"9999","reason":"请检查您的网络后重试"})"), flags(true, true), "10001", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(tags(r->rows), (QList<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(textOf(r->rows, AccountRow), localized("query_balance_account") + "10001");
    EXPECT_EQ(textOf(r->rows, PhoneRow), localized("query_balance_phone") + QString::fromUtf8(kUnbound));
    EXPECT_EQ(textOf(r->rows, MoneyRow), localized("query_balance_money") + none);
    EXPECT_EQ(textOf(r->rows, ValidDateRow), localized("query_balance_valid_date") + none);
    EXPECT_EQ(textOf(r->rows, VipRow), localized("query_balance_vip") + none);
    const auto phone = rebuild(reply(R"({"result":9999})"), flags(false, false), "10001", "13900000000");
    ASSERT_TRUE(phone);
    EXPECT_EQ(textOf(phone->rows, PhoneRow), localized("query_balance_phone") + "13900000000");
}

// Only results 0 and 9999 give rows in these tests. Another code, a missing result or a word gives
// no value, and neither [0] nor 0.5 is taken for 0, so a damaged reply cannot pass for a success.
TEST(BalanceFlowTest, RepliesThatChangeNothing)
{
    for (const char* json : {R"({"result":102,"reason":"账号不存在"})", R"({"reason":"no result"})", R"({"result":"ok"})",
                             R"({"result":[0]})", R"({"result":0.5})", R"({})"}) {
        EXPECT_FALSE(rebuild(reply(json), flags(true, true), "10001", "")) << json;
    }
}

TEST(BalanceFlowTest, PackagesAndCouponsRowsAndWhatTheyOpen)
{
    struct Case {
        const char* json;
        bool packageFlag;
        QList<int> rows;
        int packages, coupons;
    };
    // A package row needs both the flag and at least one object in the list. With the flag off the
    // packages themselves are dropped too, hence 0 in the second case, while coupons do not depend
    // on it. An empty object still counts: [{},{},{}] makes 3 coupons.
    const Case cases[] = {
        {R"({"result":0,"packagelist":[{"package_name":"a"}],"coupon_info":[{},{},{}]})", true, {0, 1, 2, 6, 7}, 1, 3},
        {R"({"result":0,"packagelist":[{"package_name":"a"}],"coupon_info":[{},{},{}]})", false, {0, 1, 2, 7}, 0, 3},
        {R"({"result":0,"packagelist":[],"coupon_info":[]})", true, {0, 1, 2}, 0, 0},
        {R"({"result":0})", true, {0, 1, 2}, 0, 0},
        // Entries that are not objects are absent; lists that are no lists too.
        {R"({"result":0,"packagelist":[1,"x",null,[],{"package_name":"a"}],"coupon_info":["a",{"name":"b"}]})", true,
         {0, 1, 2, 6, 7}, 1, 1},
        {R"({"result":0,"packagelist":[1,"x"],"coupon_info":[null]})", true, {0, 1, 2}, 0, 0},
        {R"({"result":0,"packagelist":{"package_name":"a"},"coupon_info":"3"})", true, {0, 1, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Flags f = flags(false, false, c.packageFlag);
        const auto r = rebuild(reply(c.json), f, "10001", "");
        ASSERT_TRUE(r);
        EXPECT_EQ(tags(r->rows), c.rows);
        EXPECT_EQ(r->packages.size(), c.packages);
        EXPECT_EQ(r->coupons.size(), c.coupons);
        if (c.rows.contains(PackagesRow)) {
            EXPECT_EQ(textOf(r->rows, PackagesRow), QString::fromUtf8(kPackagesText));
        }
        // The number shown is that of the entries kept, not of the list received:
        // ["a",{"name":"b"}] reads as one coupon.
        if (c.coupons) {
            EXPECT_EQ(textOf(r->rows, CouponsRow), localized("query_balance_coupon") + QStringLiteral("：%1个").arg(c.coupons));
        }
    }
}

TEST(BalanceFlowTest, FieldsOfTheWrongTypeReadAsAbsent)
{
    // Each label stays, with nothing after it except the money's unit and the phone's unbound
    // text. The stored "10001" does not replace the unreadable uid, and [25.8] is not opened to
    // find its number.
    const auto r = rebuild(reply(R"({"result":0,"uid":{"id":1},"phone":null,"balance":[25.8],"valid_date":true,
        "vip_validtime":{"date":"2027-06-30 23:59:59"}})"),
                           flags(true, true), "10001", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(textOf(r->rows, AccountRow), localized("query_balance_account"));
    EXPECT_EQ(textOf(r->rows, PhoneRow), localized("query_balance_phone") + QString::fromUtf8(kUnbound));
    EXPECT_EQ(textOf(r->rows, MoneyRow), localized("query_balance_money") + QStringLiteral("元"));
    EXPECT_EQ(textOf(r->rows, ValidDateRow), localized("query_balance_valid_date"));
    EXPECT_EQ(textOf(r->rows, VipRow), localized("query_balance_vip"));
    // A number where a text was meant reads in decimal, as the server's reader gives it.
    const auto n = rebuild(reply(R"({"result":0,"uid":10001,"balance":25.8})"), flags(false, false), "", "");
    ASSERT_TRUE(n);
    EXPECT_EQ(textOf(n->rows, AccountRow), localized("query_balance_account") + "10001");
    EXPECT_EQ(textOf(n->rows, MoneyRow), localized("query_balance_money") + QStringLiteral("25.8元"));
}
