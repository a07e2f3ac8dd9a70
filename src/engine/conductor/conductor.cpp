/*
 * Drives one voice channel for the current call. Create builds a shared, reference-counted
 * instance, ReserveAudioPort can bind a receive port before the offer, StartSound opens the call
 * on it and StopSound closes it. A worker thread runs Process once per tick to watch packet
 * counters and loss, apply changed settings and adapt the codec rate. Findings go into an event
 * queue, which a timer empties one event at a time into the output callback. Where locks nest,
 * mutex_ is taken before stats_mutex_, and that before g_adapt_mutex.
 */
#include "engine/conductor/conductor.h"

#include "engine/media/null_audio_device.h"
#include "engine/media/portaudio_audio_device.h"
#include "engine/media/timer_service.h"
#include "engine/quality/emodel.h"

#include <ortp/payloadtype.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Guards the instance pointer and its reference count. Create holds it throughout, so a timer
// callback that asks for the instance waits until construction has ended.
std::mutex g_instance_mutex;
Conductor* g_instance = nullptr;
Conductor::options g_options;

// Kept across calls for the life of the process.
std::mutex g_adapt_mutex;
int16_t g_smoothed_loss = 0;
// Two separate dividers of the worker's ticks: loss is sampled on every second one and a rate step
// is considered on every third.
int g_sample_ticks = 0;
int g_step_ticks = 0;
// These two belong to one call, unlike the smoothed loss: StartSound clears them so that each new
// call waits afresh for its first round-trip time.
bool g_first_feed_done = false;
int g_feed_wait = 0;

// Print turns trace lines of exactly this level into application events, and AuthAndInit sets the
// engine's filter to it.
constexpr unsigned kTraceDiagnostic = kTraceTerseInfo; // 8192

// The bit-rate ladder: at a sampled smoothed loss of about 3 % or less a step up, at
// about 10.5 % or more a step down. AMR moves among 6700, 7950 and 12200 (down always to
// 6700); every other codec with a rate of its own (SILK) among 12000, 14000 and 16000,
// telling the estimator its class on the way. `to` 0: no change, only the class.
struct rate_step {
    bool amr;
    bool up;
    int from, to;
    int estimator_class; // -1: unchanged
};
// AdaptBitrate takes the row whose codec family, direction and current rate all match. AMR at 6700
// has no row down and AMR at 12200 none up, so the rate stays there; a rate missing from the table
// is left alone too.
constexpr rate_step kRateSteps[] = {
    {true, true, 6700, 7950, -1},     {true, true, 7950, 12200, -1},
    {false, true, 12000, 14000, 1},   {false, true, 14000, 16000, 0},
    {true, false, 12200, 6700, -1},   {true, false, 7950, 6700, -1},
    {false, false, 16000, 12000, 2},  {false, false, 14000, 12000, 2},
    {false, false, 12000, 0, 2},
};

// The local receive ports, tried in this order, then each plus 1, plus 2 ... plus 100.
constexpr int kPortTable[] = {15004, 20004, 25004, 30004, 35004, 40004, 45004, 50004, 55004, 60004, 65004};
// Offsets 0 to 100, so the 11 ports above give 1111 candidates, the highest being 65004 + 100 =
// 65104.
constexpr int kPortSteps = 101;

// Where the search of the handset's table starts: anywhere among its ports, so that no
// one outside the call knows which port its voice arrives on before the offer says it.
size_t random_start(size_t candidates)
{
    // The generator is shared by all callers and is not thread-safe by itself, hence the lock. The
    // candidate count must be at least 1, since the upper bound is the count minus one.
    static std::mutex m;
    static std::mt19937_64 gen{std::random_device{}()};
    std::lock_guard lk(m);
    return std::uniform_int_distribution<size_t>(0, candidates - 1)(gen);
}

// The default source of statistics and codec control. It asks the conductor for engine and channel
// at each call instead of keeping them, so one probe serves successive calls on different
// channels.
class engine_probe final : public conductor_channel_probe {
public:
    explicit engine_probe(Conductor* c) : c_(c) {}
    int remote_rtcp(remote_rtcp_data* d) override { return c_->engine()->GetRemoteRTCPData(c_->channel(), d); }
    int rtcp_statistics(call_statistics* s) override { return c_->engine()->GetRTCPStatistics(c_->channel(), s); }
    int network_stats(network_statistics* s) override
    {
        return c_->engine()->GetNetworkStatistics(c_->channel(), s);
    }
    int send_codec(codec_inst* codec) override { return c_->engine()->GetSendCodec(c_->channel(), codec); }
    int codec_bitrate(int* rate) override { return c_->engine()->GetCodecBitrate(c_->channel(), rate); }
    int set_codec_bitrate(int rate) override { return c_->engine()->SetCodecBitrate(c_->channel(), rate); }
    int set_payload_len(int samples) override { return c_->engine()->setPayloadLen(c_->channel(), samples); }

private:
    Conductor* c_;
};

// Whether a format parameter is "1" (as RFC 4867's "octet-align=1").
bool fmtp_flag(const std::string& fmtp, const char* name)
{
    char value[16] = {0};
    return !fmtp.empty() && fmtp_get_value(fmtp.c_str(), name, value, sizeof value) && strcmp(value, "1") == 0;
}

} // namespace

// Sent as it stands, outside the codec path, when the audio device did not initialise: ten at the
// start of the call and one per tick afterwards.
const uint8_t Conductor::kKeepAlivePacket[21] = {0x80, 0x0d, 0x02, 0x38, 0xed, 0xc0, 0xb8, 0x09, 0x70, 0x3c, 0x46,
                                                 0x50, 0x45, 0x86, 0x67, 0xa5, 0x8a, 0x7a, 0x76, 0x7b, 0x9c};

// The device factory and the thread switch are read while Create runs, so a change to them waits
// for the next instance; the bind address and port table are read at each bind.
void Conductor::SetOptions(options opts)
{
    std::lock_guard lk(g_instance_mutex);
    g_options = std::move(opts);
}

Conductor::Conductor()
{
    default_probe_ = std::make_shared<engine_probe>(this);
}

// A std::thread destroyed while joinable ends the process. After an earlier stop this does
// nothing.
Conductor::~Conductor()
{
    stop_thread();
}

// Adds no reference: the pointer holds good only as long as some caller of Create has not yet
// released its own.
Conductor* Conductor::Instance()
{
    std::lock_guard lk(g_instance_mutex);
    return g_instance;
}

