// CallManager over the real engine interface with a recording media engine: the
// notifications its event callback posts, the ring tone, lazy registration, the
// unregistration that waits for the call, and the password kept out of the log.
#include "call/CallManager.h"
#include "engine/api/linphonec.h"
#include "engine/mediaengine/recording_media_engine.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/SoundPlayer.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One notification as the observer saw it. A missing "reason" reads as 0 and a missing "desc" as
// an empty string, so a check for a code such as -1 or 486 also shows that the key was there.
struct Posted {
    QString name;
    int reason;
    QString desc;
};

// Counts what the ring tone asks of the sound player.
class CountingPlayer final : public SoundPlayer {
public:
    void playSystemSound(int) override {}
    bool playShortResource(const QString&, const QString&) override { return true; }
    bool playLongResource(const QString& name, const QString& ext, int repeats, double volume) override
    {
        ++plays;
        last = name + "." + ext;
        lastRepeats = repeats;
        lastVolume = volume;
        return true;
    }
    void stop() override { ++stops; }
    void setLoudSpeaker(bool on) override { loud = on; }
    int plays = 0, stops = 0, lastRepeats = 0;
    double lastVolume = 0;
    QString last;
    bool loud = false;
};

// CallManager::shareInstance() outlives each test, so what one test sets is still there in the
// next unless TearDown puts it back. Only the calling flag and the ring file path are put back;
// server address, user id and password stay, and a test that depends on them sets its own. The
// clock, scheduler and player are new for each test.
class CallManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<ManualClock>();
        scheduler = std::make_shared<VirtualScheduler>(clock);
        Scheduler::install(scheduler);
        player = std::make_shared<CountingPlayer>();
        SoundPlayer::install(player);
        // All four are registered under the same observer, this, so the single
        // removeObserver(this) in TearDown drops them together. The lambda writes into the
        // fixture's vector: an observer left behind would write into a destroyed fixture at the
        // next post.
        for (const char* name : {"callRing", "callConnect", "callFailed", "callRegisterFailed"})
            NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), [this](const Notification& n) {
                posted.push_back({n.name, n.userInfo.value("reason").toInt(), n.userInfo.value("desc").toString()});
            });
        ring = dir.filePath("CallDailling.wav");
        QFile f(ring);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        // The flag and the path live in the shared instance. Left true, the flag would make the
        // next test start inside a call; left set, the path would name a file in a temporary
        // directory that goes away with this fixture.
        CallManager::shareInstance().setIsCalling(false);
        CallManager::shareInstance().setRingFilePath(QString());
        SoundPlayer::install(nullptr);
        Scheduler::install(nullptr);
    }

    // Starts the engine with a recording media engine (once per test process).
    void startEngine()
    {
        auto& cm = CallManager::shareInstance();
        // The fixture keeps a plain pointer to the media engine that the factory hands over, to
        // read its recorded calls later. It stays null until the factory runs, so the factory has
        // to be set before sp_start().
        cm.setMediaEngineFactory([this] { return media = new RecordingMediaEngine(); });
        LinphoneCoreOptions o;
        o.local_ip_probe = "127.0.0.1";
        linphonec_set_core_options(o);
        ASSERT_TRUE(cm.sp_start());
    }

    QTemporaryDir dir;
    QString ring;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
    std::shared_ptr<CountingPlayer> player;
    std::vector<Posted> posted;
    RecordingMediaEngine* media = nullptr;
};

} // namespace

