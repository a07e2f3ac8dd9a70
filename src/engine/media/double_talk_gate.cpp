#include "engine/media/double_talk_gate.h"

#include "engine/media/real_fft_plans.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int64_t kRing = 16384;         // 2 s of the far end: the longest delay and the model
constexpr size_t kBlock = double_talk_gate::kBlock;
constexpr size_t kFft = double_talk_gate::kFft;
constexpr size_t kBins = double_talk_gate::kBins;
constexpr size_t kParts = double_talk_gate::kParts;
constexpr double kQuiet = 100.0;         // mean square of a far end too quiet to learn from (-50 dBFS)
constexpr double kDoubtFloor = 1e-5;     // the least uncertainty left (50 dB below the prior's)
constexpr double kBoundByEstimate = 1;   // the echo left is at most the model's estimate
constexpr double kApartShare = 0.25;     // ... counting this share of its partitions' echoes apart
                                         // (in the window's terms: half of them, 3 dB down)
constexpr double kDiverged = 4.0;        // a background whose error is 6 dB above the foreground's
constexpr int kUnheardBlocks = 100;      // 1 s of the far end alone into a silent microphone: no echo
constexpr int kSteadyBlocks = 10;        // the far end talking this long: its echo would have begun
constexpr double kUnheardBelow = 316;    // a microphone 25 dB below the far end holds no echo worth the name
constexpr double kOverheard = 4;         // a model whose echo is 6 dB above all the microphone holds
constexpr int kGoneBlocks = 50;          // ... over 0.5 s of the far end: the path has gone
constexpr double kExplainsOverUs = 1;    // a first model in a call the far end began over us: 1 dB
                                         // less of the microphone taken out will do
constexpr double kExplainsLate = 1.5;    // ... past the far end's first second, where the microphone
                                         // is neither followed nor a headset's: 1.5 dB less
constexpr int kYoungBlocks = 100;        // the far end's first second: its echo is taken out on the prior
constexpr int kYoungUntaken = 60;        // ... 0.6 s of it when no model explains the microphone (a headset)
static_assert(kYoungUntaken <= kYoungBlocks);
constexpr int kYoungAlone = 200;         // ... 2 s of it while the microphone has held nothing but its
                                         // echo (a model takes a room only 5 to 13 dB down in its
                                         // second second)
constexpr double kAboveEstimate = 4;     // a block 6 dB above a model's estimate holds more than echo
constexpr double kAboveYoungEstimate = 16; // ... 12 dB in the far end's first second (a model just
                                         // taken makes far too little of the echo in places)
constexpr double kYoungEstimate = 4;     // ... once a model explains the microphone: at most 6 dB above
constexpr double kYoungDoubt = 2;        // its estimate, and twice what its doubt leaves of the echo
constexpr int kArrivedBlocks = 20;       // the far end talking this long: a room's echo has come (the
                                         // latest, 150 ms after playout, and its first 50 ms)
constexpr int kYoungUnheard = 10;        // ... unless it talked alone into a silent microphone this long
constexpr double kTailShare = 0.316;     // what was played longer ago than a room's echo takes to
                                         // come, only its fading tail gives back: 5 dB less
constexpr double kOurLevelKept = 0.99;    // per block before the far end talks: 4 dB a second
constexpr double kOurVoice = 1e4;         // mean square of a microphone that hears us (-50 dBFS)
constexpr double kOurOnset = 2500;        // ... or, in a block the far end's echo cannot be in yet,
                                          // its first 10 ms (-56 dBFS)
constexpr double kOnsetRise = 4;          // ... 6 dB above what the microphone held before
constexpr double kOurLevelShare = 0.03;   // a block within 15 dB of our voice's level is ours
constexpr double kOurLevelNear = 0.25;    // ... within 6 dB of it, once we talked first
constexpr double kAboveEcho = 4;         // ... or 6 dB above what its echo has been
constexpr int kEchoComing = 10;          // ... what its echo makes of the microphone is measured
                                         // over 100 ms from when it is first heard
constexpr double kSeenCoupling = 4;      // before a model is taken, the far end's loudest band comes
                                         // back at most 6 dB above that measured coupling
constexpr double kCarriedAbove = 2;      // ... and the next ones while the linear stage leaves 3 dB
                                         // more than it did before our voice
constexpr int kEchoSeenAge = 17;         // ... against a far end's loudest block whose echo has come
                                         // (the latest room's, 150 ms late) and been seen, once a
                                         // model explains the microphone
constexpr int kLeftoverSettled = 30;     // a model's blocks of the far end before what it leaves is
                                         // trusted (a model just taken misses much of a room)
constexpr int kLeftoverSettledLate = 10; // ... 100 ms of them for a model the far end's first half
constexpr int kTakenLate = 50;           // second of talking has taught (a long room's is taken late)
constexpr double kLeftoverKept = 0.9;    // per block: what the stage leaves, measured over ~100 ms
constexpr double kAboveLeftover = 14.1253754; // a band 11.5 dB above what the stage was measured
                                              // to leave
constexpr double kMicAboveEcho = 3.98107171;  // ... whose microphone is 6 dB above the echo the
                                              // model makes
constexpr double kMicWellAboveEcho = 15.8489319; // ... 12 dB before its coherence with the far
                                                 // end can be judged
constexpr double kBandAboveEcho = 6.30957344; // a band 8 dB above what the echo made of the
                                              // microphone against the far end's loudest band
                                              // while it came in
constexpr double kBandEchoMargin = 2;    // ... has its echo bounded 3 dB above that
constexpr double kBandFarHeard = 16 * kQuiet * kFft; // ... measured where the far end's loudest band
                                         // is no quieter than this
constexpr double kBandBelowBlock = 0.1;  // ... and taken to be no less than 10 dB below the block's
constexpr double kLeftoverMargin = 4;    // ... has its echo bounded 6 dB above that leftover
constexpr double kFollowsFarEnd = 0.5;   // ... and so has a band whose coherence with the far end at
                                         // the room's delay is below this
constexpr double kFollowsAsEcho = 0.9;   // ... and none whose coherence is this high is ours by
                                         // the leftover alone: it follows the far end as an echo
constexpr double kCoherenceKept = 0.8;   // per block: coherences over about 50 ms
constexpr int kCoherenceSettled = 10;    // ... and judged from 100 ms of them on
constexpr int kLagMoved = 4;             // samples the strongest tap may move (a model refining it)
constexpr double kLoudestRoom = 1.26;    // the most of a block's energy a room gives back (1 dB above it)
constexpr int kLostBlocks = 50;          // 0.5 s of a model that adds to what is heard: path gone
constexpr int kMissingBlocks = 3;        // 30 ms of the speaker playing, the model making an
                                         // echo of it, and the microphone hearing next to nothing
constexpr double kPauseBelow = 316;      // a microphone 25 dB below its loudest lately: our pause
constexpr int kFollowBlocks = 5;         // since then, the microphone following the far end's envelope
                                         // over 40 ms
constexpr double kFollowSpread = 2.0;    // ... its share of the far end within 3 dB
constexpr double kFollowBefore = 1.4;    // ... the block before holding at most 1.5 dB more of it
constexpr double kFollowRange = 10;      // ... after a block of the far end 10 dB quieter
constexpr double kFollowRangeOn = 4;     // ... 6 dB once the far end's first words are past
constexpr int kFollowLongBlocks = 8;     // ... or over 80 ms of a pause of ours
constexpr double kFollowLongRange = 4;   // ... in which the far end swung by 6 dB
constexpr double kFollowBroken = 4;      // a block 6 dB above that share of the far end holds our voice
constexpr double kFollowOver = 2;        // the echo so followed, counted twice in the window's terms
constexpr double kFollowCoherent = 0.7;  // ... while the far end at the model's delay accounts for 70 %
                                         // of the microphone
constexpr double kFollowHeld = 0.5;      // ... with no model, for half of it at the delay followed
constexpr int kFollowJudged = 5;         // ... judged from 50 ms into the follow on
constexpr int kFollowDelays = 9;         // ... at the best of these delays, 2.5 ms apart, about it
constexpr int kFollowDelayStep = 20;     // (samples)
constexpr double kTrustSmoothing = 0.95; // per block of the far end: about 0.2 s
constexpr int kTrustMeasured = 100;      // ... once measured over a second of blocks, the echo left
constexpr double kTrustedShare = 0.5;    // ... is at least half (3 dB below) what it says the model leaves
constexpr int kFigureMarginMs = 20;      // the model starts this much before the device's figure

