// The desktop's push channel against the demo operator's push service on loopback, and
// against a server that answers it badly: the token and each push reach their handlers once,
// a broken or hostile answer is refused and tried again later, ever later, never in a loop.
#include "ApiTestSupport.h"

#include "core/PushChannel.h"
#include "core/SettingKeys.h"
#include "localplatform/demo/DemoPushes.h"
#include "support/VirtualTime.h"

#include <nlohmann/json.hpp>

#include <atomic>

using namespace pavo::test;
using json = nlohmann::json;

namespace {

class PushChannelTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
    }
    void TearDown() override
    {
        channel.stop();
        pushes.stop();
        ApiTest::TearDown();
    }
    // The channel's answers arrive on the Qt loop, its timers on virtual time.
    bool pump(const std::function<bool()>& done, int ms = 5000)
    {
        return pumpUntil([&] {
            scheduler->runPending();
            return done();
        }, ms);
    }
    void startChannel()
    {
        channel.start([this](const QByteArray& t) { tokens << QString::fromLatin1(t.toHex()); },
                      [this](const QVariantMap& p) { received << p; });
    }
    // The demo's push service on the test's server, polls held briefly.
    void withDemoPushes(int holdMs = 20000)
    {
        ASSERT_TRUE(pushes.load(localplatform::demo_push_list(), server->baseUrl()));
        pushes.setHoldMs(holdMs);
        pushes.install(*server);
    }
    static QString alertOf(const QVariantMap& p) { return p.value("aps").toMap().value("alert").toString(); }

    pavo::test::VirtualTime time;
    const std::shared_ptr<ManualClock>& clock = time.clock;
    const std::shared_ptr<VirtualScheduler>& scheduler = time.scheduler;
    localplatform::DemoPushes pushes{"10001"};
    PushChannel channel;
    QStringList tokens;
    QList<QVariantMap> received;
};

// A poll's answer; `last` (the platform's last number given) is left out when negative.
std::string pollReply(const json& pushes, long long last = -1)
{
    json reply{{"result", 0}, {"reason", ""}, {"pushes", pushes}};
    if (last >= 0)
        reply["last"] = last;
    return reply.dump();
}

json push(long long seq, const std::string& alert)
{
    return json{{"seq", seq}, {"payload", {{"aps", {{"alert", alert}}}, {"redirect", {{"type", "ui"}, {"target", "504"}}}}}};
}

} // namespace

TEST_F(PushChannelTest, TheDemosPushReachesTheAccountsClientOnceWithItsId)
{
    withDemoPushes();
    login("10001", "123456");
    startChannel();
    ASSERT_TRUE(pump([&] { return tokens.size() == 1 && pushes.channelsOf("10001") == 1; }));
    EXPECT_EQ(tokens[0].size(), 64);
    EXPECT_EQ(channel.token(), tokens[0]);

    const std::string id = pushes.send("balance", "10001");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(pump([&] { return received.size() == 1; }));
    EXPECT_EQ(alertOf(received[0]), QString::fromUtf8("您的话费账单已更新，点“查看”看看余额和有效期"));
    const QVariantMap redirect = received[0].value("redirect").toMap();
    EXPECT_EQ(redirect.value("type").toString(), "ui");
    EXPECT_EQ(redirect.value("target").toString(), "504");
    EXPECT_EQ(redirect.value("id").toString(), QString::fromStdString(id));

    // The next poll takes it as delivered: it never comes again, the next one does.
    for (int i = 0; i < 3; ++i)
        scheduler->advance(PushChannel::kPollSpacingMs);
    pushes.send("message", "10001");
    ASSERT_TRUE(pump([&] { return received.size() == 2; }));
    EXPECT_TRUE(alertOf(received[1]).contains(QString::fromUtf8("系统消息")));
    EXPECT_EQ(pushes.send("no-such-row", "10001"), "");
    EXPECT_EQ(channel.failures(), 0);
}

