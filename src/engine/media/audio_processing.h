#pragma once

#include "engine/media/double_talk_gate.h"
#include "engine/media/rate_doubling.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}  // namespace webrtc

// Modes as the voice engine's audio-processing interface numbers them.
enum ec_modes { kEcUnchanged = 0, kEcDefault, kEcConference, kEcAec, kEcAecm };
enum aecm_modes {
    kAecmQuietEarpieceOrHeadset = 0,
    kAecmEarpiece,
    kAecmLoudEarpiece,
    kAecmSpeakerphone,
    kAecmLoudSpeakerphone
};
enum agc_modes { kAgcUnchanged = 0, kAgcDefault, kAgcAdaptiveAnalog, kAgcAdaptiveDigital, kAgcFixedDigital };
enum ns_modes {
    kNsUnchanged = 0,
    kNsDefault,
    kNsConference,
    kNsLowSuppression,
    kNsModerateSuppression,
    kNsHighSuppression,
    kNsVeryHighSuppression
};
enum vad_modes { kVadConventional = 0, kVadAggressiveLow, kVadAggressiveMid, kVadAggressiveHigh };

// The full echo canceller (kEcAec): how hard its suppressor works on what the filter
// left, and two of the library's options for a device whose echo path is long or whose
// delay figures are rough.
enum aec_suppression { kAecSuppressionLow = 0, kAecSuppressionModerate, kAecSuppressionHigh };
struct aec_config {
    aec_suppression suppression = kAecSuppressionModerate;
    bool extended_filter = false;  // a longer filter, for reverberant rooms
    bool delay_agnostic = false;   // finds the echo's delay itself
    // Our own linear stage before it, whose output goes on instead of the suppressor's
    // while the near end talks over the far end (double_talk_gate.h).
    bool double_talk_gate = false;
};

struct agc_config {
    unsigned short targetLeveldBOv = 3;
    unsigned short digitalCompressionGaindB = 9;
    bool limiterEnable = true;
};

// One webrtc-audio-processing instance for 8000 Hz mono audio in 10 ms blocks, processing
// at 8000 Hz or, with the audio doubled in rate around it, at 16000 Hz: echo control
// (the mobile echo control, kEcAecm, or the full canceller, kEcAec), gain control, noise
// suppression and voice-activity detection. The engine keeps one for the microphone path
// and one per channel for received audio.
class audio_processing {
public:
    audio_processing();
    ~audio_processing();
    audio_processing(const audio_processing&) = delete;
    audio_processing& operator=(const audio_processing&) = delete;

    bool valid() const { return apm_ != nullptr; }
    // 8000 or 16000; a change starts the processing afresh (its settings kept).
    int SetProcessingRate(int hz);
    int SetEcStatus(bool enable, ec_modes mode = kEcUnchanged);
    int GetEcStatus(bool* enabled, ec_modes* mode) const;
    int SetAecmMode(aecm_modes mode, bool comfort_noise);
    int SetAecConfig(const aec_config& config);
    int SetAgcStatus(bool enable, agc_modes mode = kAgcUnchanged);
    int GetAgcStatus(bool* enabled, agc_modes* mode) const;
    int SetAgcConfig(const agc_config& config);
    int GetAgcConfig(agc_config* config) const;
    int SetNsStatus(bool enable, ns_modes mode = kNsUnchanged);
    int GetNsStatus(bool* enabled, ns_modes* mode) const;
    int SetVadStatus(bool enable, vad_modes mode = kVadConventional);

    // Processes one captured block in place; `has_voice` from the detector when it is
    // on (true otherwise). -1 when the processing fails (the block is left as it was).
    int process_capture(int16_t* block, size_t n, int delay_ms, bool* has_voice);
    // Gives the echo control the block about to be played.
    int analyze_render(const int16_t* block, size_t n);
    bool capture_needed() const;
    bool echo_control_on() const;

private:
    int apply_aec_locked();
    int initialize_locked(int hz);
    // The block into frame_, at the processing rate.
    void load_frame_locked(const int16_t* block, rate_doubling& doubling);
    // Blends the canceller's output in frame_ toward `linear` while the near end talks.
    void take_linear_locked(const int16_t* linear, bool near_talks);

    mutable std::mutex mutex_;
    // The full canceller runs alone before the rest, so that gain control and noise
    // suppression measure our voice without the echo; the mobile echo control needs the
    // noise suppressor before it and stays with the rest.
    webrtc::AudioProcessing* apm_ = nullptr;
    webrtc::AudioProcessing* echo_apm_ = nullptr;
    double_talk_gate gate_;
    float gate_mix_ = 0;  // 1: the linear output goes on
    std::unique_ptr<webrtc::AudioFrame> frame_;
    int rate_ = 8000;
    rate_doubling capture_rate_, render_rate_;
    bool ec_ = false, agc_ = false, ns_ = false, vad_ = false;
    ec_modes ec_mode_ = kEcAecm;
    aec_config aec_;
    agc_modes agc_mode_ = kAgcAdaptiveDigital;
    ns_modes ns_mode_ = kNsModerateSuppression;
};
