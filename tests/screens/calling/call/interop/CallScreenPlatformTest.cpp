// The call screen places a direct call through CallManager to the local SIP platform:
// "call_state_calling" and a running clock once the far end answers, the voice echoed
// back, a clean hang-up; the far end's hang-up ending the screen with its text; and a
// registrar that goes down during the call, whose failed registration leaves the call up;
// and two voice proxies in front of kamailio, the call going through the one the probes
// found first.
#include "screens/calling/call/CallingTestSupport.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/LoopbackPorts.h"
#include "localplatform/process/PeerProcess.h"
#include "localplatform/sip/RelayedRegistrar.h"

#include "call/CallManager.h"
#include "call/SelectVPSController.h"
#include "core/SettingKeys.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "platform/Resources.h"
#include "support/WaitFor.h"
#include "ui/Label.h"

#include <QCryptographicHash>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

using namespace calling_test;

namespace {

class CallScreenPlatformTest : public CallingTest {
protected:
    void SetUp() override
    {
        CallingTest::SetUp();
        ASSERT_TRUE(work.isValid());
        folder = work.path().toStdString();
    }
    void TearDown() override
    {
        CallingTest::TearDown();
        CallManager::shareInstance().sp_unregister();
        CallManager::shareInstance().sp_destory();
        linphonec_stop_idle();
        sipp.stop();
        platform.stop_registrar();
    }

    // kamailio behind the relay (its configuration changed by `edit`), sipp as the called
    // party with `scenario`; then our engine on the file device (with the stack's
    // transaction timer T1 `t1Ms`), speaking a tone and keeping what comes back.
    void startPlatform(const std::string& scenario, const std::function<std::string(std::string)>& edit = {},
                       int t1Ms = 500)
    {
        const QByteArray md5 = QCryptographicHash::hash("123456", QCryptographicHash::Md5).toHex();
        const std::string why = platform.start_registrar(folder, md5.toStdString(), edit);
        ASSERT_TRUE(why.empty()) << why;
        const int media = localplatform::free_media_port({platform.kport, platform.rport, platform.sipp_port});
        const std::string called = platform.start_called_party(
            sipp,
            {"sipp", "-sf", scenario, "-i", "127.0.0.1", "-p", std::to_string(platform.sipp_port), "-mp",
             std::to_string(media), "-rtp_echo", "-m", std::to_string(sippCalls), "-nostdin", "-timeout", "60s",
             "-timeout_error"},
            folder + "/sipp.log", folder);
        ASSERT_TRUE(called.empty()) << called;

        std::vector<int16_t> pcm;
        for (int i = 0; i < 8000 * 4; ++i)
            pcm.push_back(int16_t(std::lround(9000 * std::sin(2 * std::numbers::pi * 800 * i / 8000.0))));
        wav_write(folder + "/sent.wav", 8000, 1, pcm);
        Conductor::options co;
        co.device_factory = [this] {
            file_audio_device::options o;
            o.input_path = folder + "/sent.wav";
            o.output_path = folder + "/returned.wav";
            o.loop_input = true;
            return std::make_shared<file_audio_device>(o);
        };
        co.bind_ip = "127.0.0.1";
        Conductor::SetOptions(co);
        LinphoneCoreOptions lo;
        lo.local_ip_probe = "127.0.0.1";
        lo.sip_t1_ms = t1Ms;
        linphonec_set_core_options(lo);
        CallManager& cm = CallManager::shareInstance();
        cm.setPlatform(QStringLiteral("linux"));
        cm.setName(QStringLiteral("pavo"));
        cm.setVersion(QStringLiteral("1.0"));
        cm.sp_start();
        if (seedProxy) {
            settings::directCallVoip.setValue("127.0.0.1");
            seed(settings::directCallPort.key(), QString::number(platform.rport));
        }
    }

    // Virtual time moves in the screen's 0.2 s steps while the call runs on real time.
    bool runUntil(const std::function<bool()>& done, int realMs = 20000)
    {
        return pavo::test::waitFor(done, realMs, 0, [this] {
            h.scheduler().pumpUntil([] { return false; }, 20);
            h.advance(CallViewController::kDetectRegIntervalMs);
        });
    }

    QTemporaryDir work;
    std::string folder;
    int sippCalls = 1;
    bool seedProxy = true;  // the relay stored as the proxy; else the selection's choice
    localplatform::RelayedRegistrar platform;
    localplatform::PeerProcess sipp;
};

} // namespace

