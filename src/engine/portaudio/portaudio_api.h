#pragma once

#include <portaudio.h>

#include <memory>

// The PortAudio calls our sound code makes: the library's own, or (in tests, on a machine
// without a sound card) a sound card of the test's making.
class portaudio_api {
public:
    virtual ~portaudio_api() = default;
    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual PaDeviceIndex default_input() = 0;
    virtual PaDeviceIndex default_output() = 0;
    virtual PaDeviceIndex device_count() = 0;
    virtual const PaDeviceInfo* device_info(PaDeviceIndex device) = 0;
    virtual PaError is_format_supported(const PaStreamParameters* in, const PaStreamParameters* out, double rate) = 0;
    virtual PaError open_stream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out,
                                double rate, unsigned long frames, PaStreamCallback* callback, void* user) = 0;
    virtual PaError set_finished_callback(PaStream* stream, PaStreamFinishedCallback* callback) = 0;
    virtual PaError start_stream(PaStream* stream) = 0;
    virtual PaError stop_stream(PaStream* stream) = 0;
    virtual PaError close_stream(PaStream* stream) = 0;
    virtual PaError is_stream_active(PaStream* stream) = 0;
    // The stream's latencies as the host reports them once it is open (null when it has none).
    virtual const PaStreamInfo* stream_info(PaStream* stream) = 0;
};

// PortAudio itself.
std::shared_ptr<portaudio_api> portaudio_library();
