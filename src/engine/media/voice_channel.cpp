/*
 * Carries one call's audio both ways over an RTP session: captured 10 ms blocks are gathered into
 * codec frames and sent as speech, comfort noise or key events, and received packets are decoded
 * into a queue that playout empties in 10 ms blocks. The receive side is driven by pulling:
 * get_playout advances the jitter buffer's clock, drains the due packets and then handles RTCP and
 * the timeout. A local port is needed before StartReceive, and a destination and a codec before
 * StartSend. One mutex guards the state of both directions, and the internal helpers expect their
 * caller to hold it.
 */
#include "engine/media/voice_channel.h"

#include "engine/media/codec_db.h"
#include "engine/media/compact_header.h"
#include "engine/media/media_random.h"
#include "engine/media/media_trace.h"
#include "engine/media/rtcp_report.h"
#include "engine/media/rtp_source_filter.h"
#include "engine/media/voice_engine_errors.h"

#include <ortp/ortp.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {
// Audio enters and leaves in blocks of 80 samples, 10 ms at 8000 Hz. process_capture ignores a
// block of another size, and get_playout answers one with silence.
constexpr int kRate = 8000;
constexpr size_t kBlock = 80;
constexpr int kCnPayloadType = 13;
constexpr int kFramesBetweenSids = 10;
constexpr int kDtxHangoverBlocks = 10;    // 100 ms of speech after the last voiced block
constexpr size_t kMaxDecoded = 8000;      // one second queued at most
constexpr int kMaxErasedFrames = 10;      // then silence, not an ever-fading guess
constexpr size_t kMaxEncodedBytes = 6000;
constexpr size_t kMaxDecodedPerPacket = 8000;
constexpr size_t kMaxQueuedEvents = 32;   // keys pressed faster than they can be sent
constexpr int kJitterMinMs = 40;
constexpr size_t kCrossfade = 40;         // 5 ms, where late audio is skipped

void init_ortp_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ortp_init();
        // oRTP logs every odd packet it meets; hostile input would flood the log.
        ortp_set_log_level_mask("ortp", ORTP_FATAL);
    });
}

// Every payload type of the codec set, so that oRTP's jitter buffer knows its clock.
void add_to_profile(RtpProfile* profile, const codec_inst& c)
{
    // The clone has its own copy of the MIME name, which is freed before the new one takes its
    // place. Events are registered under a different name because oRTP handles a type called
    // telephone-event itself, while here those packets must reach handle_packet like the rest.
    PayloadType* pt = payload_type_clone(&payload_type_pcmu8000);
    ortp_free(pt->mime_type);
    pt->mime_type = ortp_strdup(strcasecmp(c.plname, "telephone-event") == 0 ? "x-pavo-event" : c.plname);
    pt->clock_rate = c.plfreq;
    pt->channels = c.channels;
    rtp_profile_set_payload(profile, c.pltype, pt);
}

// The caller owns the result. The channel keeps it in profile_ and destroys it after the session
// that uses it.
RtpProfile* make_profile()
{
    RtpProfile* profile = rtp_profile_new("pavo");
    for (int i = 0; i < ACMCodecDB::kNumCodecs; ++i) {
        codec_inst c;
        ACMCodecDB::Codec(i, &c);
        add_to_profile(profile, c);
    }
    return profile;
}

bool valid_ipv4(const char* ip)
{
    in_addr a{};
    return ip && inet_pton(AF_INET, ip, &a) == 1;
}

// Runs each received RTP packet past the channel's source filter before the RTP stack
// sees it. A refused packet gets RTP version 0, which the stack counts as bad and
// drops while it goes on reading the socket.
int filter_on_receive(RtpTransportModifier* t, mblk_t* msg)
{
    // A packet may arrive as a chain of buffers. It is joined into one first, because the filter
    // reads it as a single run of bytes and the length below is that of the first buffer alone.
    if (msg->b_cont)
        msgpullup(msg, static_cast<size_t>(-1));
    const size_t len = static_cast<size_t>(msg->b_wptr - msg->b_rptr);
    auto* filter = static_cast<rtp_source_filter*>(t->data);
    if (len > 0 && !filter->accept(reinterpret_cast<const sockaddr*>(&msg->net_addr), msg->net_addrlen, msg->b_rptr, len))
        msg->b_rptr[0] = 0;
    return static_cast<int>(len);
}

int filter_on_send(RtpTransportModifier*, mblk_t* msg)
{
    return static_cast<int>(msg->b_wptr - msg->b_rptr);
}

void filter_on_schedule(RtpTransportModifier*) {}

// Frees the modifier only. The filter in t->data is borrowed from the channel, which must keep it
// alive until the session is gone.
void filter_on_destroy(RtpTransportModifier* t)
{
    delete t;
}

void attach_source_filter(RtpSession* session, rtp_source_filter* filter)
{
    RtpTransport* rtp = nullptr;
    RtpTransport* rtcp = nullptr;
    rtp_session_get_transports(session, &rtp, &rtcp);
    if (!rtp)
        return;
    auto* t = new RtpTransportModifier{};
    t->data = filter;
    t->t_process_on_send = filter_on_send;
    t->t_process_on_receive = filter_on_receive;
    t->t_process_on_schedule = filter_on_schedule;
    t->t_destroy = filter_on_destroy;
    meta_rtp_transport_append_modifier(rtp, t);
}