TEST_F(PushChannelTest, AStoredTokenIsKeptAndAnUnknownOneIsReplaced)
{
    withDemoPushes();
    const QString kept = QString(64, QLatin1Char('a'));
    seed(settings::remotePushDeviceToken.key(), kept);
    startChannel();
    ASSERT_TRUE(pump([&] { return tokens.size() == 1; }));
    EXPECT_EQ(tokens[0], kept);

    // The server forgot the token (a new start of the platform): the poll's answer says so
    // and the channel connects again, after its wait.
    channel.stop();
    tokens.clear();
    server->setReply("push/poll", R"({"result":2,"reason":"推送令牌无效，请重新连接"})");
    server->setWaitingHandler("push/poll", {});
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'b')}}.dump());
    server->setHandler("push/connect", {});
    startChannel();
    ASSERT_TRUE(pump([&] { return tokens.size() == 1 && channel.failures() == 1; }));
    scheduler->advance(channel.retryDelayMs());
    ASSERT_TRUE(pump([&] { return tokens.size() == 2; }));
    EXPECT_EQ(tokens[1], QString(64, QLatin1Char('b')));
}

TEST_F(PushChannelTest, BadAnswersAreRefusedAndTriedAgainLaterEachTime)
{
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'c')}}.dump());
    const struct {
        const char* name;
        std::string poll;  // the poll's answer ("" for the server's garbage mode)
    } cases[] = {
        {"not JSON", ""},
        {"over the cap", pollReply(json::array({push(1, std::string(PushChannel::kMaxReplyBytes, 'x'))}))},
        {"no result", R"({"pushes":[]})"},
        {"a list", "[1,2,3]"},
        // The channel connects, and each poll says the token is not known: no faster for that.
        {"a result other than 0", R"({"result":2,"reason":"推送令牌无效，请重新连接"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.poll.empty())
            server->setMode("push/poll", localplatform::ApiServer::Mode::Garbage);
        else
            server->setReply("push/poll", c.poll);
        startChannel();
        // Each failure waits twice as long as the one before, up to the last wait.
        qint64 expected = PushChannel::kFirstRetryMs;
        for (int failure = 1; failure <= 8; ++failure) {
            ASSERT_TRUE(pump([&] { return channel.failures() == failure; })) << failure;
            const int polls = server->countFor("push/poll");
            EXPECT_EQ(channel.retryDelayMs(), expected);
            scheduler->advance(channel.retryDelayMs() - 1);
            pumpFor(20);
            EXPECT_EQ(server->countFor("push/poll"), polls) << "no poll before its wait is over";
            scheduler->advance(1);
            expected = std::min(expected * 2, PushChannel::kLastRetryMs);
        }
        EXPECT_TRUE(received.isEmpty());
        channel.stop();
        server->setMode("push/poll", localplatform::ApiServer::Mode::Normal);
    }
}

TEST_F(PushChannelTest, OnlyWellFormedNewPushesWithinTheirBoundsAreHandedOn)
{
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'd')}}.dump());
    json list = json::array();
    list.push_back(push(1, "第一条"));
    list.push_back("a text, not a push");
    list.push_back(json{{"seq", "2"}, {"payload", {{"aps", {{"alert", "seq as text"}}}}}});
    list.push_back(json{{"seq", 3}, {"payload", "not an object"}});
    list.push_back(json{{"seq", 4}, {"payload", {{"other", 1}}}});
    list.push_back(json{{"seq", 5}, {"payload", {{"aps", "not an object"}}}});
    list.push_back(push(6, std::string(PushChannel::kMaxPushBytes, 'y')));
    list.push_back(push(1, "repeated sequence number"));
    list.push_back(push(7, "第二条"));
    server->setReply("push/poll", pollReply(list));
    startChannel();
    ASSERT_TRUE(pump([&] { return received.size() >= 2; }));
    pumpFor(50);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(alertOf(received[0]), QString::fromUtf8("第一条"));
    EXPECT_EQ(alertOf(received[1]), QString::fromUtf8("第二条"));
    EXPECT_EQ(channel.lastSeq(), 7);

    // The same answer again: nothing new in it.
    scheduler->advance(PushChannel::kPollSpacingMs);
    ASSERT_TRUE(pump([&] { return server->countFor("push/poll") >= 2; }));
    pumpFor(50);
    EXPECT_EQ(received.size(), 2);
}