// The first call builds the engine; later ones return the same instance and add a reference, and
// each needs its own Release. Null means the engine could not be built, and nothing is left behind
// then. An audio device that fails to initialise is not such a failure: the instance comes up and
// calls run on keep-alive packets.
Conductor* Conductor::Create()
{
    std::lock_guard lk(g_instance_mutex);
    if (g_instance != nullptr) {
        ++g_instance->ref_count_;
        return g_instance;
    }
    auto* c = new Conductor();
    if (c->InitEngine() != 0 || c->AuthAndInit() == -1) {
        // The worker goes first, because it uses the engine that the delete destroys.
        c->stop_thread();
        if (c->event_timer_ >= 0) {
            tm_stop_timer(c->event_timer_);
            tm_delete_timer(c->event_timer_);
            tm_uninit();
        }
        media_trace_set_callback(nullptr);
        delete c;
        return nullptr;
    }
    c->state_ = kInitialised;
    c->ref_count_ = 1;
    g_instance = c;
    return c;
}

// After two Creates the first Release just lowers the count to 1 and the second takes the engine
// down. The pointer is cleared under the instance lock but the teardown runs outside it, so a
// timer callback arriving meanwhile gets null instead of waiting.
void Conductor::Release()
{
    Conductor* c = nullptr;
    {
        std::lock_guard lk(g_instance_mutex);
        if (g_instance == nullptr || --g_instance->ref_count_ > 0)
            return;
        c = g_instance;
        g_instance = nullptr;
    }
    media_trace(kTraceStateInfo, "voiceEngine destroy---in\n");
    // Must come before mutex_ is taken below: Process needs that mutex, so joining the worker
    // while holding it could wait for ever.
    c->stop_thread();
    c->StopSound();
    {
        std::lock_guard lk(c->mutex_);
        // StopSound closes just the call's channel; a port reserved for an offer that never became
        // a call is given back here.
        if (c->reserved_channel_ >= 0)
            c->engine_->DeleteChannel(c->reserved_channel_);
        c->reserved_channel_ = -1;
        c->init_result_ = 1;
        c->engine_->DeRegisterVoiceEngineObserver();
        c->engine_->Terminate();
        c->engine_.reset();
        c->state_ = kNone;
    }
    media_trace_set_callback(nullptr);
    {
        std::lock_guard lk(c->stats_mutex_);
        emodel_set_payload_type(0);
    }
    if (c->event_timer_ >= 0) {
        tm_stop_timer(c->event_timer_);
        tm_delete_timer(c->event_timer_);
        c->event_timer_ = -1;
        tm_uninit();
    }
    {
        std::lock_guard lk(c->events_mutex_);
        c->events_.clear();
    }
    media_trace(kTraceStateInfo, "voiceEngine destroy---out\n");
    delete c;
}

// Builds the engine around its audio device without initialising it. A factory that returns null
// makes Create fail.
int Conductor::InitEngine()
{
    options o;
    {
        // Create holds the instance lock; the options were copied in under it.
        o = g_options;
    }
    std::shared_ptr<AudioDevice> device;
    if (o.device_factory)
        device = o.device_factory();
    else
        device = std::make_shared<portaudio_audio_device>();
    if (!device) {
        media_trace(kTraceError, "Web RTC! InitEngine handle null \n");
        return -1;
    }
    device_ = device;
    engine_ = std::make_unique<voice_engine>(device_);
    engine_->RegisterVoiceEngineObserver(*this);
    return 0;
}

void Conductor::init_voice_engine_once()
{
    // 1 stands for not yet initialised. A result of -1 is not stored, so the value stays 1,
    // ReserveAudioPort and StartSound try again, and StartSound treats the device as failed
    // meanwhile.
    if (init_result_ != 1)
        return;
    const int r = engine_->Init();
    if (r == -1) {
        media_trace(kTraceError, "InitEngine error\n");
        return; // a later call start tries again
    }
    init_result_ = r;
}

// Initialises the engine, routes its trace to Print and starts the timer and the worker. The
// result is init_result_, which is still 1 after a failed device; Create refuses -1 alone.
int Conductor::AuthAndInit()
{
    {
        std::lock_guard lk(mutex_);
        init_voice_engine_once();
    }
    trace_filter_ = kTraceDiagnostic;
    engine_->SetTraceFilter(trace_filter_);
    engine_->SetTraceCallback(this);
    {
        std::lock_guard lk(stats_mutex_);
        emodel_init();
    }
    {
        std::lock_guard lk(events_mutex_);
        events_.clear();
    }
    // Without threads nothing runs by itself: Process and DeliverMediaEvent then act when the
    // caller calls them.
    if (g_options.run_threads) {
        tm_init();
        event_timer_ = tm_create_timer(0, 100, &Conductor::media_event_timer_cb);
        if (event_timer_ >= 0)
            tm_start_timer(event_timer_);
        start_thread();
    }
    media_trace(kTraceStateInfo, " AuthAndInit ok");
    return init_result_;
}

void Conductor::media_event_timer_cb(int index)
{
    // The timer service calls a plain function, so the instance is looked up here. The index check
    // ignores a timer that is not this instance's own.
    Conductor* c = Instance();
    if (c == nullptr || index != c->event_timer_)
        return;
    c->DeliverMediaEvent();
}

// Takes the oldest event off the queue and hands it to the output; false means that the queue was
// empty. With no output set the event is dropped and the result is still true.
bool Conductor::DeliverMediaEvent()
{
    MediaEvent e;
    {
        std::lock_guard lk(events_mutex_);
        if (events_.empty())
            return false;
        e = events_.front();
        events_.pop_front();
    }
    // The callback is copied and run with neither lock held, so it may itself post events or
    // replace the output without deadlock.
    std::function<void(int, int, const char*)> out;
    {
        std::lock_guard lk(output_mutex_);
        out = output_;
    }
    if (out)
        out(e.kind, e.code, e.text);
    return true;
}

size_t Conductor::QueuedMediaEvents() const
{
    std::lock_guard lk(events_mutex_);
    return events_.size();
}

