// The check-in's rules: the screen's configuration from the stored settings (and without
// them), the success description's three numbers, the day state around midnight and on a
// day that has no midnight, what each reply leaves behind, and the request that records a
// reply after its screen has gone.
#include "screens/promotions/PromotionsTestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "screens/common/SignRecord.h"
#include "screens/promotions/checkin/SignFlow.h"

#include <QCoreApplication>

using namespace promotions_test;

namespace {

// Both readers build the key with userKey for account 10001, whoever is signed in, so they show
// that account's entries even after a test signs in another one.
QString accountSetting(const char* base) { return PublicFunction::getLocalStringDataValue(PublicFunction::userKey("10001", base)); }
QVariant accountValue(const char* base) { return PublicFunction::getLocalIdDataValue(PublicFunction::userKey("10001", base)); }
// Writes under the bare key, without userKey: the configuration is shared by all accounts, unlike
// the check-in state that accountSetting and accountValue read.
void store(const char* key, const QString& value) { PublicFunction::setLocalDataString(value, key); }
// Fills the packaged template with the wait, the minutes and the days, in that order, so the tests
// pin the three numbers and not the wording around them.
QString description(int wait, int minutes, int days)
{
    return Resources::fillTemplate(Resources::localizedString("checkin_success_desc"),
                                   {QString::number(wait), QString::number(minutes), QString::number(days)});
}
// Counts dates for the signed-in account; no record information at all counts as 0.
int records() { return SignRecord::signRecordInfo() ? int(SignRecord::signRecordInfo()->signDates.size()) : 0; }

} // namespace

TEST(SignFlow, WithoutSettingsTheWaitIsFourSecondsAndTheFallbacksShow)
{
    PromotionsWorld w;
    PromotionsWorld::signIn("10001");
    // With nothing stored the screen waits 4 seconds while the description says 3: the time left
    // is one more than the number shown.
    const SignFlow::Config c = SignFlow::createConfig();
    EXPECT_EQ(c.firstInLeftTime, 4);
    EXPECT_EQ(c.secondInLeftTime, 4);
    EXPECT_EQ(c.heartTitle, Resources::localizedString("checkin_heart_button"));
    EXPECT_EQ(c.heartTarget, "534");
    EXPECT_EQ(c.successTitle, Resources::localizedString("checkin_success_title"));
    EXPECT_EQ(c.failedTitle, Resources::localizedString("checkin_failed_title"));
    EXPECT_EQ(c.failedDesc, Resources::localizedString("checkin_failed_desc"));
    EXPECT_EQ(c.successDesc, description(3, 1, 7));

    // As the start-up stores them: texts, and "0" for the numbers the server left out.
    store("kSignFirstInLeftTime", "5");
    // A stored "0" has to behave like a missing setting, otherwise the second visit would wait 1
    // second instead of 4.
    store("kSignSecondInLeftTime", "0");
    store("kSignHeartTitle", QStringLiteral("赚更多话费"));
    store("kSignHeartTarget", "517");
    store("kSignSuccessDescReward", "3");
    store("kSignSuccessDescLeft", "0");
    // The stored 5 gives a wait of 6 and is shown as 5, the reward of 3 is taken as it is, and the
    // days left at "0" fall back to 7.
    const SignFlow::Config s = SignFlow::createConfig();
    EXPECT_EQ(s.firstInLeftTime, 6);
    EXPECT_EQ(s.secondInLeftTime, 4);
    EXPECT_EQ(s.heartTitle, QStringLiteral("赚更多话费"));
    EXPECT_EQ(s.heartTarget, "517");
    EXPECT_EQ(s.successDesc, description(5, 3, 7));
}

