/*
 * Makes sine tones and measures levels in 16-bit PCM, so that a test can send a known tone through
 * audio code and check what comes out. dominant_frequency scans with tone_rms, whose result is on
 * the same scale as rms.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace media_test {

inline std::vector<int16_t> make_tone(double freq, double amplitude, size_t samples, double rate = 8000.0)
{
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * freq * i / rate)));
    return out;
}

inline double rms(const int16_t* pcm, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(pcm[i]) * pcm[i];
    return n ? std::sqrt(e / n) : 0.0;
}

// Power of one frequency (Goertzel), as the RMS of that component.
inline double tone_rms(const int16_t* pcm, size_t n, double freq, double rate = 8000.0)
{
    const double w = 2.0 * std::numbers::pi * freq / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = pcm[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Over whole cycles a sine of amplitude A gives a power of (A * n / 2) squared, so the result
    // below is A / sqrt(2), the sine's RMS.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt(2.0 * power) / n;
}

// The strongest frequency between 100 and 3900 Hz in 10 Hz steps.
inline double dominant_frequency(const int16_t* pcm, size_t n, double rate = 8000.0)
{
    double best = 0, best_f = 0;
    for (double f = 100; f < 3900; f += 10) {
        const double p = tone_rms(pcm, n, f, rate);
        // Strictly greater, so the lowest frequency wins a tie and silence returns 0.
        if (p > best) {
            best = p;
            best_f = f;
        }
    }
    return best_f;
}

}  // namespace media_test
