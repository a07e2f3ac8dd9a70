#pragma once

#include "engine/media/paced_audio_device.h"
#include "engine/media/wav_file.h"

#include <string>
#include <vector>

// What a room adds to a microphone near a loudspeaker: the direct sound `delay_ms` after
// it was played (sound card buffers and air), `level_db` below what was played, then the
// room's reflections, 6 dB below the direct sound in all, dying away 60 dB over 200 ms.
struct room_echo {
    double level_db = 0;  // kLoudestDb to kWeakestDb; 0 for no room
    int delay_ms = 40;    // kMinDelayMs to kMaxDelayMs
    static constexpr int kMinDelayMs = 20;  // the device's period: what is captured before it is played
    // The rooms within the echo control's reach: the direct sound at most 3 dB down, and
    // early enough that all but the last trace of its reflections (250 ms, dying away 60 dB
    // over 200 ms) falls within the 280 ms its model spans from playout. Its goals are not
    // met in every one of them (docs/benchmarks.md).
    static constexpr int kMaxDelayMs = 150;
    static constexpr double kLoudestDb = -3;
    static constexpr double kWeakestDb = -80;
    bool on() const { return level_db < 0; }
    // The path as an impulse response at 8000 Hz; empty for no room.
    std::vector<float> impulse_response() const;
    // "-6 dB at 40 ms", or "none".
    std::string describe() const;
    // "LEVEL_DB@DELAY_MS" (e.g. "-6@40"; "-6" takes 40 ms); false, with a reason that
    // names the range, for anything else or a level or delay out of range.
    static bool parse(const std::string& text, room_echo* out, std::string* why);
};

// A WAV file plays the microphone and another records the speaker, paced by the media
// clock, as a sound card would: the input must be 8000 Hz mono 16-bit; after its end the
// microphone is silent (or starts again from the top when looping). With a room echo the
// microphone also hears what the speaker played through that room; without one it is a
// headset whose earphones the microphone does not hear.
class file_audio_device final : public paced_audio_device {
public:
    struct options {
        std::string input_path;   // empty: a silent microphone
        std::string output_path;  // empty: the speaker's audio is dropped
        bool loop_input = false;
        int period_ms = 20;
        struct room_echo room = {};
    };
    explicit file_audio_device(options opts, std::shared_ptr<audio_session> session = nullptr,
                               std::shared_ptr<media_clock> clock = nullptr);
    ~file_audio_device() override;

    std::string description() const override;

    // Why Init failed, when it did.
    const std::string& error() const { return error_; }
    // Finishes the output file (also done at Terminate and destruction).
    bool close_output();

protected:
    int32_t backend_init() override;
    void backend_terminate() override;
    bool backend_has_microphone() const override { return true; }
    bool backend_has_speaker() const override { return true; }
    bool read_block(int16_t* block) override;
    void write_block(const int16_t* block) override;

private:
    bool read_input(int16_t* block);
    void add_room(int16_t* block);

    options opts_;
    wav_audio input_;
    size_t read_pos_ = 0;
    std::mutex output_mutex_;
    wav_writer output_;
    std::string error_;
    // The room (on the device's thread only): its impulse response, and what the speaker
    // played, kept as long as the response, with the count of samples played and heard.
    std::vector<float> room_;
    size_t first_tap_ = 0;  // the direct sound's
    std::vector<float> played_;
    uint64_t played_count_ = 0, heard_count_ = 0;
};
