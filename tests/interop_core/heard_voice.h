#pragma once
// What one side of a call with a peer client heard of what the other said.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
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

// Pearson's correlation of two series of the same length; 0 when either is flat.
inline double pearson(std::span<const double> x, std::span<const double> y)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= std::max<double>(double(x.size()), 1);
    my /= std::max<double>(double(y.size()), 1);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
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
        const double c = pearson(std::span(a).first(n), std::span(b).subspan(size_t(lag), n));
        if (c > r.correlation) {
            r.correlation = c;
            r.delay_ms = lag * 20;
        }
    }
    return r;
}

// What one side heard when the other side's delay may step while the call goes on (a
// peer's jitter buffer grows under load; with `down`, it may shrink again once the load
// passes): the recording matched against the source at a delay that holds for at least
// `min_segment_ms` and then only grows (or with `down` steps either way), at most
// `max_steps` times, each delay within 0 to 1 s. The correlation is the whole recording's along that path, so
// it judges all that was heard, as compare() does; `delay_ms` is the path's largest delay.
// With `skip_nothing`, the frames where nothing at all was heard (digital silence: the
// receiver had no packet to play, as when a busy peer stalls) say nothing about whose
// voice came back and are left out of the path and the correlation; `nothing_ms` tells
// how long that was, from the first sound heard on.
struct stepped_voice : heard_voice {
    std::vector<std::pair<int, int>> steps;  // (at ms of the recording, new delay in ms)
    std::vector<int> delays;                 // the delay (ms) of each 20 ms frame heard
    int nothing_ms = 0;                      // digital silence heard after the first sound

    // The delay at `at_ms` of the recording (the last one past its end).
    int delay_at(int at_ms) const
    {
        if (delays.empty())
            return delay_ms;
        return delays[std::min(delays.size() - 1, size_t(std::max(at_ms, 0) / 20))];
    }
};

// The frames of an envelope heard that say nothing of whose voice came back, with
// `skip_nothing`: digital silence (an envelope of exactly 0) and, around a stretch of it, what
// the receiver played instead (up to 200 ms of its decoder's guesses fading out before it,
// and the cut into the late audio it skipped): no more evidence than the silence itself.
// `nothing_ms` is how long silence was heard after the first sound, either way.
inline std::vector<bool> nothing_heard(const std::vector<double>& b, bool skip_nothing, int* nothing_ms)
{
    std::vector<bool> nothing(b.size(), false);
    for (size_t f = 0, first = b.size(); f < b.size(); ++f) {
        if (b[f] != 0.0 && first == b.size())
            first = f;
        nothing[f] = skip_nothing && b[f] == 0.0;
        *nothing_ms += f > first && b[f] == 0.0 ? 20 : 0;
    }
    if (!skip_nothing)
        return nothing;
    constexpr size_t kGuessed = 10;
    auto wide = nothing;
    for (size_t f = 0; f < nothing.size(); ++f)
        if (nothing[f])
            for (size_t g = f > kGuessed ? f - kGuessed : 0; g < std::min(nothing.size(), f + kGuessed + 1); ++g)
                wide[g] = true;
    return wide;
}

// An envelope as its deviations from its mean in units of its spread; the frames left out
// (`out`) count as nothing in the mean and spread, and agree with nothing.
inline std::vector<double> standardised(const std::vector<double>& x, const std::vector<bool>& out)
{
    double m = 0, v = 0, count = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (!out[i])
            m += x[i], ++count;
    m /= std::max(count, 1.0);
    for (size_t i = 0; i < x.size(); ++i)
        if (!out[i])
            v += (x[i] - m) * (x[i] - m);
    const double sd = std::sqrt(v / std::max(count, 1.0)) + 1e-9;
    std::vector<double> z;
    for (size_t i = 0; i < x.size(); ++i)
        z.push_back(out[i] ? 0.0 : (x[i] - m) / sd);
    return z;
}