// Text longer than the event's buffer is cut and null becomes an empty string. No lock but the
// queue's is taken, so methods that hold mutex_ can post directly.
void Conductor::PostMediaEvent(int kind, int code, const char* text)
{
    MediaEvent e;
    e.kind = kind;
    e.code = code;
    snprintf(e.text, sizeof e.text, "%s", text != nullptr ? text : "");
    std::lock_guard lk(events_mutex_);
    events_.push_back(e);
}

// The new callback replaces the old one despite the warning, and an empty function switches
// delivery off. A delivery already under way may still finish on the old copy.
void Conductor::SetEventOutput(std::function<void(int, int, const char*)> output)
{
    std::lock_guard lk(output_mutex_);
    if (output_)
        media_trace(kTraceWarning, "Event Callback is not NULL!!, Replay for new one!!");
    output_ = std::move(output);
}

// Tries candidates until the engine accepts one and returns that port, or -1 when the whole list
// is used up. The caller holds mutex_.
int Conductor::bind_local_port(int channel)
{
    const char* ip = g_options.bind_ip.empty() ? nullptr : g_options.bind_ip.c_str();
    // A refused port is normal during the search; while this is set, Print raises no event for the
    // engine's trace lines.
    quiet_trace_ = true;
    int bound = -1;
    const bool own_table = !g_options.port_table.empty();
    const std::vector<int> table = own_table ? g_options.port_table
                                             : std::vector<int>(std::begin(kPortTable), std::end(kPortTable));
    // The ports in order: each of the table, then each plus 1, plus 2...; a table of the
    // caller's own is searched from its first port.
    const size_t count = table.size() * kPortSteps;
    // With the built-in table the search begins at a random candidate and wraps round, so each one
    // is still tried once.
    const size_t start = own_table ? 0 : random_start(count);
    for (size_t i = 0; i < count && bound < 0; ++i) {
        const size_t k = (start + i) % count;
        // The remainder picks the table entry and the quotient the offset: with 11 entries, k = 13
        // gives entry 2 plus 1, that is 25005.
        const int port = table[k % table.size()] + static_cast<int>(k / table.size());
        if (port > 65534)
            continue; // its RTCP port would not exist
        if (engine_->SetLocalReceiver(channel, port, ip) == 0)
            bound = port;
    }
    quiet_trace_ = false;
    return bound;
}

// Binds a channel before the offer goes out, so that the advertised port is already held when the
// answer comes. A second call before StartSound returns the same port; -1 means a call is running
// or nothing could be bound.
int Conductor::ReserveAudioPort()
{
    std::lock_guard lk(mutex_);
    if (channel_ >= 0)
        return -1; // a call holds the channel; the core picks for the other one
    if (reserved_channel_ >= 0)
        return local_port_;
    init_voice_engine_once();
    const int ch = engine_->CreateChannel();
    if (ch < 0)
        return -1;
    const int port = bind_local_port(ch);
    if (port < 0) {
        engine_->DeleteChannel(ch);
        return -1;
    }
    // The channel now belongs to the reservation until StartSound adopts or deletes it, or Release
    // deletes it.
    reserved_channel_ = ch;
    local_port_ = port;
    return port;
}

namespace {

// The codec set's entry for the payload number; for a codec the far end's answer carries
// under a number of its own (AMR renumbered, say), the entry of the name the answer gives,
// sent and received under the answer's number. -1 when the set has neither.
int find_codec(voice_engine& engine, int payload_type, const std::string& name, codec_inst* codec)
{
    // This pass runs to the end of the set, so of several entries with the number the last one
    // counts; the search by name below stops at its first mono match.
    int found = -1;
    for (int i = 0; i < engine.NumOfCodecs(); ++i) {
        codec_inst c;
        if (engine.GetCodec(i, &c) == 0 && c.pltype == payload_type) {
            found = i;
            *codec = c;
        }
    }
    if (!name.empty() && (found < 0 || strcasecmp(codec->plname, name.c_str()) != 0)) {
        // Reached as well when the number belongs to another codec in the set: the name in the
        // answer outweighs the number.
        found = -1;
        for (int i = 0; i < engine.NumOfCodecs() && found < 0; ++i) {
            codec_inst c;
            if (engine.GetCodec(i, &c) == 0 && strcasecmp(c.plname, name.c_str()) == 0 && c.channels == 1) {
                found = i;
                *codec = c;
                // If the set has AMR as 107 and the answer calls it 98, the AMR entry is used with
                // 98 in both directions.
                codec->pltype = payload_type;
            }
        }
    }
    return found;
}

} // namespace

