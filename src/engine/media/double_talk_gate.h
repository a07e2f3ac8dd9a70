#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// How the linear stage learns and when it takes its model for an echo path.
struct gate_tuning {
    // The background model's step: a Kalman gain per band, the model's own uncertainty
    // (how far it may still be from the path) against what the microphone holds beside its
    // echo estimate. `prior_db`: the coupling assumed before anything is learnt (0: the
    // echo as loud as what is played); `certainty`: how much each block's step lowers that
    // uncertainty (1: as much as the step's share of the block's energy).
    double prior_db = 0;
    double certainty = 0.007;
    // Proportionate steps: -1 the same for every partition, towards 1 the more a partition
    // holds of the model, the larger its share of the step.
    double proportion = 0.5;
    // The foreground takes the background's model when its error is this much smaller
    // over the last blocks (dB), and, before an echo path is heard, takes this much out of
    // the microphone (1 dB less in a call the far end began over us, 1.5 dB less past the
    // far end's first second where the microphone is neither followed nor a headset's).
    double take_over_db = 1;
    double explains_db = 6;
    // An echo path is heard once the foreground has taken `heard_db` out of the
    // microphone over `heard_blocks` blocks where the far end talks.
    double heard_db = 10;
    int heard_blocks = 8;
    // The partition whose taps' circular wrap is cleared first, then one a block in turn.
    // A young model's first words hang on that turn; another start judges a change of the
    // stage against more than one of them.
    int first_cleared = 0;

    bool operator==(const gate_tuning&) const = default;
};

// The linear echo stage: tells whether the microphone hears the speaker at all, takes the
// echo it explains out of the microphone, and says how much it may have left.
//
// A partitioned-block frequency-domain adaptive filter at 8000 Hz: 10 ms blocks over 20 ms
// transforms (overlap-save), 28 partitions: 280 ms of echo path from a little before the
// moment the device says the speaker's sound can first reach the microphone (its own
// figure of its buffers), whatever lies between them. Two models: a background one that learns every block, and a
// foreground one whose echo estimate is taken out, which takes the background's model
// only when it cancels better. The background's step is a Kalman gain per band: its
// uncertainty about the path (high at first, lowered by what each step learns) against the
// microphone's energy in that band. Where our voice fills a band the step is small, and
// where the microphone holds about the echo alone it is large, so that double talk slows
// the learning without stopping it and nothing has to decide first who talks.
//
// The model is an echo path only once it has explained the microphone (taken 10 dB of it
// out) over some blocks where the far end talks: while we are silent a room's microphone
// holds the echo alone. A headset's never does, nor does our own voice played back by a
// far end that replays it (the model then only fits it for moments, never to 10 dB); a
// model that makes an echo while the microphone hears nothing is dropped. No echo is
// concluded only from the far end talking alone into a silent microphone for a while: our
// voice over a weak echo proves nothing, and meanwhile the suppressor goes on taking out
// what the model's estimate says is echo.
//
// In the far end's first words, begun while we were silent, the stage does not wait for a
// model: the suppressor is told the echo may be as loud as the far end (before a model is
// taken, what was played longer ago than a room's echo takes to come 5 dB less: only a
// room's fading tail gives that back; and once what the echo made of the microphone
// against the far end's loudest block has been measured as it came in, no more than 6 dB
// above that), so that the call's
// first words do not come back, over its first second (0.6 s while no model explains the
// microphone; a headset shows itself once the far end has talked alone past where a room's
// echo arrives, and is then left alone). A block that holds our voice (more than any room
// gives back of the far end's loudest block in the model's reach, about as loud as our
// voice was before the far end began, or well above what its echo made of the microphone
// while it came in) is left to the model's own figure, and so are the blocks after it
// while what the linear stage leaves of the microphone stays above the least it left
// before (a quiet voice stands out of the far end's echo only now and then). Before a
// model is taken, a band that stands 8 dB above what the echo made of it against the far
// end's loudest band while the echo came in holds our voice too (our voice at about the
// echo's own level is no block of ours as a whole, but fills some bands well above it);
// its echo is taken to be no more than 3 dB above that. Once a
// model explains the microphone, the echo is taken to be no louder than 6 dB above the
// model's estimate and twice what its doubt leaves: a quiet voice of ours that begins
// while the far end talks stays in the bands where it is louder than that, instead of
// wherever the far end's loudest band is not louder. That is still about the echo before
// the stage takes it out, and a quiet onset of ours is only a few dB above it: in the far
// end's first second, once the model has had 300 ms of it (100 ms once the far end has
// talked half a second, as it has before a long room's model is taken), what the stage
// really leaves is measured per band where the microphone holds about the echo alone, and
// a band that stands 11.5 dB above that leftover while the microphone stands 6 dB above
// the echo holds our voice; its echo is taken to be no more than 6 dB above the leftover.
// So does a band whose microphone no longer follows the far end at the room's delay
// (their coherence over the last blocks, the far end taken where the model's strongest
// tap lies) while the stage leaves more of it than that leftover: our voice lowers the
// coherence wherever it fills a band, whatever the model has learnt there, and an echo
// alone keeps it high (after those 300 ms, a band that follows the far end as closely as its
// echo alone does, their coherence 0.9 or more, is no voice of ours by the leftover alone:
// the echo of syllables a young model has not learnt stands well above that leftover).
// Before those 300 ms (or 100 ms), a band is ours where both say so,
// and in the 100 ms after a model is taken, before the coherence can be judged, where the
// leftover rule says so with the microphone 12 dB above the echo (a model taken once a
// room's echo has come, and a band whose leftover has been measured).
//
// Both began together, too, when words of ours rise in the far end's first block: the
// model starts at least a block before the far end's sound can come back (20 ms before the
// device's figure, and a block after playout at the soonest, where no device captures it
// yet), so that block holds none of its echo, and our onset there (6 dB above what the
// microphone held before, 56 dB below full scale) is our voice, not yet as loud as its
// words. When both began together, nothing is taken out until a model explains the
// microphone, and our voice over the echo keeps one from coming for seconds: in our first
// pause the echo would go out nearly whole. A microphone that, from a pause of ours on
// (25 dB below its loudest lately), follows the far end's rise at one delay (its share of
// the far end within 3 dB over 40 ms, after a block of the far end 10 dB quieter) and
// holds no more than a room gives back is taken to hold its echo: the suppressor takes out
// twice that share of the far end from there until our voice comes back above it. Our
// voice has no reason to follow the far end so, nor does a headset's microphone, which is
// left alone once it has heard next to nothing while the far end talked on. A pause of
// ours under a far end that talks on gives no rise to follow: after 80 ms of it, a
// microphone whose share of the far end held within 3 dB at one delay over those 80 ms,
// while the far end swung by 6 dB, is taken to hold its echo the same way. In the first
// second of a model taken while we talked, a microphone so followed holds the echo too,
// however near our voice's level it stands: right at the speakers a loud far end's echo is
// as loud as we are. A far end that began while we were silent but whose first words'
// protection ended with no model taken (our words came in soon after the far end's and
// covered its echo) is followed the same way from then on, its rise 6 dB within those
// 40 ms: by then it rises out of its own quieter syllables, not out of silence.
class double_talk_gate {
public:
    static constexpr size_t kBlock = 80;   // 10 ms
    static constexpr size_t kFft = 2 * kBlock;
    static constexpr size_t kBins = kFft / 2 + 1;
    static constexpr size_t kParts = 28;   // 280 ms of echo path
    using spectrum = std::complex<float>;

