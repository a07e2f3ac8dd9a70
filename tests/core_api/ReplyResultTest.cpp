// A reply counts as an answer only when its "result" is a number: one with something else
// there is a failed request and stores nothing. Without "result", the configuration replies
// (types 23, 25, 28) count as result 0 and every other type fails.
#include "ApiTestSupport.h"

#include "core/SettingKeys.h"
#include "core/WebServerController.h"

using namespace pavo::test;

namespace {

// A default configuration that, taken as a success, stores an update and announces it.
std::string defaultConfigWithResult(const std::string& result)
{
    // The argument is spliced in right after the opening brace, so it has to be a whole member
    // with its trailing comma, such as "result":0, with the comma included. The flag, the help
    // address and the new version each end up in a setting of their own, which is how the tests
    // tell a stored reply from a dropped one.
    return "{" + result + R"("flag":"cfg-x","defaultconfig":{"bootini":{"url_help":"http://h/help"},
        "upgradeinfo":{"mandatory":"force","new_version":"9.9","update_addr":"http://h/app"}}})";
}

// Both the controller and the settings outlive a request, so the tests work by difference: they
// put a known value into a setting, send one request through the loopback server, wait for its end
// and then look at the settings and at the notifications recorded in the log.
class ReplyResultTest : public ApiTest {
protected:
    WebServerController& api = WebServerController::sharedInstance();
    // The log belongs to the fixture, so its counts start at zero for each test, but they add up
    // over the rounds of a loop inside one test.
    NotificationLog log{{"kNotificationDefaultConfigFinish", "kNotificationTempateConfigFinish",
                         "kNotificationGetGoodsCGFFininsh", "kNotificationUpdateVersion", "kNotificationSearchBalanceFinish"}};
};

} // namespace

TEST_F(ReplyResultTest, ANonNumericResultIsAFailure)
{
    const struct {
        const char* name;
        const char* member;  // the "result" member as it stands in the reply
    } cases[] = {
        {"null", R"("result":null,)"},
        {"a word", R"("result":"ok",)"},
        {"digits then a word", R"("result":"0k",)"},
        {"empty text", R"("result":"",)"},
        {"boolean", R"("result":true,)"},
        {"list", R"("result":[0],)"},
        {"dictionary", R"("result":{"code":0},)"},
        {"fraction", R"("result":0.5,)"},
    };
    // Number of finished rounds. The log is not cleared between rounds, so round n has to wait for
    // the nth notification; waiting for a count of one would be satisfied at once from the second
    // round on.
    int failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces whatever flag is stored with a known one. The check at the end of this block
        // asks just that the flag of the refused reply was not taken over.
        settings::defaultSameFlag.setValue("kept");
        server->setReply("config/app", defaultConfigWithResult(c.member));
        api.requestHttpServer(0, 23, {});
        // The counter is raised after this wait, so the first round waits for 0 + 1 = 1. The later
        // waits in the same round compare with the raised counter and need no + 1.
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationDefaultConfigFinish") == failures + 1; }));
        ++failures;
        const QVariantMap reply = log.last("kNotificationDefaultConfigFinish");
        // A failure reaches the listeners with result 9999 in place of what the server sent.
        // Comparing as text accepts the value as a number or as a string.
        EXPECT_EQ(reply.value("result").toString(), "9999");
        EXPECT_EQ(log.count("kNotificationUpdateVersion"), 0);
        EXPECT_EQ(settings::updateVersion.value(), "");
        EXPECT_EQ(settings::helpWebUrl.value(), "");
        EXPECT_NE(settings::defaultSameFlag.value(), "cfg-x");

        server->setReply("config/tpl", "{" + std::string(c.member) + R"("recommend_url":{"sms":"share me"}})");
        api.requestHttpServer(0, 25, {});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationTempateConfigFinish") == failures; }));
        EXPECT_EQ(settings::shareTextSms.value(), "");

        server->setReply("config/goods", "{" + std::string(c.member) + R"("goods_list":[{"name":"g","price":100}]})");
        api.requestHttpServer(0, 28, {});
        // A failed goods request posts no notification, so there is nothing to count here. The end
        // of the request itself is the signal that its reply has been handled.
        ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(28); }));
        // Asks for the key and not for its value, because even an empty list written to the store
        // would mean that the failed reply was saved.
        EXPECT_FALSE(SettingsStore::standard().contains(settings::goodsRechargeList.key()));
        EXPECT_EQ(log.count("kNotificationGetGoodsCGFFininsh"), 0);

        // Any other type gets the failure reply, never a reply that reads as success.
        server->setReply("user/wallet", "{" + std::string(c.member) + R"("balance":"100.00"})");
        api.requestHttpServer(0, 11, {});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == failures; }));
        EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
    }
}