// The transforms' plans (made once for every gate) and the window of the suppressor's frames.
static_assert(kFft == echo_frame_plans::kPoints);
const echo_frame_plans& transforms()
{
    return echo_frame_transforms();
}

using spectrum = double_talk_gate::spectrum;

// a times b, and a times b's conjugate, added to `sum`. Written out: the spectra are finite,
// and the complex product's care for infinities and NaN (a test after every product, a
// library call when it finds one) kept the loops over the partitions from being vectorised;
// they are most of the stage's cost.
inline void add_product(spectrum& sum, spectrum a, spectrum b)
{
    sum = {sum.real() + (a.real() * b.real() - a.imag() * b.imag()),
           sum.imag() + (a.real() * b.imag() + a.imag() * b.real())};
}

inline void add_product_conj(spectrum& sum, spectrum a, spectrum b)
{
    sum = {sum.real() + (a.real() * b.real() + a.imag() * b.imag()),
           sum.imag() + (a.imag() * b.real() - a.real() * b.imag())};
}

// A band's figure as the suppressor spreads it over its neighbours.
float spread(const float* v, size_t k)
{
    const size_t lower = k > 0 ? k - 1 : k + 1, upper = k + 1 < kBins ? k + 1 : k - 1;
    return 0.5f * v[k] + 0.25f * (v[lower] + v[upper]);
}

double energy(const float* v, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(v[i]) * v[i];
    return e;
}

}  // namespace

double_talk_gate::double_talk_gate(gate_tuning tuning)
    : tuning_(tuning), ring_(2 * kRing, 0.0f), x_(kParts * kBins), fg_(kParts * kBins), bg_(kParts * kBins),
      x_power_(kParts * kBins, 0.0f),
      far_power_(kBins, 0.0f), bg_doubt_(kBins), fg_doubt_(kBins), residual_(kBins, 0.0f),
      est_prev_(kBlock, 0.0f), fg_power_(kParts * kBins, 0.0f), fg_profile_(kParts, 0.0f), mic_prev_(kBlock, 0.0f),
      lin_prev_(kBlock, 0.0f), heard_band_(kBins, 0.0f), left_band_(kBins, 0.0f), far_smooth_(kBins, 0.0f),
      mic_smooth_(kBins, 0.0f), far_mic_smooth_(kBins), far_coherence_(kBins, 1.0f), far_energy_(kParts, 0.0),
      mic_energy_(kParts, 0.0), left_energy_(kParts, 0.0), band_coupling_(kBins, 0.0f),
      held_far_(size_t(kFollowDelays) * kBins, 0.0f), held_mic_(kBins, 0.0f),
      held_cross_(size_t(kFollowDelays) * kBins)
{
    transforms();
    reset();
}

void double_talk_gate::reset()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    rendered_ = captured_ = 0;
    head_ = 0;
    constrained_ = std::max(tuning_.first_cleared, 0);  // which partition's wrap is cleared when
    bulk_delay_ = -1;
    far_blocks_ = far_run_ = 0;
    std::fill(far_energy_.begin(), far_energy_.end(), 0.0);
    std::fill(mic_energy_.begin(), mic_energy_.end(), 0.0);
    std::fill(left_energy_.begin(), left_energy_.end(), 0.0);
    loudest_lately_ = 0;
    since_pause_ = kFollowBlocks;
    paused_ = 0;
    silent_under_far_ = false;
    followed_lag_ = -1;
    followed_gain_ = 0;
    ours_ = carried_ = carry_heard_ = false;
    left_before_ = 0;
    echo_only_ = true;
    our_level_ = coupling_seen_ = 0;
    echo_seen_ = false;
    std::fill(band_coupling_.begin(), band_coupling_.end(), 0.0f);
    echo_came_ = -1;
    starts_alone_ = false;
    first_taken_ = -1;
    unheard_run_ = 0;
    unheard_alone_ = false;
    forget_path();
}

void double_talk_gate::retune(gate_tuning tuning)
{
    tuning_ = tuning;
    reset();
}

void double_talk_gate::forget_path()
{
    std::fill(x_.begin(), x_.end(), spectrum{});
    std::fill(x_power_.begin(), x_power_.end(), 0.0f);
    std::fill(fg_.begin(), fg_.end(), spectrum{});
    std::fill(fg_power_.begin(), fg_power_.end(), 0.0f);
    std::fill(fg_profile_.begin(), fg_profile_.end(), 0.0f);
    std::fill(bg_.begin(), bg_.end(), spectrum{});
    // The prior: a coupling of prior_db spread over the model's partitions.
    const float prior = float(this->prior());
    std::fill(bg_doubt_.begin(), bg_doubt_.end(), prior);
    std::fill(fg_doubt_.begin(), fg_doubt_.end(), prior);
    std::fill(residual_.begin(), residual_.end(), 0.0f);
    std::fill(est_prev_.begin(), est_prev_.end(), 0.0f);
    std::fill(mic_prev_.begin(), mic_prev_.end(), 0.0f);
    std::fill(lin_prev_.begin(), lin_prev_.end(), 0.0f);
    std::fill(heard_band_.begin(), heard_band_.end(), 0.0f);
    std::fill(left_band_.begin(), left_band_.end(), 0.0f);
    measured_blocks_ = 0;
    strongest_lag_ = -1;
    std::fill(far_smooth_.begin(), far_smooth_.end(), 0.0f);
    std::fill(mic_smooth_.begin(), mic_smooth_.end(), 0.0f);
    std::fill(far_mic_smooth_.begin(), far_mic_smooth_.end(), spectrum{});
    std::fill(far_coherence_.begin(), far_coherence_.end(), 1.0f);
    coherent_blocks_ = 0;
    path_ = coupling::unknown;
    followed_lag_ = -1;
    converged_at_ = 0;
    erle_db_ = 0;
    unheard_blocks_ = explained_blocks_ = missing_blocks_ = worse_blocks_ = overheard_blocks_ = 0;
    taken_ = false;
    mic_s_ = fg_s_ = bg_s_ = 0;
    heard_ = left_ = all_heard_ = all_left_ = 0;
    trust_blocks_ = 0;
}

double double_talk_gate::prior() const
{
    return std::pow(10.0, tuning_.prior_db / 10) / double(kParts);
}

void double_talk_gate::forward(const float* time, spectrum* freq) const
{
    fftwf_execute_dft_r2c(transforms().forward, const_cast<float*>(time), reinterpret_cast<fftwf_complex*>(freq));
}

void double_talk_gate::windowed(const float* previous, const float* now, spectrum* freq) const
{
    const float* w = transforms().window;
    float t[kFft];
    for (size_t i = 0; i < kBlock; ++i) {
        t[i] = previous[i] * w[i];
        t[kBlock + i] = now[i] * w[kBlock + i];
    }
    forward(t, freq);
}

void double_talk_gate::played(int64_t lag, float* window) const
{
    const int64_t newest = rendered_ + int64_t(kBlock) - 1 - bulk_delay_ - lag;
    for (size_t i = 0; i < kFft; ++i) {
        const int64_t at = newest - int64_t(kFft) + 1 + int64_t(i);
        window[i] = at >= 0 && at < rendered_ ? ring_[size_t(at % kRing)] : 0.0f;
    }
}

void double_talk_gate::played_windowed(int64_t lag, spectrum* freq) const
{
    float t[kFft];
    played(lag, t);
    windowed(t, t + kBlock, freq);
}

void double_talk_gate::inverse(const spectrum* freq, float* time) const
{
    spectrum scratch[kBins];
    std::copy(freq, freq + kBins, scratch);
    fftwf_execute_dft_c2r(transforms().inverse, reinterpret_cast<fftwf_complex*>(scratch), time);
    for (size_t i = 0; i < kFft; ++i)
        time[i] *= 1.0f / float(kFft);
}

void double_talk_gate::render(const int16_t* block)
{
    for (size_t i = 0; i < kBlock; ++i, ++rendered_) {
        const size_t slot = size_t(rendered_ % kRing);
        ring_[slot] = ring_[slot + kRing] = block[i];
    }
}

