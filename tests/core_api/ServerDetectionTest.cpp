// API-server detection: the enciphered address list, the candidate search with type-43
// requests against loopback servers, and the ICMP network test on 127.0.0.1.
#include "ApiTestSupport.h"

#include "core/MutilPointDetectController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/IcmpPinger.h"
#include "platform/NetworkWatch.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QTcpServer>

using namespace pavo::test;

namespace {

// serveList enciphers with this key. The detector has to hold the same one, or each served list
// would decipher to nothing and no search would start.
constexpr char kListKey[] = "list-key-of-test!";

// Records what the detector reports. Each pair in ends is the index of the candidate tried and its
// state, where 1 means that it answered and 0 that it did not, in the order of the attempts.
struct RecordingDelegate : MutilPointDetectControllerDelegate {
    std::vector<std::pair<int, int>> ends;
    int starts = 0, failed = 0, normal = 0, closed = 0;
    void startDetectPoint(int) override { ++starts; }
    void endDetectPoint(int index, int state) override { ends.emplace_back(index, state); }
    void failedDetectPoint() override { ++failed; }
    void netDidNormal() override { ++normal; }
    void appDidCloseWeb() override { ++closed; }
};

// Keeps title, content and cancel button of a message as one text joined by bars, so a test can
// compare the whole box at once and count how many were shown.
struct RecordingAlerts : AlertPresenter {
    std::vector<QString> messages;
    void showMessageBox(int, const QString& title, const QString& content, const QString& cancel, const QString&,
                        AlertDelegate*) override
    {
        messages.push_back(title + "|" + content + "|" + cancel);
    }
    std::shared_ptr<ProgressAlert> showProcessBox(int, const QString&, AlertDelegate*) override { return nullptr; }
};

// Listening without a port number lets the system pick a free one. The number is read before
// closing, since a closed server reports 0. Afterwards nothing listens there, so a connection is
// refused quickly instead of running into a timeout.
QString closedPortAddress()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return QString("http://127.0.0.1:%1").arg(port);
}

// Runs the detector with real loopback connections but virtual time. Downloads and requests
// progress while pump() runs the event loop; delays pass when a test calls advance(), so it can
// stop just before and just after a deadline.
class ServerDetectionTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // A package of our own whose configuration names the loopback address list.
        const QVariantMap config{
            {"ios_software_info", QVariantMap{{"ios_software_mutilAddress",
                                               QString::fromStdString(server->baseUrl() + "/iplist")}}}};
        QFile f(pkg.filePath("OEMConfigure.plist"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PropertyList::serialize(config, PropertyList::Format::Xml));
        f.close();
        Resources::setRootPath(pkg.path());
        clock = std::make_shared<ManualClock>();
        scheduler = std::make_shared<VirtualScheduler>(clock);
        Scheduler::install(scheduler);
        AlertPresenter::install(alerts);
        // The reset comes after the package path is set, because it loads the list address from
        // the configuration. It also clears what an earlier test left in the shared detector.
        detector.reset();
        detector.setDelegate(&delegate);
        // Always takes the first of the remaining candidates, so that the order of the attempts is
        // the order of the list.
        detector.setRandomSource([](int) { return 0; });
    }
    void TearDown() override
    {
        // The detector is a singleton and outlives the fixture, so it must let go of the delegate
        // before that member is destroyed.
        detector.setDelegate(nullptr);
        detector.setRandomSource(nullptr);
        detector.reset();
        AlertPresenter::install(nullptr);
        Scheduler::install(nullptr);
        Resources::setRootPath(QString());
        ApiTest::TearDown();
    }
    // Publishes a list in the form the detector expects: JSON, enciphered with RC4, written as
    // hexadecimal. The addresses are put in without JSON escaping, so they must not contain quotes
    // or backslashes.
    void serveList(const QStringList& urls)
    {
        std::string json = "{\"urls\":[";
        for (int i = 0; i < urls.size(); ++i)
            json += (i ? ",\"" : "\"") + urls[i].toStdString() + "\"";
        json += "]}";
        server->serveFile("/iplist", TestApiServer::hexUpper(TestApiServer::rc4(json, kListKey)));
    }
    // Network events need the real event loop and delayed work needs the virtual scheduler, so
    // each check first runs what is due in the scheduler. Without that, a step that waits for the
    // scheduler would never happen while the test waits for its result.
    bool pump(const std::function<bool()>& done, int ms = 5000)
    {
        return pumpUntil(
            [&] {
                scheduler->runPending();
                return done();
            },
            ms);
    }
    void activate() { NotificationCenter::defaultCenter().post(MutilPointDetectController::kAppDidBecomeActive); }

    QTemporaryDir pkg;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    RecordingDelegate delegate;
    MutilPointDetectController& detector = MutilPointDetectController::shareInstance();
};

} // namespace

