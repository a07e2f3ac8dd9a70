// The Conductor over a real voice engine: port binding (and binding before the port is
// advertised), codec choice, DTMF on the wire, statistics reads, and the 3 s tick as
// tables over scripted channel statistics (loss classes, stalls, bit-rate steps).
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/null_audio_device.h"
#include "engine/quality/emodel.h"
#include "localplatform/process/LoopbackPorts.h"
#include "engine_media/udp_peer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A port table of the test's own: `n` ports that are free now, each with the next two
// free too. The handset's table (15004, 20004...) is shared by every checkout on this
// machine, so no test counts on any of its ports being free.
std::vector<int> own_port_table(size_t n)
{
    std::vector<int> table;
    while (table.size() < n) {
        const int port = localplatform::free_media_port({});
        bool fresh = port > 0;
        for (int t : table)
            fresh = fresh && (port < t - 2 || port > t + 2);
        if (fresh)
            table.push_back(port);
    }
    return table;
}

// Scripted statistics for the tick.
struct scripted_probe final : conductor_channel_probe {
    bool remote_ok = true;
    int remote_fraction = 0;
    bool stats_ok = true;
    call_statistics stats;
    int buffer_ms = 40;
    std::string codec = "G729";
    int rate = 8000;
    int payload_len = 0;
    std::vector<int> rates_set;
    int remote_rtcp(remote_rtcp_data* d) override
    {
        d->fractionLost = static_cast<unsigned short>(remote_fraction);
        return remote_ok ? 0 : -1;
    }
    int rtcp_statistics(call_statistics* s) override
    {
        *s = stats;
        return stats_ok ? 0 : -1;
    }
    int network_stats(network_statistics* s) override
    {
        s->currentBufferSize = static_cast<unsigned short>(buffer_ms);
        return 0;
    }
    int send_codec(codec_inst* c) override
    {
        *c = make_codec_inst(0, codec.c_str(), 8000, 160, 1, rate);
        return 0;
    }
    int codec_bitrate(int* r) override
    {
        *r = rate;
        return 0;
    }
    int set_codec_bitrate(int r) override
    {
        rate = r;
        rates_set.push_back(r);
        return 0;
    }
    int set_payload_len(int samples) override
    {
        payload_len = samples;
        return 0;
    }
};

class ConductorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.device_factory = [] { return std::make_shared<null_audio_device>(); };
        options.bind_ip = "";
        options.run_threads = false; // the tick and the event timer are driven by hand
        options.port_table = own_port_table(3);
        Conductor::SetOptions(options);
        Conductor::ResetAdaptation();
        ASSERT_EQ(engine.Init(), 0);
        c = engine.conductor();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override { engine.Uninit(); }

    // A call as the core starts it: the codec, and what the session negotiated beside it.
    int start(int payload = 18, int telephone_events = 101, int comfort_noise = 13, const char* fmtp = "",
              const char* codec = "")
    {
        MediaStreamParams p;
        snprintf(p.codec_name, sizeof p.codec_name, "%s", codec);
        p.payload_type = payload;
        snprintf(p.remote_addr, sizeof p.remote_addr, "127.0.0.1");
        p.remote_port = peer.port();
        snprintf(p.fmtp, sizeof p.fmtp, "%s", fmtp);
        p.cn_payload_type = comfort_noise;
        p.telephone_event_payload_type = telephone_events;
        return engine.StartAudio(&p);
    }

    // The first `count` packets the far end receives (a packet for every 20 ms the channel
    // sends), or those that came within `timeout_ms`.
    std::vector<std::vector<uint8_t>> received(size_t count, int timeout_ms = 5000)
    {
        std::vector<std::vector<uint8_t>> all;
        pavo::test::waitFor(
            [&] {
                for (auto& pkt : peer.drain())
                    all.push_back(std::move(pkt));
                return all.size() >= count;
            },
            timeout_ms, 20);
        return all;
    }

    // The packets received until `count` of them come from the newest packet's source (a
    // late packet of a channel before has another), or `timeout_ms` passed.
    std::vector<std::vector<uint8_t>> received_from_newest(size_t count, int timeout_ms)
    {
        const auto ssrc = [](const std::vector<uint8_t>& p) {
            return p.size() >= 12 ? (uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11] : 0u;
        };
        std::vector<std::vector<uint8_t>> all;
        pavo::test::waitFor(
            [&] {
                for (auto& pkt : peer.drain())
                    all.push_back(std::move(pkt));
                return !all.empty() && size_t(std::count_if(all.begin(), all.end(), [&](const auto& p) {
                                           return ssrc(p) == ssrc(all.back());
                                       })) >= count;
            },
            timeout_ms, 20);
        return all;
    }

    // Every queued media event, oldest first.
    std::vector<MediaEvent> drain_events()
    {
        std::vector<MediaEvent> out;
        c->SetEventOutput([&out](int kind, int code, const char* text) {
            MediaEvent e;
            e.kind = kind;
            e.code = code;
            snprintf(e.text, sizeof e.text, "%s", text);
            out.push_back(e);
        });
        while (c->DeliverMediaEvent()) {
        }
        c->SetEventOutput(nullptr);
        return out;
    }

    static bool has(const std::vector<MediaEvent>& events, int kind, int code, const std::string& text)
    {
        for (const auto& e : events)
            if (e.kind == kind && e.code == code && text == e.text)
                return true;
        return false;
    }

    // The voice channel binds from `table` from now on.
    void use_ports(const std::vector<int>& table)
    {
        options.port_table = table;
        Conductor::SetOptions(options);
    }

    Conductor::options options;
    media_test::udp_peer peer;
    MirnEngine engine;
    Conductor* c = nullptr;
};

} // namespace

