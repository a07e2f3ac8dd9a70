#pragma once
// What one side of a call with a peer client heard of what the other said.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace interop_test {

// What one side heard of what the other said: the recording's level, its delay behind
// the source, and how closely its 20 ms loudness follows the source's at that delay.
struct heard_voice {
    double level_db = -200;  // RMS, dBFS
    int delay_ms = -1;
    double correlation = 0;
};

inline std::vector<double> envelope(const std::vector<int16_t>& pcm)
{
    std::vector<double> out;
    for (size_t f = 0; (f + 1) * 160 <= pcm.size(); ++f) {
        double e = 0;
        for (size_t i = 0; i < 160; ++i)
            e += double(pcm[f * 160 + i]) * pcm[f * 160 + i];
        out.push_back(10 * std::log10(e / 160 + 1.0));
    }
    return out;
}

inline heard_voice compare(const std::vector<int16_t>& source, const std::vector<int16_t>& heard)
{
    heard_voice r;
    double e = 0;
    for (int16_t s : heard)
        e += double(s) * s;
    r.level_db = heard.empty() ? -200 : 10 * std::log10(e / heard.size() / (32768.0 * 32768.0) + 1e-20);
    const auto a = envelope(source), b = envelope(heard);
    for (int lag = 0; lag <= 50; ++lag) {  // 0 to 1 s, in 20 ms steps
        const size_t n = std::min(a.size(), b.size() > size_t(lag) ? b.size() - lag : 0);
        if (n < 100)
            break;
        double ma = 0, mb = 0;
        for (size_t i = 0; i < n; ++i) {
            ma += a[i];
            mb += b[i + lag];
        }
        ma /= n;
        mb /= n;
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 0; i < n; ++i) {
            sab += (a[i] - ma) * (b[i + lag] - mb);
            saa += (a[i] - ma) * (a[i] - ma);
            sbb += (b[i + lag] - mb) * (b[i + lag] - mb);
        }
        const double c = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
        if (c > r.correlation) {
            r.correlation = c;
            r.delay_ms = lag * 20;
        }
    }
    return r;
}

// How the level of the source's active 20 ms frames (within 30 dB of its loudest, after
// the first half second) changed on the way, each against its own source frame, with the
// recording `delay_ms` behind the source.
inline std::vector<double> frame_gains(const std::vector<int16_t>& source, const std::vector<int16_t>& heard,
                                       int delay_ms)
{
    const auto a = envelope(source), b = envelope(heard);
    const double peak = a.empty() ? 0 : *std::max_element(a.begin(), a.end());
    const size_t lag = size_t(std::max(delay_ms, 0) / 20);
    std::vector<double> gains;
    for (size_t f = 25; f < a.size() && f + lag < b.size(); ++f)
        if (a[f] >= peak - 30)
            gains.push_back(b[f + lag] - a[f]);
    return gains;
}

}  // namespace interop_test