void double_talk_gate::capture(int16_t* block, int delay_ms)
{
    // The model starts a little before the device's figure (a card's time stamps may be a
    // few milliseconds off), and a block before this capture at the latest: nothing later
    // has been handed out yet, and no device captures its echo sooner.
    const int64_t bulk = int64_t(std::clamp(delay_ms - kFigureMarginMs, 10, 1000)) * 8;
    if (bulk_delay_ < 0 || std::llabs(bulk - bulk_delay_) > 160) {
        forget_path();  // the device's delay moved by more than the model's margin
        bulk_delay_ = bulk;
    }
    // The far end's last 20 ms for this block, as played; what is not played yet is
    // silence. The device's figure counts from the block it hands out next (the render
    // that follows this capture): the block's sample i hears the far end's sample
    // rendered_ + i less the figure at the earliest.
    float xw[kFft];
    played(0, xw);
    const double far = energy(xw + kBlock, kBlock);
    head_ = (head_ + kParts - 1) % kParts;
    forward(xw, &x_[head_ * kBins]);
    for (size_t k = 0; k < kBins; ++k)
        x_power_[head_ * kBins + k] = std::norm(x_[head_ * kBins + k]);
    std::fill(far_power_.begin(), far_power_.end(), 0.0f);
    spectrum yf[kBins] = {}, yb[kBins] = {};
    for (size_t p = 0; p < kParts; ++p) {
        const size_t at = ((head_ + p) % kParts) * kBins;
        const spectrum* xp = &x_[at];
        const float* xpower = &x_power_[at];
        const spectrum* fp = &fg_[p * kBins];
        const spectrum* bp = &bg_[p * kBins];
        for (size_t k = 0; k < kBins; ++k) {
            far_power_[k] += xpower[k];
            add_product(yf[k], fp[k], xp[k]);
            add_product(yb[k], bp[k], xp[k]);
        }
    }
    float tf[kFft], tb[kFft];
    inverse(yf, tf);
    inverse(yb, tb);
    float heard[kBlock], ef[kBlock], eb[kFft] = {};
    const float* y = tf + kBlock;
    double mic = 0, fg = 0, bg = 0, estimate = 0, mic_sum = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const float d = block[i];
        heard[i] = d;
        mic_sum += d;
        ef[i] = d - y[i];
        eb[kBlock + i] = d - tb[kBlock + i];
        mic += double(d) * d;
        fg += double(ef[i]) * ef[i];
        bg += double(eb[kBlock + i]) * eb[kBlock + i];
        estimate += double(y[i]) * y[i];
    }
    learn_background(eb);
    for (size_t i = 0; i < kBlock; ++i)
        block[i] = int16_t(std::clamp(std::lround(ef[i]), -32768L, 32767L));

    const bool far_talks = far > kQuiet * kBlock;
    // The microphone less its offset, which no speaker plays.
    const double sound = mic - mic_sum * mic_sum / double(kBlock);
    judge_start(sound, far_talks);
    compare_models(mic, fg, bg, far_talks);
    // The far end's and the microphone's blocks over the model's span, beside its spectra,
    // and what the linear stage left of the microphone.
    far_energy_[head_] = far;
    mic_energy_[head_] = sound;
    left_energy_[head_] = fg;
    // Whose voice the block holds matters only in the far end's first words (young());
    // once they are past, nothing reads it until a reset. In those begun while we talked,
    // a block is ours when it stands within 6 dB of our voice's level before them, or
    // above anything a room gives back of the far end's loudest block: the echo of words
    // begun under ours is well below our voice, and in our pauses it is all the
    // microphone holds.
    if (far_blocks_ < kYoungBlocks && (far_blocks_ == 0 || starts_alone_)) {
        judge_ours(sound, far_talks);
    } else if (began_over_us()) {
        const double loudest = *std::max_element(far_energy_.begin(), far_energy_.end());
        ours_ = sound > kOurLevelNear * our_level_ || sound > kLoudestRoom * loudest + kQuiet * kBlock;
        carried_ = false;
    } else {
        ours_ = carried_ = false;
    }
    follow_path(mic, sound, fg, estimate, far, far_talks);
    follow_envelope(sound, far, far_talks);
    // Within 6 dB of our voice's level is not ours where, from a pause of ours on, the
    // microphone follows the far end's rise at one delay: right at the speakers a loud far
    // end's echo is as loud as we are, and a model taken while we talked takes only a few
    // dB of it out in its first second.
    if (began_over_us() && ours_ && followed_lag_ >= 0) {
        const double loudest = *std::max_element(far_energy_.begin(), far_energy_.end());
        ours_ = sound > kLoudestRoom * loudest + kQuiet * kBlock;
    }
    // Whether the microphone has held anything but the far end's echo since it began: our
    // voice judged so, or a block well above what a model makes of the echo once its echo
    // has come. Past the far end's first second our voice is judged no more, and a talker
    // who starts then and is quieter than the far end shows only against the model.
    const double above = far_blocks_ < kYoungBlocks ? kAboveYoungEstimate : kAboveEstimate;
    if (far_talks && (ours_ || (taken_ && far_blocks_ > kArrivedBlocks && estimate > kQuiet * kBlock
                                && mic > above * estimate + kQuiet * kBlock)))
        echo_only_ = false;

    // The microphone's 20 ms window, for the far end's first words: its bands against the
    // model's once one is taken, against the far end's loudest band before.
    spectrum mf[kBins] = {};
    if (taken_ && (far_blocks_ < kYoungBlocks || began_over_us())) {
        windowed(mic_prev_.data(), heard, mf);
        follow_coherence(mf);
    } else if (!taken_ && (young() || followed_lag_ >= 0)) {
        windowed(mic_prev_.data(), heard, mf);
    }
    follow_held(mf);
    estimate_residual(y, mf, ef);
    std::copy(heard, heard + kBlock, mic_prev_.begin());
    std::copy(ef, ef + kBlock, lin_prev_.begin());
    captured_ += kBlock;
}

void double_talk_gate::judge_start(double sound, bool far_talks)
{
    // Our voice as loud as it was before the far end's echo could first be in the
    // microphone, slowly let go: before the far end talked, and in its first block (the
    // model starts a block or more before the soonest its sound comes back).
    if (far_blocks_ > 0)
        return;
    const double held_before = our_level_;
    our_level_ = std::max(sound, kOurLevelKept * our_level_);
    // Whether we were silent when the far end began: only then is what the microphone
    // hears in its first words taken for its echo before anything is learnt (while we
    // talk, our voice covers it). Words of ours that begin with the far end's count too:
    // a first block of them that rises well above what the microphone held before, though
    // not yet as loud as our voice (English begun with a Chinese far end went out under the
    // far end's loudest band as if it were its echo, 140 ms of it in a row).
    if (far_talks)
        starts_alone_ = our_level_ < kOurVoice * kBlock
                        && !(sound > kOurOnset * kBlock && sound > kOnsetRise * held_before);
}

void double_talk_gate::judge_ours(double sound, bool far_talks)
{
    const bool was_ours = ours_;
    // The far end's loudest block over the model's span.
    const auto at = std::max_element(far_energy_.begin(), far_energy_.end());
    const double loudest = *at;
    const size_t age = (size_t(at - far_energy_.begin()) + kParts - head_) % kParts;
    // Our voice is in this block when the microphone holds more than any room gives back
    // of the far end's loudest block within the model's reach, or about as much as our
    // own voice held a moment before the far end began, or (once a room's echo has come)
    // 6 dB more against the far end's loudest block than its echo has made so far. Where a
    // room gives the far end back (a model explains the microphone, or the one still
    // learning takes half of it out already), that loudest block must be old enough for its
    // own echo to have come and been seen: a far end that starts quietly and then loud has
    // the echo of its loud syllable arrive 150 ms later in a large room, 6 dB above the weak
    // echo seen so far, before a model is taken, and it is no voice of ours. A headset's
    // microphone holds no echo to wait for (our voice there fits no model).
    const double coupling = loudest > kQuiet * kBlock ? sound / loudest : 0;
    const bool echo_heard = taken_ || 2 * bg_s_ < mic_s_;
    echo_seen_ = far_blocks_ > kArrivedBlocks && (age >= size_t(kEchoSeenAge) || !echo_heard);
    ours_ = sound > kLoudestRoom * loudest + kQuiet * kBlock
            || (our_level_ > kOurVoice * kBlock && sound > kOurLevelShare * our_level_)
            || (echo_seen_ && sound > kQuiet * kBlock
                && coupling > kAboveEcho * coupling_seen_);
    // That figure is measured only while the room's echo comes in: from the far end's first
    // block to 100 ms after the microphone first heard something above what it held before
    // (and over the far end's first 200 ms at least). Measured on, it rose with each block
    // of our own rising onset not yet judged ours, a few dB a block and never 6 at once, up
    // to 4 dB below the far end's loudest block in a room that gives back 12 dB less, and
    // our first words went out with the far end's loudest band. 200 ms from the echo's
    // first sound was still too long in a large room, whose echo is first heard 150 ms
    // after the far end began: words of ours begun 0.25 s after the far end rose through
    // the last 100 ms of it and took the figure 7 dB up with them (the recorded pair lost
    // 11 % of its first 2 s there, and 140 ms of its words in a row).
    if (far_talks && echo_came_ < 0 && sound > kQuiet * kBlock + 2 * our_level_)
        echo_came_ = far_blocks_;
    if (!ours_ && far_talks && !coupling_measured())
        coupling_seen_ = std::max(coupling_seen_, coupling);
    // A block judged ours makes the next ones ours too while what the linear stage leaves of
    // the microphone stays raised (3 dB) above the least it left over the model's span before
    // (the echo's leftover between the far end's syllables, our voice not yet in it): a quiet
    // talker's words are louder than any room gives back of the far end's loudest block, or
    // 6 dB above its echo, only now and then, and the blocks between would go out with the
    // far end's loudest band. This makes no verdict of its own: it only carries one on, and
    // only one made once the room's echo has come and been heard (a large room's first echo
    // of a loud syllable, taken for our voice for a block, would otherwise be carried on).
    const double left = left_energy_[head_];
    if (ours_) {
        carried_ = false;
        carry_heard_ = echo_heard;
    } else if (was_ours && carry_heard_ && far_blocks_ > kArrivedBlocks) {
        if (!carried_)
            left_before_ = *std::min_element(left_energy_.begin(), left_energy_.end());
        ours_ = carried_ = left > kCarriedAbove * left_before_ + kQuiet * kBlock;
    } else {
        carried_ = false;
    }
}