// Opens the call's channel and starts its streams. A second start during a call returns 0 and
// changes nothing, so StopSound must come first to switch codec or address. -1 means no channel or
// no such codec; later failures are logged and flagged, and the call goes on.
int Conductor::StartSound(int payload_type, int local_port, const char* remote_addr, int remote_port,
                          const negotiated_media& negotiated)
{
    std::lock_guard lk(mutex_);
    media_trace(kTraceStateInfo, "StartSound: iPayLoadType=%d, szRemoteAudioAddr[%s:%d]", payload_type,
                remote_addr != nullptr ? remote_addr : "", remote_port);
    init_voice_engine_once();
    if (channel_ >= 0) {
        media_trace(kTraceStateInfo, "m_iAudioChannelId >= 0");
        return 0;
    }
    uplink_device_failed_ = uplink_send_failed_ = false;
    downlink_receiver_failed_ = downlink_receive_failed_ = false;
    const std::string& name = negotiated.codec_name;
    // Without a negotiated name the codec is told by its number in this engine's set, 107 for AMR
    // and 18 for G.729.
    const bool amr = name.empty() ? payload_type == 107 : strcasecmp(name.c_str(), "AMR") == 0;
    const bool g729 = name.empty() ? payload_type == 18 : strcasecmp(name.c_str(), "G729") == 0;
    {
        std::lock_guard s(stats_mutex_);
        send_codec_ = codec_inst{};
        send_codec_.pltype = payload_type;
        // The quality estimator rates AMR as payload type 18, the number of G.729.
        emodel_set_payload_type(amr ? 18 : payload_type);
        std::lock_guard a(g_adapt_mutex);
        // The smoothed loss is left as the last call had it, so the rate ladder starts from what
        // is known of the network.
        g_first_feed_done = false;
        g_feed_wait = 0;
    }
    // The call continues without a working device; the flag set here later decides which cause an
    // uplink stall reports.
    if (init_result_ == 1 || init_result_ == 2) {
        uplink_device_failed_ = true;
        PostMediaEvent(6, 12, "audio device fail:audio device initialization fail");
    }

    // The channel bound before the offer went out, when its port is the one advertised.
    int ch = -1;
    bool bound = false;
    // A local port of 0 accepts whichever port was reserved. A reservation on another port than
    // the one asked for is deleted and a fresh channel takes its place.
    if (reserved_channel_ >= 0 && (local_port == 0 || local_port == local_port_)) {
        ch = reserved_channel_;
        bound = true;
    } else if (reserved_channel_ >= 0) {
        engine_->DeleteChannel(reserved_channel_);
    }
    // Ownership passes to channel_ or ended with the delete; a stale number here would let Release
    // delete the channel a second time.
    reserved_channel_ = -1;
    if (ch < 0) {
        ch = engine_->CreateChannel();
        if (ch < 0) {
            media_trace(kTraceError, "CreateChannel failure (%d)", engine_->LastError());
            return -1;
        }
    }
    channel_ = ch;

    codec_inst codec;
    if (find_codec(*engine_, payload_type, name, &codec) < 0) {
        // This also gives up a port reserved for the offer, so the next ReserveAudioPort has to
        // bind anew.
        engine_->DeleteChannel(channel_);
        channel_ = -1;
        local_port_ = -1;
        media_trace(kTraceError, "codec not support");
        return -1;
    }
    start_channel(codec, remote_addr, remote_port, negotiated, bound);
    // Receive-side gain control and noise suppression help G.729 only.
    switches_[3] = switches_[4] = g729 ? 1 : 0;
    // All groups are applied whatever the change flags say, because the new channel has had none
    // of the settings yet.
    apply_settings_locked(kChangedSwitches | kChangedTimeout | kChangedPacketMode);
    // Each call's microphone path starts afresh: the echo control, the noise suppression
    // and the gain control as the first call of the session found them.
    engine_->RestartProcessing();
    apply_echo_control(*engine_, echo_setting());
    report_echo_control_start();
    state_ = kSoundStarted;
    if (init_result_ == 1 || init_result_ == 2)
        send_keep_alive(10);
    // No packet counter can equal -1, so the first tick of a call cannot look like a stall. If the
    // counter is 0 on the first tick and again on the second, the second reports it.
    last_sent_ = last_received_ = -1;
    uplink_stall_reported_ = downlink_stall_reported_ = false;
    last_uplink_loss_ = last_downlink_loss_ = 0;
    return 0;
}

// Sends with the codec and starts the channel's streams; a failure is logged and marked
// for the quality reports, and the call goes on.
void Conductor::start_channel(const codec_inst& codec, const char* remote_addr, int remote_port,
                              const negotiated_media& negotiated, bool bound)
{
    {
        std::lock_guard s(stats_mutex_);
        send_codec_ = codec;
    }
    if (engine_->SetSendCodec(channel_, codec) != 0)
        media_trace(kTraceError, "webrtc SetSendCodec Failed!");
    engine_->SetVADStatus(channel_, true, kVadAggressiveHigh, false);
    // Silence goes out as comfort noise only when the session has it; a peer that did not
    // take payload 13 discards every such packet.
    if (engine_->SetSendCNPayloadType(channel_, negotiated.cn_payload_type) != 0)
        engine_->SetSendCNPayloadType(channel_, -1);
    // Octet alignment is off unless the format parameters say 1, which is also how AMR's payload
    // format reads a missing parameter.
    engine_->SetOctetAligned(channel_, fmtp_flag(negotiated.fmtp, "octet-align"));

    // A channel from ReserveAudioPort is already listening on its port. If no port can be bound
    // the call still sends, and the flag names the cause once the downlink stalls.
    if (!bound) {
        local_port_ = bind_local_port(channel_);
        if (local_port_ < 0) {
            downlink_receiver_failed_ = true;
            media_trace(kTraceError, "webrtc SetLocalReceiver Failed!");
        }
    }
    if (engine_->SetSendDestination(channel_, remote_port, remote_addr) != 0)
        media_trace(kTraceError, "webrtc SetSendDestination Failed!");
    if (engine_->StartReceive(channel_) != 0) {
        downlink_receive_failed_ = true;
        media_trace(kTraceError, "webrtc StartReceive Failed!");
    }
    if (engine_->StartPlayout(channel_) != 0)
        media_trace(kTraceError, "webrtc StartPlayout Failed!");
    if (engine_->StartSend(channel_) != 0) {
        uplink_send_failed_ = true;
        media_trace(kTraceError, "webrtc StartSend Failed!");
    }
    // A negative type means that the session has no telephone events. SendDtmf then refuses, as it
    // does when the engine rejects the number.
    dtmf_payload_type_ = negotiated.telephone_event_payload_type;
    if (dtmf_payload_type_ >= 0
        && engine_->SetSendTelephoneEventPayloadType(channel_, static_cast<unsigned char>(dtmf_payload_type_)) != 0) {
        media_trace(kTraceError, "SetSendTelephoneEventPayloadType Failed!");
        dtmf_payload_type_ = -1;
    }
}

// Ends the call and returns 0 even when there was none. A reserved port is left alone, since it
// belongs to the next call.
int Conductor::StopSound()
{
    std::lock_guard lk(mutex_);
    if (channel_ >= 0) {
        // Has to come first: the final echo report reads the engine's state for this call, before
        // its streams stop.
        report_echo_control(true);
        engine_->StopSend(channel_);
        engine_->StopPlayout(channel_);
        engine_->StopReceive(channel_);
        engine_->DeleteChannel(channel_);
        channel_ = -1;
        local_port_ = -1;
        low_payload_done_ = false;
    }
    state_ = kSoundStopped;
    return 0;
}

bool Conductor::HasChannel() const
{
    std::lock_guard lk(mutex_);
    return channel_ >= 0;
}

int Conductor::LocalPort() const
{
    std::lock_guard lk(mutex_);
    return local_port_;
}

// The caller holds mutex_.
void Conductor::send_keep_alive(int count)
{
    if (channel_ < 0)
        return;
    for (int i = 0; i < count; ++i)
        engine_->SendRawPacket(channel_, kKeepAlivePacket, sizeof kKeepAlivePacket);
}

