#pragma once

#include "engine/media/paced_audio_device.h"

// Silence in, audio out to nowhere. It can play a failing microphone or speaker, so
// that the engine's handling of a broken device can be tried.
class null_audio_device final : public paced_audio_device {
public:
    struct options {
        bool microphone_fails = false;
        bool speaker_fails = false;
        int period_ms = 20;
    };
    null_audio_device();
    explicit null_audio_device(options opts, std::shared_ptr<audio_session> session = nullptr,
                               std::shared_ptr<media_clock> clock = nullptr);
    ~null_audio_device() override;
    std::string description() const override { return "no sound device"; }

protected:
    int32_t backend_init() override { return 0; }
    void backend_terminate() override { stop_thread(); }
    bool backend_has_microphone() const override { return !opts_.microphone_fails; }
    bool backend_has_speaker() const override { return !opts_.speaker_fails; }
    bool read_block(int16_t*) override { return false; }
    void write_block(const int16_t*) override {}

private:
    options opts_;
};