TEST_F(CallScreenPlatformTest, ADirectCallConnectsCountsEchoesAndHangsUp)
{
    startPlatform(localplatform::sip_scenario("uas_echo.xml"));
    auto screen = call("13800138000", QStringLiteral("回声测试"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫..."));
    const QString calling = Resources::localizedString(QStringLiteral("call_state_calling"));
    ASSERT_EQ(calling, QStringLiteral("通话中"));
    ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == calling; }))
        << screen->callStateLbl()->text().toStdString() << " " << screen->callFailedDesLbl()->text().toStdString()
        << "\n" << platform.kamailio.log();
    // The clock runs from the answer, on the screen's time.
    const int start = screen->callTimeCount();
    h.advance(3000);
    EXPECT_EQ(screen->callTimeCount(), start + 3);
    EXPECT_EQ(screen->callTimeLbl()->text(), CallViewController::durationText(start + 3));
    // Talk a while on real time: the tone goes out and comes back.
    h.scheduler().pumpUntil([] { return false; }, 2500);
    screen->clickHangupBtn();
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sipp.wait_exit(10000), 0) << "the BYE reached the far end cleanly\n" << sipp.log();

    CallManager::shareInstance().sp_unregister();
    CallManager::shareInstance().sp_destory();  // finishes the recording
    wav_audio back;
    ASSERT_TRUE(wav_read(folder + "/returned.wav", back));
    double energy = 0;
    for (int16_t s : back.samples)
        energy += double(s) * s;
    const double rms = back.samples.empty() ? 0 : std::sqrt(energy / double(back.samples.size()));
    std::printf("returned audio: %.0f rms over %.1f s\n", rms, double(back.samples.size()) / 8000.0);
    EXPECT_GT(rms, 300) << "the echoed voice came back";
}

TEST_F(CallScreenPlatformTest, TheProbesPickTheFasterOfTwoProxiesAndTheCallGoesThroughIt)
{
    // Two relays in front of kamailio; the second answers each probe 100 ms late.
    platform.slow_probe_delay_ms = 100;
    sippCalls = 2;
    seedProxy = false;
    startPlatform(localplatform::sip_scenario("uas_echo.xml"));
    ASSERT_GT(platform.slow_rport, 0);
    // As the operator's configuration names them: one host, the slower proxy's port first.
    settings::vpsHostArray.setValue(QVariantList{"127.0.0.1"});
    settings::vpsPortArray.setValue(QVariantList{QString::number(platform.slow_rport), QString::number(platform.rport)});
    const QString calling = QStringLiteral("通话中");
    struct Case {
        const char* what;
        bool firstProxyGone;
    };
    for (const Case& c : {Case{"both proxies answer", false}, Case{"the faster proxy has gone", true}}) {
        SCOPED_TRACE(c.what);
        if (c.firstProxyGone)
            platform.relay.stop();
        SelectVPSController& selector = SelectVPSController::shareInstance();
        selector.handleSelectOptimalVPS();
        ASSERT_EQ(selector.probeCount(), 2);
        ASSERT_TRUE(runUntil([&] { return selector.found(); }, 10000)) << "no proxy answered five probes";
        const int expected = c.firstProxyGone ? platform.slow_rport : platform.rport;
        EXPECT_EQ(settings::directCallVoip.value(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(settings::directCallPort.value(), QString::number(expected));
        // The registration of the earlier call goes with the old proxy.
        EXPECT_TRUE(runUntil([] { return !CallManager::shareInstance().sp_is_registered(); }, 10000));

        auto screen = call("13800138000", QStringLiteral("回声测试"));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == calling; }))
            << screen->callStateLbl()->text().toStdString() << " " << screen->callFailedDesLbl()->text().toStdString()
            << "\n" << platform.kamailio.log();
        screen->clickHangupBtn();
        EXPECT_TRUE(screen->isClosed());
        h.advance(2000);
        h.settle();
    }
    // The far end took both calls, each ended cleanly.
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
}

TEST_F(CallScreenPlatformTest, TheFarEndsHangUpEndsTheScreenWithItsText)
{
    const std::string scenario = folder + "/uas_hangup.xml";
    std::ofstream(scenario) << localplatform::replace_all(
        localplatform::read_file(localplatform::sip_scenario("uas_hangup.xml.in")), "@HOLD_MS@", "1500");
    startPlatform(scenario);
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == QStringLiteral("通话中"); }))
        << screen->callFailedDesLbl()->text().toStdString();
    ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == QStringLiteral("通话结束"); }));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("您拨打的用户已关断！"));
    EXPECT_FALSE(screen->isClosed()) << "the text stays a second";
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
}