TEST(SignFlow, TheDescriptionTakesTheRewardFromTheReplyTheLastCheckInOrTheConfiguration)
{
    PromotionsWorld w;
    PromotionsWorld::signIn("10001");
    // The rows go down the order of preference: the reply's text, the last check-in's text, the
    // configured minutes, then 1. An empty text passes the choice on, but "0分钟" is a real answer
    // and stops it, so the last row shows 0 and not the configured 3. The days are chosen
    // separately: 10 stays 10, and "0" becomes 7.
    const struct {
        const char* what;
        QString rewardText, lastReward, configured, days;
        int minutes, streak;
    } cases[] = {
        {"the reply's", QStringLiteral("5分钟"), QStringLiteral("2分钟"), "3", "10", 5, 10},
        {"the last check-in's", QString(""), QStringLiteral("12分钟"), "3", "0", 12, 7},
        {"the configured minutes", QString(""), QString(""), "3", "7", 3, 7},
        {"one minute without any", QString(""), QString(""), "0", "0", 1, 7},
        {"a one-character text is used whole", QStringLiteral("8"), QString(""), "0", "0", 8, 7},
        {"the minutes of a repeat (none)", QStringLiteral("0分钟"), QString(""), "3", "0", 0, 7},
    };
    // All three settings are written anew for each row, since the rows share one world and a value
    // left from the row before would change which fallback is reached.
    for (const auto& c : cases) {
        PublicFunction::setLocalDataString(c.lastReward, PublicFunction::userKey("10001", "kSignRewardTimer"));
        store("kSignSuccessDescReward", c.configured);
        store("kSignSuccessDescLeft", c.days);
        EXPECT_EQ(SignFlow::signRewardDescriptionWithAdTime(3, c.rewardText), description(3, c.minutes, c.streak)) << c.what;
    }
}

TEST(SignFlow, EachReplyLeavesItsStateAndTheCreditedOnesARecord)
{
    PromotionsWorld w;
    PromotionsWorld::signIn("10001");
    // The rows run in order on one account, so the last column is a running total: the three
    // credited replies bring it to 3 and the failures leave it there. Moving a row means
    // recounting. The result may come as a number or a text, and of the failures here only result
    // 11 raises an alert, with a general text when the reason is null.
    const struct {
        const char* what;
        QVariantMap reply;
        SignFlow::Outcome::Kind kind;
        int state;
        QString rewardText, alert;
        int records;
    } cases[] = {
        {"checked in", {{"result", 0}, {"sign_result", QVariantMap{{"present_minute", 5}}}}, SignFlow::Outcome::CheckedIn, 1,
         QStringLiteral("5分钟"), QString(), 1},
        {"again the same day", {{"result", 1}, {"sign_result", QVariantMap{{"present_minute", "0"}}}},
         SignFlow::Outcome::Repeated, 2, QString(""), QString(), 2},
        {"no minutes in the reply", {{"result", "0"}}, SignFlow::Outcome::CheckedIn, 1, QStringLiteral("0分钟"), QString(), 3},
        {"result 11 with a reason", {{"result", 11}, {"reason", QStringLiteral("今日签到名额已满")}}, SignFlow::Outcome::Failed, 3,
         QString(), QStringLiteral("今日签到名额已满"), 3},
        {"result 11 with a null reason", {{"result", 11}, {"reason", QVariant()}}, SignFlow::Outcome::Failed, 3, QString(),
         QStringLiteral("系统繁忙，请稍后再试"), 3},
        {"result 2: no alert", {{"result", 2}, {"reason", QStringLiteral("失败")}}, SignFlow::Outcome::Failed, 3, QString(),
         QString(), 3},
        {"the transport's failure", {{"result", "9999"}, {"reason", QStringLiteral("请检查您的网络后重试")}},
         SignFlow::Outcome::Failed, 3, QString(), QString(), 3},
        {"no result at all", {{"reason", "x"}}, SignFlow::Outcome::Failed, 3, QString(), QString(), 3},
    };
    for (const auto& c : cases) {
        // A second record at the same instant is refused, so without this step the repeat would
        // not raise the count from 1 to 2.
        w.clock->advance(1000);  // each reply its own moment
        const SignFlow::Outcome out = SignFlow::applyReply(c.reply);
        EXPECT_EQ(out.kind, c.kind) << c.what;
        // QString compares null and empty as equal, so this does not tell a failure's null text
        // from a repeat's empty one.
        EXPECT_EQ(out.rewardText, c.rewardText) << c.what;
        EXPECT_EQ(out.alertText, c.alert) << c.what;
        EXPECT_EQ(accountValue("kSignStateOneDay").toInt(), c.state) << c.what;
        EXPECT_EQ(records(), c.records) << c.what;
        // A failure hands back an empty reward text but leaves the stored reward and moment as
        // they were, so comparing them with the row's values would be wrong there.
        if (c.kind != SignFlow::Outcome::Failed) {
            EXPECT_EQ(accountSetting("kSignRewardTimer"), c.rewardText) << c.what;
            EXPECT_EQ(accountValue("kSignFirstOneDay").toDateTime(), w.clock->now()) << c.what;
        }
    }
    // The failures left the moment of the last credited reply.
    EXPECT_EQ(accountValue("kSignFirstOneDay").toDateTime(), at(2026, 3, 2, 12, 0, 3));
    // Read from the file itself because the rewards are wanted here; the second record shows that
    // a repeat is kept with 0 minutes.
    const QVariantList list = PropertyList::readFile(SignRecord::recordFilePath("10001")).toMap().value("RecordList").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value("kSignReward").toInt(), 5);
    EXPECT_EQ(list[1].toMap().value("kSignReward").toInt(), 0);
}

