// Core start-up, the periodic tick, the local address and the codec lists.
#include "engine/core/linphone_core.h"

#include "engine/core/linphone_core_internal.h"
#include "engine/sip/sip_log.h"

#include <ortp/payloadtype.h>
#include <ortp/rtpprofile.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

namespace {

// Kept apart from any core, with its own lock, because the platform functions take no LinphoneCore
// and may run before one exists.
struct PlatformInfo {
    std::mutex lock;
    std::string platform = "Unknow", name = "Unknow", version = "Unknow", engine_version = "Unknow";
};

PlatformInfo& platform_info()
{
    // Built on the first call, and C++ makes that construction thread-safe, so the info can be set
    // before a core starts.
    static PlatformInfo info;
    return info;
}

// Three cases: null puts the field back to "Unknow", an empty string leaves the old value, and
// other text is cut to its first 64 bytes. The caller holds the info lock.
void set_info_text(std::string& field, const char* text)
{
    if (text == nullptr)
        field = "Unknow";
    else if (*text != 0)
        field = std::string(text).substr(0, 64);
}

// The position is the rank, and a lower one is preferred: "amr" is 1, "g729" 2, "VP8" 7. Moving an
// entry changes the order of the codec lists.
const char* const kCodecPreference[] = {"silk", "amr", "g729", "pcmu", "pcma", "VP8-DRAFT-0-3-2", "H264", "VP8"};

int codec_rank(const char* name)
{
    for (size_t i = 0; i < sizeof kCodecPreference / sizeof *kCodecPreference; ++i)
        if (strcasecmp(name, kCodecPreference[i]) == 0)
            return static_cast<int>(i);
    // Must stay above every real index, since linphone_core_engine_codec_list takes a rank below
    // 1000 to mean that the codec is enabled.
    return 1000;
}

struct PayloadEntry {
    int number;
    const char* name;
    int clock;
    int type;
    int bitrate;
    const char* fmtp;
};

// The number is the slot in the profile, so it must be unique here and below
// RTP_PROFILE_MAX_PAYLOADS. An audio or video name missing from kCodecPreference, as
// telephone-event is, can still be listed, but last and without the enabled flag.
const PayloadEntry kPayloads[] = {
    {107, "AMR", 8000, PAYLOAD_AUDIO_PACKETIZED, 12200, nullptr},
    {18, "G729", 8000, PAYLOAD_AUDIO_PACKETIZED, 8000, "annexb=no"},
    {101, "telephone-event", 8000, PAYLOAD_AUDIO_PACKETIZED, 0, "0-11"},
    {120, "VP8", 90000, PAYLOAD_VIDEO, 256000, nullptr},
};

// While a core runs, the oRTP A/V profile holds exactly the table above. The first core to
// start builds it; the last to end frees it and puts oRTP's own entries back, so that a
// clean shutdown leaves nothing allocated behind.
std::mutex g_payload_lock;
// Counts the cores holding the table; like the two arrays below, it is read and written under
// g_payload_lock.
int g_payload_users = 0;
// oRTP's own entries, borrowed while the table is in use and never freed here.
PayloadType* g_ortp_payloads[RTP_PROFILE_MAX_PAYLOADS] = {};
// The entries made by acquire_payload_table, which release_payload_table must free; null while no
// core holds the table.
PayloadType* g_our_payloads[std::size(kPayloads)] = {};

void acquire_payload_table()
{
    std::lock_guard g(g_payload_lock);
    // The old count is tested: 0 goes on to build the table, while 1 or more just adds a user.
    if (g_payload_users++ > 0)
        return;
    // Saved before the profile is cleared, as clearing drops the pointers and nothing could be put
    // back afterwards.
    for (int i = 0; i < RTP_PROFILE_MAX_PAYLOADS; ++i)
        g_ortp_payloads[i] = rtp_profile_get_payload(&av_profile, i);
    rtp_profile_clear_all(&av_profile);
    for (size_t i = 0; i < std::size(kPayloads); ++i) {
        const PayloadEntry& s = kPayloads[i];
        PayloadType* pt = payload_type_new();
        pt->type = s.type;
        pt->clock_rate = s.clock;
        pt->normal_bitrate = s.bitrate;
        // A heap copy, because payload_type_destroy frees the name; the literal from the table
        // must not reach it.
        pt->mime_type = strdup(s.name);
        pt->channels = 1;
        if (s.fmtp != nullptr)
            payload_type_set_recv_fmtp(pt, s.fmtp);
        sip_log(SIP_LOG_MESSAGE, "assigning %s/%i payload type number %i", s.name, s.clock, s.number);
        rtp_profile_set_payload(&av_profile, s.number, pt);
        g_our_payloads[i] = pt;
    }
}

// Each call gives back one successful start's share. The count goes from 2 to 1 without touching
// the profile; from 1 to 0 the slots are restored and our entries freed. A call at 0 does nothing.
void release_payload_table()
{
    std::lock_guard g(g_payload_lock);
    if (g_payload_users == 0 || --g_payload_users > 0)
        return;
    // oRTP's own initialisation (the voice engine's) may have refilled the profile with its
    // static entries meanwhile: only slots still empty or holding ours get oRTP's back, and
    // only what we made is freed.
    auto ours = [](PayloadType* pt) {
        return pt != nullptr && std::find(std::begin(g_our_payloads), std::end(g_our_payloads), pt)
                                    != std::end(g_our_payloads);
    };
    // The slots are rewritten before our entries are destroyed, so the profile never points at
    // freed memory.
    for (int i = 0; i < RTP_PROFILE_MAX_PAYLOADS; ++i) {
        PayloadType* current = rtp_profile_get_payload(&av_profile, i);
        if (current == nullptr || ours(current))
            rtp_profile_set_payload(&av_profile, i, g_ortp_payloads[i]);
    }
    // Taken by reference so that the null is stored in the array itself; a stale pointer there
    // could later be mistaken for one of ours or be freed twice.
    for (PayloadType*& pt : g_our_payloads) {
        if (pt != nullptr)
            payload_type_destroy(pt);
        pt = nullptr;
    }
}

// Walks the profile by payload number and returns clones, so the number and flag set here leave
// the shared entries alone. With our table and an engine supporting all of it, audio slots 18, 101
// and 107 arrive with ranks 2, 1000 and 1, and come out as AMR, G729, telephone-event.
SalPayloadList linphone_core_engine_codec_list(bool video)
{
    std::vector<PayloadType*> list;
    std::vector<int> ranks;
    for (int i = 0; i < RTP_PROFILE_MAX_PAYLOADS; ++i) {
        PayloadType* pt = rtp_profile_get_payload(&av_profile, i);
        if (pt == nullptr || pt->mime_type == nullptr)
            continue;
        bool is_video = pt->type == PAYLOAD_VIDEO;
        bool is_audio = pt->type == PAYLOAD_AUDIO_CONTINUOUS || pt->type == PAYLOAD_AUDIO_PACKETIZED;
        if ((video && !is_video) || (!video && !is_audio))
            continue;
        // The query returns -1 when no media engine is set, which drops the codec as well: the
        // engine must be in place before linphone_core_init, or both codec lists stay empty.
        if (linphone_core_engine_is_codec_supported(pt->mime_type) != 1)
            continue;
        bool dup = false;
        for (PayloadType* p : list)
            dup = dup || payload_type_get_number(p) == i;
        if (dup)
            continue;
        PayloadType* p = payload_type_clone(pt);
        payload_type_set_number(p, i);
        int rank = codec_rank(pt->mime_type);
        if (rank < 1000)
            payload_type_set_flag(p, PAYLOAD_TYPE_ENABLED);
        // Sorted by preference; ties keep their order of arrival.
        size_t pos = 0;
        while (pos < ranks.size() && ranks[pos] <= rank)
            ++pos;
        // Both vectors are inserted into at the same position, since ranks[n] must remain the rank
        // of list[n] for the search above.
        list.insert(list.begin() + long(pos), p);
        ranks.insert(ranks.begin() + long(pos), rank);
    }
    SalPayloadList out;
    for (PayloadType* p : list)
        out.append(p);
    return out;
}

// Milliseconds from an arbitrary origin, unaffected by changes to the wall clock; only differences
// between two values mean anything.
int64_t steady_now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs under the core lock. Old registrations are dropped while the old transport still exists,
// then listening stops, then it starts again. It also serves as a restart when the transport is
// already up.
void start_transport(LinphoneCore* lc)
{
    // Registrations made on the old socket are void.
    for (LinphoneProxyConfig* cfg : lc->proxies) {
        // Picks accounts in progress, registered or failed; those in state None or Cleared have
        // nothing to withdraw.
        if (cfg->reg_sendregister && cfg->state != LinphoneRegistrationNone
            && cfg->state != LinphoneRegistrationCleared) {
            if (cfg->op != nullptr)
                sal_unregister(cfg->op);
            // Marks the account as needing an update, so that it registers again over the new
            // transport.
            cfg->commit = true;
        }
    }
    sal_unlisten(lc->sal);
    if (lc->sip_udp_port > 0) {
        sip_log(SIP_LOG_MESSAGE, "udp port = %i", lc->sip_udp_port);
        if (sal_listen(lc->sal, lc->ipv6 ? "::0" : "0.0.0.0", lc->sip_udp_port, 0, false) != 0) {
            char text[160];
            snprintf(text, sizeof text, "Could not start %s transport on port %i, maybe this port is already used.",
                     "udp", lc->sip_udp_port);
            linphone_core_display_warning(lc, text);
            return;
        }
        // The transport may have moved to another port when the drawn one was taken.
        int bound = sal_get_listening_port(lc->sal);
        // Written back because linphone_core_get_primary_contact puts this port in the contact,
        // and the next start asks for it again. A result of 0 or less keeps the requested port.
        if (bound > 0)
            lc->sip_udp_port = bound;
    }
    // Composed anew at each start, so platform info set since the last one is picked up.
    sal_set_user_agent(lc->sal, linphone_core_get_user_agent().c_str());
}

} // namespace

