// The signalling layer between the core and the SIP stack: one context per core, one
// operation per dialogue or transaction, core requests turned into stack calls and
// stack events turned into the 22 callbacks of the core.
//
// Locking: every call into the stack happens under the stack's lock (the stack takes it
// itself; the layer holds it around build-modify-send sequences), and the lock is never
// held while a core callback runs. The context itself is not thread-safe: the core
// serialises every use of it under its own lock, which is taken before the stack's.
#pragma once

#include "engine/sip/call_failure.h"
#include "engine/sip/sal_media.h"
#include "engine/sip/sip_stack.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Sal;
struct SalOp;

struct SalCallbacks {
    void (*on_incoming_call)(SalOp* op) = nullptr;
    void (*on_remote_ringing)(SalOp* op) = nullptr;
    void (*on_call_accepted)(SalOp* op) = nullptr;
    void (*on_call_ack)(SalOp* op) = nullptr;
    void (*on_call_updating)(SalOp* op) = nullptr;
    void (*call_terminated)(SalOp* op, const char* from, int cause) = nullptr;
    void (*on_call_failure)(SalOp* op, int error_class, int kind, const char* text, int code) = nullptr;
    void (*call_released)(SalOp* op) = nullptr;
    void (*auth_requested)(SalOp* op, const char* realm, const char* username) = nullptr;
    void (*on_auth_success)(SalOp* op, const char* realm, const char* username) = nullptr;
    void (*on_register_success)(SalOp* op, bool registered) = nullptr;
    void (*on_register_failure)(SalOp* op, int error_class, int kind, const char* details, int code) = nullptr;
    void (*on_vfu_request)(SalOp* op) = nullptr;
    void (*on_dtmf_received)(SalOp* op, char dtmf) = nullptr;
    // Whether a REFER inside the call of `op` can be carried out (false: it is refused and
    // the call stays as it was); asked before the REFER is answered.
    bool (*refer_acceptable)(SalOp* op, const char* refer_to) = nullptr;
    void (*on_refer_received)(Sal* sal, SalOp* op, const char* refer_to) = nullptr;
    void (*on_text_received)(Sal* sal, const char* from, const char* text) = nullptr;
    void (*on_notify)(SalOp* op, const char* from, const char* event) = nullptr;
    void (*on_notify_presence)(SalOp* op, int subscription_state, int status, const char* text) = nullptr;
    void (*on_subscribe_received)(SalOp* op, const char* from) = nullptr;
    void (*on_subscribe_closed)(SalOp* op, const char* from) = nullptr;
    void (*on_ping_reply)(SalOp* op) = nullptr;
};

struct SalOp {
    Sal* sal = nullptr;
    std::string route, contact, from, to, origin, remote_ua;
    SalMediaDescription* local_media = nullptr;  // referenced
    SalMediaDescription* remote_media = nullptr; // the peer's, when its message had SDP
    SalMediaDescription* result = nullptr;       // final description, computed on demand
    std::string sdp_answer;          // answer text, until sent
    void* user_pointer = nullptr;
    int cid = -1, did = -1, tid = -1, rid = -1, sid = -1, nid = -1;
    int expires = 0;
    sip_event* pending_auth = nullptr;
    std::string reason_header;       // of the last BYE or CANCEL
    std::string call_id;             // out-of-dialogue transaction
    std::string replaces, referred_by;
    sip_credentials auth;            // credentials last used
    bool auth_sent = false;          // credentials went out and no answer told yet whether they work
    std::string pending_refer_notify;
    bool sdp_offering = true;
    bool reinvite = false;
    bool fix_via = false;
    bool auto_answer_asked = false;
    bool terminated = false;
    bool is_ping = false;
    // An outgoing call's INVITE sent again: the request URIs it went to (redirections are
    // followed to new ones only, a few times at most), and the session interval a 422 asked
    // for (retried once or twice, only ever upward).
    std::vector<std::string> invite_targets;
    int redirect_code = 0;           // the status of the 3xx followed last; 0 before any
    int session_expires = 0;
    int session_timer_retries = 0;
    // The INVITE transaction that a provisional answer other than 100 showed passed on by
    // the proxy (0 none), and whether a challenge of the INVITE that had carried the proxy's
    // credentials was met already (since the INVITE last went without them).
    int forwarded_tid = 0;
    bool rechallenge_met = false;
};