// Passes the chosen groups of settings to the engine and clears their change flags; the caller
// holds mutex_. Without a channel it returns early and the flags stay set, so settings changed
// between calls are not lost.
void Conductor::apply_settings_locked(unsigned parts)
{
    if (channel_ < 0)
        return;
    if (parts & kChangedSwitches) {
        // The switches by index: 0 echo control, 1 gain control and 2 noise suppression for the
        // microphone, 3 gain control and 4 noise suppression for the received voice.
        apply_echo_control(*engine_, echo_setting());
        engine_->SetAgcConfig(call_gain_control());
        engine_->SetAgcStatus(switches_[1] != 0, kAgcAdaptiveDigital);
        engine_->SetNsStatus(switches_[2] != 0, echo_setting().noise_suppression);
        engine_->SetRxNsStatus(channel_, switches_[4] != 0, kNsHighSuppression);
        engine_->SetRxAgcStatus(channel_, switches_[3] != 0, kAgcAdaptiveDigital);
        changed_ &= ~kChangedSwitches;
    }
    if (parts & kChangedTimeout) {
        engine_->SetPacketTimeoutNotification(channel_, true, rtp_timeout_s_);
        // The fixed packet length needs both the setting and packet mode 1. Clearing the done flag
        // makes AdaptBitrate apply it once more.
        low_payload_active_ = fix_low_payload_ != 0 && packet_mode_ == 1;
        low_payload_done_ = false;
        media_trace(kTraceStateInfo, "update RTP cfg uiRTPTimeout=%d uiFixLowPayload=%d", rtp_timeout_s_,
                    fix_low_payload_);
        changed_ &= ~kChangedTimeout;
    }
    if (parts & kChangedPacketMode) {
        engine_->SetPacketMode(channel_, packet_mode_);
        changed_ &= ~kChangedPacketMode;
    }
}

const echo_control& Conductor::echo_setting()
{
    // Not the handset's mobile echo control in earpiece mode: on a desktop's speakers it
    // damps our voice whenever the far end talks. Our own echo control on every device: a
    // linear stage that tells whether the microphone hears the speaker at all (a headset's
    // does not, and then nothing is taken out) and a suppressor per band for what it leaves.
    return switches_[0] != 0 ? kSpeakerEchoControl : kNoEchoControl;
}

// Clears the once-per-call marks, then tells the application which device and which echo setting
// the call starts with.
void Conductor::report_echo_control_start()
{
    echo_heard_reported_ = echo_unheard_reported_ = false;
    const std::string text = "echo control: " + engine_->device().description() + "; " + echo_setting().name;
    media_trace(kTraceStateInfo, "%s", text.c_str());
    PostMediaEvent(2, kEchoControlStarted, text.c_str());
}

void Conductor::report_echo_control(bool call_ends)
{
    // Once per call each: the canceller converged, no echo heard, and at the end of a call
    // where neither came, that it did not converge.
    const echo_state e = engine_->GetEchoState();
    // Convergence is the final word for a call. The no-echo report is not: if the canceller
    // converges later, that is still reported.
    if (!e.on || echo_heard_reported_)
        return;
    char text[256];
    if (e.converged) {
        // The path gain is negative when the echo is weaker than the speaker signal, so its sign
        // is turned: -20 dB reads as 20 dB down.
        snprintf(text, sizeof text,
                 "echo control: the canceller converged %.1f s into the call (echo path %d ms, %.0f dB down; "
                 "the linear stage takes it %.0f dB further down)",
                 e.converged_at_s, e.path_delay_ms, -e.path_gain_db, e.erle_db);
        echo_heard_reported_ = true;
        PostMediaEvent(2, kEchoControlConverged, text);
    } else if (e.path == double_talk_gate::coupling::none && !echo_unheard_reported_) {
        snprintf(text, sizeof text,
                 "echo control: no echo heard over %.1f s of the far end talking: the microphone goes out as it is",
                 e.far_seconds);
        echo_unheard_reported_ = true;
        PostMediaEvent(2, kEchoControlNoEcho, text);
    } else if (call_ends && !echo_unheard_reported_) {
        snprintf(text, sizeof text,
                 "echo control: the canceller did not converge in %.1f s (the far end talked %.1f s; %s)",
                 e.call_seconds, e.far_seconds,
                 e.path == double_talk_gate::coupling::heard ? "an echo was heard" : "no echo heard");
        PostMediaEvent(2, kEchoControlNotConverged, text);
    } else {
        // Nothing to report: text has not been written, so the trace line below must not be
        // reached.
        return;
    }
    media_trace(kTraceStateInfo, "%s", text);
}

// Runs on each tick of a call, so a change made through SetRtpConfig takes effect within about one
// tick.
void Conductor::ApplyRtpConfig()
{
    std::lock_guard lk(mutex_);
    apply_settings_locked(changed_);
}

int Conductor::SendDtmf(char key)
{
    std::lock_guard lk(mutex_);
    if (channel_ < 0 || dtmf_payload_type_ < 0)
        return -1; // no call, or a call whose far end takes no telephone events
    // Telephone-event numbers: digits stand for themselves, * is 10, # is 11, A to D are 12 to 15
    // and ! is 16. The key C, for instance, gives 12 + 2 = 14.
    int event = -1;
    if (key >= '0' && key <= '9')
        event = key - '0';
    else if (key == '*')
        event = 10;
    else if (key == '#')
        event = 11;
    else if (key >= 'A' && key <= 'D')
        event = 12 + (key - 'A');
    else if (key >= 'a' && key <= 'd')
        event = 12 + (key - 'a');
    else if (key == '!')
        event = 16;
    if (event < 0)
        return -1;
    return engine_->SendTelephoneEvent(channel_, event, true, 160, 10);
}

// Outside a call channel_ is -1 and goes to the engine like that; the result is then the engine's
// decision.
int Conductor::SetMute(bool mute)
{
    std::lock_guard lk(mutex_);
    if (engine_->SetInputMute(channel_, mute) != 0) {
        media_trace(kTraceError, "webrtc SetInputMute failed");
        return -1;
    }
    return 0;
}

int Conductor::SetLoudspeaker(bool on)
{
    return engine_->SetLoudspeakerStatus(on);
}

int Conductor::SetSpeakerVolume(unsigned volume)
{
    if (engine_->SetSpeakerVolume(volume) != 0) {
        media_trace(kTraceError, "webrtc SetSpeakerVolume failed");
        return -1;
    }
    return 0;
}

