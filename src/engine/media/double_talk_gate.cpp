#include "engine/media/double_talk_gate.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int64_t kRing = 16384;        // 2 s of the far end: the longest delay and the model
constexpr size_t kBlock = double_talk_gate::kBlock;
constexpr size_t kFft = double_talk_gate::kFft;
constexpr size_t kBins = double_talk_gate::kBins;
constexpr size_t kParts = double_talk_gate::kParts;
constexpr double kQuiet = 100.0;        // mean square of a far end too quiet to learn from (-50 dBFS)
constexpr int kHangoverBlocks = 8;      // the gate stays open 80 ms after the near end
constexpr double kNearShare = 0.1;      // ... whose block the model leaves a tenth of at least,
constexpr double kVoiceMargin = 2;      // ... and whose microphone holds twice its echo estimate
constexpr double kTakeOver = 0.7;       // the background takes over when 1.5 dB better
constexpr double kTakeOverErle = 0.25;  // ... and when it takes 6 dB out
constexpr double kTakeOverProven = 0.1; // ... 10 dB, once the model in place took 15 dB out
constexpr double kProvenDb = 15;
constexpr double kDiverged = 4.0;       // a model that makes the block 6 dB louder
constexpr int kUnheardBlocks = 300;     // 3 s of the far end without a path: none
constexpr int kLostBlocks = 50;         // 0.5 s of a model that adds to what is heard: path gone
constexpr int kExplainedBlocks = 8;     // 80 ms of the far end whose echo the model explains
constexpr double kExplained = 0.1;      // ... each taking 10 dB out of the microphone
constexpr int kMissingBlocks = 3;       // 30 ms of the speaker playing, the model making an
                                        // echo of it, and the microphone hearing next to nothing
constexpr double kAllSmoothing = 0.95;  // per block of the far end: about 0.2 s
constexpr double kPriorFade = 4;        // the prior goes as the trust passes 6 dB
constexpr double kOwnLeakDb = 6;        // ... and the model's own leakage counts from there
constexpr double kTrustSmoothing = 0.9; // per block the model explains: about 0.1 s
constexpr double kDoubtDb = 6;          // a block that far below the trust is doubted...
constexpr double kDoubtFall = 0.2;      // ... and takes this off it (dB)
constexpr double kAddsFall = 3;         // a block the model makes louder: this much (dB)

// Real transforms of kFft samples, planned once for every gate (FFTW's planner is not
// thread-safe; running a plan on arrays of one's own is).
struct transforms {
    fftwf_plan forward = nullptr, backward = nullptr;
    static const transforms& get()
    {
        static const transforms t;
        return t;
    }

private:
    transforms()
    {
        static std::mutex planning;
        std::lock_guard<std::mutex> lock(planning);
        float* in = fftwf_alloc_real(kFft);
        fftwf_complex* out = fftwf_alloc_complex(kBins);
        forward = fftwf_plan_dft_r2c_1d(int(kFft), in, out, FFTW_ESTIMATE | FFTW_UNALIGNED);
        backward = fftwf_plan_dft_c2r_1d(int(kFft), out, in, FFTW_ESTIMATE | FFTW_UNALIGNED);
        fftwf_free(in);
        fftwf_free(out);
    }
};

using cplx = std::complex<float>;

void fft(const float* in, cplx* out)
{
    fftwf_execute_dft_r2c(transforms::get().forward, const_cast<float*>(in), reinterpret_cast<fftwf_complex*>(out));
}

// The inverse, scaled back; `in` is left as it was.
void ifft(const cplx* in, float* out)
{
    cplx scratch[kBins];
    std::memcpy(scratch, in, sizeof scratch);
    fftwf_execute_dft_c2r(transforms::get().backward, reinterpret_cast<fftwf_complex*>(scratch), out);
    for (size_t i = 0; i < kFft; ++i)
        out[i] *= 1.0f / float(kFft);
}

}  // namespace

double_talk_gate::double_talk_gate(gate_tuning tuning)
    : tuning_(tuning), ring_(kRing, 0.0f), x_(kParts * kBins), fg_(kParts * kBins), bg_(kParts * kBins)
{
    transforms::get();
}

void double_talk_gate::reset()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    rendered_ = captured_ = 0;
    bulk_delay_ = -1;
    far_blocks_ = 0;
    converged_at_ = 0;
    forget_path();
}

