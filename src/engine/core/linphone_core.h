// The SIP user-agent core: one record per process with every setting fixed at start-up,
// the account's registration, the calls, and the bridge to the media engine.
//
// Threads and locks. The engine library calls in from the application's threads (place,
// hang up, register, DTMF) and from its idle thread (the 10 ms tick). One core-wide lock,
// `LinphoneCore::lock`, serialises all of them: every public function below takes it.
// Lock order, always in this direction: core lock -> SIP stack lock -> the engine-event
// list lock and the call-flow ladder lock. The core never waits for the event thread, and
// callbacks (on_display_status, on_call_state) run with the core lock held but must only
// queue work, never call back into the core from another thread and wait for it.
#pragma once

#include "engine/core/sal.h"
#include "engine/sip/sip_address.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct LinphoneCore;
struct LinphoneCall;
struct LinphoneProxyConfig;
struct LinphoneFriend;
struct LinphoneChatRoom;

enum LinphoneGlobalState {
    LinphoneGlobalOff = 0,
    LinphoneGlobalStartup = 1,
    LinphoneGlobalOn = 2,
    LinphoneGlobalShutdown = 3
};

enum LinphoneRegistrationState {
    LinphoneRegistrationNone = 10,
    LinphoneRegistrationOk = 11,
    LinphoneRegistrationFailed = 12,
    LinphoneRegistrationProgress = 13,
    LinphoneRegistrationCleared = 14
};

enum LinphoneCallState {
    LinphoneCallIdle = 0,
    LinphoneCallIncomingReceived = 1,
    LinphoneCallOutgoingInit = 2,
    LinphoneCallOutgoingProgress = 3,
    LinphoneCallOutgoingRinging = 4,
    LinphoneCallOutgoingEarlyMedia = 5,
    LinphoneCallConnected = 6,
    LinphoneCallStreamsRunning = 7,
    LinphoneCallPausing = 8,
    LinphoneCallPaused = 9,
    LinphoneCallResuming = 10,
    LinphoneCallRefered = 11,
    LinphoneCallError = 12,
    LinphoneCallEnd = 13,
    LinphoneCallPausedByRemote = 14,
    LinphoneCallUpdatedByRemote = 15,
    LinphoneCallIncomingEarlyMedia = 16,
    LinphoneCallUpdated = 17,
    LinphoneCallReleased = 18
};

enum LinphoneCallLogStatus {
    LinphoneCallSuccess = 0,
    LinphoneCallAborted = 1,
    LinphoneCallMissed = 2,
    LinphoneCallDeclined = 3
};

const char* linphone_call_state_to_string(int state);

// The application callback table; an empty slot is skipped.
struct LinphoneCoreVTable {
    void (*on_global_state)(LinphoneCore* lc, int state, const char* message) = nullptr;
    void (*on_registration_state)(LinphoneCore* lc, LinphoneProxyConfig* cfg, int state, const char* message) = nullptr;
    void (*on_call_state)(LinphoneCore* lc, LinphoneCall* call, int state, const char* message) = nullptr;
    void (*on_presence_notified)(LinphoneCore* lc, LinphoneFriend* lf) = nullptr;
    void (*on_subscription_request)(LinphoneCore* lc, LinphoneFriend* lf, const char* url) = nullptr;
    void (*on_auth_info_needed)(LinphoneCore* lc, const char* realm, const char* username) = nullptr;
    void (*on_call_log_update)(LinphoneCore* lc, LinphoneCall* call) = nullptr;
    void (*on_text_message)(LinphoneCore* lc, LinphoneChatRoom* room, const char* from, const char* text) = nullptr;
    void (*on_dtmf)(LinphoneCore* lc, LinphoneCall* call, int dtmf) = nullptr;
    void (*on_refer)(LinphoneCore* lc, const char* refer_to) = nullptr;
    void (*on_encryption_change)(LinphoneCore* lc, LinphoneCall* call, bool on, const char* token) = nullptr;
    void (*on_transfer_state)(LinphoneCore* lc, LinphoneCall* call, int state) = nullptr;
    void (*on_buddy_info)(LinphoneCore* lc, LinphoneFriend* lf) = nullptr;
    void (*on_other_notify)(LinphoneCore* lc, const char* from, const char* event) = nullptr;
    void (*on_display_status)(LinphoneCore* lc, const char* message, int code) = nullptr;
    void (*on_display_message)(LinphoneCore* lc, const char* message) = nullptr;
    void (*on_display_warning)(LinphoneCore* lc, const char* message) = nullptr;
    void (*on_display_url)(LinphoneCore* lc, const char* message, const char* url) = nullptr;
    void (*on_show)(LinphoneCore* lc) = nullptr;
};