TEST_F(ConductorTest, BusyPortsAreSkippedInTableOrder)
{
    // The first two stand for ports other programs hold.
    localplatform::HeldPorts held(3);
    const std::vector<int> table = held.ports();
    ASSERT_EQ(table.size(), 3u);
    use_ports(table);
    held.let_go(table[2]);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(c->LocalPort(), table[2]);
}

TEST_F(ConductorTest, AllElevenTablePortsBusyBindsThePlusOnePort)
{
    localplatform::HeldPorts held(11);
    const std::vector<int> table = held.ports();
    ASSERT_EQ(table.size(), 11u);
    use_ports(table);
    held.let_go(table[0] + 1);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(c->LocalPort(), table[0] + 1);
}

TEST_F(ConductorTest, WithoutATableOfItsOwnTheChannelBindsFromTheHandsetTable)
{
    use_ports({});
    ASSERT_EQ(start(), 0);
    // 15004, 20004, ... 65004, or one of them + 1, + 2... where other programs hold them.
    const int port = c->LocalPort();
    EXPECT_GE(port, 15004);
    EXPECT_LE((port - 15004) % 5000, 100) << port;
}

TEST_F(ConductorTest, TheHandsetTablesPortCannotBeForeseen)
{
    // Call after call, the voice port is somewhere else in the table: a stranger cannot
    // aim at it before the offer names it.
    use_ports({});
    std::set<int> ports;
    for (int call = 0; call < 8; ++call) {
        const int port = engine.ReserveAudioPort();
        ASSERT_GT(port, 0);
        EXPECT_GE(port, 15004);
        EXPECT_LE((port - 15004) % 5000, 100) << port;
        ports.insert(port);
        MediaStreamParams p;
        p.payload_type = 18;
        snprintf(p.remote_addr, sizeof p.remote_addr, "127.0.0.1");
        p.remote_port = peer.port();
        p.local_port = port;
        ASSERT_EQ(engine.StartAudio(&p), 0);
        EXPECT_EQ(c->LocalPort(), port);
        engine.StopAudio();
    }
    EXPECT_GE(ports.size(), 4u);
}

TEST_F(ConductorTest, TheAdvertisedPortIsTheReceivingPortWhenTheFirstIsBusy)
{
    localplatform::HeldPorts held(2);
    const std::vector<int> table = held.ports();
    ASSERT_EQ(table.size(), 2u);
    use_ports(table);
    held.let_go(table[1]);
    // The core asks for the port before it writes its offer.
    const int advertised = engine.ReserveAudioPort();
    EXPECT_EQ(advertised, table[1]);
    EXPECT_EQ(engine.ReserveAudioPort(), advertised) << "a second ask keeps the bound port";
    MediaStreamParams p;
    p.payload_type = 18;
    snprintf(p.remote_addr, sizeof p.remote_addr, "127.0.0.1");
    p.remote_port = peer.port();
    p.local_port = advertised;
    ASSERT_EQ(engine.StartAudio(&p), 0);
    EXPECT_EQ(c->LocalPort(), advertised);
    // Media sent to the advertised port arrives: the first-packet event comes. A packet per
    // 20 ms until it does, which under the thread sanitizer on a loaded machine took up to 3 s.
    uint8_t rtp[22] = {0x80, 18, 0, 1, 0, 0, 0, 160, 1, 2, 3, 4};
    bool first = false;
    int sent = 0;
    pavo::test::waitFor(
        [&] {
            for (const auto& e : drain_events())
                first |= e.kind == 4 && e.code == 9;
            return first;
        },
        10000, 20,
        [&] {
            ++sent;
            rtp[2] = uint8_t(sent >> 8);
            rtp[3] = uint8_t(sent);
            peer.send_to(advertised, rtp, sizeof rtp);
        });
    EXPECT_TRUE(first);
}

