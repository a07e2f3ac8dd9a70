#pragma once

#include <cstddef>
#include <cstdint>

// 8000 Hz audio to 16000 Hz and back, for processing that works better at the wider
// rate. Both sides share one symmetric low-pass FIR (Kaiser-windowed sinc: flat to
// 3.4 kHz, 50 dB down from 4.4 kHz): a
// block runs through the filter's state, so consecutive blocks join without clicks. Each
// direction delays the audio by half the filter (1.9 ms at 16 kHz).
class rate_doubling {
public:
    static constexpr size_t kTaps = 63;

    // `n` samples at 8 kHz in, 2n at 16 kHz out.
    void up(const int16_t* in, size_t n, int16_t* out);
    // 2n samples at 16 kHz in, n at 8 kHz out.
    void down(const int16_t* in, size_t n2, int16_t* out);
    void reset();

private:
    float up_history_[kTaps] = {};
    float down_history_[kTaps] = {};
};