// Where the core's media start and stop go (the engine library's media functions).
struct LinphoneCoreMediaHooks {
    // `fmtp` is the codec's format parameters from the far end; `cn_payload` and
    // `telephone_event_payload` the numbers negotiated for them, -1 for none; `codec` the
    // codec's encoding name.
    int (*start_audio)(int local_port, const char* remote_addr, int remote_port, int remote_rtcp_port, int payload,
                       const char* fmtp, int cn_payload, int telephone_event_payload, const char* codec) = nullptr;
    int (*stop_audio)() = nullptr;
    int (*start_video)(const char* remote_addr, int remote_port, int remote_rtcp_port, int payload,
                       int enabled) = nullptr;
    int (*stop_video)() = nullptr;
    // The local RTP port the media engine has already bound for a new call; <= 0: none.
    int (*reserve_audio_port)() = nullptr;
};

// What tests and tools may change about start-up; the defaults are the product's.
struct LinphoneCoreOptions {
    std::function<int64_t()> clock_ms;   // steady milliseconds; a steady clock when empty
    int sip_t1_ms = 500;                 // the stack's transaction timer T1
    // How long an INVITE sent to follow a redirection waits for any answer at all.
    int sip_redirect_answer_ms = 4000;
    // Host toward which the local address is guessed (a UDP connect only; nothing is sent).
    std::string local_ip_probe = "198.51.100.1";
    int sip_port = -1;                   // -1: drawn at random, as the product does
};

struct LinphoneAuthInfo {
    std::string username, userid, password, ha1, realm;
    int usecount = 0;
    int64_t last_use_time = 0; // ms
    bool works = false;
};

struct LinphoneProxyConfig {
    LinphoneCore* lc = nullptr;
    std::string reg_proxy;    // sip:ip:port
    std::string reg_identity;
    std::string realm;
    int expires = 3600;
    SalOp* op = nullptr;
    std::string dial_prefix;
    int state = LinphoneRegistrationNone;
    bool commit = false;      // needs update
    bool reg_sendregister = false;
    bool publish = false;
    bool dial_escape_plus = false;
    int64_t deletion_date = 0;
    int error = 0;            // 0 none, 1 no response, 2 bad credentials
    // The realm the registrar challenged the REGISTER in, without quotes, once its challenge
    // was met: the only realm the account's credentials answer for a call.
    std::string registrar_realm;
};

struct LinphoneCallLog {
    int dir = 0; // 0 outgoing, 1 incoming
    std::string start_date;
    int status = LinphoneCallAborted;
    std::string from, to;
};

struct LinphoneCall {
    int magic = 13123;
    LinphoneCore* core = nullptr;
    SalMediaDescription* localdesc = nullptr;  // referenced
    SalMediaDescription* resultdesc = nullptr; // referenced, once negotiated
    int dir = 0;
    LinphoneCall* referer = nullptr;
    LinphoneCallLog log;
    SalOp* op = nullptr;
    SalOp* ping_op = nullptr;
    std::string localip;
    int64_t start_time = 0;   // ms of the core clock
    int64_t connect_time = 0;
    int state = LinphoneCallIdle;
    int transfer_state = 0;
    int reason = 0;           // 3 declined, 4 not found
    int refcnt = 1;
    int audio_port = 0;
    int video_port = 0;
    bool media_pending = false;
    bool media_started = false;
    bool all_muted = false;
    std::string refer_to;
    bool refer_pending = false;
    bool transfer_pending = false;
    bool in_core = false;     // listed among the core's calls
    int payload_in_use = -1;
};

struct LinphoneFriend {
    std::string uri;
    SalOp* insub = nullptr;
    int pol = 2;    // 0 wait, 1 deny, 2 accept
    int status = 0;
};

struct LinphoneChatRoom {
    std::string peer;
    std::string peer_user;
};

constexpr size_t LINPHONE_MAX_SUBSCRIBERS = 32;
constexpr size_t LINPHONE_MAX_CHAT_ROOMS = 32;

struct LinphoneCore {
    std::recursive_mutex lock; // the core-wide lock, see above

    LinphoneCoreVTable vtable;
    LinphoneCoreMediaHooks media;
    LinphoneCoreOptions options;
    Sal* sal = nullptr;
    int gstate = LinphoneGlobalOff;
    void* data = nullptr;

    // Network.
    int firewall_policy = 0;
    std::string nat_address;
    int download_bw = 0, upload_bw = 0;

    // Identity.
    std::string primary_contact;
    std::string guessed_contact;
    bool guess_hostname = true;
    bool loopback_only = false;

    // Proxies and authentication.
    std::vector<LinphoneProxyConfig*> proxies;
    std::vector<LinphoneProxyConfig*> removed_proxies;
    LinphoneProxyConfig* default_proxy = nullptr;
    std::vector<LinphoneAuthInfo*> auth_info;

    // SIP.
    int sip_udp_port = 0;
    bool ipv6 = false;
    int inc_timeout = 120;
    int keepalive_period = 20000;
    bool offer_in_ack = false;
    bool register_only_when_reachable = true;
    bool ping_with_options = false;
    bool auto_net_state_mon = true;

