// Peers that answer with more than the client should take: endless bodies, bodies that
// trickle in forever, redirects of signed requests to somewhere else.
#include "ApiTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "platform/HttpClient.h"
#include "core/PavoImageEngine.h"
#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/api/HostileHttpServer.h"
#include "support/VirtualTime.h"

#include <QDir>
#include <QUrl>

#include <thread>

using namespace pavo::test;

namespace {

constexpr long long kOneGigabyte = 1024LL * 1024 * 1024;
// What may pass the cap before the client stops: its read buffer and the kernel's
// socket buffers on both ends, with room to spare; an unbounded reader takes the lot.
constexpr long long kSlack = 32LL * 1024 * 1024;
// The same with the main thread busy: the reader no longer waits for it, so the margin
// is the kernel's buffers alone.
constexpr long long kBusySlack = 16LL * 1024 * 1024;

class HostileReplyTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ASSERT_TRUE(hostile.start());
        QDir(AdListInfoCenter::adInfoFolder()).removeRecursively();
    }
    void TearDown() override
    {
        hostile.stop();
        ApiTest::TearDown();
    }
    WebServerController& api = WebServerController::sharedInstance();
    NotificationLog log{{"kNotificationSearchBalanceFinish"}};
    localplatform::HostileHttpServer hostile;
};

} // namespace

TEST_F(HostileReplyTest, AnEndlessApiReplyIsCutSoonAfterItsCap)
{
    hostile.serveEndless("/1.0/pavo/user/wallet", R"({"result":0,"pad":")", kOneGigabyte);
    seed(settings::mainServerAddress.key(), QString::fromStdString(hostile.baseUrl()));
    api.requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == 1; }, 30000));
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
    // The connection is closed, not left open with the rest unread; the server's count of
    // what was taken is whole once its stream has ended.
    EXPECT_TRUE(pumpUntil([&] { return hostile.streaming() == 0; }));
    const long long taken = hostile.bytesTaken("/1.0/pavo/user/wallet");
    EXPECT_GT(taken, HttpClient::kMaxReplyBytes);
    EXPECT_LT(taken, HttpClient::kMaxReplyBytes + kSlack) << taken << " bytes read for a refused reply";
}

TEST_F(HostileReplyTest, AnEndlessApiReplyIsCutAtOnceWhileTheMainThreadIsBusy)
{
    // The main thread turns its event loop once to send the request, and then not again
    // until the reply's stream has ended (a long start-up, a large address book being
    // sorted): the body must not pile up meanwhile, the client must end the stream by
    // itself, and the first turns after that report the refusal.
    const std::string path = "/1.0/pavo/user/wallet";
    hostile.serveEndless(path, R"({"result":0,"pad":")", kOneGigabyte);
    seed(settings::mainServerAddress.key(), QString::fromStdString(hostile.baseUrl()));
    api.requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return hostile.bytesTaken(path) > 0; })) << "the request did not go out";
    // Busy: no turn of the loop until the server stops streaming, or has sent far more
    // than a client that stops at its cap ever lets through.
    waitFor([&] { return hostile.streaming() == 0 || hostile.bytesTaken(path) > HttpClient::kMaxReplyBytes + kBusySlack; },
            30000);
    const long long taken = hostile.bytesTaken(path);
    EXPECT_EQ(hostile.streaming(), 0) << "the stream went on while the main thread was busy";
    EXPECT_LT(taken, HttpClient::kMaxReplyBytes + kBusySlack) << taken << " bytes read while the main thread was busy";
    int turns = 0;
    for (; turns < 10 && log.count("kNotificationSearchBalanceFinish") == 0; ++turns)
        QCoreApplication::processEvents();
    ASSERT_EQ(log.count("kNotificationSearchBalanceFinish"), 1) << "not refused after " << turns << " turns";
    EXPECT_LE(turns, 3) << "the refusal waited for later turns";
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
}

