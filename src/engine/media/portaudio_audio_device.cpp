#include "engine/media/portaudio_audio_device.h"

#include "engine/media/media_trace.h"

#include <portaudio.h>

#include <cstring>

namespace {
constexpr unsigned long kFramesPerCallback = 160;
}

portaudio_audio_device::portaudio_audio_device(std::shared_ptr<audio_session> session)
    : AudioDevice(std::move(session))
{
}

portaudio_audio_device::~portaudio_audio_device()
{
    unit_stop();
    backend_terminate();
}

int32_t portaudio_audio_device::backend_init()
{
    if (!pa_initialized_) {
        if (Pa_Initialize() != paNoError)
            return -1;
        pa_initialized_ = true;
    }
    const PaDeviceIndex in = Pa_GetDefaultInputDevice();
    const PaDeviceIndex out = Pa_GetDefaultOutputDevice();
    input_device_ = in == paNoDevice ? -1 : in;
    output_device_ = out == paNoDevice ? -1 : out;
    return 0;
}

void portaudio_audio_device::backend_terminate()
{
    if (pa_initialized_) {
        Pa_Terminate();
        pa_initialized_ = false;
    }
}

int32_t portaudio_audio_device::SetRecordingDevice(int index)
{
    if (!pa_initialized_ || index < 0 || index >= Pa_GetDeviceCount())
        return -1;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (!info || info->maxInputChannels < 1)
        return -1;
    input_device_ = index;
    return 0;
}

int32_t portaudio_audio_device::SetPlayoutDevice(int index)
{
    if (!pa_initialized_ || index < 0 || index >= Pa_GetDeviceCount())
        return -1;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (!info || info->maxOutputChannels < 1)
        return -1;
    output_device_ = index;
    return 0;
}

int portaudio_audio_device::callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                     unsigned long, void* user)
{
    auto* self = static_cast<portaudio_audio_device*>(user);
    const auto* in = static_cast<const int16_t*>(input);
    auto* out = static_cast<int16_t*>(output);
    const int blocks = static_cast<int>(frames / kBlockSamples);
    int16_t silence[kBlockSamples] = {};
    for (int b = 0; b < blocks; ++b) {
        self->deliver_recorded(in ? in + b * kBlockSamples : silence, blocks - 1 - b);
        int16_t play[kBlockSamples];
        self->fetch_playout(play);
        if (out)
            std::memcpy(out + b * kBlockSamples, play, sizeof(play));
    }
    return paContinue;
}

int32_t portaudio_audio_device::unit_start()
{
    if (stream_)
        return 0;
    PaStreamParameters in{}, out{};
    PaStreamParameters* in_p = nullptr;
    PaStreamParameters* out_p = nullptr;
    if (input_device_ >= 0) {
        in.device = input_device_;
        in.channelCount = 1;
        in.sampleFormat = paInt16;
        in.suggestedLatency = Pa_GetDeviceInfo(input_device_)->defaultLowInputLatency;
        in_p = &in;
    }
    if (output_device_ >= 0) {
        out.device = output_device_;
        out.channelCount = 1;
        out.sampleFormat = paInt16;
        out.suggestedLatency = Pa_GetDeviceInfo(output_device_)->defaultLowOutputLatency;
        out_p = &out;
    }
    if (!in_p && !out_p)
        return -1;
    PaStream* stream = nullptr;
    PaError err = Pa_OpenStream(&stream, in_p, out_p, kSampleRate, kFramesPerCallback, paNoFlag,
                                &portaudio_audio_device::callback, this);
    if (err != paNoError) {
        media_trace(kTraceError, "Could not set preferred sample rate (result=%d)", err);
        return err;
    }
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        Pa_CloseStream(stream);
        return err;
    }
    stream_ = stream;
    return 0;
}

int32_t portaudio_audio_device::unit_stop()
{
    if (!stream_)
        return 0;
    auto* stream = static_cast<PaStream*>(stream_);
    const PaError err = Pa_StopStream(stream);
    Pa_CloseStream(stream);
    stream_ = nullptr;
    return err == paNoError ? 0 : err;
}

std::string portaudio_audio_device::description() const
{
    const auto name = [this](int index) -> std::string {
        const PaDeviceInfo* info = pa_initialized_ && index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
        return info != nullptr && info->name != nullptr ? info->name : "none";
    };
    return "sound card, microphone " + name(input_device_) + ", speaker " + name(output_device_);
}
