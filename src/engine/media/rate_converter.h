#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Audio from one sample rate to another (any pair of whole rates: a sound card's 44100 or
// 48000 Hz and the call's 8000 Hz), one block after another as they come. Each output
// sample is the input band-limited by a Kaiser-windowed sinc (32 zero crossings each
// side, cut off at 95 % of the lower rate's Nyquist frequency: flat through 3.5 kHz at
// 8000 Hz, and from about 4.1 kHz on at least 60 dB down), read from a table at 1/64 of
// an input sample. The audio is delayed by half the filter (about 4 ms).
class rate_converter {
public:
    rate_converter(int in_rate, int out_rate);

    int in_rate() const { return in_rate_; }
    int out_rate() const { return out_rate_; }
    // Converts `n` input samples, appending what they complete to `out`.
    void process(const int16_t* in, size_t n, std::vector<int16_t>& out);
    // Starts anew (after a gap in the audio).
    void reset();
    // How far the output trails the input, in output samples: the output of the next input
    // sample comes this many output samples after the next one handed out (the filter's
    // look-ahead, about half its length).
    double backlog() const;

private:
    float tap(double distance) const;

    int in_rate_ = 8000;
    int out_rate_ = 8000;
    double cutoff_ = 1.0;      // of the input's Nyquist frequency
    int half_ = 0;             // the filter's half length, in input samples
    std::vector<float> table_; // the filter from distance 0 to half_, in steps of 1/64
    std::vector<float> input_; // input samples still needed, the first one numbered base_
    int64_t base_ = 0;
    int64_t next_ = 0;         // the next output sample's number
};
