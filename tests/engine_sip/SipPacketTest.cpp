// The wrapper is a wire format shared with the voice proxy: header bytes, key rule and
// lengths are checked against an independent RC4.
#include "engine/sip/sip_packet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each call builds its cipher state in a local array, so the key stream begins afresh and no
// result depends on an earlier call. key_len must be above zero because it is used as a divisor; n
// may be zero and gives an empty vector.
std::vector<unsigned char> reference_rc4(const unsigned char* key, int key_len,
                                         const unsigned char* data, int n)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // Key schedule: j carries over from step to step, and a key shorter than 256 bytes is repeated
    // through the modulo.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key_len]) & 255;
        std::swap(s[i], s[j]);
    }
    std::vector<unsigned char> out(static_cast<size_t>(n));
    // The state is swapped before each key stream byte is picked. As the byte is XORed in, the
    // same routine both encrypts and decrypts.
    for (int k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[static_cast<size_t>(k)] = data[k] ^ s[(s[i] + s[j]) & 255];
    }
    return out;
}

// The fixed start is 78 bytes long, so a smaller n cuts it off. Filler letters follow from their
// position (offset 78 gives 'a', offset 79 'b'), which makes shifted text show up in a comparison.
std::string invite_of_length(size_t n)
{
    std::string s = "INVITE sip:13800138000@10.0.0.1:5060 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.2:4000\r\n";
    while (s.size() < n)
        s.push_back(static_cast<char>('a' + s.size() % 26));
    s.resize(n);
    return s;
}

TEST(SipPacket, SevenHundredByteInviteBecomes714ByteDatagram)
{
    const std::string msg = invite_of_length(700);
    // The 0xEE fill proves that the zeros checked at offsets 713 and 714 were written by the
    // encoder. The first is counted in the 714 bytes (13 + 700 + 1), the second lies just past
    // them.
    std::vector<unsigned char> out(700 + 15, 0xEE);
    int n = 0;
    ASSERT_EQ(sip_packet_encode(msg.data(), 700, out.data(), &n, SIP_PACKET_MODE_HEADER), 0);
    EXPECT_EQ(n, 714);
    // The last two bytes are the text length, high byte first: 0x02BC is 700.
    const unsigned char header[13] = {0x01, 0x02, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x02, 0xBC};
    EXPECT_EQ(0, memcmp(out.data(), header, 13));
    EXPECT_EQ(out[713], 0x00);
    EXPECT_EQ(out[714], 0x00);
    auto expected = reference_rc4(header, 13, reinterpret_cast<const unsigned char*>(msg.data()), 700);
    EXPECT_EQ(0, memcmp(out.data() + 13, expected.data(), 700)) << "key is the 13 header bytes";

    // Decoding works in place: length goes in as the datagram size and comes back as the text
    // size.
    int length = n;
    int wrapped = 0;
    ASSERT_EQ(sip_packet_decode(out.data(), &length, &wrapped, SIP_PACKET_MODE_HEADER), 0);
    EXPECT_EQ(wrapped, 1);
    EXPECT_EQ(length, 700);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 700), msg);
    EXPECT_EQ(out[700], 0);
}

TEST(SipPacket, EveryDatagramStartsItsKeyStreamAfresh)
{
    const std::string msg = "OPTIONS sip:a@1.2.3.4 SIP/2.0\r\n\r\n";
    std::vector<unsigned char> a(100), b(100);
    int na = 0, nb = 0;
    sip_packet_encode(msg.data(), int(msg.size()), a.data(), &na, 0);
    sip_packet_encode(msg.data(), int(msg.size()), b.data(), &nb, 0);
    // Both buffers start zeroed, so comparing them whole also covers the bytes after the datagram.
    EXPECT_EQ(a, b);
}

