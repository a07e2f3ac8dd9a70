// The offer advertises the port the voice channel already listens on: with the first
// port of the table taken by another program, the INVITE's SDP names the next one, and
// voice sent there is heard (the first-packet report comes). The table is the test's
// own, of ports it holds on this shared machine.
#include "localplatform/sip/SipTestPeer.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/null_audio_device.h"
#include "localplatform/process/LoopbackPorts.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_first_packets{0};
void on_event(engine_event_type type, engine_call_state, const char*, int code)
{
    if (type == ENGINE_EVENT_CALL_PROGRESS && code == 180)
        ++g_first_packets;
}

} // namespace

TEST(AdvertisedPort, TheOfferNamesTheBoundPortWhenTheFirstIsBusy)
{
    using namespace sip_test;
    // Both ports are the test's own from the start: the first stands for one another
    // program holds, the second is let go only as the call is placed, so that no socket
    // bound meanwhile (the proxy's, the core's own) is handed it.
    localplatform::HeldPorts held(2);
    ASSERT_EQ(held.ports().size(), 2u);
    const int first = held.ports()[0];
    const int second = held.ports()[1];

    Conductor::options o;
    o.device_factory = [] { return std::make_shared<null_audio_device>(); };
    o.port_table = {first, second};
    Conductor::SetOptions(o);
    MirnEngine engine;
    LinphoneCoreOptions lo;
    lo.sip_t1_ms = 20;
    lo.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(lo);
    ASSERT_EQ(linphonec_set_media_engine(&engine), 0);
    ASSERT_EQ(linphonec_set_event_callback(on_event), 0);
    ASSERT_EQ(linphonec_start(nullptr, "linux", "pavo", "1.0"), 0);

    Peer proxy;
    const std::string server = "127.0.0.1:" + std::to_string(proxy.port());
    ASSERT_EQ(linphonec_register(server.c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
    auto reg = proxy.receive_starting("REGISTER");
    ASSERT_TRUE(reg);
    proxy.reply(response_to(reg->text, 200, "OK"));
    pavo::test::waitFor([] { return linphonec_get_register_state() == ENGINE_REGISTER_OK; }, 3000);
    ASSERT_EQ(linphonec_get_register_state(), ENGINE_REGISTER_OK);

    held.let_go(second);
    ASSERT_EQ(linphonec_call("13800138000"), 0);
    auto invite = proxy.receive_starting("INVITE");
    ASSERT_TRUE(invite);
    EXPECT_NE(body(invite->text).find("m=audio " + std::to_string(second) + " "), std::string::npos) << invite->text;

    // Answer; ringing is reported by the first voice packet, so answer with 183 first.
    Peer far_media;
    const std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio "
                            + std::to_string(far_media.port())
                            + " RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
    proxy.reply(response_to(invite->text, 183, "Session Progress", "t1", "Content-Type: application/sdp\r\n", sdp));
    pavo::test::waitFor([&] { return engine.IsAudioStarted() != 0; }, 3000);
    ASSERT_EQ(engine.IsAudioStarted(), 1) << "early media starts the voice channel";
    EXPECT_EQ(engine.conductor()->LocalPort(), second);

    // Voice to the advertised port is received. The far end talks, a packet per 20 ms, until
    // the report comes: the device's thread takes the packet through the jitter buffer and the
    // engine's event timer hands the report on, which under the thread sanitizer on a loaded
    // machine took up to 3 s.
    uint8_t rtp[22] = {0x80, 18, 0, 1, 0, 0, 0, 160, 1, 2, 3, 4};
    int sent = 0;
    pavo::test::waitFor([] { return g_first_packets != 0; }, 10000, 20, [&] {
        ++sent;
        rtp[2] = uint8_t(sent >> 8);
        rtp[3] = uint8_t(sent);
        far_media.send_raw(rtp, sizeof rtp, second);
    });
    EXPECT_EQ(g_first_packets, 1);

    linphonec_hangup();
    linphonec_destroy();
    linphonec_stop_idle();
    linphonec_clear_media_engine();
    engine.Uninit();
}
