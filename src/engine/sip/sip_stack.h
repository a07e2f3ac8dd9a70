// The SIP stack: oSIP2's parser and transaction state machines glued to the wrapped
// UDP transport, with registrations, INVITE dialogs, digest authentication and an event
// queue. It is the layer the signalling layer (sal_) calls; it knows nothing of calls'
// media or of the core.
//
// Threads and locking. The stack runs one thread of its own: it waits on the socket,
// runs the transaction timers and retransmissions, refreshes registrations at 90 % of
// their expiry and sends the keep-alive. Every public function takes the stack's lock
// itself; the lock is recursive, so a caller may also hold it (sip_stack_lock) around a
// build-modify-send sequence. The stack never calls out while holding the lock: results
// reach the caller only as events, taken with sip_event_get without waiting.
//
// Messages. A function that builds a message (sip_*_build_*) hands out a new
// osip_message_t that the caller may change (Contact, body, headers) and then passes to
// the matching send function, which takes ownership whether it succeeds or not. A
// built message that is not sent must be freed with osip_message_free.
//
// Identifiers are positive integers: rid (registration), cid (call), did (the call's
// dialog; equals cid once a dialog exists), tid (transaction), nid (incoming
// subscription). Functions return -1 (or another negative value) on failure.
#pragma once

#include "engine/sip/sip_event.h"

#include <osipparser2/osip_message.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct sip_stack;

struct sip_stack_options {
    std::string user_agent;          // User-Agent header value; none when empty
    int keepalive_ms = 20000;        // plain keep-alive to every registrar; 0 disables
    bool rport = true;               // ";rport" in every Via
    // A new incoming INVITE is answered "101 Dialog Establishement" at once (with the
    // To tag of the dialog) before it is reported.
    bool send_101 = true;
    // Where the local address is guessed toward when no destination is known. Nothing
    // is sent to it (a UDP connect only asks the routing table).
    std::string probe_host = "198.51.100.1";
    // Transaction timers (RFC 3261 T1, T2, T4); tests shorten them.
    int t1_ms = 500;
    int t2_ms = 4000;
    int t4_ms = 5000;
    int refresh_percent = 90;        // registrations are refreshed at this share of expiry
    // An INVITE sent again to follow a redirection that gets no answer at all (not even
    // 100 Trying from the next hop) within this time is given up (a call event
    // SIP_EVENT_CALL_NOANSWER); 0 waits for the transaction's own time-out (64 * T1).
    int redirect_answer_ms = 4000;
    // The longest the stack's thread sleeps when nothing falls due sooner: a timer, a
    // datagram or a caller's request wakes it. Tests lengthen it to show that they do.
    int idle_wait_ms = 1000;
    // Called on the stack's thread as it goes to sleep (true) and as it wakes (false), so
    // that a test can make a request while the thread sleeps, as the core's requests come.
    std::function<void(bool asleep)> on_sleep;
    // Clock for refreshes and keep-alives, in ms; a steady clock when empty. After moving
    // an injected clock call sip_stack_wakeup.
    std::function<int64_t()> clock;
};

// Digest credentials for one re-send. The digest username is `userid` (the user name
// when `userid` is empty); the realm is the challenge's.
struct sip_credentials {
    std::string username;
    std::string userid;
    std::string password;
    std::string realm;
};

// Life cycle -----------------------------------------------------------------------
sip_stack* sip_stack_new(const sip_stack_options& options);
void sip_stack_free(sip_stack* stack); // stops the thread, frees every transaction
// Opens the UDP socket (random port retries, see udp_transport_open) and starts the
// stack's thread. `address` "0.0.0.0" or "::0". 0 or -1.
int sip_stack_listen(sip_stack* stack, const char* address, int port);
void sip_stack_unlisten(sip_stack* stack);
bool sip_stack_is_listening(sip_stack* stack);
int sip_stack_port(sip_stack* stack); // the bound port, 0 when not listening
void sip_stack_lock(sip_stack* stack);
void sip_stack_unlock(sip_stack* stack);
void sip_stack_wakeup(sip_stack* stack);

// Options that may change while running.
void sip_stack_set_keepalive(sip_stack* stack, int period_ms);
void sip_stack_set_user_agent(sip_stack* stack, const char* user_agent);
void sip_stack_set_rport(sip_stack* stack, bool on);
void sip_stack_set_send_101(sip_stack* stack, bool on);

// The local address that routes toward `host` (the probe host when null), numeric.
// 0, or -1 when there is no route (out is then "127.0.0.1" or "::1").
int sip_stack_guess_local_ip(sip_stack* stack, const char* host, bool ipv6, char* out, int size);

// Events ---------------------------------------------------------------------------
sip_event* sip_event_get(sip_stack* stack); // null when none is pending; never waits
// Whether the answer of `event` came from host:port (5060 when 0): a numeric host, or a
// name that a request of this stack went to lately. False for an event without an answer.
bool sip_stack_event_from(sip_stack* stack, const sip_event* event, const char* host, int port);