TEST_F(CallManagerTest, EngineEventsBecomeTheFourNotifications)
{
    const QString fallback = QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。");
    const QString bind = QStringLiteral("您超过体验拨打次数，请绑定手机再拨打");
    // How the code is read depends on the event type. For call progress 180 is ringing, 200 is
    // connected and 404, 405 and 486 are failures; for a call end it is the end reason, where 0
    // posts nothing and 1 to 3 post callFailed; for a registration 403, 408 and 503 post
    // callRegisterFailed while 200 and 407 stay silent.
    struct Row {
        engine_event_type type;
        int code;
        // The text matters for code 405: a null text or the one about binding a phone gives the
        // bind message, an empty one gives the fallback, and "Callee too short" is passed on
        // unchanged. For 486 and the end reasons the engine's own text is not passed on.
        const char* text;
        const char* name; // null: nothing posted
        QString desc;
    } rows[] = {
        {ENGINE_EVENT_CALL_PROGRESS, 180, "first", "callRing", QStringLiteral("连接中...")},
        {ENGINE_EVENT_CALL_PROGRESS, 183, "Remote ringing...", nullptr, {}},
        {ENGINE_EVENT_CALL_PROGRESS, 200, "Connected.", "callConnect", QStringLiteral("通话建立")},
        {ENGINE_EVENT_CALL_PROGRESS, 486, "Busy here", "callFailed", QStringLiteral("您拨打的用户正忙，请稍后重新拨打。")},
        {ENGINE_EVENT_CALL_PROGRESS, 404, "", "callFailed", QStringLiteral("请检查被叫号码，请稍后重新拨打。")},
        {ENGINE_EVENT_CALL_PROGRESS, 405, "Forbidden: Need to bind phone", "callFailed", bind},
        {ENGINE_EVENT_CALL_PROGRESS, 405, "Callee too short", "callFailed", QStringLiteral("Callee too short")},
        {ENGINE_EVENT_CALL_PROGRESS, 405, nullptr, "callFailed", bind},
        {ENGINE_EVENT_CALL_PROGRESS, 405, "", "callFailed", fallback},
        {ENGINE_EVENT_CALL_END, 0, "Call ended", nullptr, {}},
        {ENGINE_EVENT_CALL_END, 1, "Call terminated.", "callFailed", fallback},
        {ENGINE_EVENT_CALL_END, 2, "Call terminated.(Rtp timeout)", "callFailed", fallback},
        {ENGINE_EVENT_CALL_END, 3, "Call terminated.", "callFailed", fallback},
        {ENGINE_EVENT_REGISTRATION, 200, "Registration on sip:x successful.", nullptr, {}},
        {ENGINE_EVENT_REGISTRATION, 403, "Registration on sip:x failed", "callRegisterFailed", QStringLiteral("注册失败")},
        {ENGINE_EVENT_REGISTRATION, 503, "failed", "callRegisterFailed", QStringLiteral("注册失败")},
        {ENGINE_EVENT_REGISTRATION, 408, "failed", "callRegisterFailed", QStringLiteral("注册失败")},
        {ENGINE_EVENT_REGISTRATION, 407, "failed", nullptr, {}},
        {ENGINE_EVENT_QUALITY, 1, "quality", nullptr, {}},
        {ENGINE_EVENT_UNREGISTRATION, 200, "Unregistration on done.", nullptr, {}},
    };
    for (const Row& r : rows) {
        posted.clear();
        // The state is ENGINE_CALL_IDLE in every row, so type, code and text alone decide the
        // outcome. The callback runs on the test's own thread and the notification is there when
        // it returns, which is why no runPending() is needed before the checks.
        CallManager::CallManagerEventCallback(r.type, ENGINE_CALL_IDLE, r.text, r.code);
        SCOPED_TRACE(testing::Message() << int(r.type) << "/" << r.code << " " << (r.text ? r.text : "(null)"));
        if (r.name == nullptr) {
            EXPECT_TRUE(posted.empty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, QString::fromLatin1(r.name));
        EXPECT_EQ(posted[0].reason, r.code);
        EXPECT_EQ(posted[0].desc, r.desc);
    }
}

TEST_F(CallManagerTest, FailureTextsByCode)
{
    EXPECT_EQ(CallManager::errMsgWithErrorCode(402), QStringLiteral("您当前账户余额不足."));
    EXPECT_EQ(CallManager::errMsgWithErrorCode(407), QStringLiteral("您的账户或密码错误，请查证之后再拨。"));
    EXPECT_EQ(CallManager::errMsgWithErrorCode(480), CallManager::errMsgWithErrorCode(408));
    EXPECT_EQ(CallManager::errMsgWithErrorCode(487), QStringLiteral("您已经取消了呼叫。"));
    EXPECT_EQ(CallManager::errMsgWithErrorCode(502), QStringLiteral("您的账户已被冻结，请联系客服。"));
    EXPECT_EQ(CallManager::errMsgWithErrorCode(-1), QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。"));
}

TEST_F(CallManagerTest, RingPlaysFromPlacingUntilTheFirstAnswerAndIsNeverRestarted)
{
    auto& cm = CallManager::shareInstance();
    cm.setRingFilePath(ring);
    cm.openOrCloseRing(true);
    cm.openOrCloseRing(true);
    EXPECT_EQ(player->plays, 1) << "a playing tone is not restarted";
    EXPECT_EQ(player->last, QStringLiteral("CallDailling.wav"));
    EXPECT_EQ(player->lastRepeats, -1);
    EXPECT_DOUBLE_EQ(player->lastVolume, 1.0);
    // Sent from the main thread, so the tone is stopped by the time the callback returns and the
    // scheduler need not run.
    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_PROGRESS, "first packet", 180);
    EXPECT_FALSE(cm.ringPlaying());
    EXPECT_EQ(player->stops, 1);
    // Without a player (no ring file) nothing plays.
    cm.setRingFilePath(QString());
    // The tone is already stopped here, so the rule against restarting a playing tone cannot be
    // what keeps plays at 1; the empty path is.
    cm.openOrCloseRing(true);
    EXPECT_EQ(player->plays, 1);
}

TEST_F(CallManagerTest, EmptyNumberFailsWithoutTouchingTheEngine)
{
    auto& cm = CallManager::shareInstance();
    EXPECT_FALSE(cm.sp_call_phone(QString()));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, QStringLiteral("callFailed"));
    EXPECT_EQ(posted[0].reason, -1);
    EXPECT_EQ(posted[0].desc, QStringLiteral("号码格式错误"));
    EXPECT_FALSE(cm.isCalling());
}