TEST_F(ConductorTest, EachCallTellsItsDeviceAndEchoControlAndHowTheCancellerFared)
{
    // The engine's log (media events of kind 2, passed on as engine events of type 9): at
    // the call's start the device and the echo control's mode, at its end (here: the far
    // end said nothing) that the canceller did not converge. With echo control switched
    // off, the mode says so and nothing follows.
    const auto starts_with = [](const std::vector<MediaEvent>& events, int code, const std::string& text) {
        for (const auto& e : events)
            if (e.kind == 2 && e.code == code && std::string(e.text).rfind(text, 0) == 0)
                return true;
        return false;
    };
    ASSERT_EQ(start(), 0);
    auto events = drain_events();
    EXPECT_TRUE(has(events, 2, Conductor::kEchoControlStarted,
                    std::string("echo control: no sound device; ") + kSpeakerEchoControl.name));
    engine.StopAudio();
    events = drain_events();
    EXPECT_TRUE(starts_with(events, Conductor::kEchoControlNotConverged,
                            "echo control: the canceller did not converge in "));
    ASSERT_FALSE(events.empty());
    EXPECT_NE(std::string(events.back().text).find("(the far end talked 0.0 s; no echo heard)"), std::string::npos)
        << events.back().text;

    int32_t mode = 0;
    uint8_t switches[5] = {0, 1, 1, 0, 0};
    int32_t timeouts[2] = {20, 0};
    ASSERT_EQ(engine.SetRtpConfig(&mode, nullptr, switches, timeouts), 0);
    ASSERT_EQ(start(), 0);
    engine.StopAudio();
    events = drain_events();
    EXPECT_TRUE(has(events, 2, Conductor::kEchoControlStarted, "echo control: no sound device; off"));
    EXPECT_FALSE(starts_with(events, Conductor::kEchoControlNotConverged, ""));
}

TEST_F(ConductorTest, PayloadTypeTellsTheEstimatorItsCodec)
{
    struct Row {
        int payload;
        bool impaired;
    } rows[] = {{18, true}, {107, true}, {0, false}};
    for (const Row& r : rows) {
        ASSERT_EQ(start(r.payload), 0) << r.payload;
        EXPECT_EQ(emodel_codec_impairment() != 0, r.impaired) << r.payload;
        engine.StopAudio();
    }
    // 107 is told as 18: the same impairment.
    start(107);
    const int32_t ie107 = emodel_codec_impairment();
    engine.StopAudio();
    start(18);
    EXPECT_EQ(emodel_codec_impairment(), ie107);
    engine.StopAudio();
    // AMR under the session's own number is AMR all the same.
    start(108, 101, 13, "octet-align=1", "AMR");
    EXPECT_EQ(emodel_codec_impairment(), ie107);
}

TEST_F(ConductorTest, SecondStartKeepsTheChannelAndUnknownCodecHasNoSound)
{
    ASSERT_EQ(start(), 0);
    const int channel = c->channel();
    EXPECT_EQ(start(0), 0);
    EXPECT_EQ(c->channel(), channel);
    EXPECT_EQ(engine.GetState(), 3);
    EXPECT_EQ(engine.IsAudioStarted(), 1);
    engine.StopAudio();
    EXPECT_EQ(engine.GetState(), 2);
    EXPECT_EQ(start(77), -1);
    EXPECT_EQ(engine.IsAudioStarted(), 0);
}

