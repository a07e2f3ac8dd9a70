#pragma once

#include "engine/media/paced_audio_device.h"
#include "engine/media/wav_file.h"

#include <string>

// A WAV file plays the microphone and another records the speaker, paced by the media
// clock. The input must be 8000 Hz mono 16-bit; after its end the microphone is
// silent (or starts again from the top when looping).
class file_audio_device final : public paced_audio_device {
public:
    struct options {
        std::string input_path;   // empty: a silent microphone
        std::string output_path;  // empty: the speaker's audio is dropped
        bool loop_input = false;
        int period_ms = 20;
    };
    explicit file_audio_device(options opts, std::shared_ptr<audio_session> session = nullptr,
                               std::shared_ptr<media_clock> clock = nullptr);
    ~file_audio_device() override;

    bool has_echo_path() const override { return false; }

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
    options opts_;
    wav_audio input_;
    size_t read_pos_ = 0;
    std::mutex output_mutex_;
    wav_writer output_;
    std::string error_;
};
