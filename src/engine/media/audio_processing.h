#pragma once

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
};

struct agc_config {
    unsigned short targetLeveldBOv = 3;
    unsigned short digitalCompressionGaindB = 9;
    bool limiterEnable = true;
};

// One webrtc-audio-processing instance at 8000 Hz mono, 10 ms blocks: echo control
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

    mutable std::mutex mutex_;
    webrtc::AudioProcessing* apm_ = nullptr;
    std::unique_ptr<webrtc::AudioFrame> frame_;
    bool ec_ = false, agc_ = false, ns_ = false, vad_ = false;
    ec_modes ec_mode_ = kEcAecm;
    aec_config aec_;
    agc_modes agc_mode_ = kAgcAdaptiveDigital;
    ns_modes ns_mode_ = kNsModerateSuppression;
};
