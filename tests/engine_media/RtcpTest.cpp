#include "engine/media/codec_db.h"
#include "engine/media/compact_header.h"
#include "engine/media/rtcp_report.h"
#include "engine_harness.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/time.h>

#include <chrono>

using namespace media_test;

namespace {

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

// A receiver report from `ssrc` with one block about `about`.
std::vector<uint8_t> receiver_report(uint32_t ssrc, uint32_t about, uint8_t fraction, uint32_t lsr = 0, uint32_t dlsr = 0)
{
    std::vector<uint8_t> p = {0x81, 201, 0, 7};
    put32(p, ssrc);
    put32(p, about);
    p.push_back(fraction);
    p.push_back(0);
    p.push_back(0);
    p.push_back(3);
    put32(p, 1000);
    put32(p, 12);
    put32(p, lsr);
    put32(p, dlsr);
    return p;
}

uint32_t ntp_middle_now()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const uint64_t sec = uint64_t(tv.tv_sec) + 2208988800ull;
    return uint32_t(((sec & 0xFFFF) << 16) | (((uint64_t(tv.tv_usec) << 16) / 1000000) & 0xFFFF));
}

}  // namespace

TEST(RtcpReports, ParsesSenderAndReceiverReports)
{
    std::vector<uint8_t> sr = {0x81, 200, 0, 12};
    for (uint32_t v : {0xAABBCCDDu, 1u, 2u, 3u, 4u, 5u})
        put32(sr, v);
    auto block = receiver_report(0, 0x11111111, 64);
    sr.insert(sr.end(), block.begin() + 8, block.end());
    auto rr = receiver_report(0x22222222, 0x33333333, 26, 0x1234, 0x10);
    rr[4 + 4 + 5] = 0xFF;  // cumulative lost -1 (24-bit two's complement)
    rr[4 + 4 + 6] = 0xFF;
    rr[4 + 4 + 7] = 0xFF;
    std::vector<uint8_t> compound = sr;
    compound.insert(compound.end(), rr.begin(), rr.end());
    const std::vector<uint8_t> sdes = {0x81, 202, 0, 1, 0, 0, 0, 0};
    compound.insert(compound.end(), sdes.begin(), sdes.end());
    const auto reports = rtcp_parse_reports(compound.data(), compound.size());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].is_sender_report);
    EXPECT_EQ(reports[0].ssrc, 0xAABBCCDDu);
    EXPECT_EQ(reports[0].ntp_msw, 1u);
    EXPECT_EQ(reports[0].octet_count, 5u);
    ASSERT_EQ(reports[0].blocks.size(), 1u);
    EXPECT_EQ(reports[0].blocks[0].fraction_lost, 64);
    EXPECT_EQ(reports[0].blocks[0].cumulative_lost, 3);
    EXPECT_FALSE(reports[1].is_sender_report);
    EXPECT_EQ(reports[1].blocks[0].cumulative_lost, -1);
    EXPECT_EQ(reports[1].blocks[0].last_sr, 0x1234u);

    // A length that runs past the datagram, or a count that does not fit: what came
    // before is kept, nothing is read beyond the end.
    auto cut = compound;
    cut.resize(sr.size() + 10);
    EXPECT_EQ(rtcp_parse_reports(cut.data(), cut.size()).size(), 1u);
    auto lying = rr;
    lying[0] = 0x85;  // five blocks claimed, one present
    EXPECT_TRUE(rtcp_parse_reports(lying.data(), lying.size()).empty());
    EXPECT_TRUE(rtcp_parse_reports(nullptr, 10).empty());
}

TEST(RtcpReports, PacketModeTakesReportsOnAnySsrc)
{
    auto clock = std::make_shared<manual_media_clock>();
    engine_side side(clock, "", "");
    ASSERT_EQ(side.engine->Init(), 0);
    side.channel = side.engine->CreateChannel();
    side.port = bind_free_port(*side.engine, side.channel);
    udp_peer peer;
    codec_inst g729;
    ACMCodecDB::Codec(ACMCodecDB::CodecId("G729", 8000, 1), &g729);
    ASSERT_EQ(side.engine->SetSendDestination(side.channel, peer.port(), "127.0.0.1"), 0);
    ASSERT_EQ(side.engine->SetSendCodec(side.channel, g729), 0);
    ASSERT_EQ(side.engine->StartReceive(side.channel), 0);
    ASSERT_EQ(side.engine->StartPlayout(side.channel), 0);
    unsigned int own = 0;
    ASSERT_EQ(side.engine->GetSendSSRC(side.channel, &own), 0);

    // Sends `report` and plays on (the channel reads its reports as it plays) until the
    // channel has one of the far end's: false when none came.
    remote_rtcp_data remote;
    const auto deliver = [&](const std::vector<uint8_t>& report, unsigned short fraction) {
        peer.send_to(side.port + 1, report.data(), report.size());
        bool stuck = false;
        const bool read = pavo::test::waitFor(
            [&] {
                stuck = !run_for(*clock, {side.device.get()}, 20);
                return stuck
                    || (side.engine->GetRemoteRTCPData(side.channel, &remote) == 0 && remote.fractionLost == fraction);
            },
            5000, 0);
        return read && !stuck;
    };
    // Normal mode: a report about someone else's SSRC is not about us. It follows one about
    // us in the same datagram, so that once ours is read the other has been too.
    EXPECT_EQ(side.engine->GetRemoteRTCPData(side.channel, &remote), -1);
    std::vector<uint8_t> ours_then_other = receiver_report(0x5000, own, 51);
    const auto other = receiver_report(0x5000, own + 1, 77);
    ours_then_other.insert(ours_then_other.end(), other.begin(), other.end());
    ASSERT_TRUE(deliver(ours_then_other, 51)) << "the report about us was not taken, or the other one was";
    ASSERT_EQ(side.engine->GetRemoteRTCPData(side.channel, &remote), 0);
    EXPECT_EQ(remote.fractionLost, 51);

    // Packet mode: the proxy's reports name SSRCs of its own, and still count.
    ASSERT_EQ(side.engine->SetPacketMode(side.channel, 1), 0);
    const uint32_t sent = ntp_middle_now();
    const uint32_t lsr = sent - (1u << 16);  // our report, one second ago
    ASSERT_TRUE(deliver(receiver_report(0x6000, 0xDEADBEEF, 90, lsr, 1u << 15), 90));  // held half a second
    ASSERT_EQ(side.engine->GetRemoteRTCPData(side.channel, &remote), 0);
    EXPECT_EQ(remote.fractionLost, 90);
    call_statistics stats;
    ASSERT_EQ(side.engine->GetRTCPStatistics(side.channel, &stats), 0);
    // Half a second, and what the report's way through the engine took on the wall clock.
    const int took_ms = int((uint64_t(ntp_middle_now() - sent) * 1000) >> 16);
    EXPECT_GE(stats.rttMs, 500 - 1);
    EXPECT_LE(stats.rttMs, 500 + took_ms + 1) << took_ms << " ms on the way";
    side.engine->Terminate();
    compact_set_packet_mode(0);
}
