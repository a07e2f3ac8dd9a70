// A stranger who learns the voice port sprays RTP at it from the moment the INVITE goes
// out, 1,000 packets a second in sequence, long before the far end says anything; the
// far end's voice starts 30 to 100 ms after the answer. A real call through the engine's
// function interface, the voice channel recording what it plays: once the far end is
// heard, only the far end is.
#include "localplatform/sip/SipTestPeer.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/g729_adapter.h"
#include "engine/media/wav_file.h"
#include "engine_media/engine_harness.h"
#include "support/WaitFor.h"
#include "localplatform/process/LoopbackPorts.h"
#include "engine_media/tone_analysis.h"
#include "engine_media/udp_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// How long a step of a call's setup may take: a loaded machine may take long.
constexpr int kSetupWaitMs = 10000;

// G.729 packets of one tone, 20 ms each, paced in real time on a thread of their own.
class rtp_sender {
public:
    rtp_sender(double freq, uint32_t ssrc, int packets_per_second, int to_port)
        : freq_(freq), ssrc_(ssrc), period_(std::chrono::microseconds(1000000 / packets_per_second)),
          port_(to_port)
    {
        codec_.open_encoder();
    }
    ~rtp_sender() { stop(); }
    int port() const { return socket_.port(); }
    void start()
    {
        thread_ = std::thread([this] {
            auto next = clock_type::now();
            while (!stop_) {
                send_one();
                next += period_;
                std::this_thread::sleep_until(next);
            }
        });
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    media_test::udp_peer& socket() { return socket_; }
    int sent() const { return sent_; }

private:
    void send_one()
    {
        std::vector<uint8_t> p(12 + 2 * G729Adapter::kFrameBytes);
        p[0] = 0x80;
        p[1] = 18;
        p[2] = uint8_t(seq_ >> 8);
        p[3] = uint8_t(seq_);
        for (int i = 0; i < 4; ++i) {
            p[4 + i] = uint8_t(ts_ >> (24 - 8 * i));
            p[8 + i] = uint8_t(ssrc_ >> (24 - 8 * i));
        }
        int16_t pcm[160];
        for (int i = 0; i < 160; ++i)
            pcm[i] = int16_t(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * freq_ * double(ts_ + i) / 8000.0)));
        for (size_t half = 0; half < 2; ++half)
            if (codec_.encode(pcm + half * G729Adapter::kFrameSamples, G729Adapter::kFrameSamples,
                              p.data() + 12 + half * G729Adapter::kFrameBytes)
                != int(G729Adapter::kFrameBytes))
                return;
        socket_.send_to(port_, p.data(), p.size());
        ++sent_;
        ++seq_;
        ts_ += 160;
    }

    media_test::udp_peer socket_;
    G729Adapter codec_;
    double freq_;
    uint32_t ssrc_;
    clock_type::duration period_;
    int port_;
    uint16_t seq_ = 1;
    uint32_t ts_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

int offered_port(const std::string& invite)
{
    const std::string sdp = sip_test::body(invite);
    const size_t at = sdp.find("m=audio ");
    return at == std::string::npos ? -1 : std::atoi(sdp.c_str() + at + 8);
}

// What was played, 100 ms at a time: the far end's tone, the stranger's, everything.
struct frame_levels {
    double far_end = 0, stranger = 0, total = 0;
};
constexpr size_t kFrameSamples = 800;

std::vector<frame_levels> played_frames(const std::string& wav)
{
    wav_audio a;
    std::vector<frame_levels> frames;
    if (!wav_read(wav, a))
        return frames;
    for (size_t at = 0; at + kFrameSamples <= a.samples.size(); at += kFrameSamples) {
        const int16_t* f = a.samples.data() + at;
        frames.push_back({media_test::tone_rms(f, kFrameSamples, 800.0), media_test::tone_rms(f, kFrameSamples, 2000.0),
                          media_test::rms(f, kFrameSamples)});
    }
    return frames;
}

// The levels over frames [from, to), as RMS.
frame_levels levels_over(const std::vector<frame_levels>& frames, size_t from, size_t to)
{
    frame_levels sum;
    to = std::min(to, frames.size());
    if (to <= from)
        return sum;
    for (size_t i = from; i < to; ++i) {
        sum.far_end += frames[i].far_end * frames[i].far_end;
        sum.stranger += frames[i].stranger * frames[i].stranger;
        sum.total += frames[i].total * frames[i].total;
    }
    const double n = double(to - from);
    return {std::sqrt(sum.far_end / n), std::sqrt(sum.stranger / n), std::sqrt(sum.total / n)};
}

// How much the recording being written holds, in ms (its header names the byte rate).
int played_ms(const std::string& wav)
{
    std::ifstream in(wav, std::ios::binary);
    unsigned char header[44] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return 0;
    const uint32_t byte_rate = header[28] | (header[29] << 8) | (header[30] << 16) | (uint32_t(header[31]) << 24);
    in.seekg(0, std::ios::end);
    const long long bytes = static_cast<long long>(in.tellg()) - 44;
    return byte_rate > 0 && bytes > 0 ? int(bytes * 1000 / byte_rate) : 0;
}

