#pragma once

#include "engine/mediaengine/media_engine_interface.h"

#include <functional>
#include <mutex>

class Conductor;

// The media engine the SIP core talks to: a thin layer over the process's Conductor,
// which owns the voice engine. Audio only: the video operations do nothing.
class MirnEngine final : public qm_media_engine::MediaEngineInterface {
public:
    MirnEngine() = default;
    ~MirnEngine() override;

    int32_t Init() override;
    int32_t Uninit() override;
    int32_t SetEventCallback(MediaEventCallback callback) override;
    int32_t StartAudio(const MediaStreamParams* params) override;
    int32_t StopAudio() override;
    int32_t StartVideo(const MediaStreamParams* params) override;
    int32_t StopVideo() override;
    int32_t IsAudioStarted() override;
    int32_t SendDtmf(char key) override;
    int32_t SetMute(bool mute) override;
    int32_t SetLoudspeaker(bool on) override;
    int32_t SetTraceLevel(uint32_t filter) override;
    int32_t GetVersion(char* buffer) override;
    int32_t GetState() override;
    void SetState(int32_t state) override;
    int32_t IsCodecSupported(const char* text, bool by_number) override;
    int32_t GetCodecList(MediaCodecList* list) override;
    int32_t SetTraceFile(const char* path) override;
    int32_t GetStatistics(MediaStatistics* stats) override;
    int32_t GetRtpConfig(int32_t* packet_mode, void* reserved, uint8_t* switches, int32_t* timeouts) override;
    int32_t SetRtpConfig(const int32_t* packet_mode, const void* reserved, const uint8_t* switches,
                         const int32_t* timeouts) override;
    int32_t SetAudioDevices(int32_t recording_index, int32_t playout_index) override;
    int32_t SetSpeakerVolume(uint32_t volume) override;
    int32_t SetMicVolume(uint32_t volume) override;
    int32_t Reserved() override;
    int32_t ReserveAudioPort() override;

    // The conductor this engine holds a reference to (null before Init succeeded).
    Conductor* conductor() const;
    // Runs `op` on the conductor; -1 without one.
    int32_t with_conductor(const std::function<int32_t(Conductor&)>& op) const;

private:
    void forward(int kind, int code, const char* text);

    mutable std::mutex mutex_;
    Conductor* conductor_ = nullptr;
    MediaEventCallback callback_ = nullptr;
};
