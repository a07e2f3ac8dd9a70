/*
 * Drives the voice engine on a hand-moved clock and checks the bytes it puts on a loopback UDP
 * socket, then runs one long call between two engines. A sender_fixture binds and starts an engine
 * aimed at a plain peer. A test moves time with run, collects what arrived with drain and reads
 * the header fields from the raw bytes. Reports from the engine take the other way, through an
 * observer registered on it. The compact packet mode is also set through a function that takes no
 * engine, so it has to be put back to 0 before the next test.
 */
#include "engine/media/codec_db.h"
#include "engine/media/compact_header.h"
#include "engine/media/telephone_event.h"
#include "engine/media/wav_file.h"
#include "engine_harness.h"
#include "tone_analysis.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace media_test;

namespace {

// Keeps the reports as channel and code pairs in the order they came, behind a mutex so that a
// test can read them while the engine is running.
class recording_observer : public voice_engine_observer {
public:
    void CallbackOnError(int channel, int code) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.emplace_back(channel, code);
    }
    // Returns a copy and clears nothing, so the sizes a test sees add up over its whole run.
    std::vector<std::pair<int, int>> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;
};

// One engine sending a tone (or silence) to a plain UDP peer.
struct sender_fixture {
    // Leaves the engine receiving, playing and sending, with no time passed yet. The checks are
    // EXPECT because gtest's ASSERT returns from the function, which a constructor does not allow.
    explicit sender_fixture(const char* codec, int packet_mode = 0, bool silent = false)
        : clock(std::make_shared<manual_media_clock>()),
          side(clock, silent ? "" : tone_file(), "")
    {
        EXPECT_EQ(side.engine->Init(), 0);
        side.channel = side.engine->CreateChannel();
        side.port = bind_free_port(*side.engine, side.channel);
        EXPECT_EQ(side.engine->SetSendDestination(side.channel, peer.port(), "127.0.0.1"), 0);
        EXPECT_EQ(side.engine->SetSendCodec(side.channel, codec_named(codec)), 0);
        EXPECT_EQ(side.engine->SetPacketMode(side.channel, packet_mode), 0);
        EXPECT_EQ(side.engine->StartReceive(side.channel), 0);
        EXPECT_EQ(side.engine->StartPlayout(side.channel), 0);
        EXPECT_EQ(side.engine->StartSend(side.channel), 0);
    }
    // The engine ends first, so it no longer sends when the mode shared with later fixtures goes
    // back to 0.
    ~sender_fixture()
    {
        side.engine->Terminate();
        compact_set_packet_mode(0);
    }
    static std::string tone_file()
    {
        const std::string path = temp_path("wire_tone.wav");
        // Three seconds of tone, longer than the 500 ms that the longest test sending it runs.
        wav_write(path, 8000, 1, make_tone(600, 6000, 8000 * 3));
        return path;
    }
    bool run(int ms) { return run_for(*clock, {side.device.get()}, ms); }

    // Members are built in this order: side takes the clock, and the constructor body needs the
    // peer's port.
    std::shared_ptr<manual_media_clock> clock;
    udp_peer peer;
    engine_side side;
};

// Reads a header of 12 bytes, with no room for contributing sources or an extension. It keeps a
// reference, so the packet must outlive the view, and a packet under 12 bytes would make
// payload_len wrap to a huge value.
struct rtp_view {
    explicit rtp_view(const std::vector<uint8_t>& p) : p(p) {}
    int pt() const { return p[1] & 0x7F; }
    bool marker() const { return p[1] & 0x80; }
    uint16_t seq() const { return uint16_t((p[2] << 8) | p[3]); }
    // The first byte is widened before its shift, since as a plain int a value of 0x80 or more
    // would run into the sign bit.
    uint32_t ts() const { return (uint32_t(p[4]) << 24) | (p[5] << 16) | (p[6] << 8) | p[7]; }
    const uint8_t* payload() const { return p.data() + 12; }
    size_t payload_len() const { return p.size() - 12; }
    const std::vector<uint8_t>& p;
};

}  // namespace

