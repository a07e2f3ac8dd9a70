// Media from anyone but the call's far end must not be played: RTP from another
// address, a new SSRC that has not proved itself, compact packets from a stranger.
#include "engine/media/codec_db.h"
#include "engine/media/compact_header.h"
#include "engine/media/g711.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "tone_analysis.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace media_test;

namespace {

std::vector<uint8_t> rtp_packet(int pt, uint16_t seq, uint32_t ts, uint32_t ssrc, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> p(12 + payload.size());
    p[0] = 0x80;
    p[1] = uint8_t(pt);
    p[2] = uint8_t(seq >> 8);
    p[3] = uint8_t(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = uint8_t(ts >> (24 - 8 * i));
        p[8 + i] = uint8_t(ssrc >> (24 - 8 * i));
    }
    for (size_t i = 0; i < payload.size(); ++i)
        p[12 + i] = payload[i];
    return p;
}

// 20 ms of a tone as PCMU, starting at sample `at`.
std::vector<uint8_t> pcmu_tone(double freq, double amplitude, size_t at)
{
    std::vector<int16_t> pcm(160);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * freq * double(at + i) / 8000.0)));
    std::vector<uint8_t> out(160);
    g711_encode_ulaw(pcm.data(), pcm.size(), out.data());
    return out;
}

// A call whose receiving engine records what it plays into `out`.
struct recorded_call {
    explicit recorded_call(std::string out) : out(std::move(out)) {}
    ~recorded_call() { finish(); }
    // Ends the call (which finishes the recording) and reads what was played.
    const std::vector<int16_t>& heard()
    {
        finish();
        if (heard_.samples.empty())
            wav_read(out, heard_);
        return heard_.samples;
    }
    void finish()
    {
        for (auto& side : sides)
            side->engine->Terminate();
        sides.clear();
    }
    engine_side* add_side(std::shared_ptr<manual_media_clock> clock, const std::string& input, const std::string& output)
    {
        sides.push_back(std::make_unique<engine_side>(std::move(clock), input, output));
        return sides.back().get();
    }

    std::string out;
    std::vector<std::unique_ptr<engine_side>> sides;
    int elapsed_ms = 0;
    wav_audio heard_;
};

// A call from engine a (an 800 Hz tone, PCMU) to engine b (recording what it plays),
// on loopback, moved in 20 ms steps; `between` runs before each step.
struct tone_call : recorded_call {
    explicit tone_call(const std::string& tag, bool quiet = false)
        : recorded_call(temp_path("stranger_out_" + tag + ".wav")), clock_a(std::make_shared<manual_media_clock>()),
          clock_b(std::make_shared<manual_media_clock>()), in(temp_path("stranger_in_" + tag + ".wav"))
    {
        if (quiet) {
            std::vector<int16_t> noise(8000 * 40);
            uint32_t seed = 1;
            for (auto& v : noise) {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<int16_t>(int((seed >> 16) % 61) - 30);
            }
            wav_write(in, 8000, 1, noise);
        } else {
            wav_write(in, 8000, 1, make_tone(800.0, 8000.0, 8000 * 40));
        }
        a = add_side(clock_a, in, "");
        b = add_side(clock_b, "", out);
        for (auto* s : {a, b}) {
            EXPECT_EQ(s->engine->Init(), 0);
            s->channel = s->engine->CreateChannel();
            s->port = bind_free_port(*s->engine, s->channel);
            EXPECT_GT(s->port, 0);
        }
        a->engine->SetSendDestination(a->channel, b->port, "127.0.0.1");
        b->engine->SetSendDestination(b->channel, a->port, "127.0.0.1");
        for (auto* s : {a, b}) {
            EXPECT_EQ(s->engine->SetSendCodec(s->channel, codec_named("PCMU")), 0);
            EXPECT_EQ(s->engine->StartReceive(s->channel), 0);
            EXPECT_EQ(s->engine->StartPlayout(s->channel), 0);
        }
        if (quiet) {
            EXPECT_EQ(a->engine->SetVADStatus(a->channel, true, kVadAggressiveHigh, false), 0);
        }
        EXPECT_EQ(a->engine->StartSend(a->channel), 0);
    }
    bool run(int ms, const std::function<void(int)>& between = nullptr)
    {
        for (int step = 0; step * 20 < ms; ++step) {
            if (between)
                between(elapsed_ms);
            if (!run_in_turn({{clock_a.get(), a->device.get()}, {clock_b.get(), b->device.get()}}, 20))
                return false;
            elapsed_ms += 20;
        }
        return true;
    }

