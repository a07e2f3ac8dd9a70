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
constexpr double kTakeOverProven = 0.1; // ... 10 dB, once the model in place is proven
constexpr double kDiverged = 4.0;       // a model that makes the block 6 dB louder
constexpr int kUnheardBlocks = 300;     // 3 s of the far end without a model: no echo path
constexpr int kLostBlocks = 50;         // 0.5 s of a model that adds to what is heard: path gone
constexpr int kProvenBlocks = 30;       // 0.3 s of the far end after a first model, none of it missing;
constexpr int kExplainedBlocks = 5;     // once no echo was heard, also 50 ms of it explained by the
constexpr int kTrialBlocks = 300;       // model (6 dB out) within 3 s of the far end
constexpr int kMissingBlocks = 3;       // 30 ms of the speaker playing, the model making an
                                        // echo of it, and the microphone hearing next to nothing
constexpr double kEchoSmoothing = 0.9;  // per block of echo alone: about 0.1 s
constexpr double kAllSmoothing = 0.95;  // per block of the far end: about 0.2 s

}  // namespace

double_talk_gate::double_talk_gate(gate_tuning tuning)
    : tuning_(tuning), ring_(2 * kRing, 0.0f), fg_(kTaps, 0.0f), bg_(kTaps, 0.0f)
{
}

void double_talk_gate::reset()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    rendered_ = captured_ = 0;
    last_played_ = last_heard_ = out_ = 0;
    bulk_delay_ = -1;
    far_blocks_ = 0;
    converged_at_ = 0;
    forget_path();
}

void double_talk_gate::forget_path()
{
    std::fill(fg_.begin(), fg_.end(), 0.0f);
    std::fill(bg_.begin(), bg_.end(), 0.0f);
    path_ = coupling::unknown;
    converged_at_ = 0;
    erle_db_ = 0;
    settled_ = 0;
    unheard_blocks_ = worse_blocks_ = proven_blocks_ = missing_blocks_ = explained_blocks_ = 0;
    candidate_ = false;
    hangover_ = 0;
    unexplained_ = 0;
    mic_s_ = fg_s_ = bg_s_ = 0;
    echo_heard_ = echo_left_ = all_heard_ = all_left_ = 0;
    best_db_ = 0;
}

void double_talk_gate::render(const int16_t* block)
{
    for (size_t i = 0; i < kBlock; ++i, ++rendered_) {
        const size_t slot = size_t(rendered_ % kRing);
        ring_[slot] = ring_[slot + kRing] = block[i] - kEmphasis * last_played_;
        last_played_ = block[i];
    }
}

float double_talk_gate::foreground(int64_t newest) const
{
    // The window of the far end the model spans, oldest first, contiguous in the ring.
    const int64_t oldest = newest - int64_t(kTaps) + 1;
    const float* win = ring_.data() + ((oldest % kRing) + kRing) % kRing;
    float y = 0;
    for (size_t j = 0; j < kTaps; ++j)
        y += fg_[j] * win[j];
    return y;
}

float double_talk_gate::background(int64_t newest, float mic, bool adapt)
{
    const int64_t oldest = newest - int64_t(kTaps) + 1;
    const float* win = ring_.data() + ((oldest % kRing) + kRing) % kRing;
    float y = 0, power = 0;
    for (size_t j = 0; j < kTaps; ++j) {
        y += bg_[j] * win[j];
        power += win[j] * win[j];
    }
    const float e = mic - y;
    if (adapt && power > kQuiet * kTaps) {
        // Regularized by what the model could not explain lately: when the microphone holds
        // much more than the echo (our voice), each step is small and the model stays put.
        const float g = float(kStep * e / (power + (kQuiet + unexplained_) * kTaps));
        for (size_t j = 0; j < kTaps; ++j)
            bg_[j] += g * win[j];
    }
    return e;
}

