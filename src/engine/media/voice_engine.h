#pragma once

#include "engine/media/audio_device.h"
#include "engine/media/audio_processing.h"
#include "engine/media/codec_inst.h"
#include "engine/media/media_clock.h"
#include "engine/media/media_trace.h"
#include "engine/media/voice_channel.h"
#include "engine/media/voice_engine_errors.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Hears the engine's reports: 8182 first voice packet of a call, 8035 receive
// time-out, 8082 packets again after a time-out.
class voice_engine_observer {
public:
    virtual ~voice_engine_observer() = default;
    virtual void CallbackOnError(int channel, int err_code) = 0;
};

// The voice engine: channels over oRTP, the codec set, audio processing, and one audio
// device. Operations return 0 on success and -1 on failure (the reason in LastError()),
// unless stated. Safe to call from any thread; the audio runs on the device's thread.
class voice_engine final : private audio_transport, private voice_channel_listener {
public:
    static constexpr const char* kVersion = "VoiceEngine 4.1.0";
    static constexpr int kDefaultDtmfPayloadType = 101;

    // The device is the engine's for its life; a null device means a null_audio_device.
    explicit voice_engine(std::shared_ptr<AudioDevice> device, std::shared_ptr<media_clock> clock = nullptr);
    ~voice_engine() override;
    voice_engine(const voice_engine&) = delete;
    voice_engine& operator=(const voice_engine&) = delete;

    // Base.
    int RegisterVoiceEngineObserver(voice_engine_observer& observer);
    int DeRegisterVoiceEngineObserver();
    // 0 ready, 2 microphone failed, 4 speaker failed (the engine works on with either),
    // -1 failed. A second call returns the first result.
    int Init();
    int Terminate();
    bool Initialized() const;
    int CreateChannel();  // id >= 0, or -1
    int DeleteChannel(int channel);
    int LastError() const;
    int SetLocalReceiver(int channel, int port, const char* ip = nullptr);
    int GetLocalReceiver(int channel, int* port);
    int SetSendDestination(int channel, int port, const char* ip);
    int StartReceive(int channel);
    int StopReceive(int channel);
    int StartPlayout(int channel);
    int StopPlayout(int channel);
    int StartSend(int channel);
    int StopSend(int channel);
    int GetVersion(char* text, size_t size) const;

    // Trace: process-wide, as the kit's.
    int SetTraceFilter(unsigned filter);
    int SetTraceCallback(trace_callback* callback);
    int SetTraceFile(const char* path);

    // Codec.
    int NumOfCodecs() const;
    int GetCodec(int index, codec_inst* codec);
    int SetSendCodec(int channel, const codec_inst& codec);
    int GetSendCodec(int channel, codec_inst* codec);
    int SetVADStatus(int channel, bool enable, vad_modes mode = kVadConventional, bool disable_dtx = false);
    // Comfort noise as the session negotiated it: its payload number (13, 96-127), or -1
    // for none, when silence goes out as codec frames. 13 until set.
    int SetSendCNPayloadType(int channel, int type);
    // The payload form of codecs that have two (AMR: octet-aligned or, by default,
    // bandwidth-efficient), both ways, as the session negotiated it.
    int SetOctetAligned(int channel, bool on);
    int SetCodecBitrate(int channel, int rate);
    int GetCodecBitrate(int channel, int* rate);
    int setPayloadLen(int channel, int samples);
    int getPayloadLen(int channel, int* samples);

    // Audio processing (microphone path, and per channel for received audio).
    int SetEcStatus(bool enable, ec_modes mode = kEcUnchanged);
    int GetEcStatus(bool* enabled, ec_modes* mode);
    int SetAecmMode(aecm_modes mode = kAecmSpeakerphone, bool comfort_noise = true);
    int SetAecConfig(const aec_config& config);
    // What the echo control has found in this call so far.
    echo_state GetEchoState() const;
    // The microphone path's processing rate: 8000 or 16000 Hz (the audio stays at 8000).
    int SetProcessingRate(int hz);
    // At a call's start: the microphone path forgets the last call, keeping its settings.
    int RestartProcessing();
    int SetAgcStatus(bool enable, agc_modes mode = kAgcUnchanged);
    int SetAgcConfig(const agc_config& config);
    int GetAgcConfig(agc_config* config);
    int SetNsStatus(bool enable, ns_modes mode = kNsUnchanged);
    int SetRxAgcStatus(int channel, bool enable, agc_modes mode = kAgcUnchanged);
    int SetRxNsStatus(int channel, bool enable, ns_modes mode = kNsUnchanged);

    // Telephone events (out of band only).
    int SendTelephoneEvent(int channel, int event, bool out_of_band = true, int length_ms = 160,
                           int attenuation_db = 10);
    int SetSendTelephoneEventPayloadType(int channel, unsigned char type);

    // Volume and hardware.
    int SetInputMute(int channel, bool enable);
    int GetInputMute(int channel, bool* enabled);
    int SetSpeakerVolume(unsigned int volume);  // 0..255
    int SetMicVolume(unsigned int volume);      // 0..255
    int SetLoudspeakerStatus(bool enable);
    int GetLoudspeakerStatus(bool* enabled);
    int SetRecordingDevice(int index);
    int SetPlayoutDevice(int index);

    // RTP/RTCP and network.
    int GetRemoteRTCPData(int channel, remote_rtcp_data* data);
    int GetRTCPStatistics(int channel, call_statistics* stats);
    int SetPacketTimeoutNotification(int channel, bool enable, int timeout_s);
    int SetPacketMode(int channel, int mode);
    int SendRawPacket(int channel, const uint8_t* data, size_t len);
    int GetSendSSRC(int channel, unsigned int* ssrc);
    int GetNetworkStatistics(int channel, network_statistics* stats);

    // Files: adds two raw 16-bit 16000 Hz recordings into one WAV file.
    int MixPCMToWAV(const char* input1, const char* input2, const char* output);

    AudioDevice& device() { return *device_; }

private:
    void RecordedDataIsAvailable(const int16_t* samples, size_t n, int play_delay_ms, int rec_delay_ms) override;
    void NeedMorePlayData(int16_t* samples, size_t n) override;
    void channel_report(int channel, int code) override;

    std::shared_ptr<voice_channel> channel(int id, const char* operation = nullptr);
    // Runs `op` on the channel: -1 (the engine's error set) when there is none.
    int on_channel(int id, const std::function<int(voice_channel&)>& op, const char* operation = nullptr);
    // 0 for a result of 0; otherwise -1 with `error` as the engine's error.
    int failing_with(int error, int result) const;
    int codec_extension(int id, const char* operation, const std::function<int(voice_channel&)>& op);
    bool check_init();
    void set_error(int code) const;
    void rebuild_snapshot();
    std::shared_ptr<const std::vector<std::shared_ptr<voice_channel>>> snapshot() const;

    std::shared_ptr<AudioDevice> device_;
    std::shared_ptr<media_clock> clock_;
    audio_processing apm_;
    std::mutex init_mutex_;  // Init and Terminate, never taken on the audio thread
    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<voice_channel>> channels_;
    std::shared_ptr<const std::vector<std::shared_ptr<voice_channel>>> snapshot_;
    int next_channel_ = 0;
    bool initialized_ = false;
    int init_result_ = -1;
    mutable int last_error_ = 0;
    std::mutex observer_mutex_;
    voice_engine_observer* observer_ = nullptr;
    unsigned speaker_volume_ = 255;
};