    // RTP.
    int audio_rtp_port = 15004;
    int video_rtp_port = 16004;
    bool rtcp = true;
    bool video_enabled = false;

    // Codecs (enabled entries in preference order).
    SalPayloadList audio_codecs;
    SalPayloadList video_codecs;
    int dyn_pt = 96;

    // Calls and presence.
    std::vector<LinphoneCall*> calls;
    std::vector<LinphoneCall*> ended_calls; // left the list, waiting for their release
    LinphoneCall* current_call = nullptr;
    int max_calls = 10;
    int presence_mode = 1;
    std::vector<LinphoneFriend*> friends;
    std::vector<LinphoneFriend*> subscribers;
    std::vector<LinphoneChatRoom*> chatrooms;

    // Run-time state.
    int64_t prevtime = 0;
    int64_t netup_time = 0;
    bool network_reachable = false;
    bool initial_subscribes_sent = false;
    bool started = false;
};

// Platform information, read by the User-Agent; "Unknow" when not given.
void linphone_core_set_platform_info(const char* platform, const char* name, const char* version);
std::string linphone_core_get_user_agent();

// Start-up: 0, or -1 when the signalling layer could not be created.
int linphone_core_init(LinphoneCore* lc, const LinphoneCoreVTable* vtable, void* userdata,
                       const LinphoneCoreOptions* options = nullptr);
void linphone_core_uninit(LinphoneCore* lc);
void linphone_core_set_media_hooks(LinphoneCore* lc, const LinphoneCoreMediaHooks* hooks);
void linphone_core_tick(LinphoneCore* lc);
int64_t linphone_core_now(LinphoneCore* lc);
void linphone_core_set_network_reachable(LinphoneCore* lc, bool reachable);
std::string linphone_core_get_local_ip(LinphoneCore* lc, const char* dest);
std::string linphone_core_get_primary_contact(LinphoneCore* lc);
int linphone_core_get_sip_port(LinphoneCore* lc);

// Registration.
int linphone_core_register_account(LinphoneCore* lc, const char* server, const char* identity, const char* username,
                                   const char* password, const char* realm_host, const char* display, int reg_flag);
int linphone_core_get_register_state(LinphoneCore* lc);
int linphone_core_unregister_all(LinphoneCore* lc);
void linphone_core_add_auth_info(LinphoneCore* lc, const LinphoneAuthInfo& info);
const LinphoneAuthInfo* linphone_core_find_auth_info(LinphoneCore* lc, const char* realm, const char* username);
int linphone_proxy_config_normalize_number(LinphoneProxyConfig* cfg, const char* number, char* out, size_t size);

// Calls.
// ENUM lookups run through this hook (a NAPTR query for the domain); the default asks
// the system's resolver through the "host" program. Returns the first SIP address found.
using linphone_enum_resolver = bool (*)(const char* enum_domain, std::string* sip_address);
void linphone_core_set_enum_resolver(linphone_enum_resolver resolver);
std::string linphone_enum_domain(const char* number);
LinphoneCall* linphone_core_place_call(LinphoneCore* lc, const char* destination);
int linphone_core_hangup_call(LinphoneCore* lc, LinphoneCall* call);
int linphone_core_hangup_all(LinphoneCore* lc);
int linphone_core_hold_call(LinphoneCore* lc, LinphoneCall* call);
int linphone_core_unhold_call(LinphoneCore* lc, LinphoneCall* call);
int linphone_core_accept_update(LinphoneCore* lc, LinphoneCall* call);
LinphoneCall* linphone_core_get_current_call(LinphoneCore* lc);
void linphone_call_change_state(LinphoneCall* call, int state, const char* message);

// Media-engine bridge: each returns -1 when no media engine is set.
namespace qm_media_engine {
class MediaEngineInterface;
}
int linphone_core_set_engine(qm_media_engine::MediaEngineInterface* engine);
void linphone_core_clear_engine();
int linphone_core_engine_init();
int linphone_core_engine_uninit();
int linphone_core_QEL_register_callback(void (*callback)(int kind, int code, const char* text));
int linphone_core_engine_start_audio(const struct MediaStreamParams* params);
int linphone_core_engine_start_video(const struct MediaStreamParams* params);
int linphone_core_engine_stop_audio();
int linphone_core_engine_stop_video();
int linphone_core_engine_send_dtmf(char key);
int linphone_core_engine_mute(bool mute);
int linphone_core_engine_set_trace_level(unsigned level);
int linphone_core_engine_set_trace_file(const char* path);
int linphone_core_engine_get_state();
int linphone_core_engine_is_codec_supported(const char* name);
int linphone_core_engine_reserve_audio_port(); // the bound port, or -1

// The core's internal glue (signalling callbacks, status texts), shared by its files.
void linphone_core_display_status(LinphoneCore* lc, const char* text, int code);
void linphone_core_display_warning(LinphoneCore* lc, const char* text);
void linphone_core_show(LinphoneCore* lc);
extern const SalCallbacks linphone_sal_callbacks;
