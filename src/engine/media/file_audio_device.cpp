/*
 * Plays a WAV file as the microphone, writes the speaker's audio to another, and can mix a
 * simulated room echo of the speaker into the microphone. The room is turned once into an impulse
 * response; write_block then stores played samples in a ring, and read_block convolves that ring
 * with the response on top of the file's input. Two running counts, samples played and samples
 * heard, line the two directions up, so they have to start from zero together. The output file has
 * its own lock.
 */
#include "engine/media/file_audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kTailSeconds = 0.25;    // the reflections' span after the direct sound
constexpr double kTailDecay = 0.029;     // their amplitude's time constant: 60 dB in 200 ms
constexpr double kTailBelowDirect = 0.25;  // their energy against the direct sound's (6 dB)
// A power of two, since indices are wrapped with a mask. The longest response is 1200 samples of
// delay plus 2000 of tail, well within it.
constexpr size_t kRing = 8192;           // played samples kept: the longest delay and the tail

}  // namespace

std::vector<float> room_echo::impulse_response() const
{
    if (!on())
        return {};
    // Eight samples per millisecond: 40 ms puts the direct sound at index 320 and makes the
    // response 2320 samples long.
    const size_t direct = size_t(std::clamp(delay_ms, kMinDelayMs, kMaxDelayMs)) * 8;
    std::vector<float> h(direct + size_t(8000 * kTailSeconds), 0.0f);
    const double direct_gain = std::pow(10.0, level_db / 20);
    // The reflections: noise under an exponential envelope, from 1 ms after the direct
    // sound (the same noise every time: a room does not change between calls).
    uint32_t seed = 12345;
    double tail_energy = 0;
    for (size_t i = direct + 8; i < h.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, so the cast stays non-negative and the result lies between -1
        // and 1.
        const double white = double(int32_t(seed >> 8) % 2001 - 1000) / 1000.0;
        h[i] = float(white * std::exp(-double(i - direct) / 8000 / kTailDecay));
        tail_energy += double(h[i]) * h[i];
    }
    // Energy goes with the square of amplitude, so the root brings the tail's sum to a quarter of
    // the direct sound's energy whatever the noise added up to.
    const double scale = std::sqrt(kTailBelowDirect * direct_gain * direct_gain / tail_energy);
    for (size_t i = direct + 8; i < h.size(); ++i)
        h[i] = float(h[i] * scale);
    h[direct] = float(direct_gain);
    return h;
}

std::string room_echo::describe() const
{
    if (!on())
        return "none";
    char text[64];
    std::snprintf(text, sizeof text, "%g dB at %d ms", level_db, delay_ms);
    return text;
}

bool room_echo::parse(const std::string& text, room_echo* out, std::string* why)
{
    const auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    const size_t at = text.find('@');
    // "-6@40" splits into "-6" and "40"; "-6" alone leaves the delay at its default, while "-6@"
    // is refused below for its empty delay.
    const std::string level = text.substr(0, at), delay = at == std::string::npos ? "" : text.substr(at + 1);
    char* end = nullptr;
    room_echo r;
    r.level_db = std::strtod(level.c_str(), &end);
    // An empty string would also leave end at the terminator, so it is tested separately; the
    // finite test refuses "inf" and "nan", which strtod accepts.
    if (level.empty() || end == nullptr || *end != 0 || !std::isfinite(r.level_db))
        return fail("the level must be a number of dB, as in -6@40");
    if (r.level_db > kLoudestDb || r.level_db < kWeakestDb)
        return fail("the level must be -3 to -80 dB: the echo control is made for rooms that give back at most half of what is played");
    if (at != std::string::npos) {
        const long ms = std::strtol(delay.c_str(), &end, 10);
        if (delay.empty() || *end != 0)
            return fail("the delay must be whole milliseconds, as in -6@40");
        if (ms < kMinDelayMs || ms > kMaxDelayMs)
            return fail("the delay must be 20 to 150 ms: the echo control reaches 280 ms after playout, and the room's reflections last 250 ms after its direct sound");
        r.delay_ms = int(ms);
    }
    *out = r;
    return true;
}