TEST_F(CallManagerTest, UnregisterWhileNotRegisteredDoesNothing)
{
    startEngine();
    // True does not mean that a request went out: the state is still ENGINE_REGISTER_NONE
    // afterwards.
    EXPECT_TRUE(CallManager::shareInstance().sp_unregister());
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_NONE);
}

TEST_F(CallManagerTest, CallWhileNotRegisteredRegistersFirstAndPlacesNothing)
{
    // A registrar on loopback that never answers: the registration stays in progress.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 from the zeroed struct lets the system choose a free port. getsockname() writes the
    // chosen one back into a, and the server address below is built from it, converted from
    // network byte order.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    startEngine();
    auto& cm = CallManager::shareInstance();
    cm.setServer_addr(QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port)));
    cm.setUserId(QStringLiteral("1001"));
    cm.setUserPwd(QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
    cm.setUserDisplay(QString());
    cm.setRingFilePath(ring);
    EXPECT_TRUE(cm.sp_call_phone(QStringLiteral("13800138000")));
    EXPECT_TRUE(cm.isCalling());
    EXPECT_EQ(cm.callNumber(), QStringLiteral("13800138000"));
    EXPECT_EQ(player->plays, 0) << "no ring before the call is placed";
    // The REGISTER reaches the registrar (on the engine's next tick); nothing else is sent.
    timeval tv{3, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    EXPECT_GT(recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_PROGRESS);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(media->count("StartAudio"), 0);
    close(s);
}

TEST_F(CallManagerTest, RefusedRegistrationFailsTheCall)
{
    startEngine();
    auto& cm = CallManager::shareInstance();
    cm.setServer_addr(QStringLiteral(":5060")); // no host: refused at once
    cm.setUserId(QStringLiteral("1001"));
    cm.setUserPwd(QStringLiteral("secret"));
    // The registration that the call needs first fails inside sp_call_phone(), so the failure is
    // both returned and posted by the time it returns, and no engine event has to be waited for.
    EXPECT_FALSE(cm.sp_call_phone(QStringLiteral("13800138000")));
    EXPECT_FALSE(cm.isCalling());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].reason, -1);
    EXPECT_EQ(posted[0].desc, QStringLiteral("呼叫失败"));
}

