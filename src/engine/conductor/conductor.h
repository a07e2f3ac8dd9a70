#pragma once

// The Conductor owns the process's voice engine: it creates it once, opens one voice
// channel per call with the negotiated codec, sets the handset's audio processing,
// forwards DTMF, mute and volume, turns the engine's reports into media events, and
// every 3 s reads the call statistics (quality estimator, one-way-audio diagnosis, loss
// and quality events, bit-rate steps). MirnEngine is its only user.

#include "engine/mediaengine/media_engine_interface.h"
#include "engine/media/audio_device.h"
#include "engine/media/codec_inst.h"
#include "engine/media/echo_control.h"
#include "engine/media/media_clock.h"
#include "engine/media/media_trace.h"
#include "engine/media/voice_channel.h"
#include "engine/media/voice_engine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the tick reads of the voice channel and how it steps its codec; the voice
// engine's by default, a scripted one in tests of the tick.
class conductor_channel_probe {
public:
    virtual ~conductor_channel_probe() = default;
    virtual int remote_rtcp(remote_rtcp_data* data) = 0;
    virtual int rtcp_statistics(call_statistics* stats) = 0;
    virtual int network_stats(network_statistics* stats) = 0;
    virtual int send_codec(codec_inst* codec) = 0;
    virtual int codec_bitrate(int* rate) = 0;
    virtual int set_codec_bitrate(int rate) = 0;
    virtual int set_payload_len(int samples) = 0;
};

// What the session negotiated beside the codec; only that is sent.
struct negotiated_media {
    std::string fmtp;                      // the codec's format parameters from the far end
    int cn_payload_type = -1;              // comfort noise; -1: none, silence is coded as speech
    int telephone_event_payload_type = -1; // -1: none, keys are not sent
    std::string codec_name;                // empty: the payload number names the codec
};

struct MediaEvent {
    int kind = 0;
    int code = 0;
    char text[256] = {0};
};

class Conductor final : public voice_engine_observer, public trace_callback {
public:
    // How the process's conductor is built; set before the first Create.
    struct options {
        // The audio device of the voice engine; a PortAudio device when empty.
        std::function<std::shared_ptr<AudioDevice>()> device_factory;
        // Address the voice channel binds (empty: every address).
        std::string bind_ip;
        // Run the 3 s tick thread and the 100 ms event timer (tests drive both by hand).
        bool run_threads = true;
        int tick_ms = 3000;
        // The local ports tried in order, each then + 1, + 2...; empty: the handset's table
        // (15004, 20004, ... 65004), searched from a random place in it. Tests give ports of
        // their own, free on a shared machine, searched from the first.
        std::vector<int> port_table;
    };
    static void SetOptions(options opts);

    enum state { kNone = 0, kInitialised = 1, kSoundStopped = 2, kSoundStarted = 3 };
    // Bits of the changed flags: parts to apply on the next tick.
    enum changed { kChangedSwitches = 1, kChangedTimeout = 4, kChangedPacketMode = 8 };
    // Codes of the echo-control lines (media events of kind 2).
    enum echo_report { kEchoControlStarted = 0, kEchoControlConverged, kEchoControlNoEcho, kEchoControlNotConverged };

    static Conductor* Create();
    static void Release();
    static Conductor* Instance();

    int InitEngine();
    int AuthAndInit();

    // Binds a voice channel's local port now, for the port to be advertised; the port
    // or -1. StartSound adopts the channel.
    int ReserveAudioPort();
    int StartSound(int payload_type, int local_port, const char* remote_addr, int remote_port,
                   const negotiated_media& negotiated = {});
    int StopSound();
    bool HasChannel() const;
    int LocalPort() const;

    int SendDtmf(char key);
    int SetMute(bool mute);
    int SetLoudspeaker(bool on);
    int SetSpeakerVolume(unsigned volume);
    int SetMicVolume(unsigned volume);
    int SetAudioDevices(int recording, int playout);
    int SetTraceLevel(unsigned filter);
    int SetTraceFile(const char* path);
    int IsCodecSupported(const char* text, bool by_number);
    int GetCodecList(MediaCodecList* list);
    int GetState() const;
    void SetState(int state);
    int GetStatistics(MediaStatistics* stats);
    int GetRtpConfig(int32_t* packet_mode, uint8_t* switches, int32_t* timeouts);
    int SetRtpConfig(const int32_t* packet_mode, const uint8_t* switches, const int32_t* timeouts);
    void SetEstimatorEnabled(bool on) { estimator_on_ = on; }
    bool EstimatorEnabled() const { return estimator_on_; }