int Conductor::SetMicVolume(unsigned volume)
{
    if (engine_->SetMicVolume(volume) != 0) {
        media_trace(kTraceError, "webrtc SetMicVolume failed");
        return -1;
    }
    return 0;
}

// Both devices are set even if the first one fails. The result is that of the playout device; a
// recording failure shows in the trace alone.
int Conductor::SetAudioDevices(int recording, int playout)
{
    if (engine_->SetRecordingDevice(recording) != 0)
        media_trace(kTraceError, "webrtc SetRecordingDevice failed");
    const int r = engine_->SetPlayoutDevice(playout);
    if (r != 0)
        media_trace(kTraceError, "webrtc SetPlayoutDevice failed");
    return r;
}

int Conductor::SetTraceLevel(unsigned filter)
{
    if (!engine_)
        return -1;
    trace_filter_ = filter;
    return engine_->SetTraceFilter(filter);
}

int Conductor::SetTraceFile(const char* path)
{
    return engine_->SetTraceFile(path);
}

// By number the whole text must be one decimal number: "18" can match, while "18x" and an empty
// text cannot. By name, case does not matter. Null gives 0.
int Conductor::IsCodecSupported(const char* text, bool by_number)
{
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long number = strtol(text, &end, 10);
    for (int i = 0; i < engine_->NumOfCodecs(); ++i) {
        codec_inst c;
        if (engine_->GetCodec(i, &c) != 0)
            continue;
        if (by_number ? (end != text && *end == '\0' && c.pltype == number) : strcasecmp(c.plname, text) == 0)
            return 1;
    }
    return 0;
}

// Entries the engine cannot read are skipped, and the list ends at MEDIA_CODEC_LIST_MAX even if
// the engine has more. Unused slots stay zero.
int Conductor::GetCodecList(MediaCodecList* list)
{
    memset(list, 0, sizeof *list);
    const int n = engine_->NumOfCodecs();
    for (int i = 0; i < n && list->count < MEDIA_CODEC_LIST_MAX; ++i) {
        codec_inst c;
        if (engine_->GetCodec(i, &c) != 0)
            continue;
        MediaCodecInfo& e = list->codecs[list->count++];
        e.payload_type = c.pltype;
        snprintf(e.name, sizeof e.name, "%s", c.plname);
        e.clock_rate = c.plfreq;
        e.packet_size = c.pacsize;
        e.channels = c.channels;
        e.bit_rate = c.rate;
        e.enabled = 1;
    }
    return list->count;
}

int Conductor::GetState() const
{
    std::lock_guard lk(mutex_);
    return state_;
}

void Conductor::SetState(int state)
{
    std::lock_guard lk(mutex_);
    state_ = state;
}

// Reading also clears: the estimator's figures are reset under the same lock, so a second call
// reports just what came in between. With the estimator off, all groups are zero.
int Conductor::GetStatistics(MediaStatistics* stats)
{
    memset(stats, 0, sizeof *stats);
    if (!estimator_on_)
        return 0;
    EmodelStats es;
    {
        std::lock_guard lk(stats_mutex_);
        emodel_get_stats(&es);
        emodel_clear_stats();
        emodel_set_payload_type(0);
    }
    for (int g = 0; g < EMODEL_METRICS; ++g) {
        const EmodelMetric& m = es.metric[g];
        // Except for the round-trip time, the estimator keeps its values in 1/256 units, so a
        // stored 640 comes out as 2.5.
        const double scale = g == EMODEL_METRIC_RTT ? 1.0 : 256.0;
        MediaStatisticsGroup& out = stats->groups[g];
        out.count = m.count;
        out.sum = m.sum / scale;
        out.mean = m.mean / scale;
        out.minimum = m.min / scale;
        out.maximum = m.max / scale;
        out.last = m.last / scale;
        // A round-trip time whose maximum is 0 was never measured, so it is marked invalid even
        // when samples were counted.
        out.valid = m.count != 0 && (g != EMODEL_METRIC_RTT || m.max != 0) ? 1 : 0;
    }
    return 0;
}

// A null pointer skips its group. The buffers must hold as many bytes as switches_ has, and two
// timeouts.
int Conductor::GetRtpConfig(int32_t* packet_mode, uint8_t* switches, int32_t* timeouts)
{
    std::lock_guard lk(mutex_);
    if (packet_mode != nullptr)
        *packet_mode = packet_mode_;
    if (switches != nullptr)
        memcpy(switches, switches_, sizeof switches_);
    if (timeouts != nullptr) {
        timeouts[0] = rtp_timeout_s_;
        timeouts[1] = fix_low_payload_;
    }
    return 0;
}

// Stores the groups given, null meaning unchanged, and marks them; the engine sees them at the
// next tick of a call or at StartSound. Switches 3 and 4 last until the next StartSound, which
// sets them from the codec.
int Conductor::SetRtpConfig(const int32_t* packet_mode, const uint8_t* switches, const int32_t* timeouts)
{
    std::lock_guard lk(mutex_);
    if (packet_mode != nullptr) {
        packet_mode_ = static_cast<uint8_t>(*packet_mode);
        changed_ |= kChangedPacketMode;
    }
    if (switches != nullptr) {
        memcpy(switches_, switches, sizeof switches_);
        changed_ |= kChangedSwitches;
    }
    if (timeouts != nullptr) {
        rtp_timeout_s_ = timeouts[0];
        fix_low_payload_ = timeouts[1];
        changed_ |= kChangedTimeout;
    }
    return 0;
}

// Turns the engine's first packet and receive timeout into events and ignores other codes. It
// takes the queue's lock alone, so it does not wait for a method that holds mutex_.
void Conductor::CallbackOnError(int channel, int err_code)
{
    char text[256];
    if (err_code == voice_channel::kFirstPacket) {
        snprintf(text, sizeof text, "Channel[%d]RTP recevied!!!\n", channel);
        PostMediaEvent(4, 9, text);
    } else if (err_code == voice_channel::kReceiveTimeout) {
        snprintf(text, sizeof text, "Channel[%d]RTP timeout!!!\n", channel);
        PostMediaEvent(0, 3, text);
    } else {
        return;
    }
    media_trace(kTraceStateInfo, "%s", text);
}