// A stream that starts anew (another SSRC, or a timestamp leap) is played from its
// own start: packets queued against the old timing would otherwise wait for it, or be
// dropped as late, for as long as the gap.
void resync_session(RtpSession* session, void*, void*, void*)
{
    rtp_session_resync(session);
}

// The middle 32 bits of the NTP time now, as RTCP's LSR and DLSR count.
uint32_t ntp_middle_now()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // NTP counts seconds from 1900 and Unix time from 1970, hence the added constant. The result
    // has 16 bits of seconds and 16 of fraction, so half a second (500000 us) gives a fraction of
    // 32768.
    const uint64_t sec = static_cast<uint64_t>(tv.tv_sec) + 2208988800ull;
    const uint64_t frac = (static_cast<uint64_t>(tv.tv_usec) << 16) / 1000000ull;
    return static_cast<uint32_t>(((sec & 0xFFFF) << 16) | (frac & 0xFFFF));
}
}  // namespace

voice_channel::voice_channel(int id, voice_channel_listener* listener, std::shared_ptr<media_clock> clock)
    : id_(id), listener_(listener), clock_(clock ? std::move(clock) : media_clock::shared())
{
    init_ortp_once();
    // When no session can be made, the constructor stops here and the object stays usable:
    // session_ is null, and the methods that need a session test for that and fail.
    session_ = rtp_session_new(RTP_SESSION_SENDRECV);
    if (!session_)
        return;
    profile_ = make_profile();
    rtp_session_set_profile(session_, profile_);
    // A port another call holds must fail to bind, so that the next one is tried.
    rtp_session_set_reuseaddr(session_, FALSE);
    rtp_session_set_scheduling_mode(session_, 0);
    // Receiving must not block: receive_packets loops until oRTP returns no packet, and it does so
    // with mutex_ held on the playout path.
    rtp_session_set_blocking_mode(session_, 0);
    // An adaptive buffer that never drops under 40 ms: a mobile network's jitter comes
    // in steps of a packet or two. It starts at that minimum and grows with the jitter
    // it sees; started higher, it would come down only 20 ms per 5 s of calm.
    JBParameters jb{};
    rtp_session_get_jitter_buffer_params(session_, &jb);
    jb.enabled = TRUE;
    jb.adaptive = TRUE;
    jb.min_size = kJitterMinMs;
    jb.nom_size = kJitterMinMs;
    jb.max_size = 300;
    jb.max_packets = 100;
    rtp_session_set_jitter_buffer_params(session_, &jb);
    rtp_session_enable_rtcp(session_, TRUE);
    rtp_session_set_rtcp_report_interval(session_, 5000);
    rtp_session_set_payload_type(session_, 0);
    // The first sequence number and timestamp are drawn at random (RFC 3550), so that
    // only a party that sees the stream can make packets that fit into it.
    rtp_session_set_seq_number(session_, static_cast<uint16_t>(media_random_u32()));
    // Timestamps are counted by the channel itself, not by the stack: encode_ready_frames moves
    // this value on by one frame at a time and passes it with the packet.
    send_timestamp_ = media_random_u32();
    // The SSRC may change when the proxy restarts a stream. The source filter lets a new
    // one through only once it has proved itself; the stack then follows it at once.
    rtp_session_set_ssrc_changed_threshold(session_, 0);
    rtp_session_signal_connect(session_, "ssrc_changed", resync_session, nullptr);
    rtp_session_signal_connect(session_, "timestamp_jump", resync_session, nullptr);
    compact_header_attach(session_);
    source_filter_ = std::make_unique<rtp_source_filter>();
    attach_source_filter(session_, source_filter_.get());
    // RTCP packets are not handled as they arrive. oRTP puts them in this queue, and process_rtcp
    // empties it on each playout block and before statistics are read.
    events_ = ortp_ev_queue_new();
    rtp_session_register_event_queue(session_, static_cast<OrtpEvQueue*>(events_));
    scratch_.resize(kMaxDecodedPerPacket);
    encoded_.resize(kMaxEncodedBytes);
}

voice_channel::~voice_channel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The session goes first because it still refers to the queue, the profile and the source
    // filter. The filter is a member, so it is destroyed only after this body has ended.
    if (session_) {
        rtp_session_unregister_event_queue(session_, static_cast<OrtpEvQueue*>(events_));
        rtp_session_destroy(session_);
    }
    if (events_)
        ortp_ev_queue_destroy(static_cast<OrtpEvQueue*>(events_));
    if (profile_)
        rtp_profile_destroy(profile_);
}

int voice_channel::SetLocalReceiver(int port, const char* ip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (ip && *ip && !valid_ipv4(ip)) {
        media_trace(kTraceTerseInfo, "voice set local receive preparation fail:invalid IP address");
        return -1;
    }
    // RTCP takes the port above the RTP port, so 65534 is the highest that leaves room for the
    // pair.
    if (port <= 0 || port > 65534) {
        media_trace(kTraceTerseInfo, "voice set local receive preparation fail:invalid port");
        return -1;
    }
    if (!session_) {
        media_trace(kTraceTerseInfo, "voice set local receive preparation fail:invalid socket");
        return -1;
    }
    if (rtp_session_set_local_addr(session_, ip && *ip ? ip : "0.0.0.0", port, port + 1) < 0) {
        media_trace(kTraceTerseInfo, "voice set local receive preparation fail:binding failed");
        return -1;
    }
    local_port_ = port;
    return 0;
}