bool double_talk_gate::coupling_measured() const
{
    return far_blocks_ > kArrivedBlocks && echo_came_ >= 0 && far_blocks_ > echo_came_ + kEchoComing;
}

void double_talk_gate::follow_envelope(double sound, double far, bool far_talks)
{
    loudest_lately_ = std::max(sound, kOurLevelKept * loudest_lately_);
    since_pause_ = sound * kPauseBelow < loudest_lately_ ? 0 : std::min(since_pause_ + 1, kFollowBlocks);
    paused_ = since_pause_ == 0 ? std::min(paused_ + 1, kFollowLongBlocks) : 0;
    // A room's microphone never goes quiet while the far end talks on; a headset's does,
    // in our pauses: 25 dB below every block the far end played within a room's reach.
    // Against the far end's block of the moment, a weak room's echo of a quiet syllable,
    // 80 ms late under a loud one, passed for a headset's silence, and in our first pause
    // the echo the microphone followed was never taken out.
    if (far_talks && far_run_ > kSteadyBlocks && far_blocks_ > kArrivedBlocks) {
        double reach = far;
        for (size_t age = 1; age < size_t(kArrivedBlocks); ++age)
            reach = std::min(reach, far_energy_[(head_ + age) % kParts]);
        if (sound * kUnheardBelow < reach)
            silent_under_far_ = true;
    }
    // Where the far end began while we were silent, its first words are protected on their
    // own; when that protection ends with no model taken (our words came in soon after the
    // far end's and covered its echo), the microphone is followed in our pauses as in a call
    // that began over us. The recorded pair the other way, the far end first by 0.25 s and
    // 5 dB down, in a room 12 dB down at 80 ms: with the linear stage's first partition
    // cleared at 14, no model was taken in 2.6 s of both talking, and the echo of the far
    // end's syllable in our pause went out whole (our pauses held it 13.5 dB below it on
    // the wire; 26.0 dB now).
    if ((taken_ && !began_over_us()) || path_ != coupling::unknown || (starts_alone_ && young())
        || silent_under_far_) {
        followed_lag_ = -1;
        return;
    }
    // The far end's energy `lag` blocks back from `age` blocks ago: between two blocks, for
    // an echo that comes in the middle of one.
    const auto far_at = [&](size_t age, size_t lag) {
        return 0.5 * (far_energy_[(head_ + age + lag) % kParts] + far_energy_[(head_ + age + lag + 1) % kParts]);
    };
    if (followed_lag_ >= 0
        && sound > kFollowBroken * followed_gain_ * far_at(0, size_t(followed_lag_)) + kQuiet * kBlock)
        followed_lag_ = -1;  // our voice again
    end_follow_apart();
    // Only from a pause of ours on, within the blocks judged: our voice may have come back
    // since an older one.
    if (followed_lag_ >= 0 || !far_talks || since_pause_ >= kFollowBlocks)
        return;
    // The microphone's share of the far end `lag` blocks back over the last `blocks` blocks:
    // the least and most of it, their mean, and the far end's loudest and quietest there
    // (heard: both above the quiet throughout).
    struct window {
        double least = 0, most = 0, mean = 0, loudest = 0, quietest = 0;
        bool heard = true;
    };
    const auto shares_over = [&](size_t blocks, size_t lag) {
        window w;
        for (size_t age = 0; age < blocks && w.heard; ++age) {
            const double f = far_at(age, lag), m = mic_energy_[(head_ + age) % kParts];
            w.heard = f > kQuiet * kBlock && m > kQuiet * kBlock;
            const double share = m / std::max(f, 1.0);
            w.least = age == 0 ? share : std::min(w.least, share);
            w.quietest = age == 0 ? f : std::min(w.quietest, f);
            w.most = std::max(w.most, share);
            w.loudest = std::max(w.loudest, f);
            w.mean += share / double(blocks);
        }
        return w;
    };
    // Held steady enough, no more than a room gives back and not so little that no echo is in it.
    double steadiest = kFollowSpread;
    const auto follows = [&](const window& w) {
        return w.heard && w.most <= kLoudestRoom && w.least * kUnheardBelow >= 1 && w.most < steadiest * w.least;
    };
    // The delay at which the microphone's share of the far end has held steadiest over the
    // last blocks, no more than a room gives back and not so little that no echo is in it,
    // since the far end rose from a block 10 dB quieter. That block's own share may be
    // smaller (its echo, which comes in the middle of a block, had not all come), never
    // much larger: our voice does not follow the far end so. Spread and margin leave room
    // for the room's tail of our last syllables under the echo's first blocks: held to 1.5
    // dB with none over, espeak-ng's German man 10 dB down, a quarter second after its
    // Chinese woman, in a room 12 dB down at 80 ms, was never followed in her pause (1.9 dB
    // of spread, the block before 0.5 dB over), and his echo went out with it 13 dB below
    // him.
    // A far end that has talked on for a while rises out of its own quieter syllables, 6 dB
    // within the 40 ms followed where the first rise out of silence gives 10 (that syllable
    // rose 10 dB over 100 ms): one that began while we were silent, whose first words' own
    // protection has ended, and one that began over us once its first second is past.
    // espeak-ng's Chinese woman 10 dB down, a second after its Chinese man, in a room 12 dB
    // down at 80 ms: no model 1.2 s into her words, and in his pause the microphone held a
    // steady share of her syllable, which rose 7 to 9 dB within the 40 ms followed; its echo
    // went out whole (our pauses held it 18.3 dB below her on the wire).
    const size_t oldest = kFollowBlocks - 1;
    const double range = starts_alone_ || far_blocks_ >= kYoungBlocks ? kFollowRangeOn : kFollowRange;
    for (size_t lag = 0; lag + kFollowBlocks < kParts; ++lag) {
        const window w = shares_over(oldest, lag);
        const double quietest = far_at(oldest, lag), before = mic_energy_[(head_ + oldest) % kParts];
        if (!follows(w) || w.loudest < range * quietest || before > kFollowBefore * w.most * quietest)
            continue;
        steadiest = w.most / w.least;
        followed_lag_ = int(lag);
        followed_gain_ = w.mean;
    }
    if (followed_lag_ >= 0 || paused_ < kFollowLongBlocks)
        return;
    // A pause of ours under a far end that talks on, with no rise of its to follow from:
    // the microphone holding a steady share of the far end's envelope at one delay over 80
    // ms in which the far end swung by 6 dB or more is its echo. The recorded pair, the far
    // end a second after us, 10 dB down, in a room 12 dB down at 80 ms: we paused two
    // seconds in, before any model, under a far end that talked on, and its echo went out
    // whole there (our pauses held it 24.6 dB below it on the wire; 27.9 dB now).
    for (size_t lag = 0; lag + kFollowLongBlocks < kParts; ++lag) {
        const window w = shares_over(kFollowLongBlocks, lag);
        if (!follows(w) || w.loudest < kFollowLongRange * w.quietest)
            continue;
        steadiest = w.most / w.least;
        followed_lag_ = int(lag);
        followed_gain_ = w.mean;
    }
}

