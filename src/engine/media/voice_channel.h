#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/audio_processing.h"
#include "engine/media/codec_inst.h"
#include "engine/media/comfort_noise.h"
#include "engine/media/media_clock.h"
#include "engine/media/telephone_event.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class rtp_source_filter;
struct _RtpSession;
struct _RtpProfile;
// oRTP event queue, held as an opaque pointer.

// Our statistics of the channel's RTP/RTCP, in the voice engine's terms.
struct call_statistics {
    unsigned short fractionLost = 0;  // of received packets since the last read, 1/256
    unsigned int cumulativeLost = 0;
    unsigned int extendedMax = 0;
    unsigned int jitterSamples = 0;
    int rttMs = 0;
    uint64_t bytesSent = 0;
    uint64_t packetsSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t packetsReceived = 0;
};

// What the far end's reports say of our stream.
struct remote_rtcp_data {
    unsigned int NTPHigh = 0, NTPLow = 0, timestamp = 0, jitter = 0;
    unsigned short fractionLost = 0;  // 1/256
};

struct network_statistics {
    unsigned short currentBufferSize = 0;  // ms
};

// Who hears a channel's reports: the first packet, a receive time-out and its end.
class voice_channel_listener {
public:
    virtual ~voice_channel_listener() = default;
    virtual void channel_report(int channel, int code) = 0;
};

// One call's audio stream over an oRTP session: encoder and packetiser on the way out,
// jitter buffer and decoders on the way in. The device's audio thread drives both
// directions through process_capture() and get_playout(); everything else is called
// from the engine's users. One lock guards the channel, oRTP session included.
class voice_channel {
public:
    static constexpr int kFirstPacket = 8182;
    static constexpr int kReceiveRestarted = 8082;
    static constexpr int kReceiveTimeout = 8035;

    voice_channel(int id, voice_channel_listener* listener, std::shared_ptr<media_clock> clock);
    ~voice_channel();
    voice_channel(const voice_channel&) = delete;
    voice_channel& operator=(const voice_channel&) = delete;

    bool valid() const { return session_ != nullptr; }
    int id() const { return id_; }

    // Transport. Addresses are dotted IPv4 text; names are not resolved here.
    int SetLocalReceiver(int port, const char* ip = nullptr);
    int GetLocalReceiver(int* port) const;
    int SetSendDestination(int port, const char* ip);
    int StartReceive();
    int StopReceive();
    int StartPlayout();
    int StopPlayout();
    int StartSend();
    int StopSend();
    bool Receiving() const;
    bool Playing() const;
    bool Sending() const;
    // A datagram straight onto the RTP socket, to the send destination.
    int SendRaw(const uint8_t* data, size_t len);
    uint32_t send_ssrc() const;

    // Codec. -1 with `why` set for a codec the engine cannot run.
    int SetSendCodec(const codec_inst& codec, const char** why);
    int GetSendCodec(codec_inst* codec) const;
    int SetVADStatus(bool enable, int mode, bool disable_dtx);
    // The payload number silence goes out under as comfort noise: 13, or 96-127; -1 when
    // the session has none, and silence is then sent as codec frames like speech.
    int SetSendCNPayloadType(int pltype);
    // The payload form, both ways, of a codec that has two (AMR's "octet-align").
    int SetOctetAligned(bool on);
    // The send codec's bit-rate and packet-length extension; -2 without a send codec.
    int SetCodecBitrate(int rate);
    int GetCodecBitrate(int* rate);
    int setPayloadLen(int samples);
    int getPayloadLen(int* samples);

    int SendTelephoneEvent(int event, int duration_ms, int attenuation_db);
    int SetSendTelephoneEventPayloadType(int pltype);
    int SetInputMute(bool mute);
    bool InputMute() const;
    int SetPacketMode(int mode);
    int SetPacketTimeoutNotification(bool enable, int timeout_s);
    int SetRxNsStatus(bool enable, ns_modes mode);
    int SetRxAgcStatus(bool enable, agc_modes mode);

    int GetRTCPStatistics(call_statistics* stats);
    // -1 while no report of the far end has arrived.
    int GetRemoteRTCPData(remote_rtcp_data* data);
    int GetNetworkStatistics(network_statistics* stats);

    // Audio thread: one 10 ms block each.
    void process_capture(const int16_t* block, size_t n, bool has_voice);
    void get_playout(int16_t* block, size_t n);
    // Runs the receive side without playing (when the speaker is unavailable).
    void pump_receive();

private:
    struct dtmf_send {
        int event = 0;
        int volume = 10;
        int total = 0;  // samples
        int elapsed = 0;
        uint32_t timestamp = 0;
        bool started = false;
    };

    // Runs `op` on the send codec under the channel's lock; -2 without one.
    int on_encoder(const std::function<int(acm_codec&)>& op);
    void send_packet(int pltype, const uint8_t* payload, size_t len, uint32_t timestamp, bool marker);
    void encode_ready_frames();
    bool send_dtmf_frame(uint32_t timestamp, int frame);
    void receive_packets(uint32_t ts);
    // Samples of audio the packet added to the decoded queue.
    size_t handle_packet(const uint8_t* payload, size_t len, int pltype);
    void skip_late_audio(size_t late);
    acm_codec* decoder_for(int pltype);
    void process_rtcp();
    void check_timeout();
    void report(int code);

    const int id_;
    voice_channel_listener* listener_;
    std::shared_ptr<media_clock> clock_;
    mutable std::mutex mutex_;

    _RtpSession* session_ = nullptr;
    _RtpProfile* profile_ = nullptr;
    void* events_ = nullptr;  // OrtpEvQueue
    std::unique_ptr<rtp_source_filter> source_filter_;  // used by the session's transport
    int local_port_ = -1;
    bool have_destination_ = false;

    bool receiving_ = false, playing_ = false, sending_ = false;
    bool mute_ = false;

    // Sending.
    std::unique_ptr<acm_codec> encoder_;
    codec_inst send_codec_{};
    bool have_send_codec_ = false;
    bool vad_ = false, dtx_ = true;
    std::vector<int16_t> send_buffer_;
    std::vector<bool> send_voice_;  // per 10 ms block in send_buffer_
    uint32_t send_timestamp_ = 0;
    bool in_silence_ = false;
    int frames_since_sid_ = 0;
    int hangover_blocks_ = 0;
    int dtmf_pltype_ = 101;
    int cn_pltype_ = 13;
    bool octet_aligned_ = false;
    std::deque<dtmf_send> dtmf_queue_;
    std::vector<uint8_t> encoded_;

    // Receiving.
    uint32_t playout_timestamp_ = 0;
    std::map<int, std::unique_ptr<acm_codec>> decoders_;
    acm_codec* last_decoder_ = nullptr;
    std::deque<int16_t> decoded_;
    std::vector<int16_t> scratch_;
    cng_generator cng_;
    bool cng_active_ = false;
    dtmf_tone_generator tone_;
    int64_t tone_until_us_ = 0;
    int erased_in_a_row_ = 0;
    bool first_packet_seen_ = false;
    bool timed_out_ = false;
    bool timeout_enabled_ = false;
    int timeout_s_ = 0;
    int64_t last_packet_us_ = 0;
    std::unique_ptr<audio_processing> rx_apm_;
    bool rx_ns_ = false, rx_agc_ = false;

    // Statistics.
    uint64_t last_read_recv_ = 0;
    int64_t last_read_lost_ = 0;
    bool have_remote_report_ = false;
    remote_rtcp_data remote_{};
    int rtt_ms_ = 0;
};