TEST(Wire, DtmfFiveGoesOutAsTelephoneEvents)
{
    sender_fixture f("G729");
    ASSERT_TRUE(f.run(100));
    // Drops the speech packets sent so far, so that the next drain starts with the event.
    f.peer.drain();
    ASSERT_EQ(telephone_event_of_key('5'), 5);
    ASSERT_EQ(f.side.engine->SetSendTelephoneEventPayloadType(f.side.channel, 101), 0);
    // A tone of 160 ms at volume 10. At 8000 Hz that is 1280 timestamp units, or eight packets of
    // 160.
    ASSERT_EQ(f.side.engine->SendTelephoneEvent(f.side.channel, telephone_event_of_key('5'), true, 160, 10), 0);
    ASSERT_TRUE(f.run(400));
    std::vector<telephone_event> events;
    std::vector<bool> markers;
    std::vector<uint32_t> stamps;
    for (const auto& p : f.peer.drain()) {
        ASSERT_GE(p.size(), 12u);
        rtp_view v(p);
        // Speech may share the stream, so only the payload type set above is looked at.
        if (v.pt() != 101)
            continue;
        auto ev = telephone_event_read(v.payload(), v.payload_len());
        ASSERT_TRUE(ev);
        events.push_back(*ev);
        markers.push_back(v.marker());
        stamps.push_back(v.ts());
    }
    // 20 ms packets: durations 160 .. 1120, then the end (1280 = 160 ms) three times.
    ASSERT_EQ(events.size(), 10u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].event, 5);
        EXPECT_EQ(events[i].volume, 10);
        // Packet 0 says 160 and packet 6 says 1120. From packet 7 on the value stays at 1280, as
        // packets 8 and 9 repeat the end.
        EXPECT_EQ(events[i].duration, std::min<size_t>(160 * (i + 1), 1280)) << i;
        EXPECT_EQ(events[i].end, i >= 7) << i;
        EXPECT_EQ(markers[i], i == 0) << i;
        // The whole event keeps the timestamp of its start; the growing duration tells how far it
        // has come.
        EXPECT_EQ(stamps[i], stamps[0]);
    }
    // Bad keys and events are refused.
    EXPECT_EQ(telephone_event_of_key('e'), -1);
    EXPECT_EQ(telephone_event_of_key('a'), 12);
    EXPECT_EQ(f.side.engine->SendTelephoneEvent(f.side.channel, 17), -1);
    EXPECT_EQ(f.side.engine->SendTelephoneEvent(f.side.channel, -1), -1);
}

TEST(Wire, PacketModeSendsCompactG729AndFullAmr)
{
    {
        // Each case has a block of its own, so one fixture is torn down and the mode reset before
        // the next begins.
        sender_fixture f("G729", 1);
        ASSERT_TRUE(f.run(200));
        auto packets = f.peer.drain();
        ASSERT_GE(packets.size(), 8u);
        for (const auto& p : packets) {
            ASSERT_EQ(p.size(), 24u);  // 4-byte header and two G.729 frames
            EXPECT_EQ(p[0] & 0xFC, 0xC0);
        }
        // Consecutive packets carry consecutive sequence numbers and 2 units apart.
        const auto seq = [](const std::vector<uint8_t>& p) { return ((p[0] & 3) << 10) | (p[1] << 2) | (p[2] >> 6); };
        // The low six bits of byte 2 and all of byte 3 make a 14-bit count. It grows by 2 for a 20
        // ms packet, so one unit is 10 ms.
        const auto units = [](const std::vector<uint8_t>& p) { return ((p[2] & 0x3F) << 8) | p[3]; };
        for (size_t i = 1; i < packets.size(); ++i) {
            EXPECT_EQ(seq(packets[i]), seq(packets[i - 1]) + 1);
            EXPECT_EQ(units(packets[i]), units(packets[i - 1]) + 2);
        }
    }
    {
        sender_fixture f("G729", 0);
        ASSERT_TRUE(f.run(100));
        // 12 bytes of header and the same 20 bytes of speech.
        for (auto& p : f.peer.drain())
            EXPECT_EQ(p.size(), 32u);  // the normal header once packet mode is off
    }
    {
        sender_fixture f("AMR", 1);
        ASSERT_TRUE(f.run(200));
        auto packets = f.peer.drain();
        ASSERT_GE(packets.size(), 8u);
        for (const auto& p : packets) {
            // Version 2 with no padding, extension or sources: AMR keeps the full header although
            // packet mode is on.
            EXPECT_EQ(p[0], 0x80);
            EXPECT_EQ(p[1] & 0x7F, 107);
        }
    }
}

