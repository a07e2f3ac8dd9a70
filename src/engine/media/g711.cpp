/*
 * Converts 16-bit samples to and from logarithmic bytes, a sign, a 3-bit segment and a 4-bit step,
 * by arithmetic instead of tables. The block functions apply the single-sample ones in turn and
 * keep no state.
 */
#include "engine/media/g711.h"

namespace {
constexpr int kUlawBias = 0x84;
// Plus the bias this is 32767, so the biased value's top bit is at most 0x4000, where the exponent
// search starts.
constexpr int kUlawClip = 32635;

}  // namespace

// For 1000 the biased value is 1132, exponent 3 and mantissa 1, inverted to 0xCE; decoding gives
// 988.
uint8_t g711_linear_to_ulaw(int16_t sample)
{
    int v = sample;
    const int sign = v < 0 ? 0x80 : 0;
    if (v < 0)
        v = -v;
    if (v > kUlawClip)
        v = kUlawClip;
    v += kUlawBias;
    int exponent = 7;
    for (int m = 0x4000; (v & m) == 0 && exponent > 0; m >>= 1)
        --exponent;
    const int mantissa = (v >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

int16_t g711_ulaw_to_linear(uint8_t code)
{
    const int u = ~code & 0xFF;
    int t = ((u & 0x0F) << 3) + kUlawBias;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

uint8_t g711_linear_to_alaw(int16_t sample)
{
    int v = sample >> 3;  // 13-bit magnitude
    int mask;
    if (v >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // Maps -1 to 0 and -4096 to 4095, so both signs share one range.
        v = -v - 1;
    }
    int seg = 0;
    for (int t = v >> 5; t > 0 && seg < 8; t >>= 1)
        ++seg;
    if (seg >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int aval = seg << 4;
    // The two lowest segments have the same step size. 1000 becomes 125, segment 2, step 15, and
    // so 0xFA, which decodes to 1008.
    aval |= (seg < 2) ? ((v >> 1) & 0x0F) : ((v >> seg) & 0x0F);
    return static_cast<uint8_t>(aval ^ mask);
}

int16_t g711_alaw_to_linear(uint8_t code)
{
    const int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    switch (seg) {
    case 0:
        // Half a step, which puts the result in the middle of its interval; 0x108 adds the leading
        // bit to it.
        t += 8;
        break;
    case 1:
        t += 0x108;
        break;
    default:
        t += 0x108;
        t <<= seg - 1;
    }
    // A set top bit means positive here, the opposite of the mu-law decoder's test.
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

void g711_encode_ulaw(const int16_t* in, size_t n, uint8_t* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = g711_linear_to_ulaw(in[i]);
}

void g711_decode_ulaw(const uint8_t* in, size_t n, int16_t* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = g711_ulaw_to_linear(in[i]);
}

void g711_encode_alaw(const int16_t* in, size_t n, uint8_t* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = g711_linear_to_alaw(in[i]);
}

void g711_decode_alaw(const uint8_t* in, size_t n, int16_t* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = g711_alaw_to_linear(in[i]);
}