void double_talk_gate::forget_path()
{
    std::fill(x_.begin(), x_.end(), cplx{});
    std::fill(fg_.begin(), fg_.end(), cplx{});
    std::fill(bg_.begin(), bg_.end(), cplx{});
    std::fill(std::begin(far_power_), std::end(far_power_), 0.0f);
    std::fill(std::begin(err_), std::end(err_), 0.0f);
    std::fill(std::begin(est_), std::end(est_), 0.0f);
    explained_heard_ = explained_left_ = 0;
    path_ = coupling::unknown;
    converged_at_ = 0;
    erle_db_ = 0;
    unheard_blocks_ = worse_blocks_ = explained_blocks_ = missing_blocks_ = 0;
    hangover_ = 0;
    mic_s_ = fg_s_ = bg_s_ = 0;
    all_heard_ = all_left_ = 0;
    best_db_ = 0;
}

void double_talk_gate::render(const int16_t* block)
{
    for (size_t i = 0; i < kBlock; ++i, ++rendered_)
        ring_[size_t(rendered_ % kRing)] = block[i];
}

void double_talk_gate::estimate(const std::vector<cplx>& w, float* y)
{
    cplx sum[kBins] = {};
    for (size_t p = 0; p < kParts; ++p) {
        const cplx* x = x_.data() + ((head_ + p) % kParts) * kBins;
        const cplx* c = w.data() + p * kBins;
        for (size_t k = 0; k < kBins; ++k)
            sum[k] += c[k] * x[k];
    }
    float out[kFft];
    ifft(sum, out);
    std::memcpy(y, out + kBlock, kBlock * sizeof(float));
}

void double_talk_gate::learn(const float* e, const float* y, bool far_talks)
{
    // What the background leaves and its estimate, as the overlap-save output lies: behind
    // kBlock zeros.
    float padded[kFft] = {};
    std::memcpy(padded + kBlock, e, kBlock * sizeof(float));
    cplx err_spectrum[kBins], est_spectrum[kBins];
    fft(padded, err_spectrum);
    std::memcpy(padded + kBlock, y, kBlock * sizeof(float));
    fft(padded, est_spectrum);
    for (size_t k = 0; k < kBins; ++k) {
        err_[k] += 0.5f * (std::norm(err_spectrum[k]) - err_[k]);
        est_[k] += 0.5f * (std::norm(est_spectrum[k]) - est_[k]);
    }
    if (!far_talks)
        return;
    // The step in each band: the share of what is left there that is echo the model has
    // not explained: its estimate times its leakage (from the trust), and while it explains
    // little, the echo a strong coupling would make of the far end. Where our voice fills
    // the microphone beyond that, the step is small: the model goes on learning, slowly.
    const double leak = std::pow(10.0, -erle_db_ / 10);
    const double prior = tuning_.prior_coupling * std::min(1.0, kPriorFade * leak);
    cplx gain[kBins];
    for (size_t k = 0; k < kBins; ++k) {
        const double could_be_echo = (erle_db_ >= kOwnLeakDb ? leak * est_[k] : 0.0)
                                     + prior * 0.5 * far_power_[k] / double(kParts);
        const double step = std::min(tuning_.max_step, could_be_echo / (err_[k] + 1e-3));
        const double norm = far_power_[k] + double(kParts) * kQuiet * double(kFft);
        gain[k] = err_spectrum[k] * float(2 * step / norm);
    }
    for (size_t p = 0; p < kParts; ++p) {
        const cplx* x = x_.data() + ((head_ + p) % kParts) * kBins;
        cplx* c = bg_.data() + p * kBins;
        for (size_t k = 0; k < kBins; ++k)
            c[k] += std::conj(x[k]) * gain[k];
    }
    // One partition a block is held to kBlock taps (the rest would wrap around).
    cplx* c = bg_.data() + size_t(blocks_ % int64_t(kParts)) * kBins;
    float taps[kFft];
    ifft(c, taps);
    std::fill(taps + kBlock, taps + kFft, 0.0f);
    fft(taps, c);
}