TEST(SignFlow, TheDayStateStartsAfreshAtTheStartOfEachDay)
{
    PromotionsWorld w;
    // Without an account the state reads as Failed although no request was made, and the visit
    // does not count as the day's first.
    EXPECT_EQ(SignFlow::signState(), SignFlow::Failed) << "no account";
    EXPECT_FALSE(SignFlow::isFirstInSignViewOnDay());
    PromotionsWorld::signIn("10001");
    EXPECT_EQ(SignFlow::signState(), SignFlow::FirstVisit);
    EXPECT_TRUE(SignFlow::isFirstInSignViewOnDay());

    // A reply at 23:59:30; presented after midnight it is yesterday's.
    w.clock->setNow(at(2026, 3, 2, 23, 59, 30));
    SignFlow::applyReply({{"result", 0}, {"sign_result", QVariantMap{{"present_minute", 3}}}});
    EXPECT_EQ(SignFlow::signState(), SignFlow::CheckedIn);
    EXPECT_TRUE(SignFlow::hasCheckIn());
    w.clock->setNow(at(2026, 3, 3, 0, 0, 1));
    // Nothing was reset in between, the clock just moved 31 seconds across midnight: whether a
    // stored state still holds is judged against today's bounds when it is read.
    EXPECT_EQ(SignFlow::signState(), SignFlow::FirstVisit);
    EXPECT_FALSE(SignFlow::hasCheckIn());

    // In Havana the clock jumps from 23:59:59 to 01:00 on 8 March 2026: that day has no
    // midnight and starts at 01:00.
    const QTimeZone havana("America/Havana");
    // The zone decides which day "today" is, so it is changed together with the time.
    w.clock->setTimeZone(havana);
    w.clock->setNow(QDateTime(QDate(2026, 3, 8), QTime(9, 0), havana));
    const auto bounds = SignFlow::todayBounds();
    ASSERT_TRUE(bounds) << "the day still has a start";
    // Converted to Havana time first, so the check holds whatever zone the bounds are expressed
    // in. A start reckoned as 00:00 would name a moment this day does not have.
    EXPECT_EQ(bounds->first.toTimeZone(havana).time(), QTime(1, 0));
    EXPECT_EQ(bounds->first.toTimeZone(havana).date(), QDate(2026, 3, 8));
    EXPECT_EQ(SignFlow::signState(), SignFlow::FirstVisit);
    // The state follows the reply's result alone: result 1 gives Repeated although no check-in was
    // recorded here earlier that day.
    SignFlow::applyReply({{"result", 1}});
    EXPECT_EQ(SignFlow::signState(), SignFlow::Repeated) << "not a failure for want of a midnight";
}