inline stepped_voice compare_stepped(const std::vector<int16_t>& source, const std::vector<int16_t>& heard,
                                     bool down = false, int max_steps = 3, int min_segment_ms = 1000,
                                     bool skip_nothing = false)
{
    stepped_voice r;
    r.level_db = compare(source, heard).level_db;
    const auto a = envelope(source), b = envelope(heard);
    if (a.size() < 100 || b.size() < 100)
        return r;
    // Each envelope as its deviations from its mean in units of its spread: the path
    // that collects the most of their products is the one along which they agree best.
    const std::vector<bool> nothing = nothing_heard(b, skip_nothing, &r.nothing_ms);
    const auto za = standardised(a, std::vector<bool>(a.size(), false)), zb = standardised(b, nothing);
    constexpr int kLags = 51;  // 0 to 1 s, in 20 ms steps
    const int min_run = min_segment_ms / 20;
    const int layers = max_steps + 1;
    const size_t n = b.size();
    constexpr double kNone = -1e300;
    // What a step costs, in frames of perfect agreement: through a room's loop and a
    // codec, a second or so of the envelope can agree a little better at a delay the
    // voice never had (940-960 ms for a stretch of the recorded talker coming back from
    // baresip, where the waveform says 360-440 ms). A step the delay really took pays
    // this back within its first second. Where the delay may only grow, such detours
    // cannot come back and small steps (a buffer grown by 60 ms) are kept for the frames'
    // alignment: no cost.
    const double step_cost = down ? 25 : 0;
    // score[k][lag]: the best sum so far with k steps taken, now at `lag`; run: frames at it.
    std::vector<std::vector<double>> score(size_t(layers), std::vector<double>(kLags, kNone));
    std::vector<std::vector<int>> run(size_t(layers), std::vector<int>(kLags, min_run));
    std::fill(score[0].begin(), score[0].end(), 0.0);
    // from[f][k][lag]: where the path came from (layer * kLags + lag).
    std::vector<std::vector<std::vector<int>>> from(n, std::vector<std::vector<int>>(size_t(layers), std::vector<int>(kLags, -1)));
    for (size_t f = 0; f < n; ++f) {
        auto next = score;
        auto next_run = run;
        for (int k = 0; k < layers; ++k) {
            // A step comes from another delay: a shorter one, or with `down` a longer one
            // as well. The best two of the layer below among those held long enough (the
            // best one may be this lag), and the best below each lag.
            double best = kNone, second = kNone, below = kNone;
            int best_lag = -1, second_lag = -1, below_lag = -1;
            if (k > 0 && down)
                for (int lag = 0; lag < kLags; ++lag) {
                    const double s = score[size_t(k - 1)][size_t(lag)];
                    if (run[size_t(k - 1)][size_t(lag)] < min_run || s <= kNone)
                        continue;
                    if (s > best) {
                        second = best, second_lag = best_lag;
                        best = s, best_lag = lag;
                    } else if (s > second) {
                        second = s, second_lag = lag;
                    }
                }
            for (int lag = 0; lag < kLags; ++lag) {
                const double here =
                    f >= size_t(lag) && f - size_t(lag) < za.size() ? za[f - size_t(lag)] * zb[f] : 0.0;
                double s = score[size_t(k)][size_t(lag)];
                int came = k * kLags + lag, frames = run[size_t(k)][size_t(lag)] + 1;
                const double switch_score = !down ? below : lag == best_lag ? second : best;
                const int switch_lag = !down ? below_lag : lag == best_lag ? second_lag : best_lag;
                if (switch_lag >= 0 && switch_score - step_cost > s) {
                    s = switch_score - step_cost;
                    came = (k - 1) * kLags + switch_lag;
                    frames = 1;
                }
                if (k > 0 && run[size_t(k - 1)][size_t(lag)] >= min_run && score[size_t(k - 1)][size_t(lag)] > below) {
                    below = score[size_t(k - 1)][size_t(lag)];
                    below_lag = lag;
                }
                next[size_t(k)][size_t(lag)] = s <= kNone ? kNone : s + here;
                next_run[size_t(k)][size_t(lag)] = frames;
                from[f][size_t(k)][size_t(lag)] = came;
            }
        }
        score.swap(next);
        run.swap(next_run);
    }
    // The last delay held as long as any before it.
    int k = 0, lag = 0;
    for (int kk = 0; kk < layers; ++kk)
        for (int l = 0; l < kLags; ++l)
            if (run[size_t(kk)][size_t(l)] >= min_run && score[size_t(kk)][size_t(l)] > score[size_t(k)][size_t(lag)])
                k = kk, lag = l;
    std::vector<int> path(n);
    for (size_t f = n; f-- > 0;) {
        path[f] = lag;
        const int came = from[f][size_t(k)][size_t(lag)];
        k = came / kLags;
        lag = came % kLags;
    }
    std::vector<double> x, y;
    for (size_t f = 0; f < n; ++f) {
        if (f > 0 && path[f] != path[f - 1])
            r.steps.emplace_back(int(f) * 20, path[f] * 20);
        r.delay_ms = std::max(r.delay_ms, path[f] * 20);
        r.delays.push_back(path[f] * 20);
        if (f >= size_t(path[f]) && f - size_t(path[f]) < a.size() && !nothing[f]) {
            x.push_back(a[f - size_t(path[f])]);
            y.push_back(b[f]);
        }
    }
    r.correlation = pearson(x, y);
    // The path collects agreement frame by frame: where one delay throughout agrees better
    // as a whole, that is the answer.
    if (const heard_voice steady = compare(source, heard); steady.correlation >= r.correlation) {
        r.correlation = steady.correlation;
        r.delay_ms = steady.delay_ms;
        r.steps.clear();
        r.delays.assign(n, steady.delay_ms);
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

// The same, the recording behind the source by the delays a stepped comparison found.
inline std::vector<double> frame_gains(const std::vector<int16_t>& source, const std::vector<int16_t>& heard,
                                       const stepped_voice& along)
{
    const auto a = envelope(source), b = envelope(heard);
    const double peak = a.empty() ? 0 : *std::max_element(a.begin(), a.end());
    std::vector<double> gains;
    for (size_t g = 0; g < b.size(); ++g) {
        const size_t lag = size_t(std::max(along.delay_at(int(g) * 20), 0) / 20);
        if (g < lag + 25 || g - lag >= a.size())
            continue;
        if (a[g - lag] >= peak - 30)
            gains.push_back(b[g] - a[g - lag]);
    }
    return gains;
}

}  // namespace interop_test
