// The request facade against the loopback platform server: paths, notifications,
// replacement, failures and the signature-error event.
#include "ApiTestSupport.h"

#include "core/NetPhoneRequestType.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QTcpServer>

using namespace pavo::test;

namespace {

// Gathers three fixed names and the notification of each type from 1 to 43 that the table knows.
// Types may share a name, as 18 and 20 do, so duplicates are removed and each name stands in the
// list once.
QStringList allNotificationNames()
{
    QStringList names{"kNotificationSignErrorEvent", "kNotificationGetGoodsCGFFininsh",
                      "kNotificationAdListInfoFinish"};
    // The second condition looks at the first character of the name, so a type whose notification
    // is the empty string adds nothing.
    for (int t = 1; t <= 43; ++t)
        if (const auto* rt = NetPhoneRequestType::find(t); rt && *rt->notification)
            names << QString::fromLatin1(rt->notification);
    names.removeDuplicates();
    return names;
}

class WebServerControllerTest : public ApiTest {
protected:
    WebServerController& api = WebServerController::sharedInstance();
    // As a member with an initializer it is built before SetUp and the test body run, so it is in
    // place before a test sends its first request.
    NotificationLog log{allNotificationNames()};

    // The reply the client makes up itself when no usable answer came: result "9999" and a fixed
    // text asking the user to check the network and try again.
    void expectFailureReply(const QVariantMap& reply)
    {
        EXPECT_EQ(reply.value("result").toString(), "9999");
        EXPECT_EQ(reply.value("reason").toString(), QString::fromUtf8("请检查您的网络后重试"));
    }
};

} // namespace

TEST_F(WebServerControllerTest, EveryTypeGoesToItsPathAndPostsItsNotification)
{
    for (int type = 1; type <= 43; ++type) {
        if (type == 4 || type == 28 || type == 41)
            continue;  // the GET, and the two types whose stores announce instead
        SCOPED_TRACE(type);
        const auto* rt = NetPhoneRequestType::find(type);
        // The table's paths carry three leading characters that the test server leaves out of the
        // paths it reports, so they are cut off here. An empty path is kept as it is, because
        // substr(3) throws on a string shorter than three characters.
        const std::string path = *rt->path ? std::string(rt->path).substr(3) : std::string();
        // The reply carries the type number, so the echo check below can tell this type's reply
        // from an earlier one posted under a shared notification name.
        server->setReply(path, "{\"result\":0,\"reason\":\"ok\",\"echo\":" + std::to_string(type) + "}");
        const QString name = QString::fromLatin1(rt->notification);
        // Types can share a notification, so its count may already be above zero. The wait is
        // therefore for a rise over this value and not for a count of 1.
        const int before = log.count(name);
        api.requestHttpServer(0, type, {{"data", "x=1"}});
        ASSERT_TRUE(pumpUntil([&] { return log.count(name) > before; }));
        // Each round waits for its notification before the next request goes out, so the newest
        // request on the server belongs to this type.
        const ReceivedRequest got = server->requests().back();
        EXPECT_EQ(got.path, path);
        EXPECT_EQ(got.brand, "pavo");
        EXPECT_TRUE(got.signatureOk);
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(got.form.at("data"), "x=1");
        EXPECT_EQ(log.last(name).value("echo").toInt(), type);
        // Once the notification has been seen, the request must no longer be on record as live.
        EXPECT_FALSE(api.hasLiveRequest(type));
    }
    EXPECT_EQ(log.count("kNotificationSignErrorEvent"), 0);
}

TEST_F(WebServerControllerTest, RequestsForTheAddressTakeTheGivenServer)
{
    // The given address ends in "/alt". The server reports that part as the prefix and the rest as
    // the path, which shows that the request path is appended to the address and does not replace
    // its own path.
    api.requestHttpServer(0, 43, {{"mainHttpServer", QString::fromStdString(server->baseUrl() + "/alt")}});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationUpdateVersionFinish") == 1; }));
    EXPECT_EQ(server->requests().back().prefix, "/alt");
    EXPECT_EQ(server->requests().back().path, "config/update");
}

