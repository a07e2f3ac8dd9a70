#pragma once

// Talkers judged in 20 ms frames, as the echo tests and the echo benchmarks both judge them:
// a frame's level, every frame's level, and the far end's echo in our pauses while both
// talk. One measure for both, so that a test's bar and a benchmark's figure mean one thing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace speech_levels {

constexpr size_t kFrame = 160;  // 20 ms at 8000 Hz

// Mean power of `n` samples, dB below full scale.
inline double frame_db(const int16_t* p, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(p[i]) * p[i];
    return 10 * std::log10(std::max(e / double(n), 1e-6) / (32768.0 * 32768.0));
}

// Each 20 ms frame's level, and the loudest in `peak`.
inline std::vector<double> frame_levels(const std::vector<int16_t>& pcm, double* peak)
{
    std::vector<double> level;
    *peak = -200;
    for (size_t f = 0; (f + 1) * kFrame <= pcm.size(); ++f) {
        level.push_back(frame_db(pcm.data() + f * kFrame, kFrame));
        *peak = std::max(*peak, level.back());
    }
    return level;
}

// The far end's echo in our pauses while both talk: its frames from 1 s after its first
// words on (its first frame within 30 dB of its loudest), within 30 dB of its loudest,
// where we have been silent (40 dB below our loudest) 60 ms either side, `lag` samples
// later in `out`. Their energies are added to `said` (the far end's) and `back` (what
// went out), so that several calls add up to one figure.
inline void echo_in_pauses(const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                           const std::vector<int16_t>& out, size_t lag, double* said, double* back)
{
    double np = 0, fp = 0;
    const auto n = frame_levels(near, &np), f = frame_levels(far, &fp);
    size_t start = f.size();
    for (size_t i = 0; i < f.size() && start == f.size(); ++i)
        if (f[i] >= fp - 30)
            start = i;
    for (size_t i = std::max<size_t>(start + 50, 3); i + 3 < std::min(n.size(), f.size()); ++i) {
        if (f[i] < fp - 30 || (i + 1) * kFrame + lag > out.size())
            continue;
        bool silent = true;
        for (size_t j = i - 3; j <= i + 3 && silent; ++j)
            silent = n[j] < np - 40;
        if (!silent)
            continue;
        for (size_t k = 0; k < kFrame; ++k) {
            *said += double(far[i * kFrame + k]) * far[i * kFrame + k];
            *back += double(out[i * kFrame + lag + k]) * out[i * kFrame + lag + k];
        }
    }
}

// ... as one call's figure, dB below the far end.
inline double echo_in_pauses_db(const std::vector<int16_t>& near, const std::vector<int16_t>& far,
                                const std::vector<int16_t>& out, size_t lag)
{
    double said = 0, back = 0;
    echo_in_pauses(near, far, out, lag, &said, &back);
    return 10 * std::log10((said + 1) / (back + 1));
}

}  // namespace speech_levels