// The background learns: per band, a step of its uncertainty about the path against what
// the microphone holds beyond its estimate (our voice among it); eb is that error, in the
// second half of a transform's frame.
void double_talk_gate::learn_background(const float* eb)
{
    spectrum e[kBins];
    forward(eb, e);
    // Proportionate: the partitions where the model holds most of the path learn fastest
    // (a room's direct sound lies in one or two of them).
    const float alpha = float(tuning_.proportion);
    float share[kParts];
    {
        float norm[kParts], total = 0;
        for (size_t p = 0; p < kParts; ++p) {
            float n = 0;
            const spectrum* bp = &bg_[p * kBins];
            for (size_t k = 0; k < kBins; ++k)
                n += std::norm(bp[k]);
            norm[p] = std::sqrt(n);
            total += norm[p];
        }
        for (size_t p = 0; p < kParts; ++p)
            share[p] = (1 - alpha) / 2 + (1 + alpha) / 2 * float(kParts) * norm[p] / (total + 1e-6f);
    }
    float weighted[kBins] = {};
    for (size_t p = 0; p < kParts; ++p) {
        const float* xpower = &x_power_[((head_ + p) % kParts) * kBins];
        for (size_t k = 0; k < kBins; ++k)
            weighted[k] += share[p] * xpower[k];
    }
    spectrum gain[kBins];
    const float far_floor = float(kQuiet * kFft * kParts), error_floor = float(kQuiet * kBlock);
    const float least = float(kDoubtFloor * prior());
    for (size_t k = 0; k < kBins; ++k) {
        const float doubt = bg_doubt_[k];
        const float mu = doubt / (doubt * (weighted[k] + far_floor) + 2 * std::norm(e[k]) + error_floor);
        gain[k] = mu * e[k];
        const float learnt = float(tuning_.certainty) * mu * weighted[k];
        bg_doubt_[k] = std::max(doubt * (1 - std::min(learnt, 0.5f)), least);
    }
    for (size_t p = 0; p < kParts; ++p) {
        const spectrum* xp = &x_[((head_ + p) % kParts) * kBins];
        spectrum* bp = &bg_[p * kBins];
        for (size_t k = 0; k < kBins; ++k)
            add_product_conj(bp[k], share[p] * gain[k], xp[k]);
    }
    // One partition a block has its taps' second half (the circular wrap) cleared.
    {
        spectrum* bp = &bg_[size_t(constrained_++ % int64_t(kParts)) * kBins];
        float t[kFft];
        inverse(bp, t);
        std::fill(t + kBlock, t + kFft, 0.0f);
        forward(t, bp);
    }
}

// What the suppressor may take for echo in its 20 ms window: the foreground's uncertainty
// over the far end's power (the filter's own scale is twice the window's), at most a few
// times what the model makes of the echo there. y is the foreground's echo estimate for
// this block.
void double_talk_gate::estimate_residual(const float* y, const spectrum* mic, const float* lin)
{
    spectrum ywin[kBins];
    windowed(est_prev_.data(), y, ywin);
    std::copy(y, y + kBlock, est_prev_.begin());
    // The model's estimate of the echo: the larger of its echo as it adds up and a share of
    // the echo each partition makes on its own (a model still learning the path's phases
    // makes too little of the first, and the echo it leaves goes out).
    float apart[kBins] = {};
    if (taken_)
        for (size_t p = 0; p < kParts; ++p) {
            const float* xpower = &x_power_[((head_ + p) % kParts) * kBins];
            const float* gain = &fg_power_[p * kBins];
            // All bins but the last in whole vectors, the last on its own.
            constexpr size_t kEven = kBins - 1;
            for (size_t k = 0; k < kEven; ++k)
                apart[k] += gain[k] * xpower[k];
            apart[kEven] += gain[kEven] * xpower[kEven];
        }
    float estimate[kBins], model[kBins];
    for (size_t k = 0; k < kBins; ++k) {
        estimate[k] = std::max(std::norm(ywin[k]), float(kApartShare) * apart[k]);
        model[k] = 0.5f * fg_doubt_[k] * far_power_[k];
    }
    // The far end's first words: whatever the model has learnt by then, what the speaker
    // plays may come back as loud as the prior's coupling says, from any part of the path,
    // over the far end's first second (0.6 s while no model explains the microphone; 2 s
    // while the microphone has held nothing but its echo, for a model still learning the
    // room lets the echo of its loud syllables through),
    // unless it talks alone into a silent microphone past where a room's echo arrives (a
    // headset). Not in a block that holds our voice: there the model's own figure, as
    // later. The coupling counts twice in the window's terms: the suppressor spreads each
    // band's figure over its neighbours, and a voice's harmonics stand out of theirs.
    // Once a model explains the microphone, no more than well above what it makes of the
    // echo and its doubt together: the bands where our voice begins while the far end
    // still talks hold far more than that, and are ours from their first words (the far
    // end's loudest band, where it is louder than us, would take them out). Before then, what
    // the speaker played longer ago than the latest room's echo takes to come counts 5 dB
    // less: only a room's fading tail gives it back, and a quiet syllable of ours in the far
    // end's pause, well above what the room still gave back, went out with the echo of loud
    // syllables whose echo had come and gone (our voice covering the echo, no model was taken).
    if (young() && !ours_) {
        const float coupling = float(std::pow(10.0, tuning_.prior_db / 10));
        float share[kParts], loudest[kBins];
        for (size_t p = 0; p < kParts; ++p)
            share[p] = taken_ || (p + kParts - head_) % kParts < size_t(kArrivedBlocks) ? 1.0f : float(kTailShare);
        for (size_t k = 0; k < kBins; ++k) {
            loudest[k] = 0;
            for (size_t p = 0; p < kParts; ++p)
                loudest[k] = std::max(loudest[k], share[p] * x_power_[p * kBins + k]);
            residual_[k] = coupling * loudest[k];
            // Before a model is taken, once what the echo makes of the microphone against the
            // far end's loudest block has been measured as it came in: no more than 6 dB above
            // that, the far end's loudest band in the window's terms. The prior's coupling (the
            // echo as loud as what is played) is 9 dB and more above what a large or a weak
            // room gives back, and our voice that begins there a few dB above the echo, but
            // not loud enough for a block of it to be judged ours, went out with the far end's
            // loudest band until a model was taken (0.45 s into the far end's words in a large
            // room).
            if (!taken_ && coupling_measured())
                residual_[k] = std::min(residual_[k], float(kSeenCoupling * coupling_seen_) * loudest[k]);
            if (taken_)
                residual_[k] = std::min(residual_[k], float(kYoungEstimate) * estimate[k] + float(kYoungDoubt) * model[k]);
        }
        if (!taken_)
            judge_our_bands(mic, loudest);
        if (taken_ && (far_blocks_ < kYoungBlocks || began_over_us()))
            keep_our_bands(estimate, mic, lin);
        return;
    }
    // Right after a pause of ours, the echo the microphone was heard to follow: that share
    // of the far end where it followed it. With a model taken while we talked, such a block
    // is no voice of ours and the far end's first words' bound holds (above).
    if (followed_lag_ >= 0 && !began_over_us()) {
        const size_t lag = size_t(followed_lag_);
        const float gain = float(kFollowOver * followed_gain_);
        const float* now = &x_power_[((head_ + lag) % kParts) * kBins];
        const float* before = &x_power_[((head_ + lag + 1) % kParts) * kBins];
        for (size_t k = 0; k < kBins; ++k)
            residual_[k] = gain * std::max(now[k], before[k]);
        return;
    }
    // Then never more than the model's own estimate there (a model still far from the path
    // makes little of it), and nothing once no echo was heard until one is. Nor less than
    // half what the trust says the model leaves of its estimate, once the trust has been
    // measured over a second of blocks: the doubt is the model's own figure of what it has
    // learnt, band by band, and a model that learnt while we talked has learnt less than it
    // says in some bands. The women in a room 6 dB down at 40 ms, the linear stage's first
    // partition cleared at 21, both talking from the first moment and the far end 10 dB
    // down: 12.7 s in, in a pause of ours, the trust said the model took 9 dB out of the
    // echo where its doubt said more in up to 20 of the bands, and the leftover went out 8
    // and 14 dB below the far end over 40 ms (our pauses held it 23.9 dB below it; 25.5 dB
    // now). Not on a trust measured over less: a young one stands below what the model
    // takes out, and our words that begin then went out with the echo.
    const float bound = taken_ && path_ != coupling::none ? float(kBoundByEstimate) : 0.0f;
    const float trusted = trust_blocks_ >= kTrustMeasured
                              ? std::min(float(kTrustedShare * std::pow(10.0, -erle_db_ / 10)), bound)
                              : 0.0f;
    for (size_t k = 0; k < kBins; ++k)
        residual_[k] = std::max(std::min(model[k], bound * estimate[k]), trusted * estimate[k]);
}