// The base is built first and reads period_ms before opts is moved from. The room is taken from
// opts_, not opts, and so relies on opts_ being declared ahead of room_.
file_audio_device::file_audio_device(options opts, std::shared_ptr<audio_session> session,
                                     std::shared_ptr<media_clock> clock)
    : paced_audio_device(std::move(session), std::move(clock), opts.period_ms), opts_(std::move(opts)),
      room_(opts_.room.impulse_response()), played_(kRing, 0.0f)
{
    // Skips the silent taps before the direct sound, 320 of them at 40 ms, so that add_room does
    // not multiply by zeros for every sample.
    while (first_tap_ < room_.size() && room_[first_tap_] == 0.0f)
        ++first_tap_;
}

file_audio_device::~file_audio_device()
{
    // The thread has to end here: by the time the base destructor runs, the members that
    // read_block and write_block use are gone.
    stop_thread();
    close_output();
}

std::string file_audio_device::description() const
{
    return opts_.room.on() ? "file device, room echo " + opts_.room.describe() : "file device, no room echo";
}

int32_t file_audio_device::backend_init()
{
    if (!opts_.input_path.empty()) {
        if (!wav_read(opts_.input_path, input_, &error_))
            return -1;
        if (input_.sample_rate != kSampleRate || input_.channels != 1) {
            error_ = "input is not 8000 Hz mono";
            return -1;
        }
    }
    if (!opts_.output_path.empty()) {
        std::lock_guard<std::mutex> lock(output_mutex_);
        if (!output_.open(opts_.output_path, kSampleRate, 1)) {
            error_ = "cannot create output file";
            return -1;
        }
    }
    read_pos_ = 0;
    played_.assign(kRing, 0.0f);
    played_count_ = heard_count_ = 0;
    return 0;
}

void file_audio_device::backend_terminate()
{
    stop_thread();
    close_output();
}

bool file_audio_device::close_output()
{
    std::lock_guard<std::mutex> lock(output_mutex_);
    return output_.close();
}

// With a room the block counts as input even after the file has ended, because the echo still has
// to be heard.
bool file_audio_device::read_block(int16_t* block)
{
    const bool input = read_input(block);
    if (room_.empty())
        return input;
    add_room(block);
    return true;
}

// Fills the block from the file, going round as often as needed when looping, even for a file
// shorter than a block. The rest is zeroed, and false means that not one sample came from the
// file. An empty input never enters the loop, which could otherwise not end.
bool file_audio_device::read_input(int16_t* block)
{
    const auto& s = input_.samples;
    size_t done = 0;
    while (!s.empty() && done < kBlockSamples) {
        if (read_pos_ >= s.size()) {
            if (!opts_.loop_input)
                break;
            read_pos_ = 0;
        }
        const size_t take = std::min(kBlockSamples - done, s.size() - read_pos_);
        std::copy(s.begin() + read_pos_, s.begin() + read_pos_ + take, block + done);
        done += take;
        read_pos_ += take;
    }
    std::fill(block + done, block + kBlockSamples, int16_t{0});
    return done > 0;
}

void file_audio_device::add_room(int16_t* block)
{
    // The microphone's sample n hears what was played at n - k through the room's
    // response at k; what is not played yet (the period captured ahead) adds nothing.
    for (size_t i = 0; i < kBlockSamples; ++i, ++heard_count_) {
        // Stops at the first sample ever played, so heard_count_ - k cannot go below zero.
        const uint64_t reach = std::min<uint64_t>(room_.size(), heard_count_ + 1);
        // The taps whose sample has been played: k > heard - played.
        const uint64_t from = heard_count_ >= played_count_ ? heard_count_ - played_count_ + 1 : 0;
        double echo = 0;
        for (uint64_t k = std::max<uint64_t>(from, first_tap_); k < reach; ++k)
            echo += room_[k] * played_[(heard_count_ - k) & (kRing - 1)];
        block[i] = int16_t(std::clamp(std::lround(block[i] + echo), -32768L, 32767L));
    }
}

void file_audio_device::write_block(const int16_t* block)
{
    if (!room_.empty())
        for (size_t i = 0; i < kBlockSamples; ++i, ++played_count_)
            played_[played_count_ & (kRing - 1)] = block[i];
    // close_output may be called from another thread, so the open test and the write share one
    // lock; once closed, the audio is dropped.
    std::lock_guard<std::mutex> lock(output_mutex_);
    if (output_.is_open())
        output_.write(block, kBlockSamples);
}
