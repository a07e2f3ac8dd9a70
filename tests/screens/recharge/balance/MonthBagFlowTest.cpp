// The packages and coupons model as tables: the minutes left, the periods, the coupons'
// condition and state, what a tap opens, and entries with fields of the wrong type.
#include "screens/recharge/balance/MonthBagFlow.h"

#include "platform/Resources.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using Resources::localized;

namespace {

// Checks the model of the packages and coupons without opening a screen. JSON text is turned into
// a variant list, built into sections for one of the two types, and the texts and numbers of the
// resulting rows are compared. The cases lean on odd input: missing fields, numbers given as text,
// wrong types and negative times. The tests share no state and can run in any order.
QVariantList list(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).toVariant().toList(); }

} // namespace

TEST(MonthBagFlowTest, MinutesLeftAreTruncatedTowardZero)
{
    struct Case {
        qint64 seconds;
        const char* prefix;
        qint64 minutes;
    };
    // Seconds are divided by 60, and the prefix "0083" halves the result: 3599 gives 59, or 29
    // with the prefix. Division goes toward zero, so -61 gives -1 and -59 gives 0. The prefix must
    // match exactly, as "83" and "00830" leave 3600 at 60.
    for (const Case& c : {Case{3599, "", 59}, Case{3600, "", 60}, Case{3600, "0083", 30}, Case{3599, "0083", 29},
                          Case{-61, "", -1}, Case{-59, "", 0}, Case{0, "", 0}, Case{3600, "83", 60}, Case{3600, "00830", 60}}) {
        EXPECT_EQ(MonthBagFlow::minutesLeft(c.seconds, QString::fromLatin1(c.prefix)), c.minutes)
            << c.seconds << " " << c.prefix;
    }
}

TEST(MonthBagFlowTest, PackagesBecomeOneSectionOfOneRowEach)
{
    const auto model = MonthBagFlow::build(list(R"([
        {"package_name":"每月100分钟","eff_time":"2026-12-01","exp_time":"2026-12-31","call_time":100,"prefix":"","month_left_time":3599},
        {"package_name":"港澳台长途包","eff_time":"2026-12-01","exp_time":"2027-02-28","call_time":0,"prefix":"0083","month_left_time":3600},
        {"package_name":"周末畅聊","eff_time":"2026-12-05","exp_time":"2026-12-27","call_time":-1,"month_left_time":"-61"}])"),
                                           MonthBagFlow::Packages);
    // The sizes are asserted first because the lines below index into the lists.
    ASSERT_EQ(model.size(), 3);
    for (const auto& section : model)
        ASSERT_EQ(section->children.size(), 1);
    const MonthBagRowNode& a = *model[0]->children[0];
    EXPECT_EQ(a.name, QStringLiteral("每月100分钟"));
    EXPECT_EQ(a.validDate, QStringLiteral("2026-12-01至2026-12-31"));
    EXPECT_EQ(a.traceMinute, QStringLiteral("59分钟"));
    EXPECT_EQ(a.callTime, 100);
    EXPECT_EQ(a.userState, QString(""));
    // 3600 seconds are 60 minutes, halved to 30 by the prefix "0083".
    EXPECT_EQ(model[1]->children[0]->traceMinute, QStringLiteral("30分钟"));
    EXPECT_EQ(model[1]->children[0]->callTime, 0);
    // The time is given as the text "-61" and there is no prefix: it is still read as a number,
    // and a negative rest is shown as it is.
    EXPECT_EQ(model[2]->children[0]->traceMinute, QStringLiteral("-1分钟"));
    // The -1 has to survive in the model, because the screen hides the minutes by it.
    EXPECT_EQ(model[2]->children[0]->callTime, -1);
    EXPECT_TRUE(MonthBagFlow::build({}, MonthBagFlow::Packages).isEmpty());
}

