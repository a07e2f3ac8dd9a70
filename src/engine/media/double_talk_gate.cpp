#include "engine/media/double_talk_gate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kRing = 16384;        // 2 s of the far end: the longest delay and the model
constexpr double kStep = 1.0;           // the background model's NLMS step
constexpr float kEmphasis = 0.9f;       // the models learn on pre-emphasized audio: speech
                                        // flattened that way makes NLMS converge faster
constexpr double kQuiet = 100.0;        // mean square of a far end too quiet to learn from (-50 dBFS)
constexpr double kEchoOnly = 0.8;       // correlation (squared) of an echo-only block
constexpr double kNearTalks = 0.6;      // ... and of a block where the near end talks
constexpr int kHangoverBlocks = 8;      // the gate stays open 80 ms after the near end
constexpr double kTakeOver = 0.7;       // the background takes over when 1.5 dB better
constexpr double kTakeOverErle = 0.25;  // ... and when it takes 6 dB out
constexpr double kDiverged = 4.0;       // a model that makes the block 6 dB louder

}  // namespace

double_talk_gate::double_talk_gate() : ring_(2 * kRing, 0.0f), fg_(kTaps, 0.0f), bg_(kTaps, 0.0f) {}

void double_talk_gate::reset()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    rendered_ = captured_ = 0;
    last_played_ = last_heard_ = out_ = 0;
    bulk_delay_ = -1;
    forget_path();
}

void double_talk_gate::forget_path()
{
    std::fill(fg_.begin(), fg_.end(), 0.0f);
    std::fill(bg_.begin(), bg_.end(), 0.0f);
    erle_db_ = 0;
    hangover_ = 0;
    unexplained_ = 0;
    mic_s_ = fg_s_ = bg_s_ = 0;
}

void double_talk_gate::render(const int16_t* block)
{
    for (size_t i = 0; i < kBlock; ++i, ++rendered_) {
        const size_t slot = size_t(rendered_ % kRing);
        ring_[slot] = ring_[slot + kRing] = block[i] - kEmphasis * last_played_;
        last_played_ = block[i];
    }
}

float double_talk_gate::filter_sample(int64_t newest, float mic, bool adapt, float* fg_error, float* bg_error)
{
    // The window of the far end the model spans, oldest first, contiguous in the ring.
    const int64_t oldest = newest - int64_t(kTaps) + 1;
    const float* win = ring_.data() + ((oldest % kRing) + kRing) % kRing;
    float yf = 0, yb = 0, power = 0;
    for (size_t j = 0; j < kTaps; ++j) {
        yf += fg_[j] * win[j];
        yb += bg_[j] * win[j];
        power += win[j] * win[j];
    }
    *fg_error = mic - yf;
    *bg_error = mic - yb;
    if (adapt && power > kQuiet * kTaps) {
        // Regularized by what the model could not explain lately: when the microphone holds
        // much more than the echo (our voice), each step is small and the model stays put.
        const float g = float(kStep * *bg_error / (power + (kQuiet + unexplained_) * kTaps));
        for (size_t j = 0; j < kTaps; ++j)
            bg_[j] += g * win[j];
    }
    return yf;
}

bool double_talk_gate::capture(int16_t* block, int delay_ms)
{
    // The model starts a little before the device's figure, which is rough.
    const int64_t bulk = int64_t(std::clamp(delay_ms - 20, 10, 1000)) * 8;
    if (bulk_delay_ < 0 || std::llabs(bulk - bulk_delay_) > 160) {
        forget_path();  // the device's delay moved by more than the model's margin
        bulk_delay_ = bulk;
    }
    double mic = 0, estimate = 0, cross = 0, fg = 0, bg = 0, far = 0;
    for (size_t i = 0; i < kBlock; ++i, ++captured_) {
        const int64_t newest = captured_ - bulk_delay_;
        const float x = block[i] - kEmphasis * last_heard_;
        last_heard_ = block[i];
        if (newest >= rendered_ || newest < 0) {
            mic += double(x) * x;
            fg += double(x) * x;
            bg += double(x) * x;
            out_ = x + kEmphasis * out_;
            block[i] = int16_t(std::clamp(std::lround(out_), -32768L, 32767L));
            continue;  // nothing played yet that this sample could hear
        }
        float ef = 0, eb = 0;
        // No learning while the near end talks over a model we trust: it would fit our voice.
        const float y = filter_sample(newest, x, hangover_ == 0, &ef, &eb);
        far += double(reference(newest)) * reference(newest);
        mic += double(x) * x;
        estimate += double(y) * y;
        cross += double(x) * y;
        fg += double(ef) * ef;
        bg += double(eb) * eb;
        // Back from pre-emphasis.
        out_ = ef + kEmphasis * out_;
        block[i] = int16_t(std::clamp(std::lround(out_), -32768L, 32767L));
    }
    unexplained_ = bg / kBlock;
    compare_models(mic, fg, bg);
    const bool far_talks = far > kQuiet * kBlock;
    const double ncc = cross > 0 && estimate > 0 ? cross * cross / (mic * estimate) : 0.0;
    if (far_talks && ncc > kEchoOnly && fg > 0) {
        // Rises at once, falls slowly: the figure of the model at its best lately.
        const double m = 10 * std::log10((mic + 1) / (fg + 1));
        erle_db_ += (m > erle_db_ ? 0.2 : 0.05) * (m - erle_db_);
    } else if (far_talks && fg >= mic && mic > kQuiet * kBlock) {
        // The model adds to the echo instead of taking it out: the path has moved, and
        // the model's figure goes with it.
        erle_db_ += 0.05 * (10 * std::log10((mic + 1) / (fg + 1)) - erle_db_);
    }
    if (far_talks && converged() && ncc < kNearTalks && fg < mic)
        hangover_ = kHangoverBlocks;
    else if (hangover_ > 0)
        --hangover_;
    return hangover_ > 0;
}

float double_talk_gate::reference(int64_t index) const
{
    return ring_[size_t(index % kRing)];
}

void double_talk_gate::compare_models(double mic, double fg, double bg)
{
    // Over a few blocks, so that one lucky block of a spoilt model does not count.
    mic_s_ += 0.5 * (mic - mic_s_);
    fg_s_ += 0.5 * (fg - fg_s_);
    bg_s_ += 0.5 * (bg - bg_s_);
    // During double talk the background fits our voice too: it takes over only where it
    // takes a good part of the microphone's signal out, which our voice keeps it from.
    if (bg_s_ < kTakeOver * fg_s_ && bg_s_ < kTakeOverErle * mic_s_) {
        fg_ = bg_;
        fg_s_ = bg_s_;
    } else if (bg_s_ > kDiverged * mic_s_ && fg_s_ < bg_s_) {
        bg_ = fg_;  // double talk threw the background off: back to the last good model
        bg_s_ = fg_s_;
    }
}