bool double_talk_gate::capture(int16_t* block, int delay_ms)
{
    // The model starts a little before the device's figure, which is rough.
    const int64_t bulk = int64_t(std::clamp(delay_ms - 20, 10, 1000)) * 8;
    if (bulk_delay_ < 0 || std::llabs(bulk - bulk_delay_) > 160) {
        forget_path();  // the device's delay moved by more than the model's margin
        bulk_delay_ = bulk;
    }
    // The far end this block can hear: the newest partition's 20 ms window.
    const int64_t newest = captured_ + int64_t(kBlock) - 1 - bulk_delay_;
    float window[kFft];
    double far = 0;
    for (size_t i = 0; i < kFft; ++i) {
        const int64_t at = newest - int64_t(kFft) + 1 + int64_t(i);
        window[i] = at >= 0 && at < rendered_ ? ring_[size_t(at % kRing)] : 0.0f;
        if (i >= kBlock)
            far += double(window[i]) * window[i];
    }
    head_ = (head_ + kParts - 1) % kParts;
    cplx* x0 = x_.data() + head_ * kBins;
    fft(window, x0);
    for (size_t k = 0; k < kBins; ++k) {
        double sum = 0;
        for (size_t p = 0; p < kParts; ++p)
            sum += std::norm(x_[p * kBins + k]);
        far_power_[k] = float(sum);
    }

    float yf[kBlock], yb[kBlock], ef[kBlock], eb[kBlock];
    estimate(fg_, yf);
    estimate(bg_, yb);
    double mic = 0, est = 0, fg = 0, bg = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const float d = block[i];
        ef[i] = d - yf[i];
        eb[i] = d - yb[i];
        mic += double(d) * d;
        est += double(yf[i]) * yf[i];
        fg += double(ef[i]) * ef[i];
        bg += double(eb[i]) * eb[i];
        block[i] = int16_t(std::clamp(std::lround(ef[i]), -32768L, 32767L));
    }
    captured_ += int64_t(kBlock);
    const bool far_talks = far > kQuiet * kBlock;
    learn(eb, yb, far_talks);
    ++blocks_;
    compare_models(mic, fg, bg, far_talks);
    follow_path(mic, fg, est, far, far_talks);
    follow_trust(mic, fg, est, far_talks);
    if (converged_at_ == 0 && path_ == coupling::heard && erle_db_ >= kTrustDb)
        converged_at_ = captured_;
    // The near end talks: the microphone holds clearly more than the model leaves of the echo.
    const double left = std::pow(10.0, -erle_db_ / 10) * est + kQuiet * kBlock;
    if (far_talks && converged() && fg > tuning_.near_margin * left && fg > kNearShare * mic && mic > kVoiceMargin * est)
        hangover_ = kHangoverBlocks;
    else if (hangover_ > 0)
        --hangover_;
    return hangover_ > 0;
}

void double_talk_gate::compare_models(double mic, double fg, double bg, bool far_talks)
{
    // Over a few blocks, so that one lucky block of a spoilt model does not count.
    mic_s_ += 0.5 * (mic - mic_s_);
    fg_s_ += 0.5 * (fg - fg_s_);
    bg_s_ += 0.5 * (bg - bg_s_);
    if (!far_talks)
        return;
    // During double talk the background fits our voice a little: it takes over only where
    // it takes a good part of the microphone's signal out, which our voice keeps it from.
    const bool proven = best_db_ >= kProvenDb;
    const double takes_out = proven ? kTakeOverProven : kTakeOverErle;
    if (bg_s_ < kTakeOver * fg_s_ && bg_s_ < takes_out * mic_s_ && mic_s_ > kQuiet * kBlock) {
        fg_ = bg_;
        fg_s_ = bg_s_;
    } else if (bg_s_ > kDiverged * mic_s_ && fg_s_ < bg_s_) {
        bg_ = fg_;  // double talk threw the background off: back to the last good model
        bg_s_ = fg_s_;
    }
}

