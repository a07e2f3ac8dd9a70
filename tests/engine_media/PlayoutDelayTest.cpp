#include "engine/media/codec_db.h"
#include "engine/media/g711.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace media_test;

namespace {

// A far end that sends a steady PCMU stream, 20 ms per step of the receiving engine's
// clock, with a click in marked packets; the engine plays into a WAV file. The delay
// from a click's packet to its sound tells how much the receive path adds.
struct playout_fixture {
    playout_fixture() : clock(std::make_shared<manual_media_clock>()), side(clock, "", temp_path(out_name()))
    {
        EXPECT_EQ(side.engine->Init(), 0);
        side.channel = side.engine->CreateChannel();
        side.port = bind_free_port(*side.engine, side.channel);
        codec_inst pcmu;
        ACMCodecDB::Codec(ACMCodecDB::CodecId("PCMU", 8000, 1), &pcmu);
        EXPECT_EQ(side.engine->SetSendDestination(side.channel, peer.port(), "127.0.0.1"), 0);
        EXPECT_EQ(side.engine->SetSendCodec(side.channel, pcmu), 0);
        EXPECT_EQ(side.engine->StartReceive(side.channel), 0);
        EXPECT_EQ(side.engine->StartPlayout(side.channel), 0);
    }
    static std::string out_name() { return "playout_delay.wav"; }

    void send(bool click)
    {
        uint8_t p[12 + 160] = {0x80, 0, uint8_t(seq >> 8), uint8_t(seq), uint8_t(ts >> 24), uint8_t(ts >> 16),
                               uint8_t(ts >> 8), uint8_t(ts), 0x12, 0x34, 0x56, 0x78};
        for (int i = 0; i < 160; ++i)
            p[12 + i] = g711_linear_to_ulaw(click ? int16_t(20000 * std::sin(2 * M_PI * 1000 * i / 8000.0)) : 0);
        peer.send_to(side.port, p, sizeof(p));
        ++seq;
        ts += 160;
    }
    // One 20 ms step: the packets of the step are on the wire before the device wakes.
    bool step(int packets, bool click = false)
    {
        for (int i = 0; i < packets; ++i)
            send(click && i == packets - 1);
        if (packets > 0 && click)
            click_sent.push_back(steps);
        ++steps;
        return run_for(*clock, {side.device.get()}, 20);
    }
    // Milliseconds from each click's packet to its first loud sample.
    std::vector<int> delays()
    {
        side.engine->Terminate();
        wav_audio heard;
        EXPECT_TRUE(wav_read(temp_path(out_name()), heard));
        std::vector<int> out;
        for (int sent : click_sent) {
            const size_t from = size_t(sent) * 160;
            size_t at = from;
            while (at < heard.samples.size() && std::abs(int(heard.samples[at])) < 4000)
                ++at;
            out.push_back(at < heard.samples.size() ? int((at - from) / 8) : -1);
        }
        return out;
    }

    std::shared_ptr<manual_media_clock> clock;
    engine_side side;
    udp_peer peer;
    uint16_t seq = 1;
    uint32_t ts = 5000;
    int steps = 0;
    std::vector<int> click_sent;
};

}  // namespace

// The receive path adds the jitter buffer's 40 ms minimum and one device period, no more,
// from the first packet of a call on.
TEST(PlayoutDelay, SteadyStreamPlaysAtTheJitterBufferMinimum)
{
    playout_fixture f;
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(f.step(1, i % 25 == 10));
    network_statistics ns;
    ASSERT_EQ(f.side.engine->GetNetworkStatistics(f.side.channel, &ns), 0);
    EXPECT_EQ(ns.currentBufferSize, 40);
    const auto d = f.delays();
    ASSERT_EQ(d.size(), 6u);
    for (int ms : d) {
        EXPECT_GE(ms, 40);
        EXPECT_LE(ms, 60);
    }
}

// A stall on the network delivers 120 ms of packets at once. The buffer grows for the
// jitter it saw, and once the path is calm again it comes back down: the delay returns to
// where it was, instead of keeping the backlog for the rest of the call.
TEST(PlayoutDelay, BacklogAfterANetworkStallDrainsAgain)
{
    playout_fixture f;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(f.step(1, i == 40));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(f.step(0));
    ASSERT_TRUE(f.step(7));
    // The buffer comes down 20 ms per 5 s of calm.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(f.step(1, i > 1900 && i % 25 == 10));
    network_statistics ns;
    ASSERT_EQ(f.side.engine->GetNetworkStatistics(f.side.channel, &ns), 0);
    EXPECT_EQ(ns.currentBufferSize, 40);
    const auto d = f.delays();
    ASSERT_EQ(d.size(), 5u);
    for (int ms : d)
        EXPECT_EQ(ms, d[0]);  // before the stall and long after it
}