TEST_F(WebServerControllerTest, NumberFetchIsAGetWithEscapedSignedQuery)
{
    // Both values hold characters with a meaning in a URL. Sent raw, the & in "138 0013&8000"
    // would end the oldphone parameter after "138 0013" and start another one.
    settings::moPhoneNumber.setValue("138 0013&8000");
    settings::inviteNumber.setValue("a/b");
    // Without a SIM the two fields differ: mobile_type is sent as the literal text "(null)", while
    // imsi is present but empty.
    device->sim_.reset();
    server->setGetNumReply(R"({"result":0,"number":"13912345678"})");
    api.requestHttpServer(1, 4, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSimRegisterGetNumFinish") == 1; }));
    const ReceivedRequest got = server->requests().back();
    EXPECT_EQ(got.method, "GET");
    EXPECT_TRUE(got.signatureOk);
    // Escaped on the wire, so reserved characters arrive as they were.
    EXPECT_EQ(got.query.at("oldphone"), "138 0013&8000");
    EXPECT_EQ(got.query.at("invite"), "a/b");
    EXPECT_EQ(got.query.at("mobile_type"), "(null)");
    EXPECT_EQ(got.query.at("net_type"), "wifi");
    EXPECT_EQ(got.query.at("imsi"), "");
    EXPECT_EQ(log.last("kNotificationSimRegisterGetNumFinish").value("number").toString(), "13912345678");
}

TEST_F(WebServerControllerTest, ASecondRequestOfATypeReplacesTheFirst)
{
    // The server puts the data field of the request in place of $DATA, so each reply names the
    // request it answers.
    server->setReply("user/wallet", R"({"result":0,"data":"$DATA"})");
    api.requestHttpServer(0, 11, {{"data", "n=1"}});
    api.requestHttpServer(0, 11, {{"data", "n=2"}});
    // The wait accepts more than one notification, so a second delivery shows up in the exact
    // count below. The extra 300 ms give a late reply to the first request time to arrive.
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") >= 1; }));
    pumpFor(300);
    EXPECT_EQ(log.count("kNotificationSearchBalanceFinish"), 1);
    // Whatever reached the server, the one reply delivered is the second request's.
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("data").toString(), "n=2");
}

TEST_F(WebServerControllerTest, StoppedRequestPostsNothing)
{
    server->setMode("user/wallet", TestApiServer::Mode::Stall);
    api.requestHttpServer(0, 11, {});
    // The request must have reached the server before it is stopped; otherwise the test would
    // cover only a request that never left.
    ASSERT_TRUE(pumpUntil([&] { return server->countFor("user/wallet") == 1; }));
    api.stopRequestWithType(11);
    api.stopRequestWithType(12);  // nothing live: nothing happens
    // The held reply is let go after the stop, so an answer may still come in for a request that
    // is no longer wanted. It must post nothing.
    server->releaseStalled();
    pumpFor(300);
    EXPECT_EQ(log.count("kNotificationSearchBalanceFinish"), 0);
    EXPECT_FALSE(api.hasLiveRequest(11));
}

TEST_F(WebServerControllerTest, TransportFailuresAndNonAnswersGiveTheFixedFailureReply)
{
    // The HTTP status is not examined: a reply whose body is a JSON object is the server's
    // answer whatever its status; a body that is none is a failure, with the network text.
    const QString network = QString::fromUtf8("请检查您的网络后重试");
    const struct {
        const char* name;
        TestApiServer::Mode mode;
        QString result;
        QString reason;
    } cases[] = {
        {"dropped connection", TestApiServer::Mode::Drop, "9999", network},
        {"body that is not JSON", TestApiServer::Mode::Garbage, "9999", network},
        {"status 503 with a page that is not JSON", TestApiServer::Mode::Status503Page, "9999", network},
        {"status 500 with a success body", TestApiServer::Mode::Status500, "0", QString::fromUtf8("操作成功")},
    };
    // Counts the notifications of the finished cases. Each wait is for exactly one more, and the
    // case without a server after the loop goes on from the same number.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->setMode("call", c.mode);
        api.requestHttpServer(0, 8, {{"data", "callee=10086"}});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationCallFinish") == n + 1; }));
        ++n;
        EXPECT_EQ(log.last("kNotificationCallFinish").value("result").toString(), c.result);
        EXPECT_EQ(log.last("kNotificationCallFinish").value("reason").toString(), c.reason);
    }
    // No server at all.
    QTcpServer closed;
    // Listening for a moment gets a free port number from the system. Once the socket is closed
    // nothing listens there, so the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    seed(settings::mainServerAddress.key(), QString("http://127.0.0.1:%1").arg(port));
    api.requestHttpServer(0, 8, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationCallFinish") == n + 1; }));
    expectFailureReply(log.last("kNotificationCallFinish"));
}