TEST(Wire, FirstPacketTimeoutAndRestartReports)
{
    sender_fixture f("PCMU", 0, true);
    recording_observer obs;
    f.side.engine->RegisterVoiceEngineObserver(obs);
    ASSERT_EQ(f.side.engine->SetPacketTimeoutNotification(f.side.channel, true, 2), 0);
    const auto send_from_peer = [&](uint16_t seq, size_t payload) {
        // Payload type 0 is PCMU. The timestamp field simply repeats the sequence number, and the
        // last four bytes are a fixed source number.
        std::vector<uint8_t> p = {0x80, 0, uint8_t(seq >> 8), uint8_t(seq), 0, 0, uint8_t(seq >> 8), uint8_t(seq), 1, 2, 3, 4};
        p.insert(p.end(), payload, 0xFF);
        f.peer.send_to(f.side.port, p.data(), p.size());
    };
    ASSERT_TRUE(f.run(100));
    EXPECT_TRUE(obs.taken().empty());
    send_from_peer(1, 0);  // a keep-alive without payload reports nothing
    ASSERT_TRUE(f.run(100));
    EXPECT_TRUE(obs.taken().empty());
    for (uint16_t s = 2; s < 6; ++s) {
        send_from_peer(s, 160);
        ASSERT_TRUE(f.run(20));
    }
    ASSERT_TRUE(f.run(200));
    ASSERT_EQ(obs.taken().size(), 1u);
    EXPECT_EQ(obs.taken()[0], std::make_pair(f.side.channel, 8182));
    // With the 220 ms already run since the last packet, this makes 2320 ms of silence, past the 2
    // s limit set above.
    ASSERT_TRUE(f.run(2100));
    ASSERT_EQ(obs.taken().size(), 2u);
    EXPECT_EQ(obs.taken()[1].second, 8035);
    ASSERT_TRUE(f.run(1000));
    EXPECT_EQ(obs.taken().size(), 2u);  // one report per time-out
    for (uint16_t s = 6; s < 10; ++s) {
        send_from_peer(s, 160);
        ASSERT_TRUE(f.run(20));
    }
    ASSERT_TRUE(f.run(200));
    ASSERT_EQ(obs.taken().size(), 3u);
    // Packets coming back after the time-out are reported with a code of their own, not with the
    // 8182 of the first packet.
    EXPECT_EQ(obs.taken()[2].second, 8082);
    // The observer is declared after the fixture and so destroyed before it, while the engine
    // still has to terminate.
    f.side.engine->DeRegisterVoiceEngineObserver();
}

TEST(Wire, KeepAliveGoesOutUnchangedOnTheRtpSocket)
{
    sender_fixture f("G729", 1, true);
    // Stops the engine's own packets and then empties the peer, so that the raw packet is the one
    // thing left to arrive.
    f.side.engine->StopSend(f.side.channel);
    f.peer.drain();
    const uint8_t keepalive[21] = {0x80, 0x0d, 0x02, 0x38, 0xed, 0xc0, 0xb8, 0x09, 0x70, 0x3c, 0x46,
                                   0x50, 0x45, 0x86, 0x67, 0xa5, 0x8a, 0x7a, 0x76, 0x7b, 0x9c};
    ASSERT_EQ(f.side.engine->SendRawPacket(f.side.channel, keepalive, sizeof(keepalive)), 0);
    std::vector<std::vector<uint8_t>> got;
    // The clock stands still here, as the raw packet needs no audio step. The result is kept
    // inside the condition because drain takes the packets away.
    pavo::test::waitFor([&] { return !(got = f.peer.drain()).empty(); }, 100, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::vector<uint8_t>(keepalive, keepalive + 21));
}