// Where in time the room gives the far end back and how much, from every band the model
// has learnt at once: each partition's gain, averaged over the bands weighted by how far
// each has come from the prior. Good a few tenths of a second after a model is taken, when
// the bands the far end has not yet played in are still unlearnt.
void double_talk_gate::take_profile()
{
    const float prior = float(this->prior());
    float weight[kBins], total = 0;
    for (size_t k = 0; k < kBins; ++k) {
        weight[k] = std::max(0.0f, 1.0f - fg_doubt_[k] / prior);
        total += weight[k];
    }
    for (size_t p = 0; p < kParts; ++p) {
        float sum = 0;
        for (size_t k = 0; k < kBins; ++k)
            sum += weight[k] * fg_power_[p * kBins + k];
        fg_profile_[p] = total > 0 ? sum / total : 0.0f;
    }
}

// The first words' protection bounds the echo by what the model makes of it before it is
// taken out: a quiet voice of ours that begins then raises the microphone only a few dB
// above that, and went out with it. What the linear stage really leaves is measured per
// band, in blocks that hold about the echo alone (the microphone below twice the echo the
// model makes); a band and its neighbours whose linear output stands 11.5 dB above that,
// while the microphone stands 6 dB above the echo, hold more than the echo: there the echo
// is taken to be no more than 6 dB above what the stage leaves. (At 10 and 3 dB a Chinese
// far talker right by the microphone, as linphonec plays him, had a leftover burst pass for
// ours, and heard himself 24 dB down.) The echo the model makes is at least the room's
// profile applied to the far end, so that a sound the model has not learnt yet (a new band)
// does not pass for ours. Not before the model has had 300 ms of the far end: one just
// taken misses much of the room, and its leftover is not yet known (one taken in the far
// end's first syllables has heard few of the bands it will play: after 100 ms of it, the
// echo of a woman's next syllables passed for ours in a laptop's room, 16.8 dB down in
// the first second instead of 22.6 dB). Once the far end has talked half a second, as it
// has before a long room's model is taken, 100 ms of the model is enough: waiting 300 ms
// took a quiet onset of ours half a second after the far end's, under the echo of its
// loud syllables, and the recorded pair lost 7 and 9 % of its first words in rooms 12 dB
// down at 80 ms and 9 dB down at 150 ms. And only in the far end's first second: in the
// second one that a microphone holding nothing but the echo adds, the bands a model still
// misses passed for ours, and a far end alone came back 9 dB louder.
// A band and its neighbours whose microphone no longer follows the far end at the
// room's delay (their coherence below 0.5 over the last 50 ms or so) while the linear output
// stands above the measured leftover hold our voice too: a quiet onset of ours lowers that
// coherence in the bands it fills even where the stage takes little out yet and its output
// stands only a few dB above the leftover (English from espeak-ng, over a Chinese far end,
// lost up to 7 % of its first words on the wire so), and an echo alone, however little of it
// the model has learnt, follows the far end there. Once the leftover is trusted, a band that
// still follows the far end that closely (their coherence 0.9 or more) is not ours by the
// leftover rule alone: the echo of syllables a model taken in the far end's first one has
// not learnt stands well above what it makes of them and above the leftover measured in the
// bands it knew, and espeak-ng's German man alone right by the microphone (3 dB down at
// 20 ms) came back 16 dB down on the wire in his first second where those bands passed for
// ours (their coherence 0.92 to 0.98); our voice, once it fills a band, has lowered it.
// Before the model has had its 300 ms, a band is ours only where both say so: either alone
// let the echo of a far end's next syllables pass (a room's tail, still full of the ones
// before, follows the far end no better there), but our onset a quarter second after the
// far end's, in a small room whose model was taken in its first syllables, waited out those
// 300 ms under the echo and went out with it (the recorded pair lost 4.5 % of its first 2 s
// in a laptop's room, espeak-ng's English man 4.6 % in a room 6 dB down at 40 ms).
// For 100 ms after a model is taken the coherence cannot be judged at all, and a large
// room's model is taken as late as our words a quarter second after the far end's: a model
// taken once a room's echo has come keeps there a band whose linear output stands well above
// a leftover measured in it and whose microphone stands 12 dB above the echo the model makes
// (espeak-ng's English man lost 7.7 % of his first 2 s on the wire in a room 9 dB down at
// 150 ms, the recorded pair the other way 3.4 %). Not a model taken in the far end's first
// 200 ms, nor a band with no leftover measured: there the echo of the far end's next
// syllables passed for ours (a recorded far end alone came back 20.9 dB down in its first
// second in a laptop's room instead of 27.9, a Chinese one 28.4 dB instead of 32.0 in the
// large room).
void double_talk_gate::keep_our_bands(const float* estimate, const spectrum* mf, const float* lin)
{
    spectrum lf[kBins];
    windowed(lin_prev_.data(), lin, lf);
    float m[kBins], l[kBins], raw[kBins], left[kBins];
    for (size_t k = 0; k < kBins; ++k) {
        float profiled = 0;
        for (size_t p = 0; p < kParts; ++p)
            profiled += fg_profile_[p] * x_power_[((head_ + p) % kParts) * kBins + k];
        // (The filter's scale is twice the window's.)
        raw[k] = std::max(estimate[k], 0.5f * profiled);
        left[k] = heard_band_[k] > 0 ? std::min(1.0f, left_band_[k] / heard_band_[k]) * raw[k] : raw[k];
        m[k] = std::norm(mf[k]);
        l[k] = std::norm(lf[k]);
    }
    // Judged as the suppressor spreads each band's figure over its neighbours.
    bool above[kBins], ours[kBins];
    for (size_t k = 0; k < kBins; ++k)
        above[k] = spread(l, k) > float(kAboveLeftover) * spread(left, k)
                   && spread(m, k) > float(kMicAboveEcho) * spread(raw, k);
    const bool settled = measured_blocks_ >= kLeftoverSettled
                         || (measured_blocks_ >= kLeftoverSettledLate && far_blocks_ >= kTakenLate);
    // A band where the microphone no longer follows the far end at the room's delay, and
    // the stage leaves more of it than it was measured to leave of the echo, holds our voice.
    bool apart[kBins], as_echo[kBins];
    const bool coherent = coherent_blocks_ >= kCoherenceSettled;
    for (size_t k = 0; k < kBins; ++k) {
        const float follows = coherent ? spread(far_coherence_.data(), k) : 0.0f;
        apart[k] = coherent && follows < float(kFollowsFarEnd) && spread(l, k) > spread(left, k);
        as_echo[k] = coherent && follows >= float(kFollowsAsEcho);
    }
    // Either says so once the leftover is trusted (the leftover not where the band follows
    // the far end as its echo does); before that, both must, and before the coherence can be
    // judged the leftover alone, 12 dB over the model's echo (above).
    const bool echo_came = far_blocks_ > kArrivedBlocks;
    bool judged[kBins];
    for (size_t k = 0; k < kBins; ++k) {
        if (settled)
            judged[k] = (above[k] && !as_echo[k]) || apart[k];
        else if (coherent)
            judged[k] = above[k] && apart[k];
        else
            judged[k] = echo_came && above[k] && heard_band_[k] > 0
                        && spread(m, k) > float(kMicWellAboveEcho) * spread(raw, k);
    }
    for (size_t k = 0; k < kBins; ++k)
        ours[k] = judged[k] || (k > 0 && judged[k - 1]) || (k + 1 < kBins && judged[k + 1]);
    const bool far_talks = far_energy_[head_] > kQuiet * kBlock;
    measured_blocks_ += far_talks;
    const float kept = float(kLeftoverKept);
    for (size_t k = 0; k < kBins; ++k) {
        if (ours[k])
            residual_[k] = std::min(residual_[k], float(kLeftoverMargin) * left[k]);
        else if (far_talks && m[k] < 2 * raw[k]) {
            heard_band_[k] = kept * heard_band_[k] + m[k];
            left_band_[k] = kept * left_band_[k] + l[k];
        }
    }
}

