#include "engine/media/comfort_noise.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFullScale = 32768.0;
constexpr size_t kMaxOrder = 32;

// Reflection coefficients of the signal's autocorrelation (Levinson-Durbin).
std::vector<double> reflection_coefficients(const int16_t* pcm, size_t n, int order)
{
    std::vector<double> r(order + 1, 0.0);
    for (int lag = 0; lag <= order; ++lag)
        for (size_t i = static_cast<size_t>(lag); i < n; ++i)
            r[lag] += static_cast<double>(pcm[i]) * pcm[i - lag];
    std::vector<double> k(order, 0.0);
    if (r[0] <= 0.0)
        return k;
    r[0] *= 1.0001;  // a little white noise keeps the recursion stable
    std::vector<double> a(order + 1, 0.0), tmp(order + 1, 0.0);
    double err = r[0];
    for (int i = 1; i <= order; ++i) {
        double acc = r[i];
        for (int j = 1; j < i; ++j)
            acc -= a[j] * r[i - j];
        const double ki = err > 0.0 ? acc / err : 0.0;
        k[i - 1] = std::clamp(ki, -0.99, 0.99);
        tmp = a;
        a[i] = k[i - 1];
        for (int j = 1; j < i; ++j)
            a[j] = tmp[j] - k[i - 1] * tmp[i - j];
        err *= 1.0 - k[i - 1] * k[i - 1];
    }
    return k;
}
}  // namespace

std::vector<uint8_t> cng_make_sid(const int16_t* pcm, size_t n, int order)
{
    order = std::clamp(order, 0, static_cast<int>(kMaxOrder));
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
        energy += static_cast<double>(pcm[i]) * pcm[i];
    const double mean = n ? energy / static_cast<double>(n) : 0.0;
    int level = 127;
    if (mean > 0.0) {
        const double dbov = 10.0 * std::log10(mean / (kFullScale * kFullScale));
        level = std::clamp(static_cast<int>(std::lround(-dbov)), 0, 127);
    }
    std::vector<uint8_t> sid{static_cast<uint8_t>(level)};
    if (order > 0 && n > static_cast<size_t>(order)) {
        for (double k : reflection_coefficients(pcm, n, order))
            sid.push_back(static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(k * 128.0)) + 127, 0, 254)));
    }
    return sid;
}

int cng_level_dbov(const uint8_t* sid, size_t len)
{
    if (!sid || len == 0)
        return 0;
    return -static_cast<int>(sid[0] & 0x7F);
}

bool cng_generator::update(const uint8_t* sid, size_t len)
{
    if (!sid || len == 0 || len - 1 > kMaxOrder)
        return false;
    const double dbov = -static_cast<double>(sid[0] & 0x7F);
    k_.clear();
    for (size_t i = 1; i < len; ++i)
        k_.push_back(std::clamp((static_cast<int>(sid[i]) - 127) / 128.0, -0.99, 0.99));
    // The lattice raises the excitation's power by 1 / prod(1 - k^2); the excitation is
    // scaled down by exactly that, so that the noise has the descriptor's level whatever
    // its spectrum. (A floor on the product here let a sharply shaped descriptor play
    // thousands of times louder than its level: full-scale noise from a quiet one.)
    double prediction_gain = 1.0;
    for (double k : k_)
        prediction_gain *= 1.0 - k * k;
    const double rms = kFullScale * std::pow(10.0, dbov / 20.0);
    gain_ = rms * std::sqrt(prediction_gain);
    state_.assign(k_.size() + 1, 0.0);
    has_model_ = true;
    return true;
}

void cng_generator::generate(int16_t* out, size_t n)
{
    if (!has_model_) {
        std::fill(out, out + n, int16_t{0});
        return;
    }
    const size_t p = k_.size();
    for (size_t i = 0; i < n; ++i) {
        seed_ = seed_ * 1664525u + 1013904223u;
        // Uniform noise of unit variance.
        const double e = ((static_cast<double>(seed_ >> 8) / 16777216.0) - 0.5) * std::sqrt(12.0);
        // All-pole lattice synthesis from the reflection coefficients.
        double f = e * gain_;
        for (size_t m = p; m-- > 0;) {
            f -= k_[m] * state_[m];
            state_[m + 1] = state_[m] + k_[m] * f;
        }
        state_[0] = f;
        out[i] = static_cast<int16_t>(std::clamp(std::lround(f), -32768L, 32767L));
    }
}