TEST_F(ConductorTest, DtmfKeysAsTelephoneEventsOnTheWire)
{
    EXPECT_EQ(engine.SendDtmf('1'), -1) << "no channel";
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(engine.SendDtmf('e'), -1);
    ASSERT_EQ(engine.SendDtmf('a'), 0);
    int event = -1;
    pavo::test::waitFor(
        [&] {
            for (const auto& pkt : peer.drain())
                if (pkt.size() >= 16 && (pkt[1] & 0x7f) == 101)
                    event = pkt[12];
            return event >= 0;
        },
        2000, 20);
    EXPECT_EQ(event, 12);
}

TEST_F(ConductorTest, TelephoneEventsOnlyUnderTheirNegotiatedNumber)
{
    struct Row {
        int negotiated; // -1: the far end took none
        int dtmf_result;
    } rows[] = {{-1, -1}, {101, 0}, {96, 0}};
    for (const Row& r : rows) {
        ASSERT_EQ(start(18, r.negotiated, -1), 0);
        EXPECT_EQ(engine.SendDtmf('5'), r.dtmf_result) << r.negotiated;
        std::vector<int> types;
        // The first 400 ms of packets after the key (20 of them): an event goes out at once.
        const auto packets = received(20);
        ASSERT_GE(packets.size(), 20u) << r.negotiated;
        for (const auto& pkt : packets)
            if (pkt.size() >= 16 && (pkt[1] & 0x7f) != 18)
                types.push_back(pkt[1] & 0x7f);
        if (r.negotiated < 0) {
            EXPECT_TRUE(types.empty()) << "an event the far end did not take";
        } else {
            ASSERT_FALSE(types.empty()) << r.negotiated;
            for (int t : types)
                EXPECT_EQ(t, r.negotiated);
        }
        engine.StopAudio();
        peer.drain();
    }
}

TEST_F(ConductorTest, SilenceAndAmrGoOutAsTheSessionNegotiated)
{
    // The null device's microphone is silent: with comfort noise negotiated the silence
    // goes out as descriptors under its number; without, as codec frames. AMR's payload
    // form follows the far end's "octet-align".
    struct Row {
        const char* what;
        int payload;
        int comfort_noise;
        const char* fmtp;
        int expected_type;   // of every packet
        size_t payload_size; // 0: not checked
        int first_byte;      // -1: not checked
        const char* codec = "";  // the codec's name, for a payload number of the session's own
    } rows[] = {
        {"G.729 without CN", 18, -1, "annexb=no", 18, 20, -1},
        {"G.729 with CN 13", 18, 13, "annexb=no", 13, 0, -1},
        {"G.729 with CN 98", 18, 98, "", 98, 0, -1},
        {"AMR bandwidth-efficient", 107, -1, "", 107, 32, 0xF3},
        {"AMR octet-aligned", 107, -1, "octet-align=1", 107, 33, 0xF0},
        {"AMR octet-align=0", 107, -1, "mode-change-capability=2; octet-align=0", 107, 32, 0xF3},
        // AMR renumbered by the far end's answer, in either form.
        {"AMR octet-aligned under 108", 108, -1, "octet-align=1", 108, 33, 0xF0, "AMR"},
        {"AMR bandwidth-efficient under 96", 96, -1, "", 96, 32, 0xF3, "AMR"},
        {"107 named AMR", 107, -1, "octet-align=1", 107, 33, 0xF0, "AMR"},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(start(r.payload, 101, r.comfort_noise, r.fmtp, r.codec), 0) << r.what;
        // As many packets as the device's first 300 ms give, however late the channel starts.
        const auto packets = received_from_newest(3, 3000);
        ASSERT_GT(packets.size(), 1u) << r.what;
        // A late packet of the row before (another channel, another SSRC) is not this row's.
        const auto ssrc = [](const std::vector<uint8_t>& p) {
            return p.size() >= 12 ? (uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11] : 0u;
        };
        for (const auto& pkt : packets) {
            if (ssrc(pkt) != ssrc(packets.back()))
                continue;
            ASSERT_GT(pkt.size(), 12u) << r.what;
            EXPECT_EQ(pkt[1] & 0x7f, r.expected_type) << r.what;
            if (r.payload_size != 0) {
                EXPECT_EQ(pkt.size() - 12, r.payload_size) << r.what;
            }
            if (r.first_byte >= 0) {
                EXPECT_EQ(pkt[12], r.first_byte) << r.what;
            }
        }
        engine.StopAudio();
        peer.drain();
    }
}

