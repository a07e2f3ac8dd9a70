/*
 * Supplies random numbers and hex strings from the system's random source. Both public functions
 * draw their bytes through one helper, which returns only when the buffer is full.
 */
#include "engine/sip/sip_random.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>

namespace {

void fill(unsigned char* out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `got`.
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // getrandom unavailable: OpenSSL's generator, seeded from the system too.
        if (RAND_bytes(out + got, static_cast<int>(n - got)) == 1)
            return;
    }
}

} // namespace

uint32_t sip_random_u32()
{
    unsigned char b[4];
    fill(b, sizeof b);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

std::string sip_random_hex(int length)
{
    static const char digits[] = "0123456789abcdef";
    if (length <= 0)
        return {};
    // Each byte gives two digits, so an odd length is rounded up and cut at the end: 5 digits take
    // 3 bytes, which make 6.
    std::string bytes((static_cast<size_t>(length) + 1) / 2, '\0');
    fill(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    out.resize(static_cast<size_t>(length));
    return out;
}