TEST_F(CallScreenPlatformTest, AConnectedCallTheProxyEndsForNoBalanceSaysSo)
{
    // The far end answers, then the call is ended with a BYE whose Reason carries the
    // operator's "no balance" cause 550.
    startPlatform(localplatform::sip_scenario("uas_bye_reason.xml"));
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == QStringLiteral("通话中"); }))
        << screen->callFailedDesLbl()->text().toStdString();
    ASSERT_TRUE(runUntil([&] { return screen->beginEndCall(); }));
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("您当前账户余额不足."));
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sipp.wait_exit(10000), 0) << sipp.log();
}

namespace {

// How many 20 ms frames of the last `seconds` of a recording carry sound (an RMS above 300).
// Counted frame by frame over a few seconds rather than as one RMS over the last moments: on a
// loaded machine the echo comes back with gaps of a second or more (the far end's echo and our
// media thread starved), which empty a short stretch although the voice plainly flows.
int voicedTailFrames(const wav_audio& a, double seconds)
{
    const size_t frame = 160;
    const size_t n = std::min(a.samples.size(), size_t(seconds * 8000));
    int voiced = 0;
    for (size_t at = a.samples.size() - n; at + frame <= a.samples.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i)
            e += double(a.samples[i]) * a.samples[i];
        voiced += std::sqrt(e / double(frame)) > 300;
    }
    return voiced;
}

// A call connected through kamailio, then kamailio goes down: the registration that falls
// due meanwhile fails, and the call stays up with its voice flowing; kamailio comes back
// and the hang-up's BYE goes through it. kamailio grants 4 s, so the binding is refreshed
// every 3.6 s; with T1 at 50 ms an unanswered REGISTER fails (408) after 3.2 s.
class RegistrarDownDuringTheCall : public CallScreenPlatformTest {
protected:
    void run()
    {
        Posted registerFailed(QStringLiteral("callRegisterFailed"));
        startPlatform(localplatform::sip_scenario("uas_echo.xml"), [](std::string cfg) {
            return localplatform::replace_all(cfg, "modparam(\"usrloc\", \"db_mode\", 0)",
                                              "modparam(\"usrloc\", \"db_mode\", 0)\n"
                                              "modparam(\"registrar\", \"min_expires\", 1)\n"
                                              "modparam(\"registrar\", \"max_expires\", 4)");
        }, 50);
        auto screen = call("13800138000", QStringLiteral("回声测试"));
        ASSERT_TRUE(screen);
        const QString calling = QStringLiteral("通话中");
        ASSERT_TRUE(runUntil([&] { return screen->callStateLbl()->text() == calling; }))
            << screen->callFailedDesLbl()->text().toStdString() << "\n" << platform.kamailio.log();

        platform.stop_kamailio();
        ASSERT_TRUE(runUntil([] { return linphonec_get_register_state() == ENGINE_REGISTER_FAILED; }, 15000))
            << "the registration did not fail while kamailio was down";
        // The binding held: its failed refresh is not reported at all.
        EXPECT_EQ(registerFailed.count(), 0);
        // Well past the second a failure shows before the end, the call is still up.
        const int before = screen->callTimeCount();
        EXPECT_FALSE(runUntil([&] { return screen->isClosed() || screen->beginEndCall(); }, 1500));
        EXPECT_EQ(screen->callStateLbl()->text(), calling);
        EXPECT_EQ(screen->callFailedDesLbl()->text(), QString());
        EXPECT_GT(screen->callTimeCount(), before) << "the clock runs on";

        const std::string again = platform.restart_kamailio(folder);
        ASSERT_TRUE(again.empty()) << again;
        // Talk on (real time): the tone still comes back.
        h.scheduler().pumpUntil([] { return false; }, 2500);
        ASSERT_FALSE(screen->isClosed());
        screen->clickHangupBtn();
        EXPECT_TRUE(screen->isClosed());
        EXPECT_EQ(sipp.wait_exit(10000), 0) << "the BYE reached the far end cleanly\n" << sipp.log();

        CallManager::shareInstance().sp_unregister();
        CallManager::shareInstance().sp_destory(); // finishes the recording
        wav_audio back;
        ASSERT_TRUE(wav_read(folder + "/returned.wav", back));
        // The last 4 s all fall after the registration failed (it failed at least 1.5 s, a
        // restart of kamailio and 2.5 s of talk before the end): at least half a second of them
        // (25 of 200 frames) is the echoed tone, so the voice flowed on past the failure.
        EXPECT_GE(voicedTailFrames(back, 4), 25) << "the echoed voice still came back after the registration failed";
    }
};

} // namespace

TEST_F(RegistrarDownDuringTheCall, TheRefreshThatFailsLeavesTheCallUp)
{
    run();
}