TEST(LoopbackCall, PacketModeCallLongerThanTheSequenceWrapKeepsItsAudio)
{
    // Compact sequence numbers wrap after 1024 packets (20.48 s of 20 ms packets) and the
    // timestamp units after 16384 (163.84 s); the call runs past both.
    auto clock_a = std::make_shared<manual_media_clock>();
    auto clock_b = std::make_shared<manual_media_clock>();
    const std::string in = temp_path("long_tone.wav");
    const std::string out = temp_path("long_heard.wav");
    // 172 s of tone for a 170 s run, so the input does not end before the call.
    const auto tone = make_tone(800.0, 8000.0, 8000 * 172);
    ASSERT_TRUE(wav_write(in, 8000, 1, tone));
    {
        // This block ends both engines and their devices before the recording is read back.
        engine_side a(clock_a, in, "");
        engine_side b(clock_b, "", out);
        // Both ports must be bound before the destinations are set, since each side needs the
        // other's.
        for (auto* s : {&a, &b}) {
            ASSERT_EQ(s->engine->Init(), 0);
            s->channel = s->engine->CreateChannel();
            s->port = bind_free_port(*s->engine, s->channel);
            ASSERT_GT(s->port, 0);
        }
        a.engine->SetSendDestination(a.channel, b.port, "127.0.0.1");
        b.engine->SetSendDestination(b.channel, a.port, "127.0.0.1");
        for (auto* s : {&a, &b}) {
            ASSERT_EQ(s->engine->SetSendCodec(s->channel, codec_named("G729")), 0);
            ASSERT_EQ(s->engine->SetPacketMode(s->channel, 1), 0);
            ASSERT_EQ(s->engine->StartReceive(s->channel), 0);
            ASSERT_EQ(s->engine->StartPlayout(s->channel), 0);
        }
        ASSERT_EQ(a.engine->StartSend(a.channel), 0);
        // The sender comes first, so its packet has left before the receiver plays the same 20 ms.
        // 170000 ms make 8500 steps, and the limits below leave 100 packets of slack.
        ASSERT_TRUE(run_in_turn({{clock_a.get(), a.device.get()}, {clock_b.get(), b.device.get()}}, 170000));
        call_statistics stats;
        ASSERT_EQ(b.engine->GetRTCPStatistics(b.channel, &stats), 0);
        EXPECT_GE(stats.packetsReceived, 8400u);
        EXPECT_LT(stats.cumulativeLost, 10u);  // the wrap is no loss
        // More than the compact header can count, so the receiver must have carried the number on
        // across the wraps.
        EXPECT_GE(stats.extendedMax, 8400u);
        a.engine->Terminate();
        b.engine->Terminate();
        compact_set_packet_mode(0);
    }
    wav_audio heard;
    ASSERT_TRUE(wav_read(out, heard));
    ASSERT_GE(heard.samples.size(), 8000u * 169);
    // Every second after the start still carries the tone.
    for (int second = 2; second < 169; ++second) {
        const int16_t* s = heard.samples.data() + 8000 * second;
        // Compares the strength at 800 Hz with one second of the source; 0.8 leaves room for what
        // the codec changes.
        const double ratio = tone_rms(s, 8000, 800.0) / tone_rms(tone.data() + 8000, 8000, 800.0);
        EXPECT_GT(ratio, 0.8) << "second " << second;
    }
}

TEST(Wire, SequenceAndTimestampStartAtRandomValuesAndRunOnFromThere)
{
    // Four calls' first packets: a party off the path cannot know where a stream starts.
    std::vector<uint16_t> first_seq;
    std::vector<uint32_t> first_ts;
    for (int call = 0; call < 4; ++call) {
        // A new engine for each call, so each stream picks its start afresh.
        sender_fixture f("G729");
        ASSERT_TRUE(f.run(200));
        const auto packets = f.peer.drain();
        ASSERT_GE(packets.size(), 8u);
        first_seq.push_back(rtp_view(packets[0]).seq());
        first_ts.push_back(rtp_view(packets[0]).ts());
        for (size_t i = 1; i < packets.size(); ++i) {
            rtp_view prev(packets[i - 1]), cur(packets[i]);
            // The cast lets 65535 be followed by 0, as a random start may lie just below the wrap.
            EXPECT_EQ(cur.seq(), uint16_t(prev.seq() + 1)) << i;
            EXPECT_EQ(cur.ts(), prev.ts() + 160u) << i;
        }
    }
    const auto all_same = [](const auto& v) { return std::all_of(v.begin(), v.end(), [&](auto x) { return x == v[0]; }); };
    // Single values may coincide by chance, so the test fails only if all four calls start alike.
    EXPECT_FALSE(all_same(first_seq)) << first_seq[0];
    EXPECT_FALSE(all_same(first_ts)) << first_ts[0];
    EXPECT_TRUE(std::any_of(first_ts.begin(), first_ts.end(), [](uint32_t t) { return t != 0; }));
}