TEST_F(WebServerControllerTest, AStalledRequestTimesOutAfterTenSeconds)
{
    auto clock = std::make_shared<ManualClock>();
    auto scheduler = std::make_shared<VirtualScheduler>(clock);
    // The virtual scheduler has to be in place before the request is made, so that the timeout is
    // set on it. The network traffic still runs in real time, which is why pumping and advancing
    // alternate below.
    Scheduler::install(scheduler);
    server->setMode("user/wallet", TestApiServer::Mode::Stall);
    api.requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return server->countFor("user/wallet") == 1; }));
    // One millisecond short of the limit: 9999 of 10000. Pumping for 100 ms of real time gives a
    // timeout that came too early the chance to show itself.
    scheduler->advance(9999);
    pumpFor(100);
    EXPECT_EQ(log.count("kNotificationSearchBalanceFinish"), 0);
    // The last millisecond brings the virtual time to 10000, and the fixed failure reply must
    // follow.
    scheduler->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == 1; }));
    expectFailureReply(log.last("kNotificationSearchBalanceFinish"));
    // The server may answer now, after the client has given up. The count of one request then
    // shows that the timeout did not start a second attempt.
    server->releaseStalled();
    pumpFor(100);
    EXPECT_EQ(server->countFor("user/wallet"), 1);  // no retry
    Scheduler::install(nullptr);
}

TEST_F(WebServerControllerTest, AStalledNumberFetchTimesOutAfterFortySeconds)
{
    auto clock = std::make_shared<ManualClock>();
    auto scheduler = std::make_shared<VirtualScheduler>(clock);
    Scheduler::install(scheduler);
    server->setMode("getnum", TestApiServer::Mode::Stall);
    api.requestHttpServer(1, 4, {});
    ASSERT_TRUE(pumpUntil([&] { return server->countFor("/getnum") == 1; }));
    // The number fetch has a longer limit than the wallet request above: nothing may come at 39999
    // ms, and the failure is due at 40000.
    scheduler->advance(39999);
    pumpFor(100);
    EXPECT_EQ(log.count("kNotificationSimRegisterGetNumFinish"), 0);
    scheduler->advance(1);
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSimRegisterGetNumFinish") == 1; }));
    expectFailureReply(log.last("kNotificationSimRegisterGetNumFinish"));
    server->releaseStalled();
    Scheduler::install(nullptr);
}

TEST_F(WebServerControllerTest, SignatureRejectionPostsTheTypeThenTheSignErrorEvent)
{
    server->setSigning(2, 9, "new-token");  // the client still signs with mode 1, key 1
    // The log counts by name and cannot show which of two names came first, so both observers
    // append to one list. Its address also serves as the observer's identity, and a single
    // removeObserver call drops both registrations. That call must come before the list goes out
    // of scope, since the callbacks hold a reference to it.
    std::vector<QString> order;
    NotificationCenter::defaultCenter().addObserver(&order, "kNotificationGetSysMessageFinish",
                                                    [&](const Notification& n) { order.push_back(n.name); });
    NotificationCenter::defaultCenter().addObserver(&order, "kNotificationSignErrorEvent",
                                                    [&](const Notification& n) { order.push_back(n.name); });
    api.requestHttpServer(0, 15, {{"data", "flag="}});
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    NotificationCenter::defaultCenter().removeObserver(&order);
    EXPECT_EQ(order[0], "kNotificationGetSysMessageFinish");
    EXPECT_EQ(order[1], "kNotificationSignErrorEvent");
    const QVariantMap reply = log.last("kNotificationSignErrorEvent");
    // The rejection carries the values set on the server above: mode 2, key 9 and the new token.
    EXPECT_EQ(reply.value("result").toInt(), 403);
    EXPECT_EQ(reply.value("an").toString(), "2");
    EXPECT_EQ(reply.value("kn").toString(), "9");
    EXPECT_EQ(reply.value("tk").toString(), "new-token");
}

TEST_F(WebServerControllerTest, PushFeedbackTypesShareTheirNotification)
{
    api.requestHttpServer(0, 18, {{"data", "push_id=1&msg_id=2&ext_flag=0"}});
    // Both requests are under way together. Replacement goes by type and not by notification name,
    // so 20 does not cancel 18 and the shared name is posted twice.
    api.requestHttpServer(0, 20, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationPushFeedbackFinish") == 2; }));
}

TEST_F(WebServerControllerTest, UnknownTypesAreSentButPostOnlyTheSignError)
{
    // Type 99 has no path of its own, so its request arrives under the empty path and the reply is
    // set there. The 403 gives the type something to post at all.
    server->setReply("", R"({"result":403})");
    api.requestHttpServer(0, 99, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSignErrorEvent") == 1; }));
    // The log listens to every name the table knows, so a total of one shows that nothing was
    // posted besides the sign error.
    EXPECT_EQ(log.all().size(), 1u);
}