    std::shared_ptr<manual_media_clock> clock_a, clock_b;
    std::string in;
    engine_side* a = nullptr;
    engine_side* b = nullptr;
};

struct window_levels {
    double tone = 0;     // the call's 800 Hz
    double stranger = 0; // the stranger's 2000 Hz
    double total = 0;
};

window_levels levels(const std::vector<int16_t>& pcm, int from_ms, int to_ms)
{
    window_levels w;
    const size_t from = size_t(from_ms) * 8, to = std::min(pcm.size(), size_t(to_ms) * 8);
    if (to <= from)
        return w;
    w.tone = tone_rms(pcm.data() + from, to - from, 800.0);
    w.stranger = tone_rms(pcm.data() + from, to - from, 2000.0);
    w.total = rms(pcm.data() + from, to - from);
    return w;
}

// Scripted far end: engine b calls a plain UDP socket, which sends PCMU tones.
struct scripted_call : recorded_call {
    scripted_call() : recorded_call(temp_path("scripted_out.wav")), clock(std::make_shared<manual_media_clock>())
    {
        b = add_side(clock, "", out);
        EXPECT_EQ(b->engine->Init(), 0);
        b->channel = b->engine->CreateChannel();
        b->port = bind_free_port(*b->engine, b->channel);
        EXPECT_EQ(b->engine->SetSendDestination(b->channel, far_end.port(), "127.0.0.1"), 0);
        EXPECT_EQ(b->engine->SetSendCodec(b->channel, codec_named("PCMU")), 0);
        EXPECT_EQ(b->engine->StartReceive(b->channel), 0);
        EXPECT_EQ(b->engine->StartPlayout(b->channel), 0);
    }
    // Runs in 20 ms steps; `each` sends what the step's packets are.
    bool run(int ms, const std::function<void(int)>& each)
    {
        for (int step = 0; step * 20 < ms; ++step) {
            each(elapsed_ms);
            if (!run_for(*clock, {b->device.get()}, 20))
                return false;
            elapsed_ms += 20;
        }
        return true;
    }

    std::shared_ptr<manual_media_clock> clock;
    udp_peer far_end;
    engine_side* b = nullptr;
};

// One PCMU stream of a tone: consecutive sequence numbers and timestamps.
struct tone_stream {
    double freq;
    uint32_t ssrc;
    uint16_t seq;
    uint32_t ts;
    std::vector<uint8_t> next()
    {
        auto p = rtp_packet(0, seq++, ts, ssrc, pcmu_tone(freq, 8000.0, ts));
        ts += 160;
        return p;
    }
};

}  // namespace

TEST(StrangerMedia, PcmuFromAnotherAddressIsNotPlayed)
{
    // Someone else's PCMU, 50 packets a second under an SSRC of its own, timed like the
    // call's stream or running well ahead of it.
    for (const uint32_t first_ts : {0u, 80000u}) {
        tone_call call("pcmu" + std::to_string(first_ts));
        udp_peer stranger;
        tone_stream other{2000.0, 0x5157A7E5, 1, first_ts};
        ASSERT_TRUE(call.run(2000));
        ASSERT_TRUE(call.run(6000, [&](int) {
            const auto p = other.next();
            stranger.send_to(call.b->port, p.data(), p.size());
        }));
        ASSERT_TRUE(call.run(1000));
        const auto& pcm = call.heard();
        for (int s = 2; s < 9; ++s) {
            const auto w = levels(pcm, s * 1000, s * 1000 + 1000);
            EXPECT_GT(w.tone, 5300.0) << "second " << s << " ahead " << first_ts;
            EXPECT_LT(w.stranger, 50.0) << "second " << s << " ahead " << first_ts;
        }
    }
}