TEST_F(ServerDetectionTest, ThePickedServerIsTheOnlyOneThatAnswers)
{
    const QString dead1 = closedPortAddress();
    const QString dead2 = closedPortAddress() + "/x";
    const QString live = QString::fromStdString(server->baseUrl() + "/live");
    serveList({dead1, dead2, live});
    // A stored address that is none of the candidates, so finding the live one there later proves
    // that the search has replaced it.
    settings::mainServerAddress.setValue("http://127.0.0.1:1");
    activate();
    ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 3; }));
    EXPECT_EQ(server->countFor("config/update"), 0);
    // The search begins exactly 1000 ms after the list has arrived: at 999 ms nothing has started,
    // and one more millisecond sets it off.
    scheduler->advance(999);
    EXPECT_EQ(delegate.starts, 0);
    scheduler->advance(1);
    ASSERT_TRUE(pump([&] { return delegate.ends.size() == 3; }));
    // The index is 0 each time because a failed candidate leaves the list: of three addresses the
    // first fails, of the remaining two the first fails again, and the last one answers with state
    // 1.
    EXPECT_EQ(delegate.ends, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 1}}));
    EXPECT_EQ(delegate.starts, 3);
    EXPECT_EQ(settings::mainServerAddress.value(), live);
    // The dead addresses never reach the loopback server, so a single request is recorded there,
    // with the prefix of the live candidate.
    ASSERT_EQ(server->countFor("config/update"), 1);
    EXPECT_EQ(server->requests().back().prefix, "/live");
    EXPECT_TRUE(alerts->messages.empty());
}

TEST_F(ServerDetectionTest, AllCandidatesFailingAlertsOnceAndNoSearchFollowsInThisRun)
{
    // One candidate answers with an unusable reply and the other refuses the connection, so both
    // kinds of failure count towards the search having failed.
    server->setMode("config/update", TestApiServer::Mode::Garbage);
    serveList({QString::fromStdString(server->baseUrl() + "/a"), closedPortAddress()});
    activate();
    ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 2; }));
    scheduler->advance(1000);
    ASSERT_TRUE(pump([&] { return delegate.failed == 1; }));
    EXPECT_EQ(delegate.ends.size(), 2u);
    ASSERT_EQ(alerts->messages.size(), 1u);
    EXPECT_EQ(alerts->messages[0], QString::fromUtf8("提示|当前网络接入不可用,请联系客服|确定"));
    // A failed search leaves the plain base address stored and neither of the candidates.
    EXPECT_EQ(settings::mainServerAddress.value(),
              QString::fromStdString(server->baseUrl()));
    // The list address is used up.
    EXPECT_TRUE(detector.addressMuArray().isEmpty());

    // The window is focused again and again, the network goes and comes back, a server would
    // answer by then: nothing is downloaded, nothing searched, no second alert in this run.
    server->setMode("config/update", TestApiServer::Mode::Normal);
    serveList({QString::fromStdString(server->baseUrl() + "/live")});
    device->network_ = NetworkKind::None;
    activate();
    // The network watch polls at this interval, so time has to advance after each change for the
    // loss and the return of the network to be noticed separately.
    scheduler->advance(NetworkWatch::kIntervalMs);
    device->network_ = NetworkKind::LocalWifi;
    for (int i = 0; i < 3; ++i) {
        activate();
        scheduler->advance(NetworkWatch::kIntervalMs);
    }
    // The condition is never true, so this simply lets 200 ms of real time pass, in which an
    // unwanted download or request would show up in the counts below.
    pump([] { return false; }, 200);
    scheduler->advance(1000);
    EXPECT_EQ(server->fileHits("/iplist"), 1);
    EXPECT_EQ(server->countFor("config/update"), 1);
    EXPECT_TRUE(detector.addressMuArray().isEmpty());
    EXPECT_EQ(alerts->messages.size(), 1u);
    EXPECT_EQ(delegate.failed, 1);

    // The next start has the list address back.
    detector.reset();
    EXPECT_EQ(detector.addressMuArray().size(), 1);
}