    enum class coupling { unknown, none, heard };

    explicit double_talk_gate(gate_tuning tuning = {});

    // The far end's block as the speaker plays it.
    void render(const int16_t* block);
    // Takes the echo estimate out of the captured block in place. `delay_ms`: the device's
    // figure from playout to capture.
    void capture(int16_t* block, int delay_ms);
    void reset();
    // Another tuning, and everything learnt afresh.
    void retune(gate_tuning tuning);

    coupling path() const { return path_; }
    // The echo left after the linear stage, per band, as the energy of a 20 ms window
    // (sqrt-Hann, the suppressor's) would hold it.
    const float* residual_echo() const { return residual_.data(); }
    // How much the foreground model takes out of the echo, dB (over the blocks where the
    // far end talks and the microphone holds about its echo).
    double erle_db() const { return erle_db_; }
    bool converged() const { return path_ == coupling::heard && converged_at_ > 0; }
    // The echo path the foreground model holds: its gain, dB (below 0: the echo is weaker
    // than what was played), and where its strongest part lies, ms after playout.
    double path_gain_db() const;
    int path_delay_ms() const;
    // When the model converged (10 dB of the echo out), seconds of capture since the start.
    double converged_at_s() const { return double(converged_at_) / 8000.0; }
    double captured_seconds() const { return double(captured_) / 8000.0; }
    double far_seconds() const { return far_blocks_ / 100.0; }

    static constexpr double kTrustDb = 10.0;