TEST(StrangerMedia, ComfortNoiseFromAnotherAddressBringsNoNoise)
{
    // The far end is silent and sends comfort noise; one descriptor from a stranger
    // (level 69, sharply shaped) must change nothing, now or when its timestamp is due.
    for (const uint32_t ts : {16000u, 112000u}) {
        tone_call call("cn" + std::to_string(ts), true);
        udp_peer stranger;
        ASSERT_TRUE(call.run(2000));
        const auto p = rtp_packet(13, 4711, ts, 0x0BADCAFE, {69, 254, 254, 254, 254, 254, 254, 254, 254});
        stranger.send_to(call.b->port, p.data(), p.size());
        ASSERT_TRUE(call.run(20000));
        const auto& pcm = call.heard();
        for (int s = 1; s < 22; ++s)
            EXPECT_LT(levels(pcm, s * 1000, s * 1000 + 1000).total, 60.0) << "second " << s << " ts " << ts;
    }
}

TEST(StrangerMedia, CompactPacketsFromAnotherAddressAreNotPlayed)
{
    tone_call call("compact");
    udp_peer stranger;
    uint32_t seq = 0;
    ASSERT_TRUE(call.run(2000));
    ASSERT_TRUE(call.run(4000, [&](int ms) {
        // Index 6 is PCMU; the timestamp runs 10 s ahead of the call's.
        std::vector<uint8_t> p(4 + 160);
        const uint32_t units = uint32_t(ms / 10) + 1000;
        p[0] = uint8_t(0xC0 | (6 << 2) | ((seq >> 10) & 3));
        p[1] = uint8_t(seq >> 2);
        p[2] = uint8_t(((seq & 3) << 6) | ((units >> 8) & 0x3F));
        p[3] = uint8_t(units);
        const auto tone = pcmu_tone(2000.0, 8000.0, size_t(ms) * 8);
        std::copy(tone.begin(), tone.end(), p.begin() + 4);
        ++seq;
        stranger.send_to(call.b->port, p.data(), p.size());
    }));
    const auto& pcm = call.heard();
    for (int s = 2; s < 6; ++s) {
        const auto w = levels(pcm, s * 1000, s * 1000 + 1000);
        EXPECT_GT(w.tone, 5300.0) << "second " << s;
        EXPECT_LT(w.stranger, 50.0) << "second " << s;
    }
}

TEST(StrangerMedia, FarEndsNewSsrcPlaysOnceItProvedItself)
{
    scripted_call call;
    tone_stream first{800.0, 0x11111111, 100, 5000};
    tone_stream second{1000.0, 0x22222222, 40000, 900000};
    // 2 s of the first stream, with a stray packet of another SSRC (2000 Hz) every
    // 100 ms, each out of sequence with the one before.
    uint16_t stray_seq = 7;
    ASSERT_TRUE(call.run(2000, [&](int ms) {
        const auto p = first.next();
        call.far_end.send_to(call.b->port, p.data(), p.size());
        if (ms % 100 == 40) {
            const auto q = rtp_packet(0, stray_seq, first.ts, 0x33333333, pcmu_tone(2000.0, 8000.0, first.ts));
            stray_seq = uint16_t(stray_seq + 5);
            call.far_end.send_to(call.b->port, q.data(), q.size());
        }
    }));
    // Then the far end restarts its stream: a new SSRC, sequence and timestamp base.
    ASSERT_TRUE(call.run(2000, [&](int) {
        const auto p = second.next();
        call.far_end.send_to(call.b->port, p.data(), p.size());
    }));
    const auto& pcm = call.heard();
    const size_t from = 1000 * 8, to = 2000 * 8;
    EXPECT_GT(tone_rms(pcm.data() + from, to - from, 800.0), 5300.0);
    EXPECT_LT(tone_rms(pcm.data() + from, to - from, 2000.0), 50.0);
    // The new stream is heard within 200 ms of its start, and stays.
    const size_t new_from = 2200 * 8, new_to = 4000 * 8;
    EXPECT_GT(tone_rms(pcm.data() + new_from, new_to - new_from, 1000.0), 5300.0);
    EXPECT_LT(tone_rms(pcm.data() + new_from, new_to - new_from, 800.0), 100.0);
}