int voice_channel::GetLocalReceiver(int* port) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port || local_port_ < 0)
        return -1;
    *port = local_port_;
    return 0;
}

int voice_channel::SetSendDestination(int port, const char* ip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_ipv4(ip)) {
        media_trace(kTraceTerseInfo, "voice set send destination preparation fail:invalid IP address [%s]",
                    ip ? ip : "");
        return -1;
    }
    if (!session_ || port <= 0 || port > 65534) {
        media_trace(kTraceTerseInfo, "voice set send destination preparation fail:invalid socket");
        return -1;
    }
    if (rtp_session_set_remote_addr(session_, ip, port) < 0) {
        media_trace(kTraceTerseInfo, "voice set send destination preparation fail:invalid socket");
        return -1;
    }
    // The filter is told the same address the session sends to, so the two must be changed
    // together.
    sockaddr_in far{};
    far.sin_family = AF_INET;
    far.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &far.sin_addr);
    source_filter_->set_far_end(reinterpret_cast<const sockaddr*>(&far), sizeof(far));
    // Without an earlier SetLocalReceiver, the port the session itself holds is taken over, which
    // lets StartReceive pass its check.
    if (local_port_ < 0)
        local_port_ = rtp_session_get_local_port(session_);
    have_destination_ = true;
    return 0;
}

int voice_channel::StartReceive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || local_port_ < 0) {
        media_trace(kTraceTerseInfo,
                    "voice start receive preparation fail:Failed to StartReceiving, no socket initialized");
        return -1;
    }
    // A repeated start changes nothing. Otherwise the first-packet state would be cleared in the
    // middle of a stream and kFirstPacket reported again.
    if (receiving_)
        return 0;
    receiving_ = true;
    first_packet_seen_ = false;
    timed_out_ = false;
    last_packet_us_ = clock_->now_us();
    return 0;
}

// Queued audio is dropped so that a later start does not open with old sound. While receiving_ is
// false, get_playout returns before it reads any packets.
int voice_channel::StopReceive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = false;
    decoded_.clear();
    return 0;
}

int voice_channel::StartPlayout()
{
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = true;
    return 0;
}

// Only the output is silenced. As long as the channel is receiving, get_playout still takes
// packets in, so no backlog waits for the next StartPlayout.
int voice_channel::StopPlayout()
{
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
    return 0;
}

int voice_channel::StartSend()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || !have_destination_ || !have_send_codec_) {
        media_trace(kTraceTerseInfo, "voice start send preparation fail:RTP/RTCP failed to start sending");
        return -1;
    }
    sending_ = true;
    return 0;
}

// The partly filled frame and the keys not yet sent are discarded, so neither turns up in a later
// StartSend. send_buffer_ and send_voice_ are cleared together because their entries correspond.
int voice_channel::StopSend()
{
    std::lock_guard<std::mutex> lock(mutex_);
    sending_ = false;
    send_buffer_.clear();
    send_voice_.clear();
    dtmf_queue_.clear();
    return 0;
}

bool voice_channel::Receiving() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return receiving_;
}

bool voice_channel::Playing() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

bool voice_channel::Sending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sending_;
}

uint32_t voice_channel::send_ssrc() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ ? rtp_session_get_send_ssrc(session_) : 0;
}

// Sends the bytes as they are, past oRTP's packet building, but from the session's own RTP socket
// and to its remote address, so they leave from the same port as the audio. A partial send counts
// as a failure.
int voice_channel::SendRaw(const uint8_t* data, size_t len)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || !have_destination_ || !data || len == 0)
        return -1;
    const ortp_socket_t sock = rtp_session_get_rtp_socket(session_);
    if (sock < 0)
        return -1;
    const auto& gs = session_->rtp.gs;
    const ssize_t sent =
        sendto(sock, data, len, 0, reinterpret_cast<const sockaddr*>(&gs.rem_addr), gs.rem_addrlen);
    return sent == static_cast<ssize_t>(len) ? 0 : -1;
}

