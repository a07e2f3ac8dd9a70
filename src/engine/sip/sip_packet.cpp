/*
 * Scrambles outgoing SIP text with RC4 and restores received datagrams in place. In header mode
 * the 13 header bytes serve both as frame and as RC4 key, so a datagram carries all that is needed
 * to unwrap it; in fixed-key mode one stored key serves and the length does not change. RC4 undoes
 * itself, so encode and decode share one helper. It sets up a fresh key state for each datagram,
 * so a lost or reordered one does not upset the next.
 */
#include "engine/sip/sip_packet.h"

// The wrapper is plain RC4 keyed per datagram, as the voice proxy unwraps it; OpenSSL's
// low-level RC4 needs no legacy provider (EVP would), at the price of a deprecation notice.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <cstring>

namespace {

constexpr unsigned char kMarker[4] = {0x01, 0x02, 0x01, 0x01};
constexpr char kFixedKey[] = "Gq7Ws&Ub2#MLrk9TfXa4e+Zi=";
// Counts the key's characters without the closing NUL, which is not part of the key.
constexpr int kFixedKeyLength = 25;
constexpr int kFixedModeMaxCopy = 1024;

void rc4(const unsigned char* key, int key_length, const unsigned char* in, unsigned char* out,
         int length)
{
    RC4_KEY state;
    RC4_set_key(&state, key_length, key);
    RC4(&state, static_cast<size_t>(length), in, out);
}

void build_header(unsigned char* header, int length)
{
    header[0] = 0x01;
    header[1] = 0x02;
    header[2] = 0x01;
    header[3] = 0x01;
    header[4] = 0x01;
    std::memset(header + 5, 0, 6);
    // The length goes in high byte first: 300 is stored as 0x01, 0x2C. Two bytes hold at most
    // 65535, the limit sip_packet_encode checks.
    header[11] = static_cast<unsigned char>((length >> 8) & 0xFF);
    header[12] = static_cast<unsigned char>(length & 0xFF);
}

} // namespace

bool sip_packet_is_marked(const unsigned char* buffer, int length)
{
    return buffer != nullptr && length >= 4 && std::memcmp(buffer, kMarker, 4) == 0;
}

int sip_packet_encode(const char* message, int length, unsigned char* out, int* out_length,
                      int mode)
{
    if (message == nullptr || out == nullptr || out_length == nullptr || length < 0
        || length > 0xFFFF)
        return -1;
    const auto* text = reinterpret_cast<const unsigned char*>(message);
    if (mode == SIP_PACKET_MODE_HEADER) {
        unsigned char header[SIP_PACKET_HEADER_SIZE];
        build_header(header, length);
        std::memcpy(out, header, SIP_PACKET_HEADER_SIZE);
        // The whole header is the key, length bytes included, so it must be complete before this
        // call.
        rc4(header, SIP_PACKET_HEADER_SIZE, text, out + SIP_PACKET_HEADER_SIZE, length);
        out[SIP_PACKET_HEADER_SIZE + length] = 0x00;
        *out_length = length + SIP_PACKET_OVERHEAD;
        // This NUL lies one past the datagram and is not counted in *out_length.
        out[*out_length] = 0x00;
        return 0;
    }
    rc4(reinterpret_cast<const unsigned char*>(kFixedKey), kFixedKeyLength, text, out, length);
    *out_length = length;
    out[length] = 0x00;
    return 0;
}

int sip_packet_decode(unsigned char* buffer, int* length, int* wrapped, int mode)
{
    // Cleared before the checks, so the caller reads 0 on each early return.
    if (wrapped != nullptr)
        *wrapped = 0;
    if (buffer == nullptr || length == nullptr || wrapped == nullptr || *length < 0)
        return 1;
    const int total = *length;
    if (total > SIP_PACKET_MAX_UNWRAP)
        return 1;
    if (mode == SIP_PACKET_MODE_HEADER) {
        // Without the marker the datagram counts as plain SIP and passes through with 0, not as an
        // error.
        if (!sip_packet_is_marked(buffer, total))
            return 0; // plain SIP
        if (total < SIP_PACKET_HEADER_SIZE)
            return 1;
        const int text_length = (buffer[11] << 8) | buffer[12];
        // The closing 0x00 is not required: for 100 bytes of text, a datagram of 113 bytes is
        // accepted as well as one of 114.
        if (text_length > total - SIP_PACKET_HEADER_SIZE)
            return 1;
        unsigned char key[SIP_PACKET_HEADER_SIZE];
        std::memcpy(key, buffer, SIP_PACKET_HEADER_SIZE);
        rc4(key, SIP_PACKET_HEADER_SIZE, buffer + SIP_PACKET_HEADER_SIZE,
            buffer + SIP_PACKET_HEADER_SIZE, text_length);
        std::memmove(buffer, buffer + SIP_PACKET_HEADER_SIZE, static_cast<size_t>(text_length));
        buffer[text_length] = 0;
        *length = text_length;
        *wrapped = 1;
        return 0;
    }
    // With no header to go by, an opening or closing brace is taken as a sign of plain text. Empty
    // datagrams and those over 1024 bytes, the size of `copy`, also pass unchanged.
    if (total == 0 || buffer[0] == '{' || buffer[total - 1] == '}' || total > kFixedModeMaxCopy)
        return 0;
    unsigned char copy[kFixedModeMaxCopy];
    std::memcpy(copy, buffer, static_cast<size_t>(total));
    rc4(reinterpret_cast<const unsigned char*>(kFixedKey), kFixedKeyLength, copy, buffer, total);
    buffer[total] = 0;
    *wrapped = 1;
    return 0;
}