TEST_F(ConductorTest, SilkIsReportedUnavailableByNameByNumberAndInTheCodecList)
{
    // No SILK library in this build: nothing may offer or pick it.
    EXPECT_EQ(engine.IsCodecSupported("SILK", false), 0);
    EXPECT_EQ(engine.IsCodecSupported("silk", false), 0);
    EXPECT_EQ(engine.IsCodecSupported("106", true), 0);
    MediaCodecList list;
    const int n = engine.GetCodecList(&list);
    ASSERT_GT(n, 0);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i)
        names.insert(list.codecs[i].name);
    EXPECT_EQ(names.count("SILK"), 0u);
    EXPECT_EQ(names, (std::set<std::string>{"PCMU", "PCMA", "AMR", "G729", "CN", "telephone-event"}));
}

TEST_F(ConductorTest, CodecQueriesAndRtpConfig)
{
    EXPECT_EQ(engine.IsCodecSupported("amr", false), 1);
    EXPECT_EQ(engine.IsCodecSupported("107", true), 1);
    EXPECT_EQ(engine.IsCodecSupported("g729", false), 1);
    EXPECT_EQ(engine.IsCodecSupported("55", true), 0);
    MediaCodecList list;
    const int n = engine.GetCodecList(&list);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 20);
    EXPECT_EQ(list.count, n);
    EXPECT_EQ(engine.GetRtpConfig(nullptr, nullptr, nullptr, nullptr), 0);
    const int32_t mode = 1;
    EXPECT_EQ(engine.SetRtpConfig(&mode, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(c->EstimatorEnabled()) << "the packet mode leaves the estimator switch alone";
    int32_t out_mode = 0;
    uint8_t sw[5];
    int32_t to[2];
    EXPECT_EQ(engine.GetRtpConfig(&out_mode, nullptr, sw, to), 0);
    EXPECT_EQ(out_mode, 1);
    EXPECT_EQ(to[0], 20);
    char version[16];
    EXPECT_EQ(engine.GetVersion(version), 0);
    EXPECT_STREQ(version, "k_v2.2.0");
}

TEST_F(ConductorTest, StatisticsReadsAreDestructive)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->stats.rttMs = 80;
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(), 0);
    c->Process();
    MediaStatistics s;
    ASSERT_EQ(engine.GetStatistics(&s), 0);
    EXPECT_EQ(s.groups[0].valid, 1);
    EXPECT_GT(s.groups[0].last, 3.5) << "MOS of a clean G.729 call";
    EXPECT_LT(s.groups[0].last, 4.5);
    EXPECT_EQ(s.groups[1].valid, 1);
    EXPECT_DOUBLE_EQ(s.groups[1].last, 80);
    ASSERT_EQ(engine.GetStatistics(&s), 0);
    for (const auto& g : s.groups)
        EXPECT_EQ(g.valid, 0);
}

TEST_F(ConductorTest, FirstFeedWaitsForARoundTripButAtMostFourTicks)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->stats.rttMs = 0;
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(), 0);
    MediaStatistics s;
    engine.GetStatistics(&s);
    for (int tick = 1; tick <= 4; ++tick) {
        probe->stats.packetsSent = tick;
        c->UpdateCallStatistics();
    }
    engine.GetStatistics(&s);
    EXPECT_EQ(s.groups[0].count, 0) << "four ticks without a round trip are skipped";
    c->UpdateCallStatistics();
    engine.GetStatistics(&s);
    EXPECT_EQ(s.groups[0].count, 1) << "the fifth feeds anyway";
}