int voice_channel::SetSendCodec(const codec_inst& codec, const char** why)
{
    char msg[200];
    if (ACMCodecDB::CodecNumber(codec, msg, sizeof(msg)) < 0) {
        media_trace(kTraceError, "%s", msg);
        if (why)
            *why = "voice set send codec fail:failed to register codec to audio coding module";
        return -1;
    }
    // The encoder is built and initialised before the lock is taken, so the audio paths do not
    // wait for it, and a failure leaves the current codec in place. The text put in *why is a
    // literal and must not be freed.
    auto encoder = ACMCodecDB::CreateCodecInstance(codec);
    if (!encoder || encoder->init_encoder() != 0) {
        if (why)
            *why = "voice set send codec fail:failed to register codec to audio coding module";
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    encoder->set_octet_aligned(octet_aligned_);
    encoder_ = std::move(encoder);
    // A number outside the codec table needs an entry in the profile, which gives oRTP its clock
    // rate. Any decoder cached for that number may belong to a former codec, so it is dropped and
    // decoder_for builds a new one from send_codec_.
    if (ACMCodecDB::IndexOfPayloadType(codec.pltype) < 0) {
        // A payload number of the session's own: the stream carries this codec both ways.
        if (profile_ != nullptr && rtp_profile_get_payload(profile_, codec.pltype) == nullptr)
            add_to_profile(profile_, codec);
        auto it = decoders_.find(codec.pltype);
        if (it != decoders_.end()) {
            // last_decoder_ points into decoders_ without owning anything, so it is cleared before
            // its target is erased. Concealment in get_playout would otherwise use a destroyed
            // decoder.
            if (last_decoder_ == it->second.get())
                last_decoder_ = nullptr;
            decoders_.erase(it);
        }
    }
    send_codec_ = codec;
    have_send_codec_ = true;
    // Samples gathered for the old codec's frame size are not carried over to the new one.
    send_buffer_.clear();
    send_voice_.clear();
    if (session_)
        rtp_session_set_payload_type(session_, codec.pltype);
    return 0;
}

int voice_channel::GetSendCodec(codec_inst* codec) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!codec || !have_send_codec_)
        return -1;
    *codec = send_codec_;
    // The encoder's own packet length and bit rate win over the stored values. A value it cannot
    // give keeps what SetSendCodec stored.
    if (encoder_) {
        int len = 0;
        if (encoder_->GetPayloadLenSafe(&len) == 0 && len > 0)
            codec->pacsize = len;
        int rate = codec->rate;
        if (encoder_->GetBitRateSafe(&rate) == 0)
            codec->rate = rate;
    }
    return 0;
}

// With detection off every frame counts as voiced, so no comfort noise is sent whatever the DTX
// setting. The unnamed mode argument has no effect.
int voice_channel::SetVADStatus(bool enable, int, bool disable_dtx)
{
    std::lock_guard<std::mutex> lock(mutex_);
    vad_ = enable;
    dtx_ = !disable_dtx;
    return 0;
}

int voice_channel::SetSendCNPayloadType(int pltype)
{
    // 13 is the static comfort-noise number and 96 to 127 is the dynamic range. With -1 no
    // descriptors are sent and silent frames are encoded like speech.
    if (pltype != -1 && pltype != kCnPayloadType && (pltype < 96 || pltype > 127))
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    cn_pltype_ = pltype;
    return 0;
}

// Applies to the encoder and to the decoders made so far. The stored flag is handed to later ones
// as SetSendCodec and decoder_for create them.
int voice_channel::SetOctetAligned(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    octet_aligned_ = on;
    if (encoder_)
        encoder_->set_octet_aligned(on);
    for (auto& [pltype, decoder] : decoders_)
        decoder->set_octet_aligned(on);
    return 0;
}

// Runs op with mutex_ held, so op may change send_codec_ but must not call a method that takes the
// lock. Without an encoder the result is -2, which sets this case apart from the -1 used
// elsewhere.
int voice_channel::on_encoder(const std::function<int(acm_codec&)>& op)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return encoder_ ? op(*encoder_) : -2;
}

int voice_channel::SetCodecBitrate(int rate)
{
    return on_encoder([&](acm_codec& encoder) {
        // The stored codec follows only when the encoder accepts the rate, so a refused value
        // never shows up in GetSendCodec.
        const int r = encoder.SetBitRateSafe(rate);
        if (r == 0)
            send_codec_.rate = rate;
        return r;
    });
}

int voice_channel::GetCodecBitrate(int* rate)
{
    return on_encoder([&](acm_codec& encoder) { return encoder.GetBitRateSafe(rate); });
}

int voice_channel::setPayloadLen(int samples)
{
    return on_encoder([&](acm_codec& encoder) {
        const int r = encoder.SetPayloadLenSafe(samples);
        if (r == 0)
            send_codec_.pacsize = samples;
        return r;
    });
}

int voice_channel::getPayloadLen(int* samples)
{
    return on_encoder([&](acm_codec& encoder) { return encoder.GetPayloadLenSafe(samples); });
}

int voice_channel::SendTelephoneEvent(int event, int duration_ms, int attenuation_db)
{
    // The attenuation limit of 36 fits the six-bit volume field of the payload. Events are only
    // queued here; encode_ready_frames sends them in place of audio, which is why the channel must
    // already be sending.
    if (event < 0 || event > kMaxTelephoneEvent || duration_ms < 100 || duration_ms > 60000 || attenuation_db < 0
        || attenuation_db > 36)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sending_ || dtmf_queue_.size() >= kMaxQueuedEvents)
        return -1;
    dtmf_send d;
    d.event = event;
    d.volume = attenuation_db;
    // Milliseconds become timestamp units at 8 per ms: 100 ms is 800. The longest event, 60000 ms,
    // gives 480000, and the product before the division still fits an int.
    d.total = duration_ms * kRate / 1000;
    dtmf_queue_.push_back(d);
    return 0;
}

int voice_channel::SetSendTelephoneEventPayloadType(int pltype)
{
    if (pltype < 96 || pltype > 127)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    dtmf_pltype_ = pltype;
    return 0;
}

