/*
 * Doubles a block's rate by putting a zero after each sample and low-pass filtering, and halves it
 * by filtering at the full rate and keeping every other result. Both directions share one tap
 * table, built at first use, but each has its own history. Calls to up() and down() can therefore
 * be mixed, while the blocks of one direction must come in order.
 */
#include "engine/media/rate_doubling.h"

#include "engine/media/kaiser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Low-pass at 3.9 kHz for 16 kHz audio, Kaiser window, unity gain at DC.
std::array<float, rate_doubling::kTaps> make_taps()
{
    std::array<float, rate_doubling::kTaps> h{};
    constexpr double cut = 3900.0 / 16000.0;
    constexpr double beta = 5.0;
    constexpr int mid = int(rate_doubling::kTaps) / 2;
    double sum = 0;
    for (int i = 0; i < int(rate_doubling::kTaps); ++i) {
        const int k = i - mid;
        // At the centre tap the quotient would be 0/0, so its limit stands in: 2 * 0.24375 =
        // 0.4875.
        const double sinc = k == 0 ? 2 * cut : std::sin(2 * kPi * cut * k) / (kPi * k);
        const double r = double(k) / mid;
        const double w = kaiser_window(r, beta);
        h[size_t(i)] = float(sinc * w);
        sum += h[size_t(i)];
    }
    // Dividing by the sum keeps a constant input at its own level, whatever the window took away.
    for (auto& c : h)
        c = float(c / sum);
    return h;
}

const std::array<float, rate_doubling::kTaps>& taps()
{
    static const auto h = make_taps();
    return h;
}

int16_t to_pcm(float v)
{
    // Rounding comes before the clamp, so 32767.6 becomes 32768 and then 32767 instead of wrapping
    // negative.
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

// Shifts `x` into the history (newest last) and returns the filter's output.
float filter(float* history, float x)
{
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source.
    std::copy(history + 1, history + rate_doubling::kTaps, history);
    history[rate_doubling::kTaps - 1] = x;
    const auto& h = taps();
    float y = 0;
    for (size_t i = 0; i < rate_doubling::kTaps; ++i)
        y += h[i] * history[i];
    return y;
}

}  // namespace

void rate_doubling::up(const int16_t* in, size_t n, int16_t* out)
{
    // Zeros between the samples halve the level: twice the gain restores it.
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = to_pcm(2 * filter(up_history_, in[i]));
        out[2 * i + 1] = to_pcm(2 * filter(up_history_, 0));
    }
}

void rate_doubling::down(const int16_t* in, size_t n2, int16_t* out)
{
    for (size_t i = 0; i + 1 < n2; i += 2) {
        out[i / 2] = to_pcm(filter(down_history_, in[i]));
        // The result is dropped, but the sample must still enter the history, or the filter would
        // run over audio with gaps.
        filter(down_history_, in[i + 1]);
    }
}

void rate_doubling::reset()
{
    std::fill(std::begin(up_history_), std::end(up_history_), 0.0f);
    std::fill(std::begin(down_history_), std::end(down_history_), 0.0f);
}