TEST_F(ServerDetectionTest, AServerThatRefusesTheAccountsSignatureAnswersAndIsNoOutage)
{
    // The stored password is one the platform no longer takes: every server of the list
    // refuses the account's signature.
    server->setReply("config/update", R"({"result":403,"reason":"签名错误","an":"1","kn":"1","tk":""})");
    const QString live = QString::fromStdString(server->baseUrl() + "/live");
    serveList({live});
    NotificationLog refusals{{"kNotificationSignErrorEvent"}};
    activate();
    ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 1; }));
    scheduler->advance(1000);
    ASSERT_TRUE(pump([&] { return delegate.ends.size() == 1; }));
    EXPECT_EQ(delegate.ends, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(settings::mainServerAddress.value(), live);
    EXPECT_EQ(delegate.failed, 0);
    EXPECT_TRUE(alerts->messages.empty()) << "no outage alert for a refused account";
    // The refusal itself goes to whoever signs in again.
    EXPECT_TRUE(pump([&] { return refusals.count("kNotificationSignErrorEvent") == 1; }));
}

TEST_F(ServerDetectionTest, EachActivationAppendsTheListAgain)
{
    serveList({"http://127.0.0.1:1", "http://127.0.0.1:2"});
    activate();
    ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 2; }));
    activate();
    // The second download adds to the first without removing duplicates: 2 + 2 = 4 entries.
    // Virtual time is not advanced here, so no search starts and takes entries away.
    ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 4; }));
    EXPECT_EQ(server->fileHits("/iplist"), 2);
}

TEST_F(ServerDetectionTest, WithoutANetworkOnlyTheDelegateHears)
{
    device->network_ = NetworkKind::None;
    serveList({"http://127.0.0.1:1"});
    activate();
    // Waits out 200 ms of real time, so that the zero downloads below mean that none was started
    // and not that the test looked too early.
    pump([] { return false; }, 200);
    EXPECT_EQ(delegate.closed, 1);
    EXPECT_EQ(server->fileHits("/iplist"), 0);
}

TEST_F(ServerDetectionTest, UndecipherableListsGiveNoSearch)
{
    // Each body fails at a different stage: the first is not hexadecimal, the second is
    // hexadecimal but not enciphered, and the third deciphers properly but holds a JSON array
    // where an object with "urls" is expected.
    for (const std::string& body : {std::string("not hex at all"), TestApiServer::hexUpper("plain {\"urls\":[]}"),
                                    TestApiServer::hexUpper(TestApiServer::rc4("[1,2]", kListKey))}) {
        server->serveFile("/iplist", body);
        detector.testConnection();
        ASSERT_TRUE(pump([&] { return server->fileHits("/iplist") > 0; }));
        pump([] { return false; }, 100);
    }
    // Twice the delay before a search, so one that had been scheduled would have started by now.
    scheduler->advance(2000);
    EXPECT_TRUE(detector.mutilPointAddress().isEmpty());
    EXPECT_EQ(delegate.starts, 0);
}

