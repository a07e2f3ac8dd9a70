#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How hard the suppressor works on what the linear stage left.
struct suppressor_tuning {
    double overestimate = 0.7;   // the echo left counts this many times over
    double floor_db = -40;     // the most a band is taken down
    bool operator==(const suppressor_tuning&) const = default;
};

// The echo the linear stage left, taken out per band: each band of its output goes down by
// the share of it that the stage's own estimate of the echo it left (double_talk_gate's
// residual_echo) may hold, as a Wiener gain over 20 ms frames (square-root Hann windows,
// half overlapping). Where our voice fills a band the gain stays near one, so double talk
// loses nothing of what the stage could tell from the echo; where the microphone held the
// echo alone (our pauses) the band goes down to the floor. 10 ms late; a block with no
// echo left anywhere goes out as it came in (as late).
class echo_suppressor {
public:
    static constexpr size_t kBlock = 80;
    static constexpr size_t kLatency = kBlock;

    explicit echo_suppressor(suppressor_tuning tuning = {});
    void retune(suppressor_tuning tuning);
    void reset();
    // `residual`: per band of the 20 ms frame ending with this block, the energy of the
    // echo left in it.
    void process(int16_t* block, const float* residual);

private:
    suppressor_tuning tuning_;
    std::vector<float> previous_, overlap_;
    std::vector<int16_t> late_;  // the block as it came in, for a block left untouched
    bool touched_ = false;       // the last frame went through the gains
};