void double_talk_gate::follow_path(double mic, double fg, double estimate, double far, bool far_talks)
{
    if (!far_talks)
        return;
    ++far_blocks_;
    if (path_ != coupling::heard) {
        // A microphone that stays next to silent while the speaker plays and the model makes
        // an echo of it hears no speaker: what the model fitted was something else.
        const bool missing = far > 16 * kQuiet * kBlock && estimate > 4 * kQuiet * kBlock && mic < kQuiet * kBlock;
        missing_blocks_ = missing ? missing_blocks_ + 1 : 0;
        if (missing_blocks_ >= kMissingBlocks) {
            std::fill(fg_.begin(), fg_.end(), cplx{});
            std::fill(bg_.begin(), bg_.end(), cplx{});
            fg_s_ = bg_s_ = mic_s_;
            explained_blocks_ = missing_blocks_ = 0;
        }
        // An echo path explains most of what the microphone hears whenever we are silent;
        // our voice, coming back from the far end, fits itself only for a moment.
        explained_blocks_ += mic > 4 * kQuiet * kBlock && fg < kExplained * mic;
        if (explained_blocks_ >= kExplainedBlocks) {
            path_ = coupling::heard;
            unheard_blocks_ = explained_blocks_ = missing_blocks_ = 0;
        } else if (++unheard_blocks_ >= kUnheardBlocks) {
            path_ = coupling::none;
        }
        return;
    }
    all_heard_ = kAllSmoothing * all_heard_ + mic;
    all_left_ = kAllSmoothing * all_left_ + fg;
    const bool adds = all_left_ > all_heard_ && std::max(mic, fg) > kQuiet * kBlock;
    if (!adds) {
        worse_blocks_ = 0;
        return;
    }
    // The model adds to what is heard instead of taking the echo out: the path has moved;
    // a model that keeps doing so has lost its path (a headset plugged in), and the
    // coupling is measured afresh.
    if (++worse_blocks_ >= kLostBlocks)
        forget_path();
}

void double_talk_gate::follow_trust(double mic, double fg, double estimate, bool far_talks)
{
    // The blocks the model explains: the microphone holds about what the model makes of
    // the echo (within 3 dB). How much of those the model takes out is the trust. Our voice
    // a little below the echo passes that test and makes a block read low: a block far
    // below the trust counts only as a small fall, which a path that moved (every block
    // low) soon adds up, and double talk (now and then) does not.
    if (!far_talks)
        return;
    // A model that adds to a microphone holding about its estimate has lost its path (it
    // moved): the trust falls fast. (Our voice over the echo makes the leftover jump about
    // the microphone either way, which says nothing.)
    if (estimate > 4 * kQuiet * kBlock && fg > mic + 0.5 * estimate && mic < 2 * estimate) {
        erle_db_ = std::max(0.0, erle_db_ - kAddsFall);
        return;
    }
    if (mic < 4 * kQuiet * kBlock || mic > 2 * estimate || 2 * mic < estimate)
        return;
    const double block_db = 10 * std::log10((mic + 1) / (fg + 1));
    if (block_db < erle_db_ - kDoubtDb && erle_db_ > 0) {
        erle_db_ = std::max(0.0, erle_db_ - kDoubtFall);
        return;
    }
    explained_heard_ = kTrustSmoothing * explained_heard_ + mic;
    explained_left_ = kTrustSmoothing * explained_left_ + fg;
    erle_db_ = 10 * std::log10((explained_heard_ + 1) / (explained_left_ + 1));
    best_db_ = std::max(best_db_, erle_db_);
}

double double_talk_gate::path_gain_db() const
{
    // The model's taps' energy is the path's power gain.
    double e = 0;
    float taps[kFft];
    for (size_t p = 0; p < kParts; ++p) {
        ifft(fg_.data() + p * kBins, taps);
        for (size_t i = 0; i < kBlock; ++i)
            e += double(taps[i]) * taps[i];
    }
    return e > 0 ? 10 * std::log10(e) : -200.0;
}

int double_talk_gate::path_delay_ms() const
{
    if (path_ != coupling::heard || bulk_delay_ < 0)
        return -1;
    size_t peak = 0;
    float best = 0, taps[kFft];
    for (size_t p = 0; p < kParts; ++p) {
        ifft(fg_.data() + p * kBins, taps);
        for (size_t i = 0; i < kBlock; ++i)
            if (std::abs(taps[i]) > best) {
                best = std::abs(taps[i]);
                peak = p * kBlock + i;
            }
    }
    // Tap j lies j samples after the window's newest far-end sample, which is bulk_delay_
    // before the microphone's.
    return int((bulk_delay_ + int64_t(peak)) / 8);
}
