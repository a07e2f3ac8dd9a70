// A media engine that plays no sound but records what it was asked, for tests and for
// pavo-call until the voice engine is plugged in. Thread-safe; its event output can be
// fired by hand to stand for the voice engine's timer thread.
#pragma once

#include "engine/mediaengine/media_engine_interface.h"

#include <mutex>
#include <string>
#include <vector>

class RecordingMediaEngine : public qm_media_engine::MediaEngineInterface {
public:
    struct Call {
        std::string op;   // operation name, e.g. "StartAudio"
        MediaStreamParams params{};
        int value = 0;    // DTMF key, mute flag, trace level...
    };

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

    // What tests observe and steer.
    std::vector<Call> calls() const;
    int count(const std::string& op) const;
    void fire_event(int kind, int code, const char* text); // as the timer thread would
    void set_fail_init(bool fail);
    void set_video_supported(bool on);

private:
    void record(const std::string& op, const MediaStreamParams* params = nullptr, int value = 0);

    mutable std::mutex lock_;
    std::vector<Call> calls_;
    MediaEventCallback callback_ = nullptr;
    int state_ = MEDIA_ENGINE_NOT_CREATED;
    bool audio_started_ = false;
    bool fail_init_ = false;
    bool video_ = false;
};