// Before a model is taken the first words' protection takes the echo to be as loud as the
// far end's loudest band, and a block is left alone only when it holds our voice as a
// whole: our voice at about the echo's own level under the far end's loud syllable never
// does, and went out with it (the recorded pair lost 11 % of its first 2 s so in a room 12
// dB down at 80 ms, the far end first by 0.25 s). While the room's echo comes in (the
// blocks the block's rule measures it over), what it makes of the microphone is measured
// per band against the far end's loudest band there, the most of it seen, where the far
// end played loud enough to tell and no band near is judged ours. A band and its
// neighbours whose microphone stands 8 dB above that coupling times the far end's loudest
// band hold more than the echo: there the echo is taken to be no more than 3 dB above
// that. Judged so only when the block's rule judges against its own figure: once the far
// end's loudest block is old enough for its echo to have come and been seen (a Chinese far
// talker's first loud syllable in a large room, 9 dB down at 150 ms, otherwise came back
// 23 dB down in his first second instead of 48). A band the far end has not played in
// while the echo came in is never judged so, and a band's coupling counts as no less than
// 10 dB below the block's: in a large room (9 dB down at 150 ms) a band the far end first
// played loud at the end of those blocks had next to none of its echo measured, and the
// recorded pair's far end alone came back 24 to 29 dB down in its first second instead of
// 40.
void double_talk_gate::judge_our_bands(const spectrum* mf, const float* loudest)
{
    float m[kBins];
    for (size_t k = 0; k < kBins; ++k)
        m[k] = std::norm(mf[k]);
    // A band whose loud far end came late in those blocks had little of its echo come yet:
    // its coupling is taken to be no less than 10 dB below the block's.
    float coupling[kBins];
    for (size_t k = 0; k < kBins; ++k)
        coupling[k] = std::max(band_coupling_[k], float(kBandBelowBlock * coupling_seen_));
    bool above[kBins], ours[kBins];
    for (size_t k = 0; k < kBins; ++k)
        above[k] = echo_seen_ && band_coupling_[k] > 0
                   && spread(m, k) > float(kBandAboveEcho) * coupling[k] * spread(loudest, k);
    for (size_t k = 0; k < kBins; ++k) {
        ours[k] = above[k] || (k > 0 && above[k - 1]) || (k + 1 < kBins && above[k + 1]);
        if (ours[k] && band_coupling_[k] > 0)
            residual_[k] = std::min(residual_[k], float(kBandEchoMargin) * coupling[k] * loudest[k]);
    }
    const bool far_talks = far_energy_[head_] > kQuiet * kBlock;
    if (coupling_measured() || !far_talks)
        return;
    for (size_t k = 0; k < kBins; ++k) {
        const float far = spread(loudest, k);
        if (!ours[k] && far > float(kBandFarHeard))
            band_coupling_[k] = std::max(band_coupling_[k], spread(m, k) / far);
    }
}

// Our voice in a band makes the microphone there follow the far end less, whatever the model
// has learnt of the room: how far it follows it, per band, is the coherence of the two over
// the last blocks (the magnitude of their cross-spectrum squared, over the product of their
// powers), the far end taken where the model's strongest tap says the room gives it back.
// Smoothed afresh whenever that tap moves, for a coherence against the far end at another
// delay says nothing.
void double_talk_gate::follow_coherence(const spectrum* mf)
{
    // The far end as played where the model's strongest tap takes it to this block's window.
    spectrum xf[kBins];
    played_windowed(strongest_lag_, xf);
    const float a = float(kCoherenceKept), b = 1 - a;
    for (size_t k = 0; k < kBins; ++k) {
        far_smooth_[k] = a * far_smooth_[k] + b * std::norm(xf[k]);
        mic_smooth_[k] = a * mic_smooth_[k] + b * std::norm(mf[k]);
        far_mic_smooth_[k] = a * far_mic_smooth_[k] + b * (xf[k] * std::conj(mf[k]));
        far_coherence_[k] = std::norm(far_mic_smooth_[k]) / (far_smooth_[k] * mic_smooth_[k] + 1e-3f);
    }
    ++coherent_blocks_;
}

void double_talk_gate::end_follow_apart()
{
    // Our voice again, as a block 6 dB above the share followed is, once the microphone no
    // longer follows the far end band by band at the model's delay, though it still stands
    // within 6 dB of that share: a word of ours rising out of a pause just as the echo of a
    // loud syllable rises follows the far end's envelope at the room's delay for a few
    // blocks. English near, a Chinese far end at its level, both from the first moment in
    // a room 6 dB down at 40 ms: his word 0.72 s in was followed as the echo while it grew
    // 5 dB above it, and 120 ms of it in a row went out on the wire (80 ms now). While the
    // echo filled the microphone, in his pause and under the first blocks of his word, the
    // coherence over the last 50 ms or so stood at 0.9 and more; under the louder rest of
    // his word it fell to 0.6 and below.
    if (followed_lag_ >= 0 && coherent_share() < kFollowCoherent)
        followed_lag_ = -1;
    // With no model, against the far end at the delay followed: espeak-ng's Chinese man as
    // loud as the Chinese woman's echo in a room 6 dB down at 40 ms, no model 3.4 s in,
    // was followed from a pause of his for 220 ms of his words (80 ms now). That delay is
    // known only to a block, and a true echo's coherence at one delay within it fell to 0.1
    // in a room 12 dB down at 80 ms; at the best of several about it, it holds.
    if (followed_lag_ >= 0 && !taken_ && follow_blocks_ >= kFollowJudged && follow_held_ < kFollowHeld)
        followed_lag_ = -1;
}

void double_talk_gate::follow_held(const spectrum* mic)
{
    if (followed_lag_ != held_lag_) {
        std::fill(held_far_.begin(), held_far_.end(), 0.0f);
        std::fill(held_mic_.begin(), held_mic_.end(), 0.0f);
        std::fill(held_cross_.begin(), held_cross_.end(), spectrum{});
        follow_blocks_ = 0;
        follow_held_ = 1;
        held_lag_ = followed_lag_;
    }
    if (followed_lag_ < 0 || taken_)
        return;
    spectrum far[kBins];
    const float a = float(kCoherenceKept), b = 1 - a;
    double heard_energy = 0;
    for (size_t k = 0; k < kBins; ++k) {
        held_mic_[k] = a * held_mic_[k] + b * std::norm(mic[k]);
        heard_energy += held_mic_[k];
    }
    // From half a block before the block followed to a block and a half after it.
    double best = 0;
    for (size_t d = 0; d < size_t(kFollowDelays); ++d) {
        const int64_t lag = int64_t(followed_lag_) * int64_t(kBlock) - int64_t(kBlock / 2)
                            + int64_t(d) * kFollowDelayStep;
        played_windowed(std::max<int64_t>(0, lag), far);
        float* far_power = &held_far_[d * kBins];
        spectrum* cross = &held_cross_[d * kBins];
        double followed = 0;
        for (size_t k = 0; k < kBins; ++k) {
            far_power[k] = a * far_power[k] + b * std::norm(far[k]);
            cross[k] = a * cross[k] + b * (far[k] * std::conj(mic[k]));
            followed += std::norm(cross[k]) / (far_power[k] + 1e-3f);
        }
        best = std::max(best, followed);
    }
    ++follow_blocks_;
    follow_held_ = heard_energy > 0 ? best / heard_energy : 1;
}

double double_talk_gate::coherent_share() const
{
    if (!taken_ || coherent_blocks_ < kCoherenceSettled)
        return 1;
    double followed = 0, heard = 0;
    for (size_t k = 0; k < kBins; ++k) {
        followed += double(far_coherence_[k]) * mic_smooth_[k];
        heard += mic_smooth_[k];
    }
    return heard > 0 ? followed / heard : 1;
}

