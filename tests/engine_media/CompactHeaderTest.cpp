#include "engine/media/compact_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes rtp(uint8_t pt_byte, uint16_t seq, uint32_t ts, uint32_t ssrc, size_t payload_len, uint8_t fill = 0xAB)
{
    bytes p = {0x80,
               pt_byte,
               uint8_t(seq >> 8),
               uint8_t(seq),
               uint8_t(ts >> 24),
               uint8_t(ts >> 16),
               uint8_t(ts >> 8),
               uint8_t(ts),
               uint8_t(ssrc >> 24),
               uint8_t(ssrc >> 16),
               uint8_t(ssrc >> 8),
               uint8_t(ssrc)};
    p.insert(p.end(), payload_len, fill);
    return p;
}

bytes compress(compact_sender_state& st, bytes p)
{
    p.resize(compact_compress(st, p.data(), p.size()));
    return p;
}

bytes expand(bytes p, uint32_t own_ssrc, compact_receiver_state* unwrap = nullptr)
{
    const size_t len = p.size();
    p.resize(len + kCompactHeaderGrowth);
    p.resize(compact_expand(p.data(), len, p.size(), own_ssrc, unwrap));
    return p;
}

bytes head(const bytes& p, size_t n)
{
    return bytes(p.begin(), p.begin() + std::min(n, p.size()));
}

}  // namespace

TEST(CompactHeader, SendVectors)
{
    compact_sender_state st;
    // G.729, 20 payload bytes: 32 bytes become 24, the payload unchanged behind 4 bytes.
    auto p1 = compress(st, rtp(18, 999, 1000, 0x11223344, 20));
    ASSERT_EQ(p1.size(), 24u);
    EXPECT_EQ(head(p1, 4), (bytes{0xC0, 0x00, 0x00, 0x00}));
    EXPECT_EQ(p1[4], 0xAB);
    EXPECT_EQ(p1[23], 0xAB);
    // Next packet: sequence 1, 160 samples later = 2 units.
    auto p2 = compress(st, rtp(18 | 0x80, 1000, 1160, 0x11223344, 20));
    EXPECT_EQ(head(p2, 4), (bytes{0xC0, 0x00, 0x40, 0x02}));
    // Comfort noise (index 1) advances the sequence by one whatever its length.
    auto p3 = compress(st, rtp(13, 1001, 1320, 0x11223344, 9));
    ASSERT_EQ(p3.size(), 13u);
    EXPECT_EQ(head(p3, 4), (bytes{0xC4, 0x00, 0x80, 0x04}));
    // Telephone event (index 5), then a timestamp below the base: base reset, 0 units.
    auto p4 = compress(st, rtp(101, 1002, 1480, 0x11223344, 4));
    EXPECT_EQ(head(p4, 4), (bytes{0xD4, 0x00, 0xC0, 0x06}));
    auto p5 = compress(st, rtp(18, 1003, 500, 0x11223344, 40));
    EXPECT_EQ(head(p5, 4), (bytes{0xC0, 0x01, 0x00, 0x00}));
    EXPECT_EQ(st.base_timestamp, 500u);
    // 40 bytes of G.729 count as two sequence steps.
    auto p6 = compress(st, rtp(18, 1004, 580, 0x11223344, 20));
    EXPECT_EQ(head(p6, 4), (bytes{0xC0, 0x01, 0x80, 0x01}));
}

TEST(CompactHeader, PassThroughOnSend)
{
    const struct {
        const char* what;
        bytes packet;
    } rows[] = {
        {"AMR keeps its RTP header", rtp(107, 5, 160, 1, 32)},
        {"PCMU is received compact but never sent so", rtp(0, 5, 160, 1, 160)},
        {"second byte 0x81", rtp(0x81, 5, 160, 1, 20)},
        {"SILK", rtp(106, 5, 160, 1, 30)},
        {"shorter than a header", bytes{0x80, 18, 0, 1}},
    };
    for (const auto& r : rows) {
        compact_sender_state st;
        EXPECT_EQ(compress(st, r.packet), r.packet) << r.what;
        EXPECT_FALSE(st.started) << r.what;
    }
}