TEST_F(CallManagerTest, ThePasswordNeverReachesTheLog)
{
    startEngine();
    auto& cm = CallManager::shareInstance();
    cm.setServer_addr(QStringLiteral("127.0.0.1:9"));
    cm.setUserId(QStringLiteral("1001"));
    cm.setUserPwd(QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
    // The engine's events are logged on its own thread while the main thread logs too.
    QStringList lines;
    {
        pavo::test::LogCapture log;
        cm.sp_register_login();
        lines = log.texts();
    }
    // Keeps the loop from passing on nothing: with an empty capture no line would contain the
    // password and the test would prove nothing.
    bool sawLine = false;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("e10adc3949ba59abbe56e057f20f883e"))) << line.toStdString();
        sawLine |= line.startsWith(QStringLiteral("server_addr = 127.0.0.1:9, u_id = 1001, u_pwd = "));
    }
    EXPECT_TRUE(sawLine);
}

TEST_F(CallManagerTest, UnregistrationAskedDuringACallWaitsForItsEnd)
{
    auto& cm = CallManager::shareInstance();
    int ran = 0;
    cm.setIsCalling(true);
    EXPECT_TRUE(cm.isCallInProgress());
    // The function captures ran by reference and is held by the shared instance, so it has to have
    // run before this test returns.
    cm.afterCurrentCall([&] { ++ran; });
    scheduler->runPending();
    EXPECT_EQ(ran, 0);
    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_CONNECTED, "Connected.", 200);
    scheduler->runPending();
    EXPECT_EQ(ran, 0) << "still in the call";
    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_END, ENGINE_CALL_ENDED, "Call terminated.", 1);
    scheduler->runPending();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(cm.isCalling());
    // With no call, it runs at the main thread's next turn.
    cm.afterCurrentCall([&] { ++ran; });
    scheduler->runPending();
    EXPECT_EQ(ran, 2);
}

TEST_F(CallManagerTest, AFailureEndsTheCallBeforeAndAfterItConnected)
{
    // The engine aborting a connected call (an update it cannot use), and a call refused
    // before it connected: either way the call is over for the application.
    struct Row {
        const char* name;
        bool connect_first;
        int code;
    } rows[] = {{"aborted while connected", true, 420}, {"refused while ringing", false, 486}};
    auto& cm = CallManager::shareInstance();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        posted.clear();
        int ran = 0;
        cm.setIsCalling(true);
        cm.afterCurrentCall([&] { ++ran; });
        // Only the first row passes through the connected state, so the failure is met once after
        // callConnect was posted and once in a call that never got that far.
        if (r.connect_first)
            CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_CONNECTED, "Connected.", 200);
        // The failure comes as call progress with state ENGINE_CALL_ENDED. The test sends no
        // ENGINE_EVENT_CALL_END after it, so this one event must both clear the flag and release
        // what waits.
        CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_PROGRESS, ENGINE_CALL_ENDED, "Call aborted", r.code);
        scheduler->runPending();
        EXPECT_FALSE(cm.isCalling());
        EXPECT_FALSE(cm.isCallInProgress());
        EXPECT_EQ(ran, 1) << "what waited for the call's end ran";
        ASSERT_FALSE(posted.empty());
        // The last notification is checked, not a count of one: in the first row callConnect was
        // posted before it.
        EXPECT_EQ(posted.back().name, QStringLiteral("callFailed"));
    }
}

TEST_F(CallManagerTest, HangUpRunsWhatWaitedForTheCall)
{
    startEngine();
    auto& cm = CallManager::shareInstance();
    int ran = 0;
    cm.setIsCalling(true);
    cm.afterCurrentCall([&] { ++ran; });
    // The test feeds in no end event: our own hang-up has to clear the flag and release the
    // waiting function.
    EXPECT_TRUE(cm.sp_hangup_call());
    scheduler->runPending();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(cm.isCalling());
}

TEST_F(CallManagerTest, HandsfreeOnlyRoutesTheSound)
{
    auto& cm = CallManager::shareInstance();
    EXPECT_TRUE(cm.sp_set_handsfree(true));
    EXPECT_TRUE(cm.isLoudSpeak());
    EXPECT_TRUE(player->loud);
    EXPECT_TRUE(cm.sp_set_handsfree(false));
    EXPECT_FALSE(player->loud);
}

