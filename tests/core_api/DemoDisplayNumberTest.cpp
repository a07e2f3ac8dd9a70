// The demo operator's caller-number display (type 14): each operation on each state, a
// month paid from the balance (and refused with -1 without one), the end of a paid month
// with and without renewal, and the client's signed requests reaching it.
#include "ApiTestSupport.h"

#include "core/PublicFunction.h"
#include "core/WebServerController.h"
#include "localplatform/demo/DemoDisplayNumber.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <nlohmann/json.hpp>

using namespace pavo::test;
using localplatform::DemoDisplayNumber;

namespace {

// Tests the paid caller-number display first as a class on its own, then through a running
// operator reached by the client's signed request. The class gets its balance and its day from
// lambdas over local variables, so a test lets a month pass or money run out by assigning to them
// between calls. Its answers are JSON texts, parsed here; a malformed one throws and fails the
// test.
nlohmann::json parsed(const std::string& reply) { return nlohmann::json::parse(reply); }

} // namespace

TEST(DemoDisplayNumber, EachOperationMovesTheStateAsThePlatformDoes)
{
    // Days are counted from 1970-01-01. A paid month includes the day it is opened: 20500 plus 29
    // more days gives 2026-03-17, the renewal date expected below.
    long day = 20500;  // 2026-02-16
    long long balance = 2580;
    DemoDisplayNumber service([&balance](const std::string&) { return balance; }, [&day] { return day; });
    // The rows are one sequence for one account, each starting from the state the row before left,
    // so their order matters. Status goes from 0, never opened, to 1, on, and 2, stopped; flag is
    // 2 while the service renews itself and 0 after a cancel.
    const struct {
        const char* operate;
        int result, status, flag;
        const char* renewal;
    } steps[] = {
        {"search", 0, 0, 0, ""},
        {"stop", 1, 0, 0, ""},          // nothing to stop yet
        {"recover", 1, 0, 0, ""},
        {"open", 0, 1, 2, "2026-03-17"},
        {"open", 0, 1, 2, "2026-03-17"},  // opening what is on changes nothing
        {"cancel", 0, 1, 0, "2026-03-17"},
        {"recover", 0, 1, 2, "2026-03-17"},
        {"stop", 0, 2, 2, "2026-03-17"},
        {"search", 0, 2, 2, "2026-03-17"},
        {"open", 0, 1, 2, "2026-03-17"},  // still paid for: open again at no cost
        {"dance", 1, 1, 2, "2026-03-17"},
        {"", 1, 1, 2, "2026-03-17"},
    };
    for (const auto& s : steps) {
        const nlohmann::json r = parsed(service.answer("10001", std::string("operate=") + s.operate));
        EXPECT_EQ(r["result"], s.result) << s.operate;
        EXPECT_EQ(r["status"], s.status) << s.operate;
        EXPECT_EQ(r["flag"], s.flag) << s.operate;
        EXPECT_EQ(r["renewal_time"], s.renewal) << s.operate;
        // Refused operations need a text too.
        EXPECT_FALSE(r["reason"].get<std::string>().empty()) << s.operate;
    }
    EXPECT_EQ(parsed(service.answer("10002", "operate=search"))["status"], 0) << "each account its own";
    // Without an account there is no state to look up, hence a code of its own.
    EXPECT_EQ(parsed(service.answer("", "operate=search"))["result"], 11);
    EXPECT_EQ(DemoDisplayNumber::dayText(20500), "2026-02-16");
}

TEST(DemoDisplayNumber, AMonthIsPaidFromTheBalanceAndEndsUnlessItRenews)
{
    long day = 20500;
    // One below the price, which 600 then meets exactly.
    long long balance = 599;
    // The service only reads the balance here. Opening does not lower the variable, so 600 is
    // still enough for the renewal below.
    DemoDisplayNumber service([&balance](const std::string&) { return balance; }, [&day] { return day; });
    nlohmann::json r = parsed(service.answer("10001", "operate=open"));
    EXPECT_EQ(r["result"], -1) << "less than a month's price";
    EXPECT_EQ(r["status"], 0);
    balance = 600;
    EXPECT_EQ(parsed(service.answer("10001", "operate=open"))["result"], 0);

    // Renewing itself, a month later it is paid again.
    day += DemoDisplayNumber::kDaysPaid;
    // Nothing was called while the month passed, so this search alone has to account for it. Day
    // 20530 is the first unpaid one, and the renewal pays up to 20559.
    r = parsed(service.answer("10001", "operate=search"));
    EXPECT_EQ(r["status"], 1);
    EXPECT_EQ(r["renewal_time"], DemoDisplayNumber::dayText(day + DemoDisplayNumber::kDaysPaid - 1));
    // Without renewal the month runs out and the service stops.
    EXPECT_EQ(parsed(service.answer("10001", "operate=cancel"))["flag"], 0);
    // The cancel left the service running to the end of its paid month; this moves to the day
    // after.
    day += DemoDisplayNumber::kDaysPaid;
    r = parsed(service.answer("10001", "operate=search"));
    EXPECT_EQ(r["status"], 2);
    balance = 0;
    // In the test above a stopped service reopened free because its month still ran. Here the
    // month is over, so the price is due again.
    EXPECT_EQ(parsed(service.answer("10001", "operate=open"))["result"], -1) << "a new month must be paid";
}

TEST(DemoDisplayNumber, TheClientsSignedRequestReachesTheService)
{
    QTemporaryDir dir;
    pavo::test::useSettingsIn(dir.path());
    const std::unique_ptr<localplatform::DemoOperator> demo = packagedDemo(true);
    ASSERT_EQ(demo->start(withoutSip()), "");
    // The display belongs to an account, so the client is signed in from the start.
    pointClientAtDemo(*demo, {.signedIn = true});

    auto ask = [](const QString& data) {
        NotificationLog log{{"kNotificationShowPhoneFinish"}};
        WebServerController::sharedInstance().requestHttpServer(0, 14, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count("kNotificationShowPhoneFinish") == 1; })) << data.toStdString();
        return log.last("kNotificationShowPhoneFinish");
    };
    EXPECT_EQ(ask("operate=search").value("status").toInt(), 0);
    const QVariantMap opened = ask("operate=open");
    EXPECT_EQ(opened.value("result").toInt(), 0);
    EXPECT_EQ(opened.value("status").toInt(), 1);
    EXPECT_EQ(opened.value("flag").toInt(), 2);
    EXPECT_EQ(opened.value("reason").toString(), QStringLiteral("去电显号开通成功"));
    // The search and the open each reached the operator exactly once.
    EXPECT_EQ(demo->api().countFor("user/show_num"), 2);

    demo->stop();
    pavo::test::dropSettings();
}