TEST(CompactHeader, ReceiveVectors)
{
    const uint32_t own = 0x01020304;
    // Index 1, sequence 0x155 (bits 9-2 = 0x55, bits 1-0 = 01), 3 units.
    const bytes cn = {0xC4 | 0x03, 0x55, 0x40, 0x03, 0x45, 0x86};
    const bytes out = expand(cn, own);
    ASSERT_EQ(out.size(), 14u);
    const bytes expected = {0x80, 13, 0x01, 0x55, 0x00, 0x00, 0x00, 0xF0, 0x01, 0x02, 0x04, 0x04, 0x45, 0x86};
    EXPECT_EQ(out, expected);  // bits 11-10 of byte 0 are not used; SSRC is own + 256
    // Index 6 is PCMU, accepted though never sent.
    EXPECT_EQ(expand(bytes{0xD8, 0, 0, 1, 0xFF}, own)[1], 0);
    // Not compact, unknown index, or no room: unchanged.
    const bytes plain = rtp(18, 1, 2, 3, 10);
    EXPECT_EQ(expand(plain, own), plain);
    const bytes index15 = {0xFC, 1, 2, 3, 4};
    EXPECT_EQ(expand(index15, own), index15);
    bytes tight = {0xC0, 0, 0, 0, 9};
    EXPECT_EQ(compact_expand(tight.data(), tight.size(), tight.size() + 7, own, nullptr), tight.size());
    bytes three = {0xC0, 0, 0};
    EXPECT_EQ(compact_expand(three.data(), 3, 100, own, nullptr), 3u);
}

TEST(CompactHeader, RoundTripKeepsPayloadAndWrapsAsTheWireAllows)
{
    compact_sender_state st;
    st.sequence = 1030;  // beyond 10 bits
    auto sent = compress(st, rtp(18, 7, 100, 9, 20, 0x5A));
    auto got = expand(sent, 0xFFFFFF00);  // the SSRC sum wraps too
    ASSERT_EQ(got.size(), 32u);
    EXPECT_EQ((got[2] << 8) | got[3], 1030 % 1024);
    EXPECT_EQ(got[1], 18);
    EXPECT_EQ(got[11], 0x00);
    EXPECT_EQ(got[31], 0x5A);
    // Units above 14 bits arrive modulo 16384.
    compact_sender_state st2;
    compress(st2, rtp(18, 1, 0, 9, 20));
    auto far = compress(st2, rtp(18, 2, 80u * 16390, 9, 20));
    auto far_got = expand(far, 1);
    const uint32_t ts = (uint32_t(far_got[4]) << 24) | (far_got[5] << 16) | (far_got[6] << 8) | far_got[7];
    EXPECT_EQ(ts, 80u * (16390 % 16384));
}

TEST(CompactHeader, ReceiverExtendsSequenceAndTimestampAcrossTheirWrap)
{
    // A 20 ms G.729 stream for 30 s: 1500 packets, past the 10-bit sequence at ~20 s.
    compact_sender_state st;
    compact_receiver_state rx;
    uint32_t last_seq = 0, last_ts = 0;
    for (int i = 0; i < 1500; ++i) {
        auto got = expand(compress(st, rtp(18, uint16_t(i), 5000 + 160u * i, 1, 20)), 7, &rx);
        const uint32_t seq = (got[2] << 8) | got[3];
        const uint32_t ts = (uint32_t(got[4]) << 24) | (got[5] << 16) | (got[6] << 8) | got[7];
        if (i > 0) {
            ASSERT_EQ(seq, (last_seq + 1) & 0xFFFF) << i;
            ASSERT_EQ(ts, last_ts + 160) << i;
        }
        last_seq = seq;
        last_ts = ts;
    }
    EXPECT_EQ(last_seq, 1499u);
    // A packet a little late (reordered) extends backwards, not forwards.
    compact_receiver_state rx2;
    compact_sender_state s2;
    s2.sequence = 1022;
    auto a = compress(s2, rtp(18, 0, 0, 1, 20));
    auto b = compress(s2, rtp(18, 0, 160, 1, 20));
    auto c = compress(s2, rtp(18, 0, 320, 1, 20));
    expand(a, 1, &rx2);
    auto gc = expand(c, 1, &rx2);
    auto gb = expand(b, 1, &rx2);
    EXPECT_EQ((gc[2] << 8) | gc[3], 1024);
    EXPECT_EQ((gb[2] << 8) | gb[3], 1023);
}

TEST(CompactHeader, SenderUnitsRunOnAcrossTheRtpTimestampWrap)
{
    // The stream starts at a random timestamp: one that wraps within the call must not
    // restart the units (a receiver would take the packets as repeats).
    compact_sender_state st;
    const uint32_t start = 0xFFFFFFFFu - 160 * 3 + 1;
    uint32_t last_units = 0;
    for (int i = 0; i < 8; ++i) {
        auto p = compress(st, rtp(18, uint16_t(i), start + 160u * uint32_t(i), 1, 20));
        const uint32_t units = (uint32_t(p[2] & 0x3F) << 8) | p[3];
        if (i > 0) {
            EXPECT_EQ(units, last_units + 2) << i;
        }
        last_units = units;
    }
    EXPECT_EQ(last_units, 14u);
}