    double_talk_gate(const double_talk_gate&) = delete;
    double_talk_gate& operator=(const double_talk_gate&) = delete;

private:
    void forget_path();
    double prior() const;
    // The far end's first words, begun while we were silent (its first second when a
    // model explains the microphone, 0.6 s when none does), and nothing heard yet that
    // says there is no echo; or begun while we talked (began_over_us()).
    bool young() const;
    // The far end's first words begun while we talked: the first second after a model of
    // the room is first taken. Until then our voice covers their echo; from then on the
    // echo stands alone in our pauses, and a model just taken still misses much of it.
    bool began_over_us() const;
    // Our voice's level before the far end's echo can be in the microphone, and whether
    // the far end began while we were silent (starts_alone_), from the block captured
    // (`sound`, the microphone's energy less its offset).
    void judge_start(double sound, bool far_talks);
    // Whether the block captured holds our voice, into ours_ (from `sound`, the
    // microphone's energy less its offset, against the far end's blocks kept), or carries
    // the last block's verdict on (against what the linear stage left of the microphone).
    void judge_ours(double sound, bool far_talks);
    // Whether what the room's echo makes of the microphone against the far end's loudest
    // block (coupling_seen_) has been measured: 100 ms past the echo's first sound, and the
    // far end's first 200 ms past.
    bool coupling_measured() const;
    void forward(const float* time, spectrum* freq) const;
    void inverse(const spectrum* freq, float* time) const;
    // A 20 ms frame in the suppressor's window (the last block's samples, then this one's),
    // transformed.
    void windowed(const float* previous, const float* now, spectrum* freq) const;
    // The far end's last 20 ms as played, `lag` samples further back than the device's
    // figure says the block captured can first hear it; what is not played yet is silence.
    void played(int64_t lag, float* window) const;
    // ... in the suppressor's window, transformed: what the microphone's window hears of it
    // `lag` samples late.
    void played_windowed(int64_t lag, spectrum* freq) const;
    void learn_background(const float* eb);
    // `mic`: the captured block's 20 ms window, transformed (read only in the far end's
    // first words with a model taken).
    void estimate_residual(const float* y, const spectrum* mic, const float* lin);
    // In the far end's first words, with a model taken: lowers residual_ in the bands that
    // hold our voice to what the stage was measured to leave there, and measures that in
    // the others. `estimate`: the echo the model makes, before it is taken out; `mic`: the
    // block captured (its 20 ms window, transformed); `lin`: the stage's output.
    void keep_our_bands(const float* estimate, const spectrum* mic, const float* lin);
    // In the far end's first words, with no model taken: measures per band, while the echo
    // comes in, what it makes of the microphone (`mic`, the block captured, its window
    // transformed) against the far end's loudest band (`loudest`, over the model's span);
    // once it has come, lowers residual_ in the bands that stand well above that.
    void judge_our_bands(const spectrum* mic, const float* loudest);
    // In the far end's first words, with a model taken: how far, per band, the microphone
    // (`mic`, the block captured, its window transformed) follows the far end at the model's strongest delay, over
    // the last blocks, into far_coherence_.
    void follow_coherence(const spectrum* mic);
    // How much of the microphone, over those blocks, follows the far end at the model's
    // strongest delay: the share of its energy the coherence accounts for (1 before the
    // coherence can be judged).
    double coherent_share() const;
    // With no model, while the microphone is followed: how much of it (`mic`, the block
    // captured, its window transformed) the far end accounts for at the delay followed, over
    // the last blocks, into follow_held_.
    void follow_held(const spectrum* mic);
    // Ends the follow where the microphone no longer follows the far end as its echo would.
    void end_follow_apart();
    // The foreground's gain per partition, over the bands it has learnt, into fg_profile_.
    void take_profile();
    // Samples from the model's first tap to its strongest.
    int strongest_tap() const;
    void compare_models(double mic, double fg, double bg, bool far_talks);
    // Before a model explains the microphone in a call that both began together (or whose
    // far end began alone, once its first words are past), and in the first second of one
    // taken while we talked: whether the microphone, just after a pause of ours or 80 ms
    // into one, follows the far end's envelope at one delay, into followed_lag_ and
    // followed_gain_.
    void follow_envelope(double sound, double far, bool far_talks);
    void follow_path(double mic, double sound, double fg, double estimate, double far, bool far_talks);