TEST(SipPacket, FixedKeyModeRoundTrips)
{
    const std::string msg = "REGISTER sip:1.2.3.4 SIP/2.0\r\n\r\n";
    std::vector<unsigned char> out(msg.size() + 15, 0xEE);
    int n = 0;
    ASSERT_EQ(sip_packet_encode(msg.data(), int(msg.size()), out.data(), &n, SIP_PACKET_MODE_FIXED_KEY), 0);
    // This mode adds no header, so the size stays that of the text; the zero after it is written
    // but not counted.
    EXPECT_EQ(n, int(msg.size()));
    EXPECT_EQ(out[size_t(n)], 0);
    const char key[] = "Gq7Ws&Ub2#MLrk9TfXa4e+Zi=";
    // The length 25 leaves out the string's terminating zero, which is not part of the key.
    auto expected = reference_rc4(reinterpret_cast<const unsigned char*>(key), 25,
                                  reinterpret_cast<const unsigned char*>(msg.data()), n);
    EXPECT_EQ(0, memcmp(out.data(), expected.data(), size_t(n)));
    int length = n, wrapped = 0;
    ASSERT_EQ(sip_packet_decode(out.data(), &length, &wrapped, SIP_PACKET_MODE_FIXED_KEY), 0);
    EXPECT_EQ(wrapped, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), size_t(length)), msg);
}

// A result of 0 goes with text that has no marker, 1 with a marked datagram that cannot be
// unwrapped.
struct UntouchedCase {
    const char* name;
    std::vector<unsigned char> datagram;
    int expected_result;
};

// The length field is set independently of the real size so that the two can disagree. A total
// under 13 keeps just the first bytes of the header.
std::vector<unsigned char> marked(int total, int length_field)
{
    std::vector<unsigned char> d(size_t(total), 'x');
    const unsigned char h[13] = {1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0,
                                 static_cast<unsigned char>(length_field >> 8),
                                 static_cast<unsigned char>(length_field & 255)};
    memcpy(d.data(), h, size_t(std::min(total, 13)));
    return d;
}

TEST(SipPacket, DatagramsThatAreLeftAsTheyArrived)
{
    const std::string plain = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 1.2.3.4\r\n\r\n";
    // In the 1431-byte case the field agrees with the size (13 + 1417 + 1), leaving the size limit
    // as the reason to refuse. In the last case 10 bytes follow the header while the field claims
    // 11.
    std::vector<UntouchedCase> cases = {
        {"plain status line", {plain.begin(), plain.end()}, 0},
        {"1431 bytes, one over the longest unwrapped", marked(1431, 1417), 1},
        {"longer than any length field can tell", marked(SIP_PACKET_OVERHEAD + 0xFFFF + 1, 0xFFFF), 1},
        {"length field 500, 400 bytes after header", marked(413, 500), 1},
        {"marker only, shorter than the header", marked(8, 0), 1},
        {"header but length field 1 past the end", marked(13 + 10, 11), 1},
    };
    for (const auto& c : cases) {
        // Exactly sized heap copies so that any read past the end shows under ASan.
        const int total = int(c.datagram.size());
        std::unique_ptr<unsigned char[]> buf(new unsigned char[size_t(total) + 1]);
        memcpy(buf.get(), c.datagram.data(), size_t(total));
        // Starting wrapped at 7 shows that the decoder itself sets it to 0, even when it refuses
        // the datagram.
        int length = total, wrapped = 7;
        EXPECT_EQ(sip_packet_decode(buf.get(), &length, &wrapped, 0), c.expected_result) << c.name;
        EXPECT_EQ(wrapped, 0) << c.name;
        EXPECT_EQ(length, total) << c.name;
        EXPECT_EQ(0, memcmp(buf.get(), c.datagram.data(), size_t(total))) << c.name;
    }
}

TEST(SipPacket, LengthFieldMayBeShorterThanTheDatagram)
{
    // The voice proxy's trailing zero byte (and any padding) is not part of the text.
    std::string msg = invite_of_length(300);
    std::vector<unsigned char> out(400, 0);
    int n = 0;
    sip_packet_encode(msg.data(), 300, out.data(), &n, 0);
    // n is 314, so the decoder is told 334 bytes; it must take 300 from the length field, not work
    // it out from the size.
    int length = n + 20, wrapped = 0;
    ASSERT_EQ(sip_packet_decode(out.data(), &length, &wrapped, 0), 0);
    EXPECT_EQ(length, 300);
    EXPECT_EQ(wrapped, 1);
}

TEST(SipPacket, BadArgumentsAreRefused)
{
    unsigned char out[32];
    int n = 0;
    EXPECT_EQ(sip_packet_encode(nullptr, 3, out, &n, 0), -1);
    EXPECT_EQ(sip_packet_encode("abc", -1, out, &n, 0), -1);
    // A negative length yields 1, as an unusable wrapped datagram does, and not the encoder's -1.
    int length = -5, wrapped = 0;
    EXPECT_EQ(sip_packet_decode(out, &length, &wrapped, 0), 1);
}

} // namespace