const char* linphone_call_state_to_string(int state)
{
    // Indexed by the LinphoneCallState value, so the order must match the enum: 11 gives
    // "LinphoneCallRefered". A new state needs its name here and a higher bound in the check
    // below.
    static const char* const names[] = {
        "LinphoneCallIdle", "LinphoneCallIncomingReceived", "LinphoneCallOutgoingInit",
        "LinphoneCallOutgoingProgress", "LinphoneCallOutgoingRinging", "LinphoneCallOutgoingEarlyMedia",
        "LinphoneCallConnected", "LinphoneCallStreamsRunning", "LinphoneCallPausing", "LinphoneCallPaused",
        "LinphoneCallResuming", "LinphoneCallRefered", "LinphoneCallError", "LinphoneCallEnd",
        "LinphoneCallPausedByRemote", "LinphoneCallUpdatedByRemote", "LinphoneCallIncomingEarlyMedia",
        "LinphoneCallUpdated", "LinphoneCallReleased"};
    if (state < 0 || state > 18)
        return "undefined state";
    return names[state];
}

void linphone_core_set_platform_info(const char* platform, const char* name, const char* version)
{
    PlatformInfo& info = platform_info();
    std::lock_guard g(info.lock);
    set_info_text(info.platform, platform);
    set_info_text(info.name, name);
    set_info_text(info.version, version);
    char engine_version[64] = {0};
    // A failed query or an empty answer keeps the engine version already stored.
    if (media_engine_get_version(engine_version) == 0 && engine_version[0] != 0)
        info.engine_version = std::string(engine_version).substr(0, 63);
}