TEST_F(PushChannelTest, AnAbsurdNumberIsRefusedAndThePushesAfterItStillArrive)
{
    constexpr long long kLargest = 9007199254740991LL;  // 2^53 - 1
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'f')}}.dump());
    const struct {
        const char* what;
        std::string answer;
        QStringList taken;  // the alerts handed on
        qint64 mark;        // the last push taken afterwards
    } cases[] = {
        {"absurd first, beyond the answer's last", pollReply(json::array({push(kLargest, "absurd"), push(1, "first")}), 1),
         {"first"}, 1},
        {"absurd between", pollReply(json::array({push(2, "second"), push(kLargest, "absurd"), push(3, "third")}), 3),
         {"second", "third"}, 3},
        // An answer that names no last number cannot be checked: its push is taken, and the
        // platform's next answer brings the mark back to its own numbers.
        {"a million ahead", pollReply(json::array({push(3 + 1000000, "a million ahead")})), {"a million ahead"},
         3 + 1000000},
        {"the platform's next push after it", pollReply(json::array({push(4, "fourth")}), 4), {"fourth"}, 4},
        {"a billion ahead", pollReply(json::array({push(4 + 1000000000LL, "a billion ahead")})), {"a billion ahead"},
         4 + 1000000000LL},
        {"the platform's next pushes after it", pollReply(json::array({push(5, "fifth"), push(6, "sixth")}), 6),
         {"fifth", "sixth"}, 6},
        {"2^53-1 ahead", pollReply(json::array({push(kLargest, "largest")})), {"largest"}, kLargest},
        // Nothing waits on the platform: the mark comes back to its last number.
        {"the platform's empty answer after it", pollReply(json::array(), 6), {}, 6},
        {"the platform's next push after that", pollReply(json::array({push(7, "seventh")}), 7), {"seventh"}, 7},
    };
    startChannel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = received.size();
        const int polls = server->countFor("push/poll");
        server->setReply("push/poll", c.answer);
        if (polls > 0)
            scheduler->advance(PushChannel::kPollSpacingMs);
        ASSERT_TRUE(pump([&] { return server->countFor("push/poll") > polls; }));
        pumpFor(50);
        QStringList taken;
        for (qsizetype i = before; i < received.size(); ++i)
            taken << alertOf(received[i]);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(channel.lastSeq(), c.mark);
    }
    // Still one connection: nothing of it needed a new one.
    EXPECT_EQ(server->countFor("push/connect"), 1);
    EXPECT_EQ(channel.failures(), 0);
}

// The demo's push service and the channel agree: a push numbered a million or a billion past
// the mark, answered in the platform's place, leaves the platform's pushes waiting (a mark it
// never gave drops nothing), and they and the ones after them arrive.
TEST_F(PushChannelTest, APushNumberedFarAheadDoesNotSilenceTheDemosPushesAfterIt)
{
    withDemoPushes();
    std::atomic<long long> hostileSeq{0};
    std::atomic<int> hostileAnswers{0};
    server->setWaitingHandler("push/poll", [&](const localplatform::ReceivedRequest& r) {
        if (const long long seq = hostileSeq.exchange(0); seq > 0) {
            ++hostileAnswers;
            return pollReply(json::array({push(seq, "numbered far ahead")}));
        }
        const auto data = r.form.find("data");
        const auto auth = r.form.find("auth_type");
        const auto uid = r.form.find("uid");
        const bool signedAsAccount = r.signatureOk && auth != r.form.end() && auth->second == "uid" && uid != r.form.end();
        return pushes.poll(data == r.form.end() ? std::string() : data->second,
                           signedAsAccount ? uid->second : std::string());
    });
    login("10001", "123456");
    startChannel();
    ASSERT_TRUE(pump([&] { return pushes.channelsOf("10001") == 1 && server->countFor("push/poll") == 1; }));
    ASSERT_FALSE(pushes.send("balance", "10001").empty());
    ASSERT_TRUE(pump([&] { return received.size() == 1; }));

    for (const long long ahead : {1000000LL, 1000000000LL}) {
        SCOPED_TRACE(ahead);
        const qsizetype before = received.size();
        // The next poll is answered in the platform's place; the platform's push waits.
        hostileSeq = channel.lastSeq() + ahead;
        const std::string waiting = pushes.send("message", "10001");
        ASSERT_FALSE(waiting.empty());
        scheduler->advance(PushChannel::kPollSpacingMs);
        ASSERT_TRUE(pump([&] { return received.size() == before + 1; }));
        EXPECT_EQ(alertOf(received.last()), "numbered far ahead");
        EXPECT_GE(channel.lastSeq(), ahead);
        // The platform's next answer brings what waited, and the push after it comes too.
        scheduler->advance(PushChannel::kPollSpacingMs);
        ASSERT_TRUE(pump([&] { return received.size() == before + 2; }));
        EXPECT_EQ(received.last().value("redirect").toMap().value("id").toString(), QString::fromStdString(waiting));
        EXPECT_LT(channel.lastSeq(), ahead);
        scheduler->advance(PushChannel::kPollSpacingMs);
        const std::string after = pushes.send("balance", "10001");
        ASSERT_TRUE(pump([&] { return received.size() == before + 3; }));
        EXPECT_EQ(received.last().value("redirect").toMap().value("id").toString(), QString::fromStdString(after));
    }
    EXPECT_EQ(hostileAnswers, 2);
    EXPECT_EQ(channel.failures(), 0);
}