int voice_channel::SetInputMute(bool mute)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mute_ = mute;
    return 0;
}

bool voice_channel::InputMute() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mute_;
}

// The mode is set without naming a channel. process_rtcp reads it back the same way to decide
// which reports it accepts.
int voice_channel::SetPacketMode(int mode)
{
    media_trace(kTraceStateInfo, "Channel::SetPacketMode()");
    compact_set_packet_mode(mode);
    return 0;
}

int voice_channel::SetPacketTimeoutNotification(bool enable, int timeout_s)
{
    if (enable && timeout_s <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    timeout_enabled_ = enable;
    timeout_s_ = timeout_s;
    return 0;
}

int voice_channel::SetRxNsStatus(bool enable, ns_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The receive-side processor is created on first use and shared by noise suppression and gain
    // control. A refused setting leaves rx_ns_ as it was, and get_playout runs the processor only
    // while one of the two flags is on.
    if (!rx_apm_)
        rx_apm_ = std::make_unique<audio_processing>();
    if (rx_apm_->SetNsStatus(enable, mode) != 0)
        return -1;
    rx_ns_ = enable;
    return 0;
}

int voice_channel::SetRxAgcStatus(bool enable, agc_modes mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!rx_apm_)
        rx_apm_ = std::make_unique<audio_processing>();
    if (rx_apm_->SetAgcStatus(enable, mode) != 0)
        return -1;
    rx_agc_ = enable;
    return 0;
}

// The loss fraction covers the time since the previous call, so each call moves the starting point
// for the next and two independent readers would shorten each other's interval. The cumulative
// counts are not affected.
int voice_channel::GetRTCPStatistics(call_statistics* stats)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stats || !session_)
        return -1;
    process_rtcp();
    const rtp_stats_t* s = rtp_session_get_stats(session_);
    const uint64_t received = s->packet_recv;
    const int64_t lost = std::max<int64_t>(s->cum_packet_loss, 0);
    const int64_t d_recv = static_cast<int64_t>(received - last_read_recv_);
    // oRTP's loss count can fall when late packets arrive, so a negative change counts as zero.
    // The fraction is in 256ths: 90 received and 10 lost give 10 * 256 / 100 = 25, and 255 is the
    // ceiling.
    const int64_t d_lost = std::max<int64_t>(lost - last_read_lost_, 0);
    stats->fractionLost = d_recv + d_lost > 0 ? static_cast<unsigned short>(std::min<int64_t>(255, d_lost * 256 / (d_recv + d_lost))) : 0;
    last_read_recv_ = received;
    last_read_lost_ = lost;
    stats->cumulativeLost = static_cast<unsigned int>(lost);
    stats->extendedMax = session_->rtp.hwrcv_extseq;
    stats->jitterSamples = static_cast<unsigned int>(session_->rtp.jittctl.inter_jitter);
    stats->rttMs = rtt_ms_;
    stats->bytesSent = s->sent;
    stats->packetsSent = s->packet_sent;
    stats->bytesReceived = s->hw_recv;
    stats->packetsReceived = received;
    return 0;
}

int voice_channel::GetRemoteRTCPData(remote_rtcp_data* data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!data)
        return -1;
    process_rtcp();
    // Only a report block sets this flag. Sender information alone still leads to -1 here.
    if (!have_remote_report_)
        return -1;
    *data = remote_;
    return 0;
}

int voice_channel::GetNetworkStatistics(network_statistics* stats)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stats || !session_)
        return -1;
    // Converts timestamp units to milliseconds at 8000 Hz: 320 units are 40 ms.
    stats->currentBufferSize = static_cast<unsigned short>(std::max(0, session_->rtp.jittctl.adapt_jitt_comp_ts) * 1000 / kRate);
    return 0;
}

void voice_channel::send_packet(int pltype, const uint8_t* payload, size_t len, uint32_t timestamp, bool marker)
{
    mblk_t* m = rtp_session_create_packet(session_, RTP_FIXED_HEADER_SIZE, payload, len);
    if (!m)
        return;
    rtp_set_payload_type(m, pltype);
    rtp_set_markbit(m, marker ? 1 : 0);
    rtp_session_sendm_with_ts(session_, m, timestamp);
}

// Advances the oldest queued key by one frame and returns true when it has taken that frame's
// place, in which case the caller sends no audio for it. An empty queue returns false.
bool voice_channel::send_dtmf_frame(uint32_t timestamp, int frame)
{
    if (dtmf_queue_.empty())
        return false;
    dtmf_send& d = dtmf_queue_.front();
    // The timestamp is fixed at the event's first frame and reused in every later packet; only the
    // duration grows, which is how the far end knows the packets belong to one event.
    if (!d.started) {
        d.started = true;
        d.timestamp = timestamp;
    }
    d.elapsed += frame;
    telephone_event ev;
    ev.event = static_cast<uint8_t>(d.event);
    ev.volume = static_cast<uint8_t>(d.volume);
    // The field has 16 bits, so a long event reports 65535 units (about 8.2 s) from then on, while
    // elapsed still runs to the full total.
    ev.duration = static_cast<uint16_t>(std::min(d.elapsed, std::min(d.total, 0xFFFF)));
    uint8_t payload[kTelephoneEventBytes];
    // An 800-unit event with 160-sample frames sends four updates, and its fifth frame is the end.
    // Leaving the queue here lets the next key start with the following frame.
    if (d.elapsed >= d.total) {
        ev.end = true;
        telephone_event_write(ev, payload);
        // The end is sent three times, as RFC 4733 asks, all with the event's timestamp.
        for (int i = 0; i < 3; ++i)
            send_packet(dtmf_pltype_, payload, sizeof(payload), d.timestamp, false);
        dtmf_queue_.pop_front();
    } else {
        telephone_event_write(ev, payload);
        // The marker bit is set only on an event's first packet, where elapsed equals a single
        // frame.
        send_packet(dtmf_pltype_, payload, sizeof(payload), d.timestamp, d.elapsed == frame);
    }
    return true;
}