TEST_F(ConductorTest, LossClassesAndLossEvents)
{
    struct Row {
        int fraction;
        int quality;
        bool loss_event;
    } rows[] = {
        {0, 1, false}, {13, 1, true}, {15, 1, true}, {16, 0, true}, {40, 0, true}, {41, 2, true}, {128, 2, true},
    };
    for (const Row& r : rows) {
        auto probe = std::make_shared<scripted_probe>();
        probe->remote_fraction = 0;
        probe->stats.fractionLost = static_cast<unsigned short>(r.fraction);
        probe->stats.rttMs = 50;
        c->SetChannelProbe(probe);
        ASSERT_EQ(start(), 0);
        probe->stats.packetsSent = 1;
        probe->stats.packetsReceived = 1;
        // Make the first tick differ from the last reported values (0, 0) also for 0 %.
        if (r.fraction == 0)
            probe->remote_ok = false;
        drain_events();
        c->UpdateCallStatistics();
        const auto events = drain_events();
        const int d = r.fraction * 100 / 256;
        const int u = r.fraction == 0 ? -1 : 0;
        char quality[128];
        snprintf(quality, sizeof quality, "uplink_Lostrate=%d dnlink_Lostrate=%d rttMs=50", u, d);
        EXPECT_TRUE(has(events, 3, r.quality, quality)) << r.fraction;
        char loss[128];
        snprintf(loss, sizeof loss, "dnlink lostrate:dnlink lostrate = %d\n", d);
        EXPECT_EQ(has(events, 6, 12, loss), r.loss_event) << r.fraction;
        // The same values again: no quality event.
        probe->stats.packetsSent = 2;
        probe->stats.packetsReceived = 2;
        c->UpdateCallStatistics();
        for (const auto& e : drain_events())
            EXPECT_NE(e.kind, 3) << r.fraction;
        engine.StopAudio();
    }
}

TEST_F(ConductorTest, UplinkLossOfFivePercentIsReported)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->remote_fraction = 13; // 5 %
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(), 0);
    drain_events();
    probe->stats.packetsSent = 1;
    probe->stats.packetsReceived = 1;
    c->UpdateCallStatistics();
    EXPECT_TRUE(has(drain_events(), 6, 12, "uplink lostrate:uplink lostrate = 5\n"));
}

TEST_F(ConductorTest, StallsAreReportedOnceUntilPacketsFlowAgain)
{
    auto probe = std::make_shared<scripted_probe>();
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(), 0);
    drain_events();
    const char* up = "uplink singlepass:maybe network problem\n";
    const char* down = "dnlink singlepass:maybe network problem\n";
    struct Tick {
        int sent, received;
        bool up_stall, down_stall;
    } ticks[] = {
        {10, 10, false, false}, // first reading: counters moved from -1
        {10, 20, true, false},  // nothing sent since
        {10, 30, false, false}, // reported once only
        {11, 30, false, true},  // sending again; nothing received
        {11, 30, true, false},  // stops again: reported anew
    };
    int i = 0;
    for (const Tick& t : ticks) {
        probe->stats.packetsSent = uint64_t(t.sent);
        probe->stats.packetsReceived = uint64_t(t.received);
        c->UpdateCallStatistics();
        const auto events = drain_events();
        EXPECT_EQ(has(events, 1, 6, up), t.up_stall) << i;
        EXPECT_EQ(has(events, 6, 12, up), t.up_stall) << i;
        EXPECT_EQ(has(events, 6, 12, down), t.down_stall) << i;
        ++i;
    }
}

TEST_F(ConductorTest, SilkRateStepsDownAtOnceAndClimbsBackOneStepPerThirdTick)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->codec = "SILK";
    probe->rate = 16000;
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(), 0);
    probe->remote_fraction = 255;
    for (int tick = 0; tick < 3; ++tick)
        c->AdaptBitrate();
    // Sampled once (2nd tick): m = 307 * 255 >> 10 = 76.
    EXPECT_EQ(Conductor::SmoothedLoss(), 76);
    EXPECT_EQ(probe->rates_set, std::vector<int>({12000}));
    probe->remote_fraction = 0;
    for (int tick = 0; tick < 30 && probe->rate != 16000; ++tick)
        c->AdaptBitrate();
    EXPECT_EQ(probe->rates_set, std::vector<int>({12000, 14000, 16000}));
}

TEST_F(ConductorTest, AmrStepsAmongItsModes)
{
    struct Row {
        int rate, fraction;
        int expected; // 0: unchanged
    } rows[] = {
        {6700, 0, 7950}, {7950, 0, 12200}, {12200, 0, 0}, {12200, 255, 6700}, {7950, 255, 6700}, {6700, 255, 0},
    };
    for (const Row& r : rows) {
        Conductor::ResetAdaptation();
        auto probe = std::make_shared<scripted_probe>();
        probe->codec = "amr";
        probe->rate = r.rate;
        probe->remote_fraction = r.fraction;
        c->SetChannelProbe(probe);
        ASSERT_EQ(start(107), 0);
        for (int tick = 0; tick < 3; ++tick)
            c->AdaptBitrate();
        EXPECT_EQ(probe->rates_set.empty() ? 0 : probe->rates_set[0], r.expected) << r.rate << "/" << r.fraction;
        engine.StopAudio();
    }
}