// Joins the fields as platform, engine version, name, version; with nothing set that reads
// "Unknow_Unknow_Unknow_Unknow".
std::string linphone_core_get_user_agent()
{
    PlatformInfo& info = platform_info();
    std::lock_guard g(info.lock);
    return info.platform + "_" + info.engine_version + "_" + info.name + "_" + info.version;
}

int64_t linphone_core_now(LinphoneCore* lc)
{
    // Accepts a null core and then uses the steady clock. A clock given in the options also goes
    // to the SIP stack, so both run on the same time.
    return lc != nullptr && lc->options.clock_ms ? lc->options.clock_ms() : steady_now();
}

void linphone_core_display_status(LinphoneCore* lc, const char* text, int code)
{
    if (lc->vtable.on_display_status)
        lc->vtable.on_display_status(lc, text, code);
}

void linphone_core_display_warning(LinphoneCore* lc, const char* text)
{
    sip_log(SIP_LOG_WARNING, "%s", text);
    if (lc->vtable.on_display_warning)
        lc->vtable.on_display_warning(lc, text);
}

void linphone_core_show(LinphoneCore* lc)
{
    if (lc->vtable.on_show)
        lc->vtable.on_show(lc);
}

static void set_global_state(LinphoneCore* lc, int state, const char* message)
{
    // Stored before the callback, so that a callback reading gstate sees the new state.
    lc->gstate = state;
    if (lc->vtable.on_global_state)
        lc->vtable.on_global_state(lc, state, message);
}