struct Sal {
    SalCallbacks callbacks;
    sip_stack* stack = nullptr;
    std::vector<SalOp*> calls, registers, out_subscribes, in_subscribes, pending_auths, other_transactions;
    bool running = false;
    int session_expires = 0;
    int keepalive_period = 30;
    void* user_pointer = nullptr;
    bool one_matching_codec = true;
    bool double_reg = false;
    bool use_rport = true;
    bool use_101 = true;
    bool reuse_authorization = false;
};

// Creates the context over a new stack built with `options` (the core passes its clock
// and timers). Switches the stack's trace into the log sink once per process.
Sal* sal_init(const sip_stack_options& options);
void sal_uninit(Sal* sal);
void sal_set_callbacks(Sal* sal, const SalCallbacks* cbs);
void sal_set_user_pointer(Sal* sal, void* user);
void* sal_get_user_pointer(const Sal* sal);
// Transport 0 UDP; anything else is logged and treated as UDP. 0, or the stack's error.
int sal_listen(Sal* sal, const char* addr, int port, int transport, bool secure);
void sal_unlisten(Sal* sal);
int sal_get_listening_port(Sal* sal);
void sal_set_keepalive(Sal* sal, int period_ms);
void sal_set_user_agent(Sal* sal, const char* ua);
// The local address toward `host` (the stack's probe host when null). 0 or -1.
int sal_get_default_local_ip(Sal* sal, const char* host, char* out, int size);

SalOp* sal_op_new(Sal* sal);
void sal_op_release(SalOp* op);
// Takes a reference to `md`.
void sal_set_local_media(SalOp* op, SalMediaDescription* md);
// The negotiated description, when both sides' descriptions are known; null otherwise.
// Owned by the operation.
SalMediaDescription* sal_final_media(SalOp* op);

int sal_send_invite(SalOp* op, const char* from, const char* to); // the initial INVITE
int sal_answer_call(SalOp* op);                                   // 200 with SDP
int sal_ring(SalOp* op, bool early_media);                        // 180, or 183 with SDP
int sal_decline_call(SalOp* op, sal_reason reason, const char* redirect);
int sal_hangup(SalOp* op);                        // CANCEL, BYE or a final answer, as the state asks
int sal_reinvite(SalOp* op, const char* subject); // re-INVITE with the local media
int sal_refer_notify(SalOp* op, const char* sipfrag);
int sal_send_options(SalOp* op, const char* from, const char* to);
int sal_register(SalOp* op, const char* proxy, const char* from, int expires);
int sal_register_refresh(SalOp* op, int expires);
int sal_unregister(SalOp* op);
int sal_authenticate(SalOp* op, const sip_credentials* creds);
// What the operation's pending challenge says, and of what request; false when it has none.
struct SalChallenge {
    int code = 0;                    // 401 or 407
    bool proxy_kind = false;         // a Proxy-Authenticate (else WWW-Authenticate)
    std::string realm;               // of the challenge to answer (below), quotes removed
    std::string cannot_compute;      // what no challenge offered lets the client compute
                                     // (an algorithm, a qop); empty when one can be answered
    bool in_dialog = false;          // the challenged request belongs to a dialog (its To has a tag)
    bool carried_proxy_credentials = false; // it had a Proxy-Authorization already
    int tid = 0;                     // the challenged client transaction
};
bool sal_pending_challenge(const SalOp* op, SalChallenge* out);
// Whether the operation's pending challenge came from host:port (5060 when 0); false when
// it has none. `sal_drop_challenge` forgets the challenge unanswered.
bool sal_challenge_from(const SalOp* op, const char* host, int port);
void sal_drop_challenge(SalOp* op);
int sal_notify_presence(SalOp* op, const char* state, const char* content_type, const char* body);
int sal_subscribe_accept(SalOp* op);
int sal_subscribe_decline(SalOp* op, int status);

// Takes every pending stack event and acts on it; never waits.
void sal_process_events(Sal* sal);

// Whether a request really came over loopback: the stack records the datagram's source
// as the Via's "received" whenever it differs from the Via host, so a request whose
// topmost Via host and every received value are loopback addresses did.
bool sal_request_from_loopback(const osip_message_t* request);
