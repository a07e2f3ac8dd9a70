#pragma once

#include "engine/media/audio_session.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// What the voice engine gives the device: captured audio in, audio to play out, both
// in 10 ms blocks of 80 samples at 8000 Hz mono. With each captured block the device says
// how long ago its first sample reached the microphone (`rec_delay_ms`) and how long the
// next block it asks for will wait before the speaker plays it (`play_delay_ms`): their sum
// is the time from handing a block out to capturing what the speaker made of it, less the
// way through the air.
class audio_transport {
public:
    virtual ~audio_transport() = default;
    virtual void RecordedDataIsAvailable(const int16_t* samples, size_t n, int play_delay_ms, int rec_delay_ms) = 0;
    virtual void NeedMorePlayData(int16_t* samples, size_t n) = 0;
};

// The handset's audio device. Backends (PortAudio, WAV files, null) start and stop
// their "unit" (a sound-card stream or a paced thread); this base keeps what a call
// needs of every one of them: the session category, recovery from interruptions, and
// the latency figures the backend measures, reported to the engine.
class AudioDevice {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr size_t kBlockSamples = 80;
    static constexpr uint64_t kDelayRefreshRounds = 100;

    explicit AudioDevice(std::shared_ptr<audio_session> session);
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // 0 ready, 2 microphone failed, 4 speaker failed (2 wins), -1 unusable.
    int32_t Init();
    int32_t Terminate();
    bool Initialized() const { return initialized_; }
    int32_t RegisterAudioCallback(audio_transport* transport);

    int32_t InitRecording();
    int32_t InitPlayout();
    int32_t StartRecording();
    int32_t StopRecording();
    int32_t StartPlayout();
    int32_t StopPlayout();
    bool Recording() const { return recording_; }
    bool Playing() const { return playing_; }

    // What the device is, for the log (a sound card's names, a file device's room).
    virtual std::string description() const { return "audio device"; }

    virtual int32_t SetRecordingDevice(int index);
    virtual int32_t SetPlayoutDevice(int index);
    int32_t SetLoudspeakerStatus(bool on);
    bool LoudspeakerStatus() const { return loudspeaker_; }
    int32_t SetSpeakerVolume(uint32_t volume);
    int32_t SetMicrophoneVolume(uint32_t volume);
    uint32_t SpeakerVolume() const { return speaker_volume_; }
    uint32_t MicrophoneVolume() const { return mic_volume_; }

    // The audio session's stream control, also used by the interruption listener.
    int32_t AudioStreamStart();
    int32_t AudioStreamStop();
    bool unit_running() const { return unit_running_; }
    bool interrupted() const { return interrupted_; }
    audio_session& session() { return *session_; }

protected:
    // Backend: 0, 2 or 4 (or -1) for what its hardware offers.
    virtual int32_t backend_init() = 0;
    virtual void backend_terminate() {}
    virtual bool backend_has_microphone() const = 0;
    virtual bool backend_has_speaker() const = 0;
    // Looks at the hardware anew (a headset plugged in since Init), while the unit is
    // stopped: asked before a direction whose hardware was missing is set up.
    virtual void backend_look_again() {}
    virtual int32_t unit_start() = 0;
    virtual int32_t unit_stop() = 0;

    // Called by backends on their audio thread, one 10 ms block at a time, with the
    // backend's own figures (audio_transport's): how long ago the block's first sample
    // was captured, and how long the next block fetched will wait before it plays.
    void deliver_recorded(const int16_t* block, int rec_delay_ms, int play_delay_ms);
    void fetch_playout(int16_t* block);
    // A backend's own interruption (its hardware went, and is back): handled as the
    // session's are.
    void raise_interruption(audio_session::interruption what) { on_interruption(what); }

private:
    void on_interruption(audio_session::interruption what);
    int32_t init_direction(bool (AudioDevice::*has_hardware)() const, bool& direction_initialized);
    int32_t start_unit_for_direction();
    int32_t start_direction(bool initialized, std::atomic<bool>& running);
    int32_t stop_direction(std::atomic<bool>& running);
    void stop_unit_if_idle();

    std::shared_ptr<audio_session> session_;
    std::recursive_mutex lock_;  // the device lock: set-up, start and stop
    std::mutex transport_lock_;
    audio_transport* transport_ = nullptr;
    bool initialized_ = false;
    std::atomic<bool> recording_{false};
    std::atomic<bool> playing_{false};
    bool rec_initialized_ = false;
    bool play_initialized_ = false;
    std::atomic<bool> unit_running_{false};
    std::atomic<bool> interrupted_{false};
    bool loudspeaker_ = false;
    uint32_t speaker_volume_ = 255;
    uint32_t mic_volume_ = 255;
    // Capture rounds since recording started, and the delays last taken (all on the
    // audio thread only).
    uint64_t capture_rounds_ = 0;
    int held_rec_delay_ms_ = 0, held_play_delay_ms_ = 0;
};
