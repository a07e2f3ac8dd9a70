#pragma once

#include "engine/media/double_talk_gate.h"
#include "engine/media/echo_suppressor.h"
#include "engine/media/rate_doubling.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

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
// left, two of the library's options for a device whose echo path is long or whose delay
// figures are rough, and our own linear stage before it (double_talk_gate.h).
enum aec_suppression { kAecSuppressionLow = 0, kAecSuppressionModerate, kAecSuppressionHigh };
// Which canceller does the work: the library's, SpeexDSP's (its multi-delay filter with
// its preprocessor's residual-echo suppression), or ours alone: the linear stage and our
// suppressor of the echo it left (echo_suppressor.h), the library's canceller off.
enum aec_canceller { kCancellerWebrtc = 0, kCancellerSpeex, kCancellerOurs };
struct aec_config {
    aec_suppression suppression = kAecSuppressionModerate;
    bool extended_filter = false;  // a longer filter, for reverberant rooms
    bool delay_agnostic = false;   // finds the echo's delay itself
    // Our linear stage runs before the canceller (also switched on by bypass_without_echo).
    bool double_talk_gate = false;
    // The microphone goes on as it is while the linear stage hears no echo (a headset,
    // or the first moments of a call): nothing of our voice is taken for echo.
    bool bypass_without_echo = false;
    // The canceller hears the microphone itself rather than the linear stage's output.
    bool canceller_beside_gate = false;
    gate_tuning gate = {};
    aec_canceller canceller = kCancellerWebrtc;
    suppressor_tuning suppressor = {};  // with kCancellerOurs
};

// What the echo control has found in the call so far.
struct echo_state {
    bool on = false;          // the full canceller with our linear stage
    double_talk_gate::coupling path = double_talk_gate::coupling::unknown;
    bool converged = false;   // the linear stage's model is trusted
    double converged_at_s = 0;  // ... since when, seconds into the call
    double erle_db = 0;       // the trust: how far its model takes the echo down
    double path_gain_db = 0;  // the echo path it holds: the echo's level against what was played
    int path_delay_ms = -1;   // ... and its delay after playout
    double call_seconds = 0;  // how long the call has captured
    double far_seconds = 0;   // how long the far end has talked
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
    // A new call: all the microphone path learnt in the last goes (the echo path, the
    // noise, the gain our voice needed), its settings stay; so each call sends as the
    // first of a session did.
    int RestartProcessing();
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
    echo_state echo() const;
    // How late process_capture hands on what the microphone heard, in samples at 8000 Hz,
    // with the settings at hand: what the echo control holds back (our suppressor's
    // echo_suppressor::kLatency, SpeexDSP's a block, the library's canceller or mobile
    // echo control 112 samples at the processing rate), 48 more with noise suppression
    // on, and 31 more for the rate doubling at 16000 Hz.
    size_t capture_latency() const;

private:
    int apply_aec_locked();
    int initialize_locked(int hz);
    // The block into frame_, at the processing rate.
    void load_frame_locked(const int16_t* block, rate_doubling& doubling);
    // What goes out: the microphone as it was or the canceller's output (in frame_),
    // crossfaded over a block when the choice changes.
    enum class output { microphone, canceller };
    void choose_output_locked(const int16_t* mic);
    int speex_process_locked(const int16_t* mic, int delay_ms);
    void speex_render_locked(const int16_t* block);
    void speex_free_locked();
    // A new call, or a new configuration of our stage: its model and outputs afresh.
    void restart_echo_locked();
    // The far end's loudest block of late, as far back as the room's echo of it may come.
    double loudest_far_locked(int delay_ms) const;
    // Nothing after our suppressor raises what it left of the echo: where the block it
    // handed on (`kept`, its energy) was the echo's leftover (30 dB below `loudest_far`),
    // what the gain control added beyond the gain our voice had is taken back; only once
    // the linear stage has heard the echo (`echo_heard`). A block that may be either (30 to
    // 20 dB below) teaches nothing of our voice's gain.
    void hold_lift_locked(int16_t* block, double kept, double loudest_far, bool echo_heard);

    mutable std::mutex mutex_;
    // The full canceller runs alone before the rest, so that gain control and noise
    // suppression measure our voice without the echo; the mobile echo control needs the
    // noise suppressor before it and stays with the rest.
    webrtc::AudioProcessing* apm_ = nullptr;
    webrtc::AudioProcessing* echo_apm_ = nullptr;
    double_talk_gate gate_;
    echo_suppressor suppressor_;
    output output_ = output::canceller;
    rate_doubling mic_rate_;  // the microphone beside the frame, at 16 kHz
    std::vector<int16_t> mic_late_;  // ... held back as long as the canceller's
    size_t late_at_ = 0;
    // SpeexDSP's canceller, its residual-echo suppressor and the far end as played.
    SpeexEchoState_* speex_ = nullptr;
    SpeexPreprocessState_* speex_pre_ = nullptr;
    std::vector<int16_t> speex_far_;
    int64_t speex_rendered_ = 0, speex_captured_ = 0;
    // For hold_lift_locked: the far end's blocks' energies as played, what the suppressor
    // handed on last, the gain control's gain on our voice, and the gain last applied.
    std::vector<double> far_energy_ = std::vector<double>(64, 0.0);
    size_t far_at_ = 0;
    double kept_last_ = 0, voice_in_ = 0, voice_out_ = 0, held_gain_ = 0;
    float lift_gain_ = 1;
    std::unique_ptr<webrtc::AudioFrame> frame_;
    int rate_ = 8000;
    rate_doubling capture_rate_, render_rate_;
    bool ec_ = false, agc_ = false, ns_ = false, vad_ = false;
    ec_modes ec_mode_ = kEcAecm;
    aec_config aec_;
    agc_modes agc_mode_ = kAgcAdaptiveDigital;
    ns_modes ns_mode_ = kNsModerateSuppression;
};