void voice_channel::encode_ready_frames()
{
    const int frame = encoder_->frame_size();
    // A frame size of zero would never shorten the buffer, and the loop below would not end.
    if (frame <= 0)
        return;
    while (send_buffer_.size() >= static_cast<size_t>(frame)) {
        // The timestamp moves on for each frame, sent or not, so frames left out in silence appear
        // to the receiver as time passed and not as lost packets.
        const uint32_t ts = send_timestamp_;
        send_timestamp_ += static_cast<uint32_t>(frame);
        const size_t blocks = static_cast<size_t>(frame) / kBlock;
        // Speech holds on for a while after the detector last heard voice: a word's weak
        // tail or a syllable the echo control dampened is still speech, and a frame of
        // it sent as comfort noise is a frame of speech lost.
        bool voiced = !vad_;
        // One flag stands for 80 samples, and a single voiced block makes the whole frame voiced.
        // The hangover count is kept in blocks and runs on from frame to frame, so its length does
        // not depend on the codec's frame size.
        for (size_t b = 0; b < std::min(blocks, send_voice_.size()); ++b) {
            if (send_voice_[b])
                hangover_blocks_ = kDtxHangoverBlocks;
            else if (hangover_blocks_ > 0)
                --hangover_blocks_;
            voiced = voiced || send_voice_[b] || hangover_blocks_ > 0;
        }
        if (!send_dtmf_frame(ts, frame)) {
            // Silence is suppressed only if all four conditions hold; otherwise the frame is
            // encoded. A descriptor goes out on the first silent frame and then on every tenth, so
            // with 20 ms frames that is one per 200 ms. The frames between send nothing.
            if (!voiced && dtx_ && encoder_->engine_dtx() && cn_pltype_ >= 0) {
                // Silence goes out as a comfort-noise descriptor now and then.
                if (!in_silence_ || ++frames_since_sid_ >= kFramesBetweenSids) {
                    const auto sid = cng_make_sid(send_buffer_.data(), static_cast<size_t>(frame));
                    send_packet(cn_pltype_, sid.data(), sid.size(), ts, false);
                    frames_since_sid_ = 0;
                }
                in_silence_ = true;
            } else {
                const int bytes = encoder_->encode(send_buffer_.data(), static_cast<size_t>(frame), encoded_.data(),
                                                   encoded_.size());
                if (bytes > 0)
                    send_packet(send_codec_.pltype, encoded_.data(), static_cast<size_t>(bytes), ts, in_silence_);
                in_silence_ = false;
            }
        }
        // The frame is removed whichever way it was sent, audio replaced by a key event included.
        // The flags go with it, two for a 160-sample frame, so that they stay in step with the
        // samples.
        send_buffer_.erase(send_buffer_.begin(), send_buffer_.begin() + frame);
        send_voice_.erase(send_voice_.begin(), send_voice_.begin() + std::min(blocks, send_voice_.size()));
    }
}

void voice_channel::process_capture(const int16_t* block, size_t n, bool has_voice)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sending_ || !encoder_ || !session_ || n != kBlock)
        return;
    // A muted channel still feeds zeros: the timestamps keep moving and queued key events still go
    // out, since both depend on full frames. Its blocks are marked unvoiced, so they can become
    // comfort noise.
    if (mute_)
        send_buffer_.insert(send_buffer_.end(), n, int16_t{0});
    else
        send_buffer_.insert(send_buffer_.end(), block, block + n);
    send_voice_.push_back(has_voice && !mute_);
    encode_ready_frames();
}

// Decoders are made on the first packet of their type and kept, since they carry state from one
// packet to the next. The map owns the returned pointer, and null means the type is unknown or its
// decoder failed to start.
acm_codec* voice_channel::decoder_for(int pltype)
{
    auto it = decoders_.find(pltype);
    if (it != decoders_.end())
        return it->second.get();
    const int index = ACMCodecDB::IndexOfPayloadType(pltype);
    codec_inst c;
    if (index < 0 && have_send_codec_ && pltype == send_codec_.pltype)
        c = send_codec_;  // a payload number the session gave the codec
    else if (index < 0 || ACMCodecDB::Codec(index, &c) != 0)
        return nullptr;
    auto codec = ACMCodecDB::CreateCodecInstance(c);
    if (!codec || codec->init_decoder() != 0)
        return nullptr;
    codec->set_octet_aligned(octet_aligned_);
    acm_codec* raw = codec.get();
    decoders_[pltype] = std::move(codec);
    return raw;
}

