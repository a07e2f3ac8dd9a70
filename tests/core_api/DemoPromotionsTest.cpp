// The demo operator's check-in (type 22) and award money (type 42): minutes once a day, a
// repeat the same day that credits nothing, every seventh day in a row worth more, a gap
// starting the count again; the demo account's award and nothing for others; and both
// through the real client's request path, signed with the packaged keys by the demo
// account.
#include "ApiTestSupport.h"

#include "core/PublicFunction.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/DemoPromotions.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <nlohmann/json.hpp>

using namespace pavo::test;
using localplatform::DemoPromotions;

namespace {

nlohmann::json promotionReply(const std::string& reply) { return nlohmann::json::parse(reply); }

} // namespace

TEST(DemoPromotions, ACheckInCreditsMinutesOnceADayAndMoreOnTheSeventhDayInARow)
{
    long day = 20000;
    DemoPromotions promotions("10001", [&day] { return day; });
    const struct {
        long day;
        int result;
        int minutes;
    } steps[] = {
        {20000, 0, 3}, {20000, 1, 0}, {20001, 0, 3}, {20002, 0, 3}, {20003, 0, 3}, {20004, 0, 3},
        {20005, 0, 3}, {20006, 0, 13}, {20006, 1, 0},  // the seventh: 3 and 10 more
        {20007, 0, 3},
        {20009, 0, 3},  // a day left out: the count starts again
    };
    int total = 0;
    for (const auto& s : steps) {
        day = s.day;
        const nlohmann::json r = promotionReply(promotions.checkIn("10001"));
        EXPECT_EQ(r["result"], s.result) << s.day;
        EXPECT_EQ(r["sign_result"]["present_minute"], s.minutes) << s.day;
        EXPECT_FALSE(r["reason"].get<std::string>().empty());
        total += s.minutes;
    }
    EXPECT_EQ(promotions.minutesOf("10001"), total);
    EXPECT_EQ(promotionReply(promotions.checkIn("10002"))["result"], 0) << "each account its own day";
    EXPECT_EQ(promotionReply(promotions.checkIn(""))["result"], 11);
}

TEST(DemoPromotions, TheDemoAccountHasEarnedTwelveYuanFiftyOthersNothing)
{
    DemoPromotions promotions("10001");
    EXPECT_EQ(promotionReply(promotions.awardMoney("10001")),
              (nlohmann::json{{"result", 0}, {"reason", "查询成功"}, {"money", 1250}}));
    EXPECT_EQ(promotionReply(promotions.awardMoney("10002"))["money"], 0);
    EXPECT_EQ(promotionReply(promotions.awardMoney(""))["result"], 11);
}

TEST(DemoPromotions, TheClientsSignedRequestsReachBothAnswers)
{
    QTemporaryDir dir;
    pavo::test::useSettingsIn(dir.path());
    const std::unique_ptr<localplatform::DemoOperator> demo = packagedDemo(true);
    ASSERT_EQ(demo->start(withoutSip()), "");
    pointClientAtDemo(*demo, {.signedIn = true});
    const localplatform::DemoAccount& account = localplatform::demo_account();

    auto ask = [](int type, const QString& notification) {
        NotificationLog log{{notification}};
        WebServerController::sharedInstance().requestHttpServer(0, type, {});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    };
    QVariantMap first = ask(22, "kNotificationCheckinFinish");
    EXPECT_EQ(first.value("result").toInt(), 0);
    EXPECT_EQ(first.value("sign_result").toMap().value("present_minute").toInt(), DemoPromotions::kDailyMinutes);
    QVariantMap again = ask(22, "kNotificationCheckinFinish");
    EXPECT_EQ(again.value("result").toInt(), 1);
    EXPECT_EQ(demo->promotions().minutesOf(account.uid), DemoPromotions::kDailyMinutes);
    QVariantMap award = ask(42, "kNotificationAwardMoneyTypeFinish");
    EXPECT_EQ(award.value("result").toInt(), 0);
    EXPECT_EQ(award.value("money").toInt(), 1250);

    demo->stop();
    pavo::test::dropSettings();
}