TEST(MonthBagFlowTest, CouponsShowTheirConditionAndWhetherTheyWereUsed)
{
    const auto model = MonthBagFlow::build(list(R"([
        {"name":"充50送10分钟","start_time":"2026-12-01","end_time":"2027-01-31","flag":"n","active_condition":50},
        {"name":"新用户通话券","start_time":"2026-11-01","end_time":"2026-12-31","flag":"y","active_condition":"10"},
        {"name":"周末优惠券","start_time":"2026-12-01","end_time":"2027-03-31","flag":"Y"},
        {"name":"无标记"}])"),
                                           MonthBagFlow::Coupons);
    ASSERT_EQ(model.size(), 4);
    struct Expect {
        QString condition, state;
        bool opens;
    };
    const QString used = localized("coupon_info_used"), unused = localized("coupon_info_unuse");
    auto condition = [](int n) { return Resources::fillTemplate(localized("coupon_use_condition"), {QString::number(n)}); };
    // A condition given as the text "10" reads as 10, and a missing one as 0. Only a lower-case
    // "y" means used: "Y" and a missing flag both count as unused, so those coupons still open the
    // page.
    const Expect expected[] = {{condition(50), unused, true}, {condition(10), used, false}, {condition(0), unused, true},
                               {condition(0), unused, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MonthBagRowNode& row = *model[i]->children[0];
        EXPECT_EQ(row.traceMinute, expected[i].condition);
        EXPECT_EQ(row.userState, expected[i].state);
        EXPECT_EQ(row.callTime, 0);
        EXPECT_EQ(MonthBagFlow::opensCouponPage(row, MonthBagFlow::Coupons), expected[i].opens);
        // The type decides as well as the state: the same row never opens the coupon page when
        // treated as a package.
        EXPECT_FALSE(MonthBagFlow::opensCouponPage(row, MonthBagFlow::Packages));
    }
    EXPECT_EQ(model[0]->children[0]->validDate, QStringLiteral("2026-12-01至2027-01-31"));
    // With both dates missing only the joining word is left.
    EXPECT_EQ(model[3]->children[0]->validDate, QStringLiteral("至"));
}

// Lists, objects, booleans and unreadable text in place of a value must give an empty text or 0,
// without losing the row itself.
TEST(MonthBagFlowTest, FieldsOfTheWrongTypeReadAsAbsent)
{
    const auto model = MonthBagFlow::build(list(R"([
        {"package_name":["x"],"eff_time":{"a":1},"exp_time":true,"call_time":"abc","prefix":["0083"],"month_left_time":[3600]},
        {"package_name":12,"call_time":true,"month_left_time":1e30}])"),
                                           MonthBagFlow::Packages);
    ASSERT_EQ(model.size(), 2);
    const MonthBagRowNode& a = *model[0]->children[0];
    EXPECT_EQ(a.name, QString(""));
    EXPECT_EQ(a.validDate, QStringLiteral("至"));
    // "abc" is not a number, so the call time falls back to 0 and not to -1, which would hide the
    // minutes.
    EXPECT_EQ(a.callTime, 0);
    EXPECT_EQ(a.traceMinute, QStringLiteral("0分钟"));
    const MonthBagRowNode& b = *model[1]->children[0];
    // A plain number is accepted where text is expected and becomes its digits.
    EXPECT_EQ(b.name, QStringLiteral("12"));
    // A boolean is not taken for a number; true would otherwise read as 1.
    EXPECT_EQ(b.callTime, 0);
    EXPECT_EQ(b.traceMinute, QStringLiteral("0分钟")) << "a number beyond 64 bits is no number of minutes";
}

TEST(MonthBagFlowTest, TitlesAndRowHeightsByType)
{
    EXPECT_EQ(MonthBagFlow::title(MonthBagFlow::Packages), localized("query_balance_month_bag"));
    EXPECT_EQ(MonthBagFlow::title(MonthBagFlow::Coupons), localized("query_balance_coupon"));
    // A type that is neither packages nor coupons gets a fixed general title.
    EXPECT_EQ(MonthBagFlow::title(7), QStringLiteral("套餐详情"));
    EXPECT_EQ(MonthBagFlow::rowHeight(MonthBagFlow::Packages), 100);
    EXPECT_EQ(MonthBagFlow::rowHeight(MonthBagFlow::Coupons), 120);
}
