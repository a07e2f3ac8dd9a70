#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the double-talk gate trusts its model and tells our voice from the echo.
struct gate_tuning {
    // The trust follows the model's measured echo reduction over blocks of echo alone:
    // the share of the distance closed per block when the figure rises and when it falls,
    // and the blocks the trust must have held above the gate's threshold before it counts.
    double rise = 0.02;
    double fall = 0.3;
    int settle_blocks = 50;
    // Once converged, the trust the model must keep to stay so (dB).
    double keep_db = 6;
    // The figure taken over those blocks' energies smoothed (0.1 s or so), rather than
    // each block's own, which jumps with every word's start.
    bool smoothed = true;
    // Once the echo is heard: how much more than the model's echo estimate the
    // microphone must hold before it counts as our voice (the background model stops
    // learning, and the gate may open); 0 for no such test.
    double voice_margin = 2;
    // The linear output held back as long as the library's canceller holds its own, so
    // that going from one to the other neither repeats nor skips a moment.
    bool aligned = true;
    // Once the trust has reached this figure (dB), the model is proven: the background then
    // takes its place only where it takes 10 dB of the microphone out rather than 6. Under
    // double talk the background fits some of our voice, and such a model took the place of
    // a good one and kept the echo only a few dB down for as long as both talked. 0: no
    // such test.
    double proven_db = 15;

    bool operator==(const gate_tuning&) const = default;
};

// A linear echo canceller that tells whether the microphone hears the speaker at all, and
// when the near end talks over the far end.
//
// The library's full canceller ends in a suppressor that cannot tell our voice from its
// own leftover echo while the far end talks, and takes half of our words with the echo;
// where the microphone does not hear the speaker (a headset) it takes them for nothing.
// This stage runs before it, at 8000 Hz: a time-domain NLMS filter on pre-emphasized
// audio with two echo-path models (a background model that adapts, with steps that
// shrink while the microphone holds more than it can explain and that stop under our
// voice, and a foreground one that takes the background's coefficients only when they
// cancel clearly better, so double talk cannot spoil it), and a normalized
// cross-correlation double-talk detector on the foreground's echo estimate: the
// microphone and the estimate correlate fully when the microphone hears only the echo
// and less the more the near end adds.
//
// The foreground model is the measure of the coupling: until it explains a good part of
// what the microphone hears while the far end talks, there is no echo to take out (and
// after some seconds of the far end talking without one, none is heard). Its trust rises
// slowly over blocks of echo alone and falls at once; once it has held for a while the
// model has converged, and while the near end talks over it the linear output alone can
// go on (its echo at least kTrustDb down, masked by our voice).
class double_talk_gate {
public:
    static constexpr size_t kTaps = 2048;  // 256 ms of echo path
    static constexpr size_t kBlock = 80;   // 10 ms

    enum class coupling { unknown, none, heard };

    explicit double_talk_gate(gate_tuning tuning = {});

    // The far end's block as the speaker plays it.
    void render(const int16_t* block);
    // Takes the echo estimate out of the captured block in place; true when the near end
    // talks over the far end and the model has converged (the linear output may go on).
    // `delay_ms`: the device's figure from playout to capture.
    bool capture(int16_t* block, int delay_ms);
    void reset();

    coupling path() const { return path_; }
    // How much the foreground model takes out of the echo, dB: the trust (a slow estimate).
    double erle_db() const { return erle_db_; }
    // Once the trust has held kTrustDb for the settling blocks; from then on while it
    // keeps the tuning's lower figure (our voice over the echo makes it read low).
    bool converged() const
    {
        return path_ == coupling::heard && converged_at_ > 0 && erle_db_ >= tuning_.keep_db;
    }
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
    float reference(int64_t index) const;
    void forget_path();
    // The foreground's echo estimate for the microphone's sample whose newest far-end
    // sample is `newest`; the background's error for it, after which it learns from it.
    float foreground(int64_t newest) const;
    float background(int64_t newest, float mic, bool adapt);
    void compare_models(double mic, double fg, double bg, bool far_talks);
    void prove_model(double mic, double estimate, double far);
    void follow_trust(double mic, double fg, double ncc, bool far_talks);

    gate_tuning tuning_;
    std::vector<float> ring_;  // the far end as played, twice over for contiguous windows
    int64_t rendered_ = 0, captured_ = 0;
    int64_t bulk_delay_ = -1;  // samples from playout to the model's first tap
    float last_played_ = 0, last_heard_ = 0, out_ = 0;  // pre-emphasis and its inverse
    std::vector<float> fg_, bg_;
    coupling path_ = coupling::unknown;
    double erle_db_ = 0;
    int settled_ = 0;         // blocks of echo alone since the trust last fell below kTrustDb
    int far_blocks_ = 0;      // blocks where the far end talks
    int64_t converged_at_ = 0;
    int unheard_blocks_ = 0;  // far-end blocks without a model (since it was last forgotten)
    int worse_blocks_ = 0;    // far-end blocks in a row where the model added to the microphone
    bool candidate_ = false;  // a first model, not yet proven an echo path
    int proven_blocks_ = 0;   // ... the far-end blocks it has held since
    int missing_blocks_ = 0;  // ... those in a row where the microphone missed its echo
    int explained_blocks_ = 0;  // ... and those where it explained the microphone
    double unexplained_ = 0;
    double mic_s_ = 0, fg_s_ = 0, bg_s_ = 0;  // block energies, smoothed
    // The microphone's and the foreground's leftover energies over the blocks of echo
    // alone, and over all blocks where the far end talks, smoothed.
    double echo_heard_ = 0, echo_left_ = 0, all_heard_ = 0, all_left_ = 0;
    int hangover_ = 0;
    double best_db_ = 0;  // the highest trust since the path was last learnt afresh
};