bool double_talk_gate::capture(int16_t* block, int delay_ms)
{
    // The model starts a little before the device's figure, which is rough.
    const int64_t bulk = int64_t(std::clamp(delay_ms - 20, 10, 1000)) * 8;
    if (bulk_delay_ < 0 || std::llabs(bulk - bulk_delay_) > 160) {
        forget_path();  // the device's delay moved by more than the model's margin
        bulk_delay_ = bulk;
    }
    // The foreground's estimate first: whether the microphone holds more than the echo
    // decides whether the background may learn from this block.
    float x[kBlock], ef[kBlock];
    bool played[kBlock];
    double mic = 0, estimate = 0, cross = 0, fg = 0, far = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const int64_t newest = captured_ + int64_t(i) - bulk_delay_;
        x[i] = block[i] - kEmphasis * last_heard_;
        last_heard_ = block[i];
        // Nothing played yet that this sample could hear: the models have nothing to say.
        played[i] = newest >= 0 && newest < rendered_;
        const float y = played[i] ? foreground(newest) : 0.0f;
        ef[i] = x[i] - y;
        if (played[i])
            far += double(reference(newest)) * reference(newest);
        mic += double(x[i]) * x[i];
        estimate += double(y) * y;
        cross += double(x[i]) * y;
        fg += double(ef[i]) * ef[i];
    }
    // Our voice: once the echo is heard, the microphone holds clearly more than the model
    // makes of the echo. Under it each step of the background would be mostly noise, and
    // while the near end talks over a model we trust it would learn our voice.
    const bool voice = tuning_.voice_margin > 0 && path_ == coupling::heard
                       && mic > tuning_.voice_margin * (estimate + kQuiet * kBlock);
    const bool learn = hangover_ == 0 && !voice;
    double bg = 0;
    for (size_t i = 0; i < kBlock; ++i, ++captured_) {
        const float eb = played[i] ? background(captured_ - bulk_delay_, x[i], learn) : x[i];
        bg += double(eb) * eb;
        // Back from pre-emphasis.
        out_ = ef[i] + kEmphasis * out_;
        block[i] = int16_t(std::clamp(std::lround(out_), -32768L, 32767L));
    }
    unexplained_ = bg / kBlock;
    const bool far_talks = far > kQuiet * kBlock;
    if (far_talks && candidate_)
        prove_model(mic, estimate, far);
    compare_models(mic, fg, bg, far_talks);
    const double ncc = cross > 0 && estimate > 0 ? cross * cross / (mic * estimate) : 0.0;
    follow_trust(mic, fg, ncc, far_talks);
    if (converged_at_ == 0 && path_ == coupling::heard && erle_db_ >= kTrustDb
        && settled_ >= tuning_.settle_blocks)
        converged_at_ = captured_;
    // The near end talks: the microphone no longer follows the estimate, and holds more
    // than it.
    const bool more = tuning_.voice_margin > 0 ? mic > tuning_.voice_margin * estimate : fg < mic;
    if (far_talks && converged() && ncc < kNearTalks && fg < mic && more)
        hangover_ = kHangoverBlocks;
    else if (hangover_ > 0)
        --hangover_;
    return hangover_ > 0;
}

void double_talk_gate::follow_trust(double mic, double fg, double ncc, bool far_talks)
{
    if (!far_talks)
        return;
    ++far_blocks_;
    if (path_ != coupling::heard) {
        if (++unheard_blocks_ >= kUnheardBlocks)
            path_ = coupling::none;
        return;
    }
    const double m = 10 * std::log10((mic + 1) / (fg + 1));
    if (ncc > kEchoOnly && fg > 0) {
        // A block of echo alone: the trust follows the model's figure, slowly up and at
        // once down, so that a lucky moment never opens the gate on an unlearnt model.
        double measured = m;
        if (tuning_.smoothed) {
            echo_heard_ = kEchoSmoothing * echo_heard_ + mic;
            echo_left_ = kEchoSmoothing * echo_left_ + fg;
            measured = 10 * std::log10((echo_heard_ + 1) / (echo_left_ + 1));
        }
        erle_db_ += (measured > erle_db_ ? tuning_.rise : tuning_.fall) * (measured - erle_db_);
        settled_ = erle_db_ >= kTrustDb ? settled_ + 1 : 0;
        best_db_ = std::max(best_db_, erle_db_);
    }
    all_heard_ = kAllSmoothing * all_heard_ + mic;
    all_left_ = kAllSmoothing * all_left_ + fg;
    const bool adds = tuning_.smoothed ? all_left_ > all_heard_ && std::max(mic, fg) > kQuiet * kBlock
                                       : fg >= mic && mic > kQuiet * kBlock;
    if (!adds) {
        worse_blocks_ = 0;
        return;
    }
    // The model adds to what is heard instead of taking the echo out: the path has moved,
    // and the trust goes with it; a model that keeps doing so has lost its path (a headset
    // plugged in), and the coupling is measured afresh.
    erle_db_ += tuning_.fall * (m - erle_db_);
    settled_ = 0;
    if (tuning_.smoothed && ++worse_blocks_ >= kLostBlocks)
        forget_path();
}