void Conductor::Print(int level, const char* message, int length)
{
    // The level has to equal the diagnostic one, not merely include it. quiet_trace_ hides the
    // refused binds of a port search.
    if (level != static_cast<int>(kTraceDiagnostic) || quiet_trace_ || message == nullptr)
        return;
    // A positive length is used as given, so the message needs no terminating zero then; otherwise
    // it is measured.
    std::string text(message, length > 0 ? static_cast<size_t>(length) : strlen(message));
    PostMediaEvent(6, 12, text.c_str());
}

// Null goes back to the default probe.
void Conductor::SetChannelProbe(std::shared_ptr<conductor_channel_probe> probe)
{
    std::lock_guard lk(mutex_);
    probe_ = std::move(probe);
}

// Call it with mutex_ held and keep the reference no longer than that, because SetChannelProbe may
// drop the probe once the lock is free.
conductor_channel_probe& Conductor::probe()
{
    return probe_ ? *probe_ : *default_probe_;
}

// The loss history and tick counts outlive a call, so a clean start has to be asked for here.
void Conductor::ResetAdaptation()
{
    std::lock_guard lk(g_adapt_mutex);
    g_smoothed_loss = 0;
    g_sample_ticks = 0;
    g_step_ticks = 0;
    g_first_feed_done = false;
    g_feed_wait = 0;
}

int Conductor::SmoothedLoss()
{
    std::lock_guard lk(g_adapt_mutex);
    return g_smoothed_loss;
}

// One tick of the worker. Each step takes mutex_ for itself, so StopSound can come in between, and
// each step therefore checks channel_ again.
void Conductor::Process()
{
    bool in_call = false;
    {
        std::lock_guard lk(mutex_);
        in_call = state_ == kSoundStarted;
    }
    if (in_call) {
        UpdateCallStatistics();
        ApplyRtpConfig();
        std::lock_guard lk(mutex_);
        if ((init_result_ == 1 || init_result_ == 2) && channel_ >= 0)
            send_keep_alive(1);
        if (channel_ >= 0)
            report_echo_control(false);
    }
    AdaptBitrate();
}

// Feeds the quality estimator, then compares the packet counters and loss with the previous tick
// and posts events for stalls, high loss and changed loss. If the statistics cannot be read the
// tick is skipped and the previous values stay.
void Conductor::UpdateCallStatistics()
{
    std::lock_guard lk(mutex_);
    if (channel_ < 0)
        return;
    conductor_channel_probe& p = probe();
    remote_rtcp_data remote;
    // Loss of our own voice as the far end reports it, in whole percent: 26 gives 2600 / 256 = 10.
    // It is -1 while no report is available.
    const int uplink = p.remote_rtcp(&remote) == 0 ? remote.fractionLost * 100 / 256 : -1;
    call_statistics st;
    if (p.rtcp_statistics(&st) != 0)
        return;

    if (estimator_on_) {
        bool feed = true;
        {
            std::lock_guard a(g_adapt_mutex);
            // The first feed is put off for up to four ticks while the round-trip time is still 0;
            // the fifth feeds the estimator regardless.
            if (!g_first_feed_done && st.rttMs == 0 && g_feed_wait < 4) {
                ++g_feed_wait;
                feed = false;
            }
        }
        if (feed) {
            network_statistics ns;
            const int buffer = p.network_stats(&ns) == 0 ? ns.currentBufferSize : 0;
            {
                std::lock_guard s(stats_mutex_);
                // Loss goes in as percent times 16384: a loss byte of 64 is 25 %, and 64 * 6400 =
                // 25 * 16384 = 409600.
                emodel_update(buffer, st.rttMs, static_cast<int32_t>(st.fractionLost) * 6400);
            }
            std::lock_guard a(g_adapt_mutex);
            g_first_feed_done = true;
            g_feed_wait = 0;
        }
    }

    const int64_t sent = static_cast<int64_t>(st.packetsSent);
    // No packet went out since the last tick. It is reported once and again only after the counter
    // has moved in between.
    if (sent == last_sent_) {
        if (!uplink_stall_reported_) {
            const char* text = "uplink singlepass:maybe network problem\n";
            int code = 6;
            // A failed device outranks a failed send start, since without the device there is no
            // voice to send. Just the device case changes the code, to 5.
            if (uplink_device_failed_) {
                text = "uplink singlepass:maybe voice mic initialization fail\n";
                code = 5;
            } else if (uplink_send_failed_) {
                text = "uplink singlepass:maybe voice start send fail\n";
            }
            PostMediaEvent(1, code, text);
            PostMediaEvent(6, 12, text);
            uplink_stall_reported_ = true;
        }
    } else {
        uplink_stall_reported_ = false;
    }
    last_sent_ = sent;

    const int64_t received = static_cast<int64_t>(st.packetsReceived);
    // The same check for received packets, but posted as a diagnostic event alone. A port that
    // could not be bound outranks a receiver that did not start.
    if (received == last_received_) {
        if (!downlink_stall_reported_) {
            const char* text = "dnlink singlepass:maybe network problem\n";
            if (downlink_receiver_failed_)
                text = "dnlink singlepass:maybe voice set local receiver fail\n";
            else if (downlink_receive_failed_)
                text = "dnlink singlepass:maybe voice start receive fail\n";
            PostMediaEvent(6, 12, text);
            downlink_stall_reported_ = true;
        }
    } else {
        downlink_stall_reported_ = false;
    }
    last_received_ = received;

    const int fraction = st.fractionLost;
    const int downlink = fraction * 100 / 256;
    char text[256];
    if (uplink >= 5) {
        snprintf(text, sizeof text, "uplink lostrate:uplink lostrate = %d\n", uplink);
        PostMediaEvent(6, 12, text);
    }
    // 1280 is 5 % times 256, compared before the division rounds: a loss byte of 12 stays silent,
    // while 13 is reported as 5 %.
    if (fraction * 100 >= 1280) {
        snprintf(text, sizeof text, "dnlink lostrate:dnlink lostrate = %d\n", downlink);
        PostMediaEvent(6, 12, text);
    }
    // The quality event follows a change in either loss; a change of round-trip time alone posts
    // nothing. The first tick without a far-end report does post, as -1 differs from the initial
    // 0.
    if (static_cast<int16_t>(uplink) == last_uplink_loss_ && static_cast<int16_t>(downlink) == last_downlink_loss_)
        return;
    // Graded by the received loss alone: 1 below 6 %, 0 from there to below 16 %, 2 above. Loss
    // bytes of 15, 16 and 41 give 1, 0 and 2.
    const int quality = fraction * 100 < 1536 ? 1 : fraction * 100 < 4096 ? 0 : 2;
    snprintf(text, sizeof text, "uplink_Lostrate=%d dnlink_Lostrate=%d rttMs=%d", uplink, downlink, st.rttMs);
    PostMediaEvent(3, quality, text);
    last_uplink_loss_ = static_cast<int16_t>(uplink);
    last_downlink_loss_ = static_cast<int16_t>(downlink);
}