TEST_F(ReplyResultTest, ANumericResultIsAnAnswerWhetherNumberOrText)
{
    // Three spellings of zero that count as an answer: an integer, a text of digits and a real
    // number without a fraction. The real 0.0 is the counterpart of 0.5, which the test above
    // expects to fail.
    const struct {
        const char* name;
        const char* member;
    } cases[] = {
        {"number", R"("result":0,)"},
        {"text", R"("result":"0",)"},
        {"real", R"("result":0.0,)"},
    };
    int answers = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the version stored in the first round would still be there and the check
        // below would pass in later rounds even if nothing had been saved.
        settings::updateVersion.setValue(QString());
        server->setReply("config/app", defaultConfigWithResult(c.member));
        api.requestHttpServer(0, 23, {});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationDefaultConfigFinish") == answers + 1; }));
        ++answers;
        EXPECT_EQ(settings::updateVersion.value(), "9.9");
        EXPECT_EQ(settings::defaultSameFlag.value(), "cfg-x");
        // The update is announced once per answer, so after the third round the count is 3,
        // although each reply offers the same version.
        EXPECT_EQ(log.count("kNotificationUpdateVersion"), answers);
    }
    // A failure the server names is delivered as it came.
    server->setReply("user/wallet", R"({"result":"12","reason":"欠费"})");
    api.requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == 1; }));
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("reason").toString(), QString::fromUtf8("欠费"));
}

TEST_F(ReplyResultTest, WithoutResultOnlyTheConfigurationRepliesCountAsSuccess)
{
    // These names are not among those the fixture's log listens to, so they need a second one. It
    // must exist before the requests are sent, or their notifications would be missed.
    NotificationLog others{{"kNotificationGetSysMessageFinish", "kNotificationUserInfoFinish",
                            "kNotificationTokenReportFininsh", "kNotificationAdListInfoFinish"}};
    const struct {
        int type;
        const char* path;
        const char* body;
        bool answered;  // saved and announced as a success; else the failure reply (or nothing)
    } cases[] = {
        {23, "config/app", R"({"flag":"cfg-y","defaultconfig":{"bootini":{"url_help":"http://h/help"}}})", true},
        {25, "config/tpl", R"({"flag":"tpl-y","recommend_url":{"sms":"share me"}})", true},
        {28, "config/goods", R"({"flag":"goods-y","goods_list":[{"name":"g","price":100}]})", true},
        {11, "user/wallet", R"({"balance":"100.00"})", false},
        {15, "config/sysmsg", R"({"flag":"m1","syslist":[]})", false},
        {33, "statistic/token", R"({"reason":"ok"})", false},
        {35, "user/info", R"({"is_vip":"1"})", false},
        {41, "config/ad_conf", R"({"flag":"ad-y","data":{}})", false},
    };
    // The types run one after the other, and the results are examined together after the loop.
    // Waiting for the request to end fits them all, including type 41, whose failure posts no
    // notification to wait for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        server->setReply(c.path, c.body);
        api.requestHttpServer(0, c.type, {});
        ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(c.type); }));
    }
    EXPECT_EQ(settings::helpWebUrl.value(), "http://h/help");
    EXPECT_EQ(settings::defaultSameFlag.value(), "cfg-y");
    EXPECT_EQ(log.last("kNotificationDefaultConfigFinish").value("result").toInt(), 0);
    EXPECT_EQ(settings::shareTextSms.value(), "share me");
    EXPECT_EQ(settings::templateConfigSameFlag.value(), "tpl-y");
    EXPECT_EQ(log.count("kNotificationTempateConfigFinish"), 1);
    // The goods list is the one part with no fixed value to compare, so the presence of its key
    // stands for having been saved. The first test expects the same key to be absent.
    EXPECT_TRUE(SettingsStore::standard().contains(settings::goodsRechargeList.key()));
    EXPECT_EQ(log.count("kNotificationGetGoodsCGFFininsh"), 1);
    EXPECT_EQ(settings::getGoodsCfgFlag.value(), "goods-y");

    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
    for (const char* name : {"kNotificationGetSysMessageFinish", "kNotificationUserInfoFinish",
                             "kNotificationTokenReportFininsh"})
        EXPECT_EQ(others.last(name).value("result").toString(), "9999") << name;
    EXPECT_EQ(others.count("kNotificationAdListInfoFinish"), 0) << "no ad list is stored";
    EXPECT_EQ(settings::getAdInfoListFlag.value(), "");

    // A body that is not JSON stays a failure, configuration or not.
    for (const auto& [type, path] : {std::pair{23, "config/app"}, {25, "config/tpl"}, {28, "config/goods"}}) {
        SCOPED_TRACE(type);
        settings::helpWebUrl.setValue("kept");
        server->setReply(path, "<html>Service Unavailable</html>");
        api.requestHttpServer(0, type, {});
        ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(type); }));
    }
    EXPECT_EQ(settings::helpWebUrl.value(), "kept");
    // The last entry is now the failure: the successful one with result 0, checked above, has been
    // followed by the reply to the HTML page.
    EXPECT_EQ(log.last("kNotificationDefaultConfigFinish").value("result").toString(), "9999");
    EXPECT_EQ(log.last("kNotificationTempateConfigFinish").value("result").toString(), "9999");
    // Still the single success from the table. The goods request that received the HTML page added
    // nothing.
    EXPECT_EQ(log.count("kNotificationGetGoodsCGFFininsh"), 1);
}
