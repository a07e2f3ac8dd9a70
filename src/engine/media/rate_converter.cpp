#include "engine/media/rate_converter.h"

#include "engine/media/kaiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kZeroCrossings = 32;
constexpr int kSteps = 64;
constexpr double kCutoff = 0.95;
constexpr double kKaiserBeta = 7.0;

} // namespace

rate_converter::rate_converter(int in_rate, int out_rate)
    : in_rate_(in_rate > 0 ? in_rate : 8000), out_rate_(out_rate > 0 ? out_rate : 8000)
{
    // Going down, the band must end below the output's Nyquist frequency.
    cutoff_ = kCutoff * std::min(1.0, double(out_rate_) / double(in_rate_));
    half_ = int(std::ceil(kZeroCrossings / cutoff_));
    table_.resize(size_t(half_) * kSteps + 2);
    for (size_t i = 0; i < table_.size(); ++i) {
        const double d = double(i) / kSteps;
        const double x = d / half_;
        if (x >= 1.0) {
            table_[i] = 0.0f;
            continue;
        }
        const double arg = std::numbers::pi * cutoff_ * d;
        const double sinc = d == 0.0 ? 1.0 : std::sin(arg) / arg;
        const double window = kaiser_window(x, kKaiserBeta);
        table_[i] = float(cutoff_ * sinc * window);
    }
    reset();
}

void rate_converter::reset()
{
    // The first output sample looks half a filter back: silence stands there.
    input_.assign(size_t(half_), 0.0f);
    base_ = -half_;
    next_ = 0;
}

double rate_converter::backlog() const
{
    if (in_rate_ == out_rate_)
        return 0.0;
    const int64_t end = base_ + int64_t(input_.size());
    return double(end) * double(out_rate_) / double(in_rate_) - double(next_);
}

float rate_converter::tap(double distance) const
{
    const double at = std::abs(distance) * kSteps;
    const size_t i = size_t(at);
    if (i + 1 >= table_.size())
        return 0.0f;
    const float frac = float(at - double(i));
    return table_[i] + (table_[i + 1] - table_[i]) * frac;
}

void rate_converter::process(const int16_t* in, size_t n, std::vector<int16_t>& out)
{
    if (in == nullptr || n == 0)
        return;
    if (in_rate_ == out_rate_) {
        out.insert(out.end(), in, in + n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        input_.push_back(float(in[i]));
    const int64_t end = base_ + int64_t(input_.size()); // one past the last input sample
    for (;;) {
        // Output sample k stands at input position k * in / out.
        const int64_t num = next_ * in_rate_;
        const int64_t center = num / out_rate_;
        const double frac = double(num % out_rate_) / double(out_rate_);
        if (center + half_ >= end)
            break;
        double sum = 0.0;
        for (int64_t j = center - half_ + 1; j <= center + half_; ++j)
            sum += double(input_[size_t(j - base_)]) * double(tap(double(center - j) + frac));
        // The taps add up to 1 either way (the sinc's area), so the level stays.
        const long v = std::lround(sum);
        out.push_back(int16_t(std::clamp(v, -32768L, 32767L)));
        ++next_;
    }
    // Keep only what the next output sample still needs.
    const int64_t keep_from = (next_ * in_rate_) / out_rate_ - half_ + 1;
    if (keep_from > base_) {
        const size_t drop = size_t(std::min<int64_t>(keep_from - base_, int64_t(input_.size())));
        input_.erase(input_.begin(), input_.begin() + long(drop));
        base_ += int64_t(drop);
    }
    // The numbers stay small: both counts move back by whole periods of the rates.
    const int64_t period_in = in_rate_, period_out = out_rate_;
    if (next_ >= period_out * 1000) {
        next_ -= period_out * 1000;
        base_ -= period_in * 1000;
    }
}
