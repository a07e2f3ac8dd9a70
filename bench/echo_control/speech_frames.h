// What the echo benches share: the talkers, 20 ms frame levels (the echo tests' too, in
// support/SpeechLevels.h), a talker started later, the echo in the far end's first second,
// the band a G.729 call carries of a talker, and the rooms' names.
#pragma once

#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "support/SpeechLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace speech_frames {

constexpr int kRate = 8000;
using speech_levels::kFrame;  // 20 ms

// A talker's recording (8000 Hz mono) played `repeats` times, cut or padded with silence
// to `length` samples when that is not 0; empty (and said on stderr) when it cannot be read.
inline std::vector<int16_t> talker(const char* program, const std::string& path, size_t repeats, size_t length)
{
    wav_audio w;
    if (!wav_read(path, w) || w.sample_rate != kRate || w.channels != 1) {
        fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
        return {};
    }
    std::vector<int16_t> out;
    for (size_t i = 0; i < repeats; ++i)
        out.insert(out.end(), w.samples.begin(), w.samples.end());
    if (length > 0)
        out.resize(length, 0);
    return out;
}

// `pcm` starting `seconds` later, as long as it was.
inline std::vector<int16_t> later(const std::vector<int16_t>& pcm, double seconds)
{
    std::vector<int16_t> out(std::min(pcm.size(), size_t(seconds * kRate)), 0);
    out.insert(out.end(), pcm.begin(), pcm.begin() + long(pcm.size() - out.size()));
    return out;
}

using speech_levels::frame_db;
using speech_levels::frame_levels;

// A talker's first frame within 30 dB of its loudest: where its words begin.
inline size_t first_words(const std::vector<int16_t>& pcm)
{
    double peak = 0;
    const auto f = frame_levels(pcm, &peak);
    size_t start = 0;
    while (start < f.size() && f[start] < peak - 30)
        ++start;
    return start;
}

// The far end's echo in its first second of speech (from its first frame within 30 dB of
// its loudest), dB below that second of its speech; `lag`: from what it said to where its
// echo stands in `heard`. 0 when the recordings are too short.
inline double first_second_db(const std::vector<int16_t>& far, const std::vector<int16_t>& heard, size_t lag)
{
    const size_t from = first_words(far) * kFrame, n = kRate;
    if (from + n > far.size() || from + lag + n > heard.size())
        return 0;
    return frame_db(far.data() + from, n) - frame_db(heard.data() + from + lag, n);
}

// What any G.729 call can carry of `pcm`: the codec's own input filter (a second-order
// high-pass at 140 Hz, here at unity gain above it) takes out the DC and the rumble below
// the voice before anything is coded, at both ends of every call. The recorded talker and
// espeak-ng's hold stretches that are loud only there (a DC offset of about -45 dBFS
// between words): no far end ever hears them, whatever our send chain does.
inline std::vector<int16_t> telephone_band(const std::vector<int16_t>& pcm)
{
    constexpr double b0 = 0.92727436, b1 = -1.8544941, a1 = 1.9059465, a2 = -0.9114024;
    std::vector<int16_t> out(pcm.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double x = pcm[i];
        const double y = b0 * x + b1 * x1 + b0 * x2 + a1 * y1 + a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = int16_t(std::clamp(std::lround(y), -32768L, 32767L));
    }
    return out;
}

// "-6@25": a room as the command line and the figures name it.
inline std::string room_name(const room_echo& room)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g@%d", room.level_db, room.delay_ms);
    return text;
}

}  // namespace speech_frames