// One call: INVITE, the stranger starts, 200 OK with the far end's address, the far end's
// voice after `far_end_delay_ms`, 2.5 s of it, hang-up; the stranger sends until then.
// What was played is recorded to `wav`.
void call_with_stranger(int far_end_delay_ms, const std::string& wav)
{
    using namespace sip_test;
    Conductor::options o;
    o.device_factory = [wav] {
        file_audio_device::options d;
        d.output_path = wav;
        return std::make_shared<file_audio_device>(d);
    };
    o.port_table = {localplatform::free_media_port({})};
    Conductor::SetOptions(o);
    MirnEngine engine;
    LinphoneCoreOptions lo;
    lo.sip_t1_ms = 20;
    lo.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(lo);
    EXPECT_EQ(linphonec_set_media_engine(&engine), 0);
    EXPECT_EQ(linphonec_start(nullptr, "linux", "pavo", "1.0"), 0);
    auto finish = [&] {
        linphonec_hangup();
        linphonec_destroy();
        linphonec_stop_idle();
        linphonec_clear_media_engine();
        engine.Uninit();
    };

    Peer proxy;
    const std::string server = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(linphonec_register(server.c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1), 0);
    auto reg = proxy.receive_starting("REGISTER", 10000);
    if (!reg) {
        ADD_FAILURE() << "no REGISTER";
        finish();
        return;
    }
    proxy.reply(response_to(reg->text, 200, "OK"));
    EXPECT_TRUE(pavo::test::waitFor([] { return linphonec_get_register_state() == ENGINE_REGISTER_OK; }, kSetupWaitMs, 1));

    EXPECT_EQ(linphonec_call("13800138000"), 0);
    auto invite = proxy.receive_starting("INVITE", 10000);
    const int voice_port = invite ? offered_port(invite->text) : -1;
    if (voice_port <= 0) {
        ADD_FAILURE() << "no offer";
        finish();
        return;
    }
    rtp_sender stranger(2000.0, 0x5157A7E5, 1000, voice_port);
    stranger.start();
    // The far end rings while the stranger's first 300 packets come in (300 ms unloaded).
    EXPECT_TRUE(pavo::test::waitFor([&] { return stranger.sent() >= 300; }, kSetupWaitMs, 1)) << "the stranger sent " << stranger.sent();

    rtp_sender far_end(800.0, 0x0FA2E4D0, 50, voice_port);
    const std::string sdp = "v=0\r\no=p 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio "
                            + std::to_string(far_end.port()) + " RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\na=fmtp:18 annexb=no\r\n";
    proxy.reply(response_to(invite->text, 200, "OK", "t1",
                            "Contact: <sip:1@127.0.0.1:" + std::to_string(proxy.port()) + ">\r\n"
                                "Content-Type: application/sdp\r\n",
                            sdp));
    const auto answered = clock_type::now();
    EXPECT_TRUE(pavo::test::waitFor([&] { return engine.IsAudioStarted() == 1; }, kSetupWaitMs, 1)) << "the answer starts the voice channel";
    std::this_thread::sleep_until(answered + std::chrono::milliseconds(far_end_delay_ms));
    far_end.start();
    // 2.5 s of the far end's voice, as the recording counts what was played: a loaded machine
    // plays later, not less.
    pavo::test::waitFor([&] { return played_ms(wav) >= far_end_delay_ms + 2500; }, 20000, 20);
    far_end.stop();
    stranger.stop();
    finish();
}

TEST(StrangerAtSetup, TheFarEndsVoiceWinsOverAStrangerSprayingFromTheInvite)
{
    for (const int delay_ms : {30, 100}) {
        SCOPED_TRACE("far end after " + std::to_string(delay_ms) + " ms");
        const std::string wav = media_test::temp_path("stranger_at_setup_" + std::to_string(delay_ms) + ".wav");
        call_with_stranger(delay_ms, wav);
        const std::vector<frame_levels> frames = played_frames(wav);
        // The recording, not the clock, says where the far end's voice begins: how late
        // the voice channel, the jitter buffer and the senders are depends on the load.
        size_t heard = 0;
        while (heard < frames.size() && !(frames[heard].far_end > 300.0 && frames[heard].far_end > 2 * frames[heard].stranger))
            ++heard;
        ASSERT_LT(heard, frames.size()) << "the far end's voice is never played";
        // From 200 ms after it began to the hang-up (the stranger sends all along), not one
        // frame of the stranger's.
        const size_t settled = heard + 2;
        ASSERT_GT(frames.size(), settled + 15) << "the recording ends " << (frames.size() - heard) * 100
                                                << " ms after the far end's voice began";
        for (size_t i = settled; i < frames.size(); ++i)
            EXPECT_LT(frames[i].stranger, 100.0) << "the stranger heard " << i * 100 << " ms into the call";
        EXPECT_LT(levels_over(frames, settled, frames.size()).stranger, 20.0);
        // From 500 ms after it began, for 1.9 s: the receive side's noise suppression
        // lowers a steady tone to about 1,000 within a second; what is played is mostly the
        // far end's (late packets on a loaded machine add some concealment).
        const frame_levels h = levels_over(frames, heard + 5, heard + 24);
        EXPECT_GT(h.far_end, 500.0);
        EXPECT_GT(h.far_end, 0.5 * h.total);
    }
}

} // namespace
