#pragma once

#include "engine/media/audio_device.h"

#include <vector>

// The real sound card through PortAudio: one duplex stream at 8000 Hz mono, 20 ms per
// callback. A machine without an input (or output) device reports a failed microphone
// (or speaker) from Init, and the engine runs on without it.
class portaudio_audio_device final : public AudioDevice {
public:
    explicit portaudio_audio_device(std::shared_ptr<audio_session> session = nullptr);
    ~portaudio_audio_device() override;

    int32_t SetRecordingDevice(int index) override;
    int32_t SetPlayoutDevice(int index) override;
    std::string description() const override;
    static int callback(const void* input, void* output, unsigned long frames, const struct PaStreamCallbackTimeInfo* time_info,
                        unsigned long status, void* user);

protected:
    int32_t backend_init() override;
    void backend_terminate() override;
    bool backend_has_microphone() const override { return input_device_ >= 0; }
    bool backend_has_speaker() const override { return output_device_ >= 0; }
    int32_t unit_start() override;
    int32_t unit_stop() override;

private:
    bool pa_initialized_ = false;
    int input_device_ = -1;
    int output_device_ = -1;
    void* stream_ = nullptr;
};