// The engine's event thread stops the ring tone on the main thread and waits for it; an
// event that comes while the main thread ends the engine (joining that thread, at log-out or
// quitting) must not leave the two waiting for each other.
TEST_F(CallManagerTest, EndingTheEngineWhileAnEventWaitsForTheMainThreadReturns)
{
    startEngine();
    auto& cm = CallManager::shareInstance();
    cm.setRingFilePath(ring);
    cm.openOrCloseRing(true);
    // The far end's first voice packet, late: the call was over already. Once the event
    // thread has logged it, it is on its way to the ring tone.
    pavo::test::LogCapture log;
    // The text must keep this spelling, since the loop below finds the event in the log by the
    // same letters.
    linphonec_media_event_cb(4, 9, "Channel[0]RTP recevied!!!\n");
    const auto handed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log.texts("pavo.call").join('\n').contains(QStringLiteral("RTP recevied"))
           && std::chrono::steady_clock::now() < handed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<bool> ended = false;
    // sp_destory() runs on a second thread so that this one can watch for a hang with a deadline
    // and then serve the queue itself.
    std::thread ender([&] {
        cm.sp_destory();
        ended = true;
    });
    // The main thread is busy ending the engine: it runs none of its queued work meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This loop sleeps and never pumps the scheduler; pumping here would free a waiting event
    // thread and hide the very hang the test looks for.
    while (!ended && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Copied before the queue is served, because after that ended can become true even when the
    // engine had been waiting for the main thread.
    const bool endedAlone = ended;
    // Either way the queue is served now, so that a waiting event thread lets the join end.
    ASSERT_TRUE(scheduler->pumpUntil([&] { return ended.load(); }, 10000));
    ender.join();
    EXPECT_TRUE(endedAlone) << "ending the engine waited for the main thread";
    scheduler->runPending();
    EXPECT_FALSE(cm.ringPlaying()) << "the tone still stops";
}

#include "localplatform/sip/SipTestPeer.h"
#include "call/SelectVPSController.h"
#include "core/SettingKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"

TEST_F(CallManagerTest, AFasterVoiceProxyFoundDuringACallUnregistersOnlyAfterIt)
{
    pavo::test::useSettingsIn(dir.path());
    sip_test::Peer registrar;
    startEngine();
    auto& cm = CallManager::shareInstance();
    cm.setServer_addr(QStringLiteral("127.0.0.1:%1").arg(registrar.port()));
    cm.setUserId(QStringLiteral("1001"));
    cm.setUserPwd(QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
    ASSERT_TRUE(cm.sp_register_login());
    auto reg = registrar.receive_starting("REGISTER");
    ASSERT_TRUE(reg);
    registrar.reply(sip_test::response_to(reg->text, 200, "OK"));
    ASSERT_TRUE(scheduler->pumpUntil([] { return CallManager::shareInstance().sp_is_registered(); }));

    cm.setIsCalling(true); // a call in progress
    // A round of its own (no proxies configured, so no probes): the selector keeps only
    // the first answer of a round, and an earlier test may have ended the last one.
    SelectVPSController::shareInstance().handleSelectOptimalVPS();
    // Hands the selector a winner directly, as if a probe had finished. The new address is stored
    // at once, port 5070 as the text "5070"; only the unregistration is held back by the call.
    SelectVPSController::shareInstance().sendDataDidEnd(QStringLiteral("127.0.0.1"), 5070);
    EXPECT_EQ(settings::directCallPort.value(), QStringLiteral("5070"));
    scheduler->runPending();
    // Unregistering in SIP is a REGISTER too, with Expires 0, so silence on that method shows that
    // no unregistration was sent.
    EXPECT_FALSE(registrar.receive_starting("REGISTER", 300)) << "the call in progress keeps its registration";
    EXPECT_TRUE(cm.sp_is_registered());

    CallManager::CallManagerEventCallback(ENGINE_EVENT_CALL_END, ENGINE_CALL_ENDED, "Call terminated.", 1); // the far end hung up
    scheduler->runPending();
    auto unreg = registrar.receive_starting("REGISTER", 3000);
    ASSERT_TRUE(unreg) << "unregistered once the call ended";
    EXPECT_EQ(sip_test::header(unreg->text, "Expires"), "0") << unreg->text;
    pavo::test::dropSettings();
}