// Registrations --------------------------------------------------------------------
// Builds the first REGISTER of a new registration: request URI `registrar`, From and To
// `from`, Contact `contact` (a default one when null), Expires `expires`. The caller
// adds its Route. Returns the rid, or -1.
int sip_register_build_initial(sip_stack* stack, const char* from, const char* registrar,
                               const char* contact, int expires, osip_message_t** reg);
// Rebuilds the registration's REGISTER (same Call-ID, Contact and Route, CSeq + 1, new
// branch) with a new expiry; 0 unregisters. 0 or -1.
int sip_register_build(sip_stack* stack, int rid, int expires, osip_message_t** reg);
// Sends it; the destination is remembered for keep-alives. 0 or -1.
int sip_register_send(sip_stack* stack, int rid, osip_message_t* reg);
// Forgets a registration (no unREGISTER is sent; build one first if needed).
int sip_register_remove(sip_stack* stack, int rid);

// Authentication -------------------------------------------------------------------
// Re-sends the request that `challenge` (a 401 or 407 event) answered, with an
// Authorization or Proxy-Authorization computed from the challenge (MD5, qop=auth when
// offered), a new branch and CSeq + 1. Works for REGISTER, INVITE, requests inside a
// dialog and requests outside one. 0, or -1 (no challenge, unknown request).
int sip_authenticate(sip_stack* stack, const sip_event* challenge, const sip_credentials* creds);

// INVITE as client -------------------------------------------------------------------
// Builds an INVITE to `to` from `from` (a From tag is added), with a Route `route`
// when given (";lr" added when missing) and a Subject when given.
int sip_call_build_initial_invite(sip_stack* stack, const char* to, const char* from,
                                  const char* route, const char* subject,
                                  osip_message_t** invite);
// Sends it and creates the call; returns the cid, or -1.
int sip_call_send_initial_invite(sip_stack* stack, osip_message_t* invite);
// Sends the call's last INVITE again as a new transaction (CSeq + 1, a new branch, the
// credentials of the last one dropped) after a final answer that asks for it: to `target`
// as its request URI when one is given (a redirection), with each header of `headers`
// (name, value) set to that value. The early dialog of the last INVITE ends. A
// redirection is given up when nothing answers it within the redirect_answer_ms option.
// 0 or -1.
int sip_call_resend_invite(sip_stack* stack, int cid, const char* target,
                           const std::vector<std::pair<std::string, std::string>>& headers);
// The ACK for the call's 2xx; the stack keeps the ACK sent and repeats it for every
// retransmitted 2xx.
int sip_call_build_ack(sip_stack* stack, int did, osip_message_t** ack);
int sip_call_send_ack(sip_stack* stack, int did, osip_message_t* ack);
// A request inside the dialog: INFO, MESSAGE, REFER, NOTIFY, OPTIONS, UPDATE, or INVITE
// for a re-INVITE (BYE goes through sip_call_terminate).
int sip_call_build_request(sip_stack* stack, int did, const char* method, osip_message_t** req);
// Returns the tid of the new transaction, or -1.
int sip_call_send_request(sip_stack* stack, int did, osip_message_t* req);
// Ends the call as its state requires: before any 1xx the CANCEL is held until the
// first 1xx arrives; after a 1xx, CANCEL; once confirmed, BYE; an incoming call not
// yet answered is declined with 603. A 2xx that arrives after this is ACKed and
// followed by a BYE. 0 or -1 (unknown call).
int sip_call_terminate(sip_stack* stack, int cid, int did);

// Requests outside a dialog ------------------------------------------------------------
int sip_request_build(sip_stack* stack, const char* method, const char* to, const char* from,
                      const char* route, osip_message_t** req);
// Returns the tid, or -1.
int sip_request_send(sip_stack* stack, osip_message_t* req);

// Answers (to any request the stack reported with a tid) -----------------------------
// Builds the answer with the request's Via, From, To (with the dialog's tag), Call-ID
// and CSeq, and a Contact for dialog-creating answers.
int sip_answer_build(sip_stack* stack, int tid, int status, osip_message_t** answer);
// Sends it (built with `status` when `answer` is null). A 2xx to SUBSCRIBE creates the
// subscription and returns its nid; otherwise 0. -1 on failure.
int sip_answer_send(sip_stack* stack, int tid, int status, osip_message_t* answer);

// Incoming subscriptions ---------------------------------------------------------------
// A NOTIFY inside the subscription with Event copied from the SUBSCRIBE and a
// Subscription-State `state` ("active", "pending" or "terminated").
int sip_notify_build(sip_stack* stack, int nid, const char* state, osip_message_t** notify);
int sip_notify_send(sip_stack* stack, int nid, osip_message_t* notify); // tid or -1