// Called with mutex_ held, from handle_packet and check_timeout. The mutex is not recursive, so a
// listener must not call back into a method that locks the channel from within channel_report.
void voice_channel::report(int code)
{
    if (listener_)
        listener_->channel_report(id_, code);
}

// Returns how many samples were added to decoded_. Comfort noise, key events and packets that
// cannot be decoded give 0, so receive_packets does not take them for the newest audio.
size_t voice_channel::handle_packet(const uint8_t* payload, size_t len, int pltype)
{
    if (len == 0)
        return 0;  // a keep-alive: nothing to play, nothing to report
    // Any packet with a payload holds off the timeout, even one whose type is not known. Empty
    // keep-alives have already returned and do not.
    last_packet_us_ = clock_->now_us();
    if (!first_packet_seen_) {
        first_packet_seen_ = true;
        // check_timeout clears first_packet_seen_ and sets timed_out_, so the first packet after a
        // timeout comes through here and is reported as a restart.
        if (timed_out_) {
            timed_out_ = false;
            report(kReceiveRestarted);
        } else {
            report(kFirstPacket);
        }
    }
    if (pltype == kCnPayloadType || pltype == cn_pltype_) {
        // Noise does not start at once: get_playout plays the queued audio first and turns to cng_
        // when less than a block is left. The next decoded packet switches it off again.
        if (cng_.update(payload, len))
            cng_active_ = true;
        return 0;
    }
    if (pltype == dtmf_pltype_) {
        const auto ev = telephone_event_read(payload, len);
        if (!ev)
            return 0;
        // Each update moves the tone's deadline to 200 ms after its own arrival. The repeated end
        // packets are harmless, since stopping a stopped tone changes nothing.
        if (ev->end) {
            tone_.stop();
        } else {
            tone_.start(ev->event, ev->volume);
            // A lost end packet must not leave the tone on.
            tone_until_us_ = last_packet_us_ + 200000;
        }
        return 0;
    }
    acm_codec* codec = decoder_for(pltype);
    if (!codec)
        return 0;
    const int n = codec->decode(payload, len, scratch_.data(), scratch_.size());
    if (n <= 0)
        return 0;
    // Real audio ends comfort noise and gives concealment its full allowance again. Only a
    // successful decode gets here, so a corrupt packet leaves both as they were.
    cng_active_ = false;
    erased_in_a_row_ = 0;
    last_decoder_ = codec;
    decoded_.insert(decoded_.end(), scratch_.begin(), scratch_.begin() + n);
    // The oldest samples are dropped first, which limits the delay as well as the memory.
    while (decoded_.size() > kMaxDecoded)
        decoded_.pop_front();
    return static_cast<size_t>(n);
}

void voice_channel::receive_packets(uint32_t ts)
{
    // oRTP reads the socket and hands out what its jitter buffer says is due, oldest
    // first. Everything due is taken now: taking only what the next block needs would
    // keep any backlog (a late burst, a target that shrank) for the rest of the call.
    size_t newest = 0;  // samples of the newest due packet, at the end of decoded_
    for (;;) {
        mblk_t* m = rtp_session_recvm_with_ts(session_, ts);
        if (!m)
            break;
        unsigned char* payload = nullptr;
        const int len = rtp_get_payload(m, &payload);
        if (len >= 0 && payload) {
            // The payload is only borrowed from m, so it is decoded into the channel's own queue
            // before m is freed.
            const size_t n = handle_packet(payload, static_cast<size_t>(len), rtp_get_payload_type(m));
            if (n > 0)
                newest = n;
        }
        freemsg(m);
    }
    // The newest due packet is to be heard now; audio still queued before it is late
    // (or concealment that the packet replaces) and is skipped.
    if (newest > 0 && decoded_.size() > newest)
        skip_late_audio(decoded_.size() - newest);
}

void voice_channel::skip_late_audio(size_t late)
{
    // A short cross-fade from where playout stands into the audio kept, so that the
    // cut does not click.
    const size_t fade = std::min(kCrossfade, decoded_.size() - late);
    // The weight moves from the old audio to the new in equal steps: with a fade of 40, the first
    // sample is all old and the last is 1/40 old and 39/40 new. The blend is written over the
    // start of the kept part, so the erase below does not remove it.
    for (size_t i = 0; i < fade; ++i) {
        const int32_t from = decoded_[i];
        const int32_t to = decoded_[late + i];
        decoded_[late + i] = static_cast<int16_t>((from * int32_t(fade - i) + to * int32_t(i)) / int32_t(fade));
    }
    decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<long>(late));
}

