#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A linear echo canceller that tells when the near end talks over the far end.
//
// The library's full canceller ends in a suppressor that cannot tell our voice from its
// own leftover echo while the far end talks, and takes half of our words with the echo.
// This stage runs before it, at 8000 Hz: a time-domain NLMS filter on pre-emphasized
// audio with two echo-path models (a background model that adapts, with steps that
// shrink while the microphone holds more than it can explain, and a foreground one that
// takes the background's coefficients only when they cancel clearly better, so double
// talk cannot spoil it), and a normalized cross-correlation double-talk detector on the
// foreground's echo estimate: the microphone and the estimate correlate fully when the
// microphone hears only the echo and less the more the near end adds. While the near end
// talks over a learnt model, learning stops and the linear output alone goes on (its echo
// at least kTrustDb further down, masked by our voice); otherwise the suppressor's.
class double_talk_gate {
public:
    static constexpr size_t kTaps = 2048;  // 256 ms of echo path
    static constexpr size_t kBlock = 80;   // 10 ms

    double_talk_gate();

    // The far end's block as the speaker plays it.
    void render(const int16_t* block);
    // Takes the echo estimate out of the captured block in place; true when the near end
    // talks over the far end (and the model is good enough to trust the linear output).
    // `delay_ms`: the device's figure from playout to capture.
    bool capture(int16_t* block, int delay_ms);
    void reset();

    // How much the foreground model takes out of the echo, dB (a slow estimate).
    double erle_db() const { return erle_db_; }
    bool converged() const { return erle_db_ >= kTrustDb; }

    static constexpr double kTrustDb = 10.0;

private:
    float reference(int64_t index) const;
    void forget_path();
    // One sample through both models; returns the foreground's echo estimate.
    float filter_sample(int64_t newest, float mic, bool adapt, float* fg_error, float* bg_error);
    void compare_models(double mic, double fg, double bg);

    std::vector<float> ring_;  // the far end as played, twice over for contiguous windows
    int64_t rendered_ = 0, captured_ = 0;
    int64_t bulk_delay_ = -1;  // samples from playout to the model's first tap
    float last_played_ = 0, last_heard_ = 0, out_ = 0;  // pre-emphasis and its inverse
    std::vector<float> fg_, bg_;
    double erle_db_ = 0;
    double unexplained_ = 0;
    double mic_s_ = 0, fg_s_ = 0, bg_s_ = 0;  // block energies, smoothed  // the background model's error, mean square of the last block
    int hangover_ = 0;
};