TEST_F(HostileReplyTest, AnEndlessDownloadIsCutSoonAfterItsCap)
{
    hostile.serveEndless("/big.png", "\x89PNG", kOneGigabyte);
    HttpResponse r;
    std::thread([&] {
        r = HttpClient::fetch(QUrl(QString::fromStdString(hostile.baseUrl() + "/big.png")), 30000, 60000,
                              PavoImageEngine::kMaxImageBytes);
    }).join();
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.body.isEmpty());
    const long long taken = hostile.bytesTaken("/big.png");
    EXPECT_LT(taken, PavoImageEngine::kMaxImageBytes + kSlack) << taken << " bytes read for a refused download";
}

// The peer never falls silent long enough for a silence time-out, so only an overall
// deadline ends the download; the one queued behind it then runs.
TEST_F(HostileReplyTest, ADrippingImageDownloadEndsAtItsDeadlineAndTheNextOneRuns)
{
    pavo::test::VirtualTime time;
    VirtualScheduler* scheduler = time.scheduler.get();
    hostile.serveDrip("/drip.png", 20);
    server->serveFile("/img/next.png", "next image");
    {
        PavoImageEngine engine;
        ASSERT_TRUE(engine.downloadWithUrl(QString::fromStdString(hostile.baseUrl() + "/drip.png"), "000001_1"));
        ASSERT_TRUE(engine.downloadWithUrl(QString::fromStdString(server->baseUrl() + "/img/next.png"), "000001_2"));
        ASSERT_TRUE(scheduler->pumpUntil([&] { return hostile.bytesTaken("/drip.png") >= 3; }));

        scheduler->advance(PavoImageEngine::kDeadlineMs - 1);
        ASSERT_TRUE(scheduler->pumpUntil([&] { return hostile.bytesTaken("/drip.png") >= 6; }));
        EXPECT_EQ(server->fileHits("/img/next.png"), 0);

        scheduler->advance(1);
        EXPECT_TRUE(scheduler->pumpUntil([&] { return !AdListInfoCenter::adImagePathWithKey("000001_2").isNull(); }));
        EXPECT_TRUE(engine.waitUntilIdle(5000));
        EXPECT_TRUE(AdListInfoCenter::adImagePathWithKey("000001_1").isNull());
        hostile.stop();  // lets a download that never ended go, so that the engine can stop
    }
}

TEST_F(HostileReplyTest, SignedRequestsFollowNoRedirectToAnotherOrigin)
{
    const std::string path = "/1.0/pavo/user/wallet";
    seed(settings::mainServerAddress.key(), QString::fromStdString(hostile.baseUrl()));
    int replies = 0;
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        hostile.serveRedirect(path, status, server->baseUrl() + path);
        api.requestHttpServer(0, 11, {{"data", "passwd=secret"}});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == replies + 1; }));
        ++replies;
        EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
        EXPECT_EQ(server->countFor("user/wallet"), 0) << "the signed form went to the other server";
    }
    // The signed number fetch, a GET, is held to its origin too.
    ServerSecurity security = ServerSecurity::current();
    security.getNumPort = QUrl(QString::fromStdString(hostile.baseUrl())).port();
    ServerSecurity::install(security);
    hostile.serveRedirect("/getnum", 302, server->baseUrl() + "/getnum");
    NotificationLog numbers{{"kNotificationSimRegisterGetNumFinish"}};
    api.requestHttpServer(1, 4, {});
    ASSERT_TRUE(pumpUntil([&] { return numbers.count("kNotificationSimRegisterGetNumFinish") == 1; }));
    EXPECT_EQ(numbers.last("kNotificationSimRegisterGetNumFinish").value("result").toString(), "9999");
    EXPECT_EQ(server->countFor("/getnum"), 0);

    // Within the origin a redirect is still followed.
    hostile.serveRedirect(path, 307, hostile.baseUrl() + "/1.0/pavo/user/wallet2");
    hostile.serveReply("/1.0/pavo/user/wallet2", R"({"result":0,"reason":"moved"})");
    api.requestHttpServer(0, 11, {{"data", "passwd=secret"}});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == replies + 1; }));
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("reason").toString(), "moved");
    EXPECT_NE(hostile.requests().back().body.find("passwd%3Dsecret"), std::string::npos);
}