// Either sets the fixed packet length once, or smooths the loss and moves the codec's rate one
// rung at a time. Without a channel the tick counters stand still.
void Conductor::AdaptBitrate()
{
    std::lock_guard lk(mutex_);
    if (channel_ < 0)
        return;
    conductor_channel_probe& p = probe();
    // In this mode the rate is pinned to the top value and the loss ladder is not used at all.
    if (low_payload_active_) {
        if (low_payload_done_)
            return;
        codec_inst c;
        if (p.send_codec(&c) == 0) {
            if (strcasecmp(c.plname, "G729") == 0) {
                p.set_payload_len(160);
            } else if (strcasecmp(c.plname, "AMR") == 0) {
                p.set_codec_bitrate(12200);
                p.set_payload_len(160);
            } else if (strcasecmp(c.plname, "SILK") == 0) {
                p.set_codec_bitrate(16000);
                p.set_payload_len(160);
            }
        }
        // Set even when the codec could not be read or is none of the three, so there is one
        // attempt per call or settings change.
        low_payload_done_ = true;
        return;
    }

    int m = 0;
    bool step = false;
    {
        std::lock_guard a(g_adapt_mutex);
        if (++g_sample_ticks >= 2) {
            g_sample_ticks = 0;
            remote_rtcp_data remote;
            int x = 0;
            // The far end's report tells how our own sending fares and is preferred. Until it
            // comes, the loss we see on receiving stands in, and 0 when that is unreadable too.
            if (p.remote_rtcp(&remote) == 0) {
                x = remote.fractionLost;
            } else {
                call_statistics st;
                x = p.rtcp_statistics(&st) == 0 ? st.fractionLost : 0;
            }
            // About 70 % old value and 30 % new sample. From 0, samples of 100 give 29 and then
            // 50. The weights add up to 1024, so the result cannot exceed the largest sample, and
            // rounding down lets it fall back to 0.
            g_smoothed_loss = static_cast<int16_t>((717 * g_smoothed_loss + 307 * x) >> 10);
        }
        // Sampling comes first, so on a tick where both are due, such as the sixth, the step
        // already uses the newest loss.
        if (++g_step_ticks >= 3) {
            g_step_ticks = 0;
            step = true;
        }
        m = g_smoothed_loss;
    }
    // From 9 to 26 the rate stays put, which keeps it from swinging up and down around one
    // threshold.
    if (!step || (m > 8 && m < 27))
        return;

    codec_inst c;
    if (p.send_codec(&c) != 0)
        return;
    int rate = 0;
    const bool have_rate = p.codec_bitrate(&rate) == 0;
    const bool up = m <= 8;
    // Takes stats_mutex_, which is why g_adapt_mutex was released above: StartSound takes those
    // two in the opposite order.
    auto set_class = [this](int cls) {
        std::lock_guard s(stats_mutex_);
        emodel_set_codec_class(cls);
    };
    if (strcasecmp(c.plname, "G729") == 0) {
        // G.729 has one rate: only the estimator learns its class (and a step down ends here).
        set_class(5);
        if (!up)
            return;
    }
    if (!have_rate)
        return;
    const bool amr = strcasecmp(c.plname, "AMR") == 0;
    // At most one row applies per step. SILK at 14000 with a smoothed loss of 30 goes to 12000
    // with class 2; at the next such step the 12000 row sends the class alone.
    for (const rate_step& step : kRateSteps) {
        if (step.amr != amr || step.up != up || step.from != rate)
            continue;
        if (step.estimator_class >= 0)
            set_class(step.estimator_class);
        if (step.to == 0)
            return;
        char what[64];
        snprintf(what, sizeof what, "%s bitrate change from %d to %d", up ? "up" : "down", step.from, step.to);
        media_trace(kTraceStateInfo, "%s", what);
        p.set_codec_bitrate(step.to);
        // Read back for the trace, as the engine may have kept another rate than the one asked
        // for.
        int now = 0;
        p.codec_bitrate(&now);
        media_trace(kTraceStateInfo, "current bitrate = %d", now);
        return;
    }
}

// Does nothing while a worker exists. The exit flag is cleared before the thread starts, so a
// restarted worker does not leave at once.
void Conductor::start_thread()
{
    std::lock_guard lk(thread_mutex_);
    if (thread_.joinable())
        return;
    exit_flag_ = false;
    thread_ = std::thread([this] { thread_main(); });
}

// Safe to repeat. It must not be called from the worker itself or with mutex_ held, because it
// waits for a running Process to finish.
void Conductor::stop_thread()
{
    {
        std::lock_guard lk(thread_mutex_);
        if (!thread_.joinable())
            return;
        media_trace(kTraceStateInfo, "_ptrThread->Stop()---in");
        // Set under the mutex the worker waits with, so the wake-up cannot slip in between its
        // check of the flag and its sleep.
        exit_flag_ = true;
    }
    thread_cv_.notify_all();
    // Joined without thread_mutex_, which the worker must take again before it can see the flag
    // and leave.
    thread_.join();
    media_trace(kTraceStateInfo, "_ptrThread->Stop()---out");
}

void Conductor::thread_main()
{
    auto clock = media_clock::shared();
    const int64_t period_us = int64_t(g_options.tick_ms) * 1000;
    int64_t due = clock->now_us();
    std::unique_lock lk(thread_mutex_);
    for (;;) {
        // Due times advance by the period, not from the end of the last tick, so the time Process
        // takes does not add up: with a 1000 ms tick they stay at 1, 2, 3 s after the start.
        due += period_us;
        clock->wait_until(lk, thread_cv_, due, [this] { return exit_flag_; });
        if (exit_flag_) {
            media_trace(kTraceStateInfo, "m_bThreadExitFlag is true, thread exit!!");
            return;
        }
        // Released during the tick so that stop_thread can set the flag meanwhile; the next wait
        // sees it and the thread ends without another Process.
        lk.unlock();
        Process();
        lk.lock();
    }
}