TEST_F(PushChannelTest, AfterABrokenPollWhatCameBeforeIsNotHandedOnTwice)
{
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'f')}}.dump());
    server->setReply("push/poll", pollReply(json::array({push(1, "first"), push(2, "second")})));
    startChannel();
    ASSERT_TRUE(pump([&] { return received.size() == 2; }));
    EXPECT_EQ(channel.lastSeq(), 2);

    // A poll fails: the channel connects anew on the same token and counts afresh; what the
    // server sends again is not handed on twice, what is new is.
    server->setReply("push/poll", pollReply(json::array({push(2, "second"), push(3, "third")})));
    server->setMode("push/poll", localplatform::ApiServer::Mode::Garbage);
    scheduler->advance(PushChannel::kPollSpacingMs);
    ASSERT_TRUE(pump([&] { return channel.failures() == 1; }));
    server->setMode("push/poll", localplatform::ApiServer::Mode::Normal);
    scheduler->advance(channel.retryDelayMs());
    ASSERT_TRUE(pump([&] { return received.size() == 3; }));
    pumpFor(50);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(server->countFor("push/connect"), 2);
    EXPECT_EQ(alertOf(received[2]), "third");
    EXPECT_EQ(channel.lastSeq(), 3);
    EXPECT_EQ(channel.failures(), 0);
}

TEST_F(PushChannelTest, AFloodIsTakenEightAtATimeAndPollsKeepTheirSpacing)
{
    server->setReply("push/connect", json{{"result", 0}, {"token", std::string(64, 'e')}}.dump());
    json list = json::array();
    for (int i = 1; i <= 20; ++i)
        list.push_back(push(i, "push " + std::to_string(i)));
    server->setReply("push/poll", pollReply(list));
    startChannel();
    ASSERT_TRUE(pump([&] { return received.size() == PushChannel::kMaxPushesPerReply; }));
    pumpFor(50);
    EXPECT_EQ(received.size(), PushChannel::kMaxPushesPerReply);
    EXPECT_EQ(server->countFor("push/poll"), 1) << "an answer at once waits for the spacing";
    scheduler->advance(PushChannel::kPollSpacingMs);
    ASSERT_TRUE(pump([&] { return received.size() == 2 * PushChannel::kMaxPushesPerReply; }));
    EXPECT_EQ(alertOf(received.last()), "push 16");
}

TEST_F(PushChannelTest, AStoppedChannelHandsNothingOnAndSendsNothingMore)
{
    withDemoPushes();
    login("10001", "123456");
    startChannel();
    ASSERT_TRUE(pump([&] { return pushes.channelsOf("10001") == 1 && server->countFor("push/poll") == 1; }));
    channel.stop();
    pushes.send("balance", "10001");
    const int polls = server->countFor("push/poll");
    scheduler->advance(PushChannel::kLastRetryMs);
    pumpFor(100);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(server->countFor("push/poll"), polls);
    EXPECT_FALSE(channel.isRunning());
}

// A client started again and again (the tour's restarts) gives up its held poll each time:
// what it asks next is still answered while the server holds every poll it gave up.
TEST_F(PushChannelTest, AChannelStartedAgainAndAgainFindsTheServerEachTime)
{
    withDemoPushes();
    login("10001", "123456");
    for (int start = 1; start <= 8; ++start) {
        startChannel();
        ASSERT_TRUE(pump([&] { return server->countFor("push/poll") == start; }, 10000))
            << "start " << start << ": the channel's connect or poll waited behind the polls given up";
    }
    EXPECT_EQ(tokens.size(), 8);
}