TEST(StrangerMedia, FarEndSendingFromAnotherPortIsFollowedStrangersAreNot)
{
    // The far end receives on one port and sends from another: its stream is the first
    // to prove itself, and is taken; a stranger starting later is not.
    scripted_call call;
    udp_peer far_end_sender, stranger;
    tone_stream own{800.0, 0x44444444, 1, 0};
    tone_stream other{2000.0, 0x55555555, 1, 0};
    ASSERT_TRUE(call.run(4000, [&](int ms) {
        const auto p = own.next();
        far_end_sender.send_to(call.b->port, p.data(), p.size());
        if (ms >= 1000) {
            const auto q = other.next();
            stranger.send_to(call.b->port, q.data(), q.size());
        }
    }));
    const auto& pcm = call.heard();
    const auto w = levels(pcm, 1000, 4000);
    EXPECT_GT(w.tone, 5300.0);
    EXPECT_LT(w.stranger, 50.0);
}

TEST(StrangerMedia, StrangerSprayingFromTheStartLosesTheCallWhenTheFarEndIsHeard)
{
    // A stranger sends 1,000 packets a second from the moment the call is set up, in
    // sequence under one SSRC, so it proves itself before the far end says anything;
    // the far end's first packet comes 30 to 100 ms later. From then on only the far
    // end is heard.
    for (const int delay_ms : {40, 60, 100}) {
        scripted_call call;
        udp_peer stranger;
        tone_stream own{800.0, 0x66666666, 1, 0};
        tone_stream other{2000.0, 0x77777777, 1, 0};
        ASSERT_TRUE(call.run(3000, [&](int ms) {
            for (int i = 0; i < 20; ++i) {
                const auto q = other.next();
                stranger.send_to(call.b->port, q.data(), q.size());
            }
            if (ms >= delay_ms) {
                const auto p = own.next();
                call.far_end.send_to(call.b->port, p.data(), p.size());
            }
        }));
        const auto& pcm = call.heard();
        const auto w = levels(pcm, delay_ms + 400, 3000);
        EXPECT_GT(w.tone, 5300.0) << "far end after " << delay_ms << " ms";
        EXPECT_LT(w.stranger, 50.0) << "far end after " << delay_ms << " ms";
    }
}

TEST(StrangerMedia, TheRunningStreamCannotHoldOffItsSuccessor)
{
    // The far end's new stream starts while packets of the old one still come in between
    // (a proxy handing over): the new one plays once it proved itself.
    scripted_call call;
    tone_stream first{800.0, 0x11111111, 100, 5000};
    tone_stream second{1000.0, 0x22222222, 40000, 900000};
    ASSERT_TRUE(call.run(1000, [&](int) {
        const auto p = first.next();
        call.far_end.send_to(call.b->port, p.data(), p.size());
    }));
    ASSERT_TRUE(call.run(2000, [&](int) {
        const auto p = second.next();
        call.far_end.send_to(call.b->port, p.data(), p.size());
        const auto q = first.next();
        call.far_end.send_to(call.b->port, q.data(), q.size());
    }));
    const auto& pcm = call.heard();
    const size_t from = 1400 * 8, to = 3000 * 8;
    EXPECT_GT(tone_rms(pcm.data() + from, to - from, 1000.0), 3000.0);
}