TEST_F(ConductorTest, G729NeverChangesRateButSetsTheEstimatorClass)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->remote_fraction = 0;
    c->SetChannelProbe(probe);
    ASSERT_EQ(start(18), 0);
    emodel_set_codec_class(0);
    const int32_t clean = emodel_codec_impairment();
    for (int tick = 0; tick < 12; ++tick)
        c->AdaptBitrate();
    EXPECT_TRUE(probe->rates_set.empty());
    emodel_set_codec_class(5);
    const int32_t class5 = emodel_codec_impairment();
    EXPECT_NE(clean, class5);
}

TEST_F(ConductorTest, LowPayloadModePinsAmrOnceAtTheFirstTick)
{
    auto probe = std::make_shared<scripted_probe>();
    probe->codec = "AMR";
    probe->rate = 6700;
    probe->remote_fraction = 255;
    c->SetChannelProbe(probe);
    const int32_t mode = 1;
    const int32_t timeouts[2] = {20, 1};
    ASSERT_EQ(engine.SetRtpConfig(&mode, nullptr, nullptr, timeouts), 0);
    ASSERT_EQ(start(107), 0);
    c->AdaptBitrate();
    EXPECT_EQ(probe->rates_set, std::vector<int>({12200}));
    EXPECT_EQ(probe->payload_len, 160);
    for (int tick = 0; tick < 9; ++tick)
        c->AdaptBitrate();
    EXPECT_EQ(probe->rates_set, std::vector<int>({12200})) << "later ticks change nothing";
}

TEST_F(ConductorTest, FirstPacketAndTimeoutReportsBecomeMediaEvents)
{
    c->CallbackOnError(3, 8182);
    c->CallbackOnError(3, 8035);
    c->CallbackOnError(3, 1234);
    const auto events = drain_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 4);
    EXPECT_EQ(events[0].code, 9);
    EXPECT_STREQ(events[0].text, "Channel[3]RTP recevied!!!\n");
    EXPECT_EQ(events[1].kind, 0);
    EXPECT_EQ(events[1].code, 3);
    EXPECT_STREQ(events[1].text, "Channel[3]RTP timeout!!!\n");
}

TEST(ConductorKeepAlive, MicrophoneFailureSendsComfortNoiseAndNamesTheMicrophone)
{
    Conductor::options o;
    o.device_factory = [] {
        null_audio_device::options d;
        d.microphone_fails = true;
        return std::make_shared<null_audio_device>(d);
    };
    o.run_threads = false;
    Conductor::SetOptions(o);
    MirnEngine engine;
    ASSERT_EQ(engine.Init(), 0);
    Conductor* c = engine.conductor();
    ASSERT_EQ(c->engine_init_result(), 2);
    media_test::udp_peer peer;
    MediaStreamParams p;
    p.payload_type = 18;
    snprintf(p.remote_addr, sizeof p.remote_addr, "127.0.0.1");
    p.remote_port = peer.port();
    ASSERT_EQ(engine.StartAudio(&p), 0);
    // The ten are sent before StartAudio returns, and nothing else sends them here (no
    // tick thread): once ten have arrived there is no later one to wait for.
    int keep_alive = 0;
    pavo::test::waitFor(
        [&] {
            for (const auto& pkt : peer.drain())
                if (pkt.size() == 21 && memcmp(pkt.data(), Conductor::kKeepAlivePacket, 21) == 0)
                    ++keep_alive;
            return keep_alive >= 10;
        },
        5000, 0);
    for (const auto& pkt : peer.drain())
        if (pkt.size() == 21 && memcmp(pkt.data(), Conductor::kKeepAlivePacket, 21) == 0)
            ++keep_alive;
    EXPECT_EQ(keep_alive, 10);
    auto probe = std::make_shared<scripted_probe>();
    c->SetChannelProbe(probe);
    c->UpdateCallStatistics();
    c->UpdateCallStatistics();
    std::vector<std::string> texts;
    std::vector<int> codes;
    c->SetEventOutput([&](int kind, int code, const char* text) {
        if (kind == 1)
            codes.push_back(code);
        texts.push_back(text);
    });
    while (c->DeliverMediaEvent()) {
    }
    EXPECT_EQ(texts.front(), "audio device fail:audio device initialization fail");
    EXPECT_EQ(codes, std::vector<int>({5}));
    engine.Uninit();
}