int linphone_core_init(LinphoneCore* lc, const LinphoneCoreVTable* vtable, void* userdata,
                       const LinphoneCoreOptions* options)
{
    if (lc == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    // Copied first, since the clock, stack timers, probe host and port below are read from it.
    // Null keeps the options already in the core.
    if (options != nullptr)
        lc->options = *options;
    if (vtable != nullptr)
        lc->vtable = *vtable;
    set_global_state(lc, LinphoneGlobalStartup, "Starting up");
    lc->data = userdata;
    lc->dyn_pt = 96;

    // Must precede the codec lists, which are read from the profile this fills.
    acquire_payload_table();

    sip_log(SIP_LOG_MESSAGE, "sal_init is IN!!");
    sip_stack_options so;
    so.keepalive_ms = lc->keepalive_period;
    so.t1_ms = lc->options.sip_t1_ms;
    so.redirect_answer_ms = lc->options.sip_redirect_answer_ms;
    so.probe_host = lc->options.local_ip_probe;
    so.clock = lc->options.clock_ms;
    lc->sal = sal_init(so);
    sip_log(SIP_LOG_MESSAGE, "sal_init is OUT!!");
    if (lc->sal == nullptr) {
        // Gives back the share taken above. As started is still false, a later
        // linphone_core_uninit does not give it back a second time.
        release_payload_table();
        return -1;
    }
    sal_set_user_pointer(lc->sal, lc);
    sal_set_callbacks(lc->sal, &linphone_sal_callbacks);

    lc->firewall_policy = 0;
    lc->nat_address.clear();
    lc->download_bw = lc->upload_bw = 0;
    lc->audio_rtp_port = 15004;
    lc->video_rtp_port = 16004;
    lc->rtcp = true;

    lc->audio_codecs = linphone_core_engine_codec_list(false);
    lc->video_codecs = linphone_core_engine_codec_list(true);

    lc->sal->one_matching_codec = true;
    lc->sal->use_rport = true;
    lc->sal->use_101 = true;
    lc->sal->reuse_authorization = false;
    lc->sal->double_reg = false;
    lc->ipv6 = false;

    // A port of 0 is accepted too, and makes start_transport skip listening; a negative one asks
    // for a random draw.
    if (lc->options.sip_port >= 0) {
        lc->sip_udp_port = lc->options.sip_port;
    } else {
        srandom(static_cast<unsigned>(getpid()) + static_cast<unsigned>(time(nullptr)));
        // The mask leaves 0 to 3583 with bit 9 always clear, so ports run from 1024 to 4607. For
        // low bits 0xBCD the mask gives 0x9CD, or 2509, and the port is 3533.
        lc->sip_udp_port = 1024 + static_cast<int>(random() & 0xDFF);
    }
    lc->guess_hostname = true;
    lc->inc_timeout = 120;
    // The host is a placeholder: linphone_core_get_primary_contact replaces it with the local
    // address while guess_hostname is set.
    lc->primary_contact = "sip:qel@unknown-host";
    lc->default_proxy = nullptr;
    lc->offer_in_ack = false;
    lc->register_only_when_reachable = true;
    lc->ping_with_options = false;
    lc->auto_net_state_mon = true;
    lc->keepalive_period = 20000;
    sal_set_keepalive(lc->sal, lc->keepalive_period);

    lc->max_calls = 10;
    lc->presence_mode = 1;
    sip_log(SIP_LOG_MESSAGE, "config_read is OK!!");
    linphone_core_display_status(lc, "Ready", 200);
    set_global_state(lc, LinphoneGlobalOn, "Ready");
    // The limit in force after start-up; the 10 set above is seen just by the two "Ready"
    // callbacks.
    lc->max_calls = 1;

    // Opens the transport, so the port and ipv6 must be set by now. It also turns
    // auto_net_state_mon off again and stamps netup_time.
    linphone_core_set_network_reachable(lc, true);
    lc->started = true;
    sip_log(SIP_LOG_MESSAGE, "linphone_core_init is OK!!");
    return 0;
}

void linphone_core_uninit(LinphoneCore* lc)
{
    if (lc == nullptr)
        return;
    std::lock_guard g(lc->lock);
    // Tells whether this core still holds a share of the payload table: false after a failed start
    // or an earlier uninit, when releasing would take another core's share.
    const bool was_started = lc->started;
    set_global_state(lc, LinphoneGlobalShutdown, "Shutting down");
    // Loops over a copy, because hanging up may change lc->calls and would invalidate the
    // iterators.
    for (LinphoneCall* call : std::vector<LinphoneCall*>(lc->calls))
        linphone_core_hangup_call(lc, call);
    // Watchers hear that their subscriptions end while the transport still runs.
    linphone_core_free_presence(lc);
    if (lc->sal != nullptr)
        sal_unlisten(lc->sal);
    for (LinphoneProxyConfig* cfg : lc->proxies)
        linphone_proxy_config_destroy(cfg);
    for (LinphoneProxyConfig* cfg : lc->removed_proxies)
        linphone_proxy_config_destroy(cfg);
    lc->proxies.clear();
    lc->removed_proxies.clear();
    lc->default_proxy = nullptr;
    for (LinphoneAuthInfo* ai : lc->auth_info)
        delete ai;
    lc->auth_info.clear();
    linphone_core_free_calls(lc);
    // Comes after the account configs and calls are gone, since those hold SalOp handles of this
    // stack.
    sal_uninit(lc->sal);
    lc->sal = nullptr;
    if (was_started)
        release_payload_table();
    lc->started = false;
    set_global_state(lc, LinphoneGlobalOff, "Off");
}

void linphone_core_set_media_hooks(LinphoneCore* lc, const LinphoneCoreMediaHooks* hooks)
{
    if (lc == nullptr || hooks == nullptr)
        return;
    std::lock_guard g(lc->lock);
    // Replaces the whole table, so a slot left empty in the new one drops the earlier hook. A null
    // table is ignored; pass a default-constructed one to clear the hooks.
    lc->media = *hooks;
}

void linphone_core_set_network_reachable(LinphoneCore* lc, bool reachable)
{
    std::lock_guard g(lc->lock);
    if (lc->auto_net_state_mon) {
        sip_log(SIP_LOG_MESSAGE, "Disabling automatic network state monitoring");
        lc->auto_net_state_mon = false;
    }
    sip_log(SIP_LOG_MESSAGE, "Network state is now [%s]", reachable ? "UP" : "DOWN");
    for (LinphoneProxyConfig* cfg : lc->proxies) {
        if (!cfg->reg_sendregister)
            continue;
        if (reachable) {
            // Set even for an account that start_transport will skip, such as one in state None,
            // so that it registers once the network is up.
            cfg->commit = true;
        } else {
            linphone_proxy_config_set_state(cfg, LinphoneRegistrationNone, "Registration impossible (network down)");
            // The binding went with the network: its refresh must not go out on the next
            // one beside the new registration.
            if (cfg->op != nullptr) {
                sal_op_release(cfg->op);
                // Cleared so that no later step, such as the sal_unregister in start_transport,
                // uses the released handle.
                cfg->op = nullptr;
            }
        }
    }
    // Stamped on loss as well as on return; the tick measures its 3000 ms settling time from here.
    lc->netup_time = linphone_core_now(lc);
    lc->network_reachable = reachable;
    if (reachable)
        start_transport(lc);
    else
        sal_unlisten(lc->sal);
}

std::string linphone_core_get_local_ip(LinphoneCore* lc, const char* dest)
{
    char ip[64] = {0};
    // A null destination means the configured probe host.
    const char* probe = dest != nullptr ? dest : lc->options.local_ip_probe.c_str();
    if (sal_get_default_local_ip(lc->sal, probe, ip, sizeof ip) == 0 && ip[0] != 0 && strcmp(ip, "0.0.0.0") != 0) {
        sip_log(SIP_LOG_MESSAGE, "Local interface to reach %s is %s.", probe, ip);
        return ip;
    }
    linphone_core_display_warning(lc, "Could not find default routable ip address !");
    // These fallbacks double as markers: linphone_core_get_primary_contact compares against both
    // strings to detect that no route was found, so change them in both places.
    return lc->ipv6 ? "::1" : "192.168.1.1";
}

int linphone_core_get_sip_port(LinphoneCore* lc) { return lc->sip_udp_port; }

std::string linphone_core_get_primary_contact(LinphoneCore* lc)
{
    std::lock_guard g(lc->lock);
    if (!lc->guess_hostname)
        return lc->primary_contact;
    // The guess is kept once a routable address is found. While the last one was a fallback it is
    // made again on each call, so the contact recovers when a network appears.
    if (lc->guessed_contact.empty() || lc->loopback_only) {
        LinphoneAddress* a = linphone_address_new(lc->primary_contact.c_str());
        if (a == nullptr) {
            sip_log(SIP_LOG_ERROR, "Could not parse identity contact !");
            // The user part is what matters here, as the host and port are overwritten below.
            a = linphone_address_new("sip:unknown@unkwownhost");
        }
        std::string ip = linphone_core_get_local_ip(lc, nullptr);
        lc->loopback_only = ip == "192.168.1.1" || ip == "::1";
        if (lc->loopback_only)
            sip_log(SIP_LOG_WARNING, "Local loopback network only !");
        linphone_address_set_domain(a, ip.c_str());
        linphone_address_set_port_int(a, lc->sip_udp_port);
        lc->guessed_contact = linphone_address_as_string(a);
        linphone_address_destroy(a);
    }
    return lc->guessed_contact;
}

void linphone_core_tick(LinphoneCore* lc)
{
    if (lc == nullptr)
        return;
    std::lock_guard g(lc->lock);
    if (!lc->started || lc->sal == nullptr)
        return;
    // Read once, so accounts and calls are judged against the same moment.
    int64_t now = linphone_core_now(lc);
    lc->prevtime = now;
    // Incoming events go first, so that the account and call updates below act on the states they
    // leave behind.
    sal_process_events(lc->sal);
    linphone_core_update_proxies(lc, now);
    linphone_core_update_calls(lc, now);
    // With netup_time 10000 this first holds at 13001, not at 13000.
    if (!lc->initial_subscribes_sent && lc->network_reachable && now - lc->netup_time > 3000) {
        // No friends are ever added, so there is nobody to subscribe to.
        lc->initial_subscribes_sent = true;
    }
}