float double_talk_gate::reference(int64_t index) const
{
    return ring_[size_t(index % kRing)];
}

void double_talk_gate::compare_models(double mic, double fg, double bg, bool far_talks)
{
    // Over a few blocks, so that one lucky block of a spoilt model does not count.
    mic_s_ += 0.5 * (mic - mic_s_);
    fg_s_ += 0.5 * (fg - fg_s_);
    bg_s_ += 0.5 * (bg - bg_s_);
    // During double talk the background fits our voice too: it takes over only where it
    // takes a good part of the microphone's signal out, which our voice keeps it from. A
    // microphone that hears next to nothing while the far end talks tells of no echo: what
    // the models make of it proves no path.
    const bool audible = mic_s_ > kQuiet * kBlock;
    const bool proven = tuning_.proven_db > 0 && converged_at_ > 0 && best_db_ >= tuning_.proven_db;
    const double takes_out = proven ? kTakeOverProven : kTakeOverErle;
    if (bg_s_ < kTakeOver * fg_s_ && bg_s_ < takes_out * mic_s_ && (audible || path_ == coupling::heard)) {
        fg_ = bg_;
        fg_s_ = bg_s_;
        if (far_talks && path_ != coupling::heard)
            candidate_ = true;  // the microphone may hear the speaker
    } else if (bg_s_ > kDiverged * mic_s_ && fg_s_ < bg_s_) {
        bg_ = fg_;  // double talk threw the background off: back to the last good model
        bg_s_ = fg_s_;
    }
}

void double_talk_gate::prove_model(double mic, double estimate, double far)
{
    // A first model proves an echo path once it has gone some time without the microphone
    // missing the echo it makes of the far end. A far end that plays our own voice back can
    // make the models fit our voice for as long as the two overlap; when it plays on while
    // we are silent, a microphone that hears no speaker stays quiet.
    const bool missing = far > 16 * kQuiet * kBlock && estimate > 4 * kQuiet * kBlock && mic < kQuiet * kBlock;
    missing_blocks_ = missing ? missing_blocks_ + 1 : 0;
    if (missing_blocks_ >= kMissingBlocks) {
        std::fill(fg_.begin(), fg_.end(), 0.0f);
        std::fill(bg_.begin(), bg_.end(), 0.0f);
        fg_s_ = bg_s_ = mic_s_;
        candidate_ = false;
        proven_blocks_ = missing_blocks_ = explained_blocks_ = 0;
        return;
    }
    // Once the far end has talked for some seconds unheard, a model that fitted our voice
    // for a moment is likelier than a path that came up: it must explain the microphone.
    const bool unheard = path_ == coupling::none;
    explained_blocks_ += fg_s_ < kTakeOverErle * mic_s_;
    ++proven_blocks_;
    if (unheard && proven_blocks_ >= kTrialBlocks) {
        candidate_ = false;  // a moment's fit that explains nothing since
        proven_blocks_ = missing_blocks_ = explained_blocks_ = 0;
    } else if (proven_blocks_ >= kProvenBlocks && (!unheard || explained_blocks_ >= kExplainedBlocks)) {
        path_ = coupling::heard;  // the microphone hears the speaker
        unheard_blocks_ = 0;
        candidate_ = false;
        proven_blocks_ = missing_blocks_ = explained_blocks_ = 0;
    }
}

double double_talk_gate::path_gain_db() const
{
    // On pre-emphasized audio the model's energy is the path's power gain.
    double e = 0;
    for (float c : fg_)
        e += double(c) * c;
    return e > 0 ? 10 * std::log10(e) : -200.0;
}

int double_talk_gate::path_delay_ms() const
{
    if (path_ != coupling::heard || bulk_delay_ < 0)
        return -1;
    size_t peak = 0;
    for (size_t j = 1; j < kTaps; ++j)
        if (std::abs(fg_[j]) > std::abs(fg_[peak]))
            peak = j;
    // The window's newest sample is bulk_delay_ before the microphone's; tap j lies
    // kTaps - 1 - j further back.
    return int((bulk_delay_ + int64_t(kTaps - 1 - peak)) / 8);
}