// Empties the RTCP queue, keeping the latest sender times, loss, jitter and round trip for the
// statistics calls. Each event is destroyed at the end of its round, whatever it held.
void voice_channel::process_rtcp()
{
    if (!events_ || !session_)
        return;
    OrtpEvent* ev;
    const bool packet_mode = compact_packet_mode();
    const uint32_t own = rtp_session_get_send_ssrc(session_);
    const uint32_t remote = session_->rcv.ssrc;
    while ((ev = ortp_ev_queue_get(static_cast<OrtpEvQueue*>(events_))) != nullptr) {
        if (ortp_event_get_type(ev) == ORTP_EVENT_RTCP_PACKET_RECEIVED) {
            OrtpEventData* d = ortp_event_get_data(ev);
            if (d && d->packet) {
                // The parser needs the whole packet in one run of bytes, so a chained one is
                // joined first.
                if (d->packet->b_cont)
                    msgpullup(d->packet, static_cast<size_t>(-1));
                const auto reports = rtcp_parse_reports(d->packet->b_rptr,
                                                        static_cast<size_t>(d->packet->b_wptr - d->packet->b_rptr));
                const uint32_t now = ntp_middle_now();
                for (const auto& r : reports) {
                    // The voice proxy's reports carry SSRCs of its own: in packet mode
                    // every report counts.
                    if (r.is_sender_report && (packet_mode || r.ssrc == remote)) {
                        remote_.NTPHigh = r.ntp_msw;
                        remote_.NTPLow = r.ntp_lsw;
                        remote_.timestamp = r.rtp_timestamp;
                    }
                    // Outside packet mode only blocks about this channel's own SSRC count; others
                    // describe a different sender's stream.
                    for (const auto& b : r.blocks) {
                        if (!packet_mode && b.ssrc != own)
                            continue;
                        remote_.fractionLost = b.fraction_lost;
                        remote_.jitter = b.jitter;
                        have_remote_report_ = true;
                        // A zero here means the far end has not yet received a sender report, so
                        // there is no round trip to measure.
                        if (b.last_sr != 0) {
                            // The time now, less the report's send time and the far end's holding
                            // time, in 1/65536 s: 6554 units are 100 ms. A negative result wraps
                            // to a huge unsigned number, which the 60 s limit throws out along
                            // with stale reports.
                            const uint32_t rtt = now - b.last_sr - b.delay_since_last_sr;
                            if (rtt < (60u << 16))
                                rtt_ms_ = static_cast<int>((static_cast<uint64_t>(rtt) * 1000) >> 16);
                        }
                    }
                }
            }
        }
        ortp_event_destroy(ev);
    }
}

void voice_channel::check_timeout()
{
    // A stream that has not begun cannot time out, and timed_out_ keeps one silence from being
    // reported on every block. The next packet arms the check again.
    if (!timeout_enabled_ || !first_packet_seen_ || timed_out_)
        return;
    if (clock_->now_us() - last_packet_us_ >= int64_t(timeout_s_) * 1000000) {
        timed_out_ = true;
        first_packet_seen_ = false;
        report(kReceiveTimeout);
    }
}

// Runs the full receive path and throws the audio away, so packets, reports and timeouts are still
// handled when nobody takes the sound. It advances the playout clock by 10 ms just as get_playout
// does, so a given block must use one or the other.
void voice_channel::pump_receive()
{
    int16_t block[kBlock];
    get_playout(block, kBlock);
}

void voice_channel::get_playout(int16_t* block, size_t n)
{
    // Cleared before any check, so every early return and every empty source below leaves silence
    // and not the caller's old data.
    std::fill(block, block + n, int16_t{0});
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiving_ || !session_ || n != kBlock)
        return;
    // This count is the clock the jitter buffer works by. It moves 10 ms per call, so calls must
    // come at that pace for packets to fall due on time.
    playout_timestamp_ += static_cast<uint32_t>(n);
    receive_packets(playout_timestamp_);
    // Sources in order of preference: queued audio, comfort noise, then concealment. If none
    // applies, the block stays silent.
    if (decoded_.size() >= n) {
        std::copy(decoded_.begin(), decoded_.begin() + static_cast<long>(n), block);
        decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<long>(n));
    } else if (cng_active_) {
        cng_.generate(block, n);
    } else if (last_decoder_ && erased_in_a_row_ < kMaxErasedFrames) {
        // Nothing due: the decoder's own concealment continues the last audio.
        const int m = last_decoder_->decode_erased(scratch_.data(), scratch_.size());
        // The limit counts the decoder's frames, not blocks: if concealment yields 160 samples, 80
        // are played now and the other 80 serve the next call from the queue.
        ++erased_in_a_row_;
        if (m > 0) {
            decoded_.insert(decoded_.end(), scratch_.begin(), scratch_.begin() + m);
            const size_t take = std::min(n, decoded_.size());
            std::copy(decoded_.begin(), decoded_.begin() + static_cast<long>(take), block);
            decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<long>(take));
        }
    }
    // The tone overwrites the block instead of being mixed in, but the audio beneath it has
    // already left the queue, so speech does not fall behind during a key press.
    if (tone_.active()) {
        if (clock_->now_us() > tone_until_us_)
            tone_.stop();
        else
            tone_.generate(block, n);
    }
    if (rx_apm_ && (rx_ns_ || rx_agc_))
        rx_apm_->process_capture(block, n, 0, nullptr);
    // Follows the packet reading above, so reports that arrived with it are seen in this call and
    // a packet just received prevents a timeout.
    process_rtcp();
    check_timeout();
    // Silenced only at the end, so the queue, the decoders and the receive processor keep running
    // and playout can resume at the current point.
    if (!playing_)
        std::fill(block, block + n, int16_t{0});
}