TEST_F(ServerDetectionTest, ResultZeroIsSuccessInAnyFormAndMissingIsFailure)
{
    // State 1 needs a result of zero, as number or text, or the refusal 403. An empty reply has no
    // result and must not be read as zero.
    const struct {
        QVariantMap reply;
        int state;
    } cases[] = {
        {{{"result", 0}}, 1}, {{{"result", "0"}}, 1}, {{{"result", "9999"}}, 0}, {{}, 0}, {{{"result", 101}}, 0},
        {{{"result", 403}}, 1},  // the server answers; the account's signature is refused
    };
    for (const auto& c : cases) {
        detector.reset();
        detector.setRandomSource([](int) { return 0; });
        delegate.ends.clear();
        serveList({"http://127.0.0.1:9"});
        detector.testConnection();
        ASSERT_TRUE(pump([&] { return detector.mutilPointAddress().size() == 1; }));
        // The search has to be under way before the reply is handed in, because a failure outside
        // a search takes another path and runs the network test. The real request is stopped first
        // so that its own outcome cannot arrive as well.
        detector.handleFindValidHttpServer();
        detector.stopTestHttpServer();  // the test answers in place of the server
        detector.receiveTestHttpServerData(c.reply);
        ASSERT_FALSE(delegate.ends.empty());
        // Looks at the first report, which belongs to the reply handed in above.
        EXPECT_EQ(delegate.ends.front().second, c.state);
    }
}

TEST_F(ServerDetectionTest, AFailureOutsideASearchRunsTheNetworkTest)
{
    QString detail;
    // Sending ICMP may not be permitted where the tests run. That says nothing about the detector,
    // so the test is skipped and not failed.
    if (IcmpPinger::echo("127.0.0.1", 2000, &detail) == IcmpPinger::Result::CannotProbe)
        GTEST_SKIP() << detail.toStdString();
    // No search has been started, so this failure makes the detector ping. The loopback address
    // answers, and the delegate hears that the network itself is normal.
    detector.receiveTestHttpServerData({{"result", "9999"}});
    ASSERT_TRUE(pump([&] { return delegate.normal == 1; }, 3000));
}

TEST(IcmpPinger, LoopbackAnswersOrCannotBeProbed)
{
    QString detail;
    const IcmpPinger::Result r = IcmpPinger::echo("127.0.0.1", 2000, &detail);
    // Being unable to probe is a result of its own, kept apart from a missing reply, so a
    // restricted machine skips here while a real timeout still fails below.
    if (r == IcmpPinger::Result::CannotProbe)
        GTEST_SKIP() << detail.toStdString();
    EXPECT_EQ(r, IcmpPinger::Result::Reply) << detail.toStdString();
}

TEST(ServerAddress, NumericAndNamedAddressesAreRecognised)
{
    // The scheme, the port and the path are all optional. The refused ones below have another
    // scheme, no host, or spaces in them.
    for (const char* ok : {"127.0.0.1", "http://10.0.0.1:8080", "https://api.example.com/v1", "api.example.com:81"})
        EXPECT_TRUE(MutilPointDetectController::isHttpAddress(ok)) << ok;
    for (const char* bad : {"", "ftp://1.2.3.4", "http://", "just words", "http://a b.com"})
        EXPECT_FALSE(MutilPointDetectController::isHttpAddress(bad)) << bad;
}

TEST(AddressList, DeciphersUpperAndLowerCaseHex)
{
    const std::string cipher = TestApiServer::rc4(R"({"urls":["http://a","http://b"]})", "k-17-characters!!");
    const QString upper = QString::fromStdString(TestApiServer::hexUpper(cipher));
    // The appended newline shows that white space at the end of a downloaded list does not spoil
    // the hexadecimal decoding.
    EXPECT_EQ(MutilPointDetectController::candidatesOfList(upper.toUtf8() + "\n", "k-17-characters!!"),
              (QStringList{"http://a", "http://b"}));
    EXPECT_EQ(MutilPointDetectController::candidatesOfList(upper.toLower().toUtf8(), "k-17-characters!!").size(), 2);
    // A wrong key still yields bytes, but they do not form the expected JSON, so the outcome is an
    // empty list and not an error. An empty key gives the same.
    EXPECT_TRUE(MutilPointDetectController::candidatesOfList(upper.toUtf8(), "other-key").isEmpty());
    EXPECT_TRUE(MutilPointDetectController::candidatesOfList(upper.toUtf8(), "").isEmpty());
}