    // Where media events go (one at a time, on the event timer's thread).
    void SetEventOutput(std::function<void(int, int, const char*)> output);
    void PostMediaEvent(int kind, int code, const char* text);
    // Delivers the oldest queued event; false when none was queued.
    bool DeliverMediaEvent();
    size_t QueuedMediaEvents() const;

    // The 3 s tick and its steps.
    void Process();
    void UpdateCallStatistics();
    void ApplyRtpConfig();
    void AdaptBitrate();
    void SetChannelProbe(std::shared_ptr<conductor_channel_probe> probe);
    // Forgets the smoothed loss and the tick counters (they live for the process).
    static void ResetAdaptation();
    static int SmoothedLoss();

    void CallbackOnError(int channel, int err_code) override;
    void Print(int level, const char* message, int length) override;

    voice_engine* engine() { return engine_.get(); }
    int channel() const { return channel_; }
    int engine_init_result() const { return init_result_; }
    const codec_inst& current_send_codec() const { return send_codec_; }

    // The comfort-noise packet that keeps the media path open when the microphone failed.
    static const uint8_t kKeepAlivePacket[21];

    ~Conductor() override;

private:
    Conductor();
    void init_voice_engine_once();
    int bind_local_port(int channel);
    void start_channel(const codec_inst& codec, const char* remote_addr, int remote_port,
                       const negotiated_media& negotiated, bool bound);
    void apply_settings_locked(unsigned parts);
    const echo_control& echo_setting();
    // The engine's log lines on echo control (media events of kind 2): at the call's start
    // the device and the mode, later whether the canceller converged.
    void report_echo_control_start();
    void report_echo_control(bool call_ends);
    void send_keep_alive(int count);
    void start_thread();
    void stop_thread();
    void thread_main();
    conductor_channel_probe& probe();
    static void media_event_timer_cb(int index);

    int ref_count_ = 0;
    int state_ = kNone;
    int init_result_ = 1;
    int channel_ = -1;
    int reserved_channel_ = -1;
    int local_port_ = -1;
    std::shared_ptr<AudioDevice> device_;
    std::unique_ptr<voice_engine> engine_;
    codec_inst send_codec_;
    unsigned trace_filter_ = 0;
    uint8_t changed_ = kChangedSwitches | kChangedTimeout | kChangedPacketMode;
    uint8_t switches_[5] = {1, 1, 1, 0, 0};
    int32_t rtp_timeout_s_ = 20;
    int32_t fix_low_payload_ = 0;
    uint8_t packet_mode_ = 0;
    std::atomic<bool> estimator_on_{true};
    bool uplink_device_failed_ = false, uplink_send_failed_ = false;
    bool downlink_receiver_failed_ = false, downlink_receive_failed_ = false;
    int64_t last_sent_ = -1, last_received_ = -1;
    bool uplink_stall_reported_ = false, downlink_stall_reported_ = false;
    int16_t last_uplink_loss_ = 0, last_downlink_loss_ = 0;
    bool echo_heard_reported_ = false, echo_unheard_reported_ = false;
    bool low_payload_active_ = false, low_payload_done_ = false;
    int dtmf_payload_type_ = -1; // the call's telephone events, -1 when not negotiated
    std::atomic<bool> quiet_trace_{false}; // the port search tries many ports; only its outcome reports

    mutable std::recursive_mutex mutex_; // channel and settings
    std::mutex stats_mutex_;             // the quality estimator
    mutable std::mutex events_mutex_;
    std::deque<MediaEvent> events_;
    std::function<void(int, int, const char*)> output_;
    std::mutex output_mutex_;
    std::atomic<int> event_timer_{-1};
    std::shared_ptr<conductor_channel_probe> probe_;
    std::shared_ptr<conductor_channel_probe> default_probe_;

    std::thread thread_;
    std::mutex thread_mutex_;
    std::condition_variable thread_cv_;
    bool exit_flag_ = false;
};
