/*
 * Lowers each frequency band of a block by the share of its energy that the caller says is
 * leftover echo. A frame is the previous block and the new one, windowed, transformed, scaled by
 * the gains, transformed back and overlap-added, so what comes out is the previous block. Frames
 * with no gain below one skip the inverse transform, and both routes leave the same state behind,
 * so they can alternate without a seam. Blocks must come in order, each with its own residual.
 */
#include "engine/media/echo_suppressor.h"

#include "engine/media/double_talk_gate.h"
#include "engine/media/real_fft_plans.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr size_t kBlock = echo_suppressor::kBlock;
constexpr size_t kFft = 2 * kBlock;
constexpr size_t kBins = kFft / 2 + 1;
using spectrum = std::complex<float>;

using plans = echo_frame_plans;
static_assert(kFft == plans::kPoints);

const plans& transforms()
{
    return echo_frame_transforms();
}

}  // namespace

echo_suppressor::echo_suppressor(suppressor_tuning tuning)
    : tuning_(tuning), previous_(kBlock, 0.0f), overlap_(kBlock, 0.0f), late_(kBlock, 0)
{
    transforms();
}

void echo_suppressor::retune(suppressor_tuning tuning)
{
    tuning_ = tuning;
    // The overlap and the held block belong to the old tuning's frames, so the block still waiting
    // to go out is dropped.
    reset();
}

void echo_suppressor::reset()
{
    std::fill(previous_.begin(), previous_.end(), 0.0f);
    std::fill(overlap_.begin(), overlap_.end(), 0.0f);
    std::fill(late_.begin(), late_.end(), int16_t{0});
    touched_ = false;
}

void echo_suppressor::process(int16_t* block, const float* residual)
{
    const plans& p = transforms();
    float t[kFft];
    for (size_t i = 0; i < kBlock; ++i) {
        t[i] = previous_[i] * p.window[i];
        t[kBlock + i] = float(block[i]) * p.window[kBlock + i];
    }
    spectrum e[kBins];
    fftwf_execute_dft_r2c(p.forward, t, reinterpret_cast<fftwf_complex*>(e));
    const float floor = float(std::pow(10.0, tuning_.floor_db / 20));
    bool any = false;
    float gain[kBins];
    // At the first and last band the one existing neighbour counts twice.
    for (size_t k = 0; k < kBins; ++k) {
        // The echo left, a little spread over the neighbouring bands (the window's leakage).
        const float r = 0.5f * residual[k] + 0.25f * (residual[k > 0 ? k - 1 : k + 1] + residual[k + 1 < kBins ? k + 1 : k - 1]);
        const float s = std::norm(e[k]);
        // With the default tuning, r = 100 against s = 1000 gives 1 - 0.7 * 0.1 = 0.93, and r
        // equal to s gives 0.3; far more echo than signal stops at the floor, 0.01 for -40 dB. The
        // small term keeps a silent band from dividing by zero.
        float g = 1.0f;
        if (r > 0)
            g = std::clamp(1.0f - float(tuning_.overestimate) * r / (s + 1e-3f), floor, 1.0f);
        gain[k] = g;
        any = any || g < 1.0f;
    }
    // After a changed frame the overlap holds altered samples, so one more frame must be added to
    // it even if its own gains are all one.
    const bool touched = any || touched_;
    // The frame's second half is this block; its first half, the overlap kept from the last.
    for (size_t i = 0; i < kBlock; ++i)
        previous_[i] = block[i];
    if (!touched) {
        // Nothing taken out in this frame nor the last: the block goes out as it came, as late.
        for (size_t i = 0; i < kBlock; ++i) {
            const int16_t now = block[i];
            block[i] = late_[i];
            late_[i] = now;
            // What the inverse transform would leave at unit gains: the window applied twice. A
            // changed frame may follow and add to it.
            overlap_[i] = float(now) * p.window[kBlock + i] * p.window[kBlock + i];
        }
        touched_ = false;
        return;
    }
    for (size_t k = 0; k < kBins; ++k)
        e[k] *= gain[k];
    fftwf_execute_dft_c2r(p.inverse, reinterpret_cast<fftwf_complex*>(e), t);
    for (size_t i = 0; i < kBlock; ++i) {
        // FFTW's inverse is not normalised, hence the division by the frame length.
        const float first = t[i] * p.window[i] / float(kFft);
        late_[i] = block[i];
        block[i] = int16_t(std::clamp(std::lround(overlap_[i] + first), -32768L, 32767L));
        overlap_[i] = t[kBlock + i] * p.window[kBlock + i] / float(kFft);
    }
    touched_ = any;
}