void double_talk_gate::compare_models(double mic, double fg, double bg, bool far_talks)
{
    // Over a few blocks, so that one lucky block does not count.
    mic_s_ += 0.5 * (mic - mic_s_);
    fg_s_ += 0.5 * (fg - fg_s_);
    bg_s_ += 0.5 * (bg - bg_s_);
    const double better = std::pow(10.0, -tuning_.take_over_db / 10);
    // A first model must take a good part of the microphone out: a headset's microphone
    // only ever holds what the model cannot explain. Where the far end began over us a
    // little less will do: nothing keeps its echo out of our pauses until a model is taken
    // (a far end that began while we were silent has its first words' protection).
    // espeak-ng's Chinese man near and Chinese woman far, 10 dB below her recording and a
    // second after him, by a microphone right at the speakers: in his pause 1.1 s into her
    // words the background took 5.6 dB of her echo out, no model was taken, and the echo
    // went out whole for 80 ms (our pauses held it 15.2 dB below her on the wire).
    // Past the far end's first second, in any call, still less: its first words are no longer
    // protected (unless the microphone has held nothing but their echo), and only a model
    // keeps its echo out of our pauses where the microphone is not followed. espeak-ng's
    // English woman near and English man far, 10 dB below his recording and a quarter second
    // after her, in a room 9 dB down at 150 ms: her voice covered his echo, and 2.2 s into
    // his words no model had been taken; in her pause there the background took 4 to 5 dB of
    // the echo of his syllable out, and it went out whole (our pauses held it 21.3 dB below
    // him on the wire). Not while the microphone is followed: the share of the far end
    // followed makes more of the echo than a model that takes 4.5 dB out, and taking one
    // ends the follow. Nor on a microphone that has gone silent under the far end, a
    // headset's: there the background fits our voice to the far end's now and then
    // (espeak-ng's Chinese man near and English man far, both from the first moment: such a
    // model at 4.5 dB changed 2.3 s of his 23).
    const bool late = far_blocks_ >= kYoungBlocks && followed_lag_ < 0 && !silent_under_far_;
    const double explains_db = tuning_.explains_db - (late ? kExplainsLate : starts_alone_ ? 0.0 : kExplainsOverUs);
    const double explains = std::pow(10.0, -explains_db / 10);
    const bool first = !taken_ && far_talks && bg_s_ < explains * mic_s_;
    if (bg_s_ < better * fg_s_ && (taken_ || first) && mic_s_ > kQuiet * kBlock) {
        fg_ = bg_;
        fg_doubt_ = bg_doubt_;
        for (size_t i = 0; i < fg_.size(); ++i)
            fg_power_[i] = std::norm(fg_[i]);
        take_profile();
        const int lag = strongest_tap();
        if (std::abs(lag - strongest_lag_) > kLagMoved)
            coherent_blocks_ = 0;  // smoothed against the far end at another delay
        strongest_lag_ = lag;
        fg_s_ = bg_s_;
        taken_ = true;
        if (first_taken_ < 0)
            first_taken_ = far_blocks_;
    } else if (taken_ && bg_s_ > kDiverged * fg_s_ && bg_s_ > kDiverged * mic_s_) {
        bg_ = fg_;  // thrown off: back to the last good model
        bg_doubt_ = fg_doubt_;
        bg_s_ = fg_s_;
    }
}

void double_talk_gate::follow_path(double mic, double sound, double fg, double estimate, double far, bool far_talks)
{
    if (!far_talks) {
        far_run_ = 0;
        return;
    }
    ++far_blocks_;
    ++far_run_;
    // A model that makes an echo of a loud far end while the microphone hears next to
    // nothing fits something else (our voice played back): dropped. Not while the far end
    // has just begun (again, after a pause), whose echo may not have come yet: a large
    // room's comes 150 ms after it, and a model of that room would otherwise be dropped
    // each time the far end talks again.
    const bool missing = taken_ && far_run_ > kArrivedBlocks && far > 16 * kQuiet * kBlock
                         && estimate > 4 * kQuiet * kBlock && mic < kQuiet * kBlock;
    missing_blocks_ = missing ? missing_blocks_ + 1 : 0;
    if (missing_blocks_ >= kMissingBlocks && path_ != coupling::heard) {
        const coupling was = path_;
        const int unheard = unheard_blocks_;
        forget_path();
        path_ = was;
        unheard_blocks_ = unheard;
        return;
    }
    const bool explained = taken_ && mic > kQuiet * kBlock && fg < std::pow(10.0, -tuning_.heard_db / 10) * mic;
    // The far end has talked past where a room's echo arrives, and the microphone holds
    // next to nothing against it (25 dB below): had the speaker been heard, it would be
    // here. Only such blocks tell that no
    // echo comes; while we talk our voice may hide a weak one, and nothing is concluded.
    const bool unheard = far_run_ > kSteadyBlocks && far_blocks_ > kArrivedBlocks && sound * kUnheardBelow < far;
    // The model makes an echo that the microphone does not hold: the path has gone (a
    // headset plugged in), or it is weaker than it was.
    const bool overheard = taken_ && estimate > kOverheard * (mic + kQuiet * kBlock);
    // The first words' protection ends for good once the far end has talked alone into a
    // silent microphone this long in a row. The count of such blocks in all (above) piles up
    // across words: the end of a word whose echo is of a quieter block 150 ms before, and a
    // word's first 100 ms before a large room's echo comes, count there too, and it is reset
    // only by a block the model explains by 10 dB, which a model still learning misses by a
    // fraction of a dB in some calls; the protection then went off under the far end's second
    // word, whose echo went out.
    unheard_run_ = unheard ? unheard_run_ + 1 : 0;
    if (unheard_run_ >= kYoungUnheard)
        unheard_alone_ = true;
    if (explained) {
        unheard_blocks_ = overheard_blocks_ = 0;
    } else {
        unheard_blocks_ += unheard;
        overheard_blocks_ += overheard;
    }
    // A path whose echo stays away while the far end talks alone has gone: it is measured
    // afresh, its model kept until a better one.
    if (path_ == coupling::heard && overheard_blocks_ >= kGoneBlocks) {
        path_ = coupling::unknown;
        converged_at_ = 0;
        explained_blocks_ = overheard_blocks_ = unheard_blocks_ = 0;
    }
    if (path_ != coupling::heard) {
        explained_blocks_ += explained;
        if (explained_blocks_ >= tuning_.heard_blocks)
            path_ = coupling::heard;
        else if (unheard_blocks_ >= kUnheardBlocks)
            path_ = coupling::none;
    }
    // The trust: how far the foreground takes the microphone down over the blocks that
    // hold about its echo estimate alone (not our voice over it).
    if (taken_ && mic < 2 * estimate + kQuiet * kBlock) {
        trust_blocks_ = std::min(trust_blocks_ + 1, kTrustMeasured);
        heard_ = kTrustSmoothing * heard_ + mic;
        left_ = kTrustSmoothing * left_ + fg;
        erle_db_ = 10 * std::log10((heard_ + 1) / (left_ + 1));
    }
    if (converged_at_ == 0 && path_ == coupling::heard && erle_db_ >= kTrustDb)
        converged_at_ = captured_;
    // The model adds to what is heard instead of taking the echo out, for a while: the
    // path has gone (a headset plugged in), and the coupling is measured afresh. Counted
    // only where the microphone holds about the model's echo: under our loud voice the
    // model's error is lost in it, now a little above the microphone, now a little below,
    // and half a second of that while both talk dropped a good model, whose echo then went
    // out whole in our next pause. Such blocks neither count nor end the count.
    all_heard_ = kTrustSmoothing * all_heard_ + mic;
    all_left_ = kTrustSmoothing * all_left_ + fg;
    if (path_ == coupling::heard && all_left_ > all_heard_ && mic > kQuiet * kBlock) {
        if (mic < 2 * estimate + kQuiet * kBlock && ++worse_blocks_ >= kLostBlocks) {
            forget_path();
            unheard_blocks_ = 0;
        }
    } else {
        worse_blocks_ = 0;
    }
}

bool double_talk_gate::young() const
{
    if (began_over_us())
        return true;
    const int blocks = !taken_ ? kYoungUntaken : echo_only_ ? kYoungAlone : kYoungBlocks;
    return starts_alone_ && path_ != coupling::none && !unheard_alone_ && far_blocks_ < blocks;
}

bool double_talk_gate::began_over_us() const
{
    return !starts_alone_ && first_taken_ >= 0 && taken_ && path_ != coupling::none
           && far_blocks_ - first_taken_ < kYoungBlocks;
}

double double_talk_gate::path_gain_db() const
{
    // The taps' energy (Parseval over the half spectrum each partition holds).
    double e = 0;
    for (size_t p = 0; p < kParts; ++p)
        for (size_t k = 0; k < kBins; ++k)
            e += (k == 0 || k == kBins - 1 ? 1.0 : 2.0) * std::norm(fg_[p * kBins + k]);
    e /= double(kFft);
    return e > 0 ? 10 * std::log10(e) : -200.0;
}

int double_talk_gate::strongest_tap() const
{
    float best = -1;
    int lag = 0;
    for (size_t p = 0; p < kParts; ++p) {
        float t[kFft];
        inverse(&fg_[p * kBins], t);
        for (size_t n = 0; n < kBlock; ++n)
            if (std::abs(t[n]) > best) {
                best = std::abs(t[n]);
                lag = int(p * kBlock + n);
            }
    }
    return lag;
}

int double_talk_gate::path_delay_ms() const
{
    if (path_ != coupling::heard || bulk_delay_ < 0)
        return -1;
    return int((bulk_delay_ + strongest_tap()) / 8);
}