TEST(SignFlow, TheNewUserTipFlagsAreTheAccountsOwn)
{
    PromotionsWorld w;
    PromotionsWorld::signIn("10001");
    EXPECT_FALSE(SignFlow::showCheckInNewUserTips());
    // This reads like a question but it writes: after it and the next call both flags, false until
    // now, answer true.
    SignFlow::hasUsedCheckinNewUserTips();
    SignFlow::finishedGuideFirstStep();
    EXPECT_TRUE(SignFlow::showCheckInNewUserTips());
    EXPECT_TRUE(SignFlow::isFinishedGuideFirstStep());
    EXPECT_EQ(accountSetting("kSignNewUserTipsShowFlag"), "1");
    // The flags are kept under keys that carry the account id, so the second account finds them
    // unset.
    PromotionsWorld::signIn("20002");
    EXPECT_FALSE(SignFlow::showCheckInNewUserTips());
    EXPECT_FALSE(SignFlow::isFinishedGuideFirstStep());
    EXPECT_TRUE(SignFlow::showCheckInEnteranceInMore());
}

TEST(SignRequest, AReplyAfterTheScreenHasGoneIsStillRecorded)
{
    PromotionsWorld w;
    PromotionsServer s;
    ASSERT_TRUE(s.started);
    PromotionsWorld::signIn("10001");
    s.server.setPassword("10001", "secret");
    s.server.setReply("check_in", R"({"result":0,"reason":"签到成功","sign_result":{"present_minute":4}})");
    // Qt's pending events are handled at each check of the condition, so that work waiting on the
    // event loop moves along with the scheduler.
    auto pump = [&](const std::function<bool()>& done) {
        return w.scheduler->pumpUntil([&] {
            QCoreApplication::processEvents();
            return done();
        });
    };

    int told = 0;
    // What the pointer holds does not matter: it is the owner whose life decides whether the
    // callback is still called. The request must not keep it alive, or the reset below would have
    // no effect.
    auto screen = std::make_shared<int>(0);
    SignRequest::shareInstance().startSign(screen, [&told](const SignFlow::Outcome&) { ++told; });
    EXPECT_TRUE(SignRequest::shareInstance().isPending());
    screen.reset();  // the subscriber left the screen before the reply came
    // The wait is on the request and not on the callback, which must stay silent here.
    ASSERT_TRUE(pump([] { return !SignRequest::shareInstance().isPending(); }));
    EXPECT_EQ(told, 0) << "nobody left to tell";
    EXPECT_EQ(records(), 1) << "the credited minutes are recorded";
    EXPECT_EQ(accountSetting("kSignRewardTimer"), QStringLiteral("4分钟"));
    ASSERT_EQ(s.requestsFor("check_in").size(), 1u);
    EXPECT_EQ(s.requestsFor("check_in")[0].form["data"], "") << "no request data";
    EXPECT_TRUE(s.requestsFor("check_in")[0].signatureOk);

    // With the screen there it hears the outcome (a minute later).
    w.clock->advance(60000);
    s.server.setReply("check_in", R"({"result":1,"reason":"今天已经签过到了","sign_result":{"present_minute":0}})");
    auto again = std::make_shared<int>(0);
    SignFlow::Outcome heard;
    // The owner "again" has to live until the reply arrives, or the callback would be skipped and
    // the wait below would run out.
    SignRequest::shareInstance().startSign(again, [&](const SignFlow::Outcome& o) {
        ++told;
        heard = o;
    });
    ASSERT_TRUE(pump([&] { return told == 1; }));
    EXPECT_EQ(heard.kind, SignFlow::Outcome::Repeated);
    EXPECT_EQ(records(), 2);

    // Another sender's reply of the type is not ours to record.
    NotificationCenter::defaultCenter().post(SignFlow::kCheckinFinish, nullptr,
                                             {{"result", 0}, {"sign_result", QVariantMap{{"present_minute", 9}}}});
    // The notification had the right name and a creditable reply but no sender object, so neither
    // the records nor the callback may react to it.
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(told, 1);
}
