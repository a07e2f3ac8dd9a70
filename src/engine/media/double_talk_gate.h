#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// How the double-talk gate learns and tells our voice from the echo.
struct gate_tuning {
    // The background model's largest step in a band (a share of the NLMS step that
    // would fit that band at once).
    double max_step = 0.6;
    // Before the model explains anything, the echo it allows for in each band: the far
    // end's power times this (about the strongest coupling a desk's speakers give, -6 dB).
    // It lets the model start learning while we talk; it fades as the trust rises.
    double prior_coupling = 0.25;
    // Our voice: what the model leaves holds this many times more than it leaves of the
    // echo (its leakage times its estimate) before it counts as ours.
    double near_margin = 4;
    // The linear output held back as long as the library's canceller holds its own, so
    // that going from one to the other neither repeats nor skips a moment.
    bool aligned = true;

    bool operator==(const gate_tuning&) const = default;
};

// A linear echo canceller that tells whether the microphone hears the speaker at all, and
// when the near end talks over the far end.
//
// The library's full canceller ends in a suppressor that cannot tell our voice from its
// own leftover echo while the far end talks, and takes half of our words with the echo;
// where the microphone does not hear the speaker (a headset) it takes them for nothing.
// This stage runs before it, at 8000 Hz: a frequency-domain adaptive filter over
// partitions of 10 ms (overlap-save on 20 ms transforms), with two models of the echo
// path: a background one that learns, and a foreground one that takes the background's
// coefficients when they cancel clearly better and whose output goes on.
//
// The background's step follows, in each band, how much of what is left in the
// microphone may be echo the model has not explained: while the model explains little,
// the echo a strong coupling would make of the far end; once it explains some, its own
// estimate times its leakage (from the trust). Against all that is left: our voice over the
// echo makes that share small and the step with it, without stopping the learning. The
// trust rises from what the model explains: how far it takes the microphone down over the
// blocks that hold about its echo estimate (a block far below the trust, our voice a
// little under the echo, takes only a little off it; a model that makes such a block
// louder has lost its path and loses its trust fast).
//
// The foreground model is the measure of the coupling: it is an echo path only once it
// explains most of the microphone over many blocks where the far end talks (our voice
// coming back from the far end may fit our own voice for a moment, never for long), and
// a microphone that stays quiet while the model makes an echo disproves it.
class double_talk_gate {
public:
    static constexpr size_t kBlock = 80;                // 10 ms: one partition
    static constexpr size_t kParts = 28;                // 280 ms of echo path
    static constexpr size_t kTaps = kParts * kBlock;
    static constexpr size_t kFft = 2 * kBlock;
    static constexpr size_t kBins = kFft / 2 + 1;

    enum class coupling { unknown, none, heard };

    explicit double_talk_gate(gate_tuning tuning = {});

    // The far end's block as the speaker plays it.
    void render(const int16_t* block);
    // Takes the echo estimate out of the captured block in place; true when the near end
    // talks over the far end and the model is trusted (the linear output may go on).
    // `delay_ms`: the device's figure from playout to capture.
    bool capture(int16_t* block, int delay_ms);
    void reset();

    coupling path() const { return path_; }
    // How far the foreground model takes the echo down, dB: the trust (from its leakage).
    double erle_db() const { return erle_db_; }
    bool converged() const { return path_ == coupling::heard && erle_db_ >= kTrustDb && converged_at_ > 0; }
    // The echo path the foreground model holds: its gain, dB (below 0: the echo is weaker
    // than what was played), and where its strongest part lies, ms after playout.
    double path_gain_db() const;
    int path_delay_ms() const;
    // When the model converged, seconds of capture since the start (0 before; afresh when
    // its path was lost).
    double converged_at_s() const { return double(converged_at_) / 8000.0; }
    // Seconds captured so far, and of the far end talking.
    double captured_seconds() const { return double(captured_) / 8000.0; }
    double far_seconds() const { return far_blocks_ / 100.0; }

    static constexpr double kTrustDb = 10.0;

private:
    using cplx = std::complex<float>;
    void forget_path();
    // The model's echo estimate for this block (the last kBlock samples of its output).
    void estimate(const std::vector<cplx>& w, float* y);
    void learn(const float* e, const float* y, bool far_talks);
    void compare_models(double mic, double fg, double bg, bool far_talks);
    void follow_path(double mic, double fg, double estimate, double far, bool far_talks);
    void follow_trust(double mic, double fg, double estimate, bool far_talks);

    gate_tuning tuning_;
    std::vector<float> ring_;  // the far end as played
    int64_t rendered_ = 0, captured_ = 0;
    int64_t bulk_delay_ = -1;  // samples from playout to the model's first tap
    size_t head_ = 0;          // the newest partition's spectrum in x_
    int64_t blocks_ = 0;
    std::vector<cplx> x_;      // the far end's spectra, kParts of them
    std::vector<cplx> fg_, bg_;  // the models, kParts spectra each
    float far_power_[kBins] = {};  // the far end's power in each band over the model's span
    float err_[kBins] = {}, est_[kBins] = {};  // the background's leftover and estimate by band, smoothed
    double explained_heard_ = 0, explained_left_ = 0;  // over the blocks the model explains, smoothed
    coupling path_ = coupling::unknown;
    double erle_db_ = 0;
    int far_blocks_ = 0;
    int64_t converged_at_ = 0;
    int unheard_blocks_ = 0;    // far-end blocks without a path (since it was last forgotten)
    int worse_blocks_ = 0;      // far-end blocks in a row where the model added to the microphone
    int explained_blocks_ = 0;  // far-end blocks the model explained, since it last failed
    int missing_blocks_ = 0;    // ... in a row where the microphone missed its echo
    double mic_s_ = 0, fg_s_ = 0, bg_s_ = 0;  // block energies, smoothed
    double all_heard_ = 0, all_left_ = 0;
    int hangover_ = 0;
    double best_db_ = 0;
};