    gate_tuning tuning_;
    std::vector<float> ring_;  // the far end as played, twice over for contiguous windows
    int64_t rendered_ = 0, captured_ = 0;
    int64_t bulk_delay_ = -1;  // samples from playout to the model's first tap
    // The far end's spectra, newest at `head_`, and the two models (kParts x kBins each).
    std::vector<spectrum> x_, fg_, bg_;
    std::vector<float> x_power_;  // each of x_'s bins' power, kept beside it
    size_t head_ = 0;
    std::vector<float> far_power_;    // per band, over the model's span
    std::vector<float> bg_doubt_, fg_doubt_;  // the models' uncertainty per band
    std::vector<float> residual_;
    std::vector<float> est_prev_;  // the last block's echo estimate, for the 20 ms window
    std::vector<float> fg_power_;  // each of fg_'s bins' power
    std::vector<float> fg_profile_;  // fg_'s gain per partition, over every band it learnt
    std::vector<float> mic_prev_, lin_prev_;  // the last block's microphone and linear output
    // Per band, the microphone and what the linear stage left of it, over the far end's
    // first words where it holds about the echo alone; and how many blocks of the far end
    // have been measured so.
    std::vector<float> heard_band_, left_band_;
    int measured_blocks_ = 0;
    // The far end at the model's strongest delay and the microphone, per band, smoothed:
    // their powers, their cross-spectrum and the coherence they make.
    int strongest_lag_ = -1;  // samples from the model's first tap to its strongest (-1: no model)
    std::vector<float> far_smooth_, mic_smooth_;
    std::vector<spectrum> far_mic_smooth_;
    std::vector<float> far_coherence_;
    int coherent_blocks_ = 0;  // blocks smoothed against the far end at that delay
    int64_t constrained_ = 0;  // which partition's gradient is made causal next
    coupling path_ = coupling::unknown;
    double erle_db_ = 0;
    int far_blocks_ = 0;
    int64_t converged_at_ = 0;
    int far_run_ = 0;          // far-end blocks in a row
    std::vector<double> far_energy_;  // the far end's block energies over the span, at head_
    std::vector<double> mic_energy_;  // ... and the microphone's (less its offset)
    std::vector<double> left_energy_; // ... and what the linear stage left of it
    double loudest_lately_ = 0;    // the microphone's loudest block, slowly let go (our words)
    int since_pause_ = 0;          // blocks since the microphone was far below that (a pause of ours)
    int paused_ = 0;               // blocks in a row it has been so (the pause's length)
    bool silent_under_far_ = false; // it once heard next to nothing while the far end talked on
    int followed_lag_ = -1;        // blocks from the model's first partition to where the
                                   // microphone follows the far end's envelope (-1: nowhere)
    double followed_gain_ = 0;     // ... and the share of the far end's energy it holds there
    bool ours_ = false;          // the last block held our voice (judged in the far end's first words)
    bool carried_ = false;       // ... carried on from the blocks before, not judged so itself
    bool carry_heard_ = false;   // the last block judged ours was judged with the room's echo heard
    double left_before_ = 0;     // the least the linear stage left of the microphone before our voice
    bool echo_only_ = true;      // the microphone has held nothing but the far end's echo since it began
    bool starts_alone_ = false;  // the far end began while we were silent
    int first_taken_ = -1;       // the far end's blocks when a model was first taken (-1: none yet)
    double our_level_ = 0;       // our voice's block energy before the far end talked
    int echo_came_ = -1;         // the far end's blocks before the microphone first heard its echo
    double coupling_seen_ = 0;   // the most the echo made of the microphone against the far end's
                                 // loudest block, while it came in (until coupling_measured())
    bool echo_seen_ = false;     // ... and judged against once the far end's loudest block's has
                                 // come and been seen
    std::vector<float> band_coupling_;  // ... and per band, against the far end's loudest band
                                        // (0: the far end played too little there to tell)
    // The far end's power at each delay about the one followed, the microphone's, their
    // cross-spectrum, and the share of the microphone the best of them accounts for.
    std::vector<float> held_far_, held_mic_;
    std::vector<spectrum> held_cross_;
    int held_lag_ = -1;        // the followed_lag_ they are measured for
    int follow_blocks_ = 0;    // blocks measured so
    double follow_held_ = 1;
    int unheard_run_ = 0;        // far-end blocks in a row alone into a silent microphone
    bool unheard_alone_ = false; // ... kYoungUnheard of them came once: no echo to protect against
    int unheard_blocks_ = 0;   // far-end blocks alone into a silent microphone, without a path
    int explained_blocks_ = 0; // far-end blocks whose microphone the foreground explained
    int missing_blocks_ = 0;   // ... in a row where it made an echo the microphone missed
    int worse_blocks_ = 0;     // ... where the foreground added to the microphone
    int overheard_blocks_ = 0; // ... where its echo was well above all the microphone held
    bool taken_ = false;       // the foreground holds a model
    double mic_s_ = 0, fg_s_ = 0, bg_s_ = 0;  // block energies, smoothed
    double heard_ = 0, left_ = 0;             // for the trust
    int trust_blocks_ = 0;                    // ... and the blocks it was measured over (up to a second's)
    double all_heard_ = 0, all_left_ = 0;     // ... and over every block of the far end
};
