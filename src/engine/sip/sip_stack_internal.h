// Internal state of the SIP stack, shared by its files. Everything here is touched only
// with the stack's lock held.
#pragma once

#include "engine/sip/sip_stack.h"
#include "engine/sip/udp_transport.h"

#include <osip2/osip.h>
#include <osip2/osip_dialog.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sip_registration {
    int rid = 0;
    osip_message_t* last = nullptr; // the last REGISTER sent (or built first)
    int expires = 0;
    std::string dest_host;          // where the REGISTER went: keep-alives go there
    int dest_port = 0;
    int64_t refresh_at = 0;         // 0: no refresh due
};

struct sip_call {
    int cid = 0;
    bool outgoing = true;
    osip_message_t* invite = nullptr;   // the last INVITE we sent, or the one received
    int ict_id = 0;                     // current client INVITE transaction
    int ist_id = 0;                     // server INVITE transaction (incoming call)
    osip_dialog_t* dialog = nullptr;
    std::string local_tag;              // To tag of our answers (incoming call)
    osip_message_t* ack = nullptr;      // the ACK sent for the 2xx, repeated on retransmits
    std::string ack_host;
    int ack_port = 0;
    // Where the INVITE went: its 2xx, repeated after the transaction ended, comes from there.
    std::string invite_host;
    int invite_port = 0;
    // Where an incoming call's INVITE came from (the proxy, or a caller who reached us
    // directly): its CANCEL and the caller's requests come from there too.
    std::string caller_host;
    int caller_port = 0;
    bool got_provisional = false;
    bool got_final = false;
    bool confirmed = false;
    bool cancel_pending = false;
    bool terminated = false;            // hung up locally
    bool closed = false;                // BYE sent or received, or the INVITE failed
    bool release_now = false;           // refused before any dialog was confirmed: nothing to linger for
    int64_t idle_since = 0;             // when the last transaction of a closed call ended
    // A redirection followed: when it is given up unless something answered (real time,
    // like the transaction timers; 0: none).
    int64_t answer_deadline = 0;
    // Our 2xx to an incoming INVITE, repeated (T1 doubling up to T2) until the ACK comes
    // or 64 * T1 pass; real time, like the transaction timers.
    osip_message_t* answer_2xx = nullptr;
    std::string answer_host;
    int answer_port = 0;
    int64_t retx_next = 0;
    int retx_interval = 0;
    int64_t retx_deadline = 0;
};

struct sip_subscription {
    int nid = 0;
    osip_dialog_t* dialog = nullptr;
    std::string event;
};

struct sip_stack {
    sip_stack_options options;
    std::recursive_mutex lock;
    osip_t* osip = nullptr;
    udp_transport transport;
    bool listening = false;

    std::thread thread;
    std::atomic<bool> stop{false};
    int wake_pipe[2] = {-1, -1};

    std::mutex events_lock;
    std::deque<sip_event*> events;

    std::vector<std::unique_ptr<sip_registration>> registrations;
    std::vector<std::unique_ptr<sip_call>> calls;
    std::vector<std::unique_ptr<sip_subscription>> subscriptions;
    std::vector<osip_transaction_t*> garbage; // killed transactions, freed outside osip
    // Transactions by id and by matching key (RFC 3261, 17.1.3 and 17.2.3), so that every
    // datagram and every answer finds its transaction in constant time, however many
    // there are (oSIP's own search walks its lists).
    std::unordered_map<int, osip_transaction_t*> by_tid;
    std::unordered_map<std::string, osip_transaction_t*> by_key;
    std::unordered_map<osip_transaction_t*, std::string> key_of;
    // Where each client transaction's request went: only an answer from there belongs to
    // it (anyone else's is dropped as a stray answer is).
    std::unordered_map<osip_transaction_t*, std::pair<std::string, int>> sent_to;
    // Where each server transaction's request came from.
    std::unordered_map<osip_transaction_t*, std::pair<std::string, int>> received_from;
    // Server INVITE transactions that refused a new call, oldest first: only the newest
    // few wait out their timers for the caller's ACK; older ones are dropped, so that a
    // flood of INVITEs holds a bounded amount of state.
    std::deque<int> declined;
    // The answer being taken from the socket, and where it came from: its events record
    // the sender (answers are run through their transaction as they arrive, one at a time).
    const osip_message_t* rx_answer = nullptr;
    std::string rx_host;
    int rx_port = 0;
    int next_id = 1;
    int64_t next_keepalive = 0;
    bool pending_work = false;
    bool executing = false;
};

// sip_stack.cpp
int64_t stack_now(sip_stack* s);
void stack_push_event(sip_stack* s, sip_event* ev);
// A new event with copies of the messages; an answer just received carries its sender.
sip_event* stack_new_event(sip_stack* s, sip_event_type type, const osip_message_t* request,
                           const osip_message_t* response);
// Starts a client transaction for `req` (taking ownership); returns its id or -1.
int stack_send_request(sip_stack* s, osip_message_t* req, int cid, int rid, int nid);
// Sends a message outside any transaction (ACK for a 2xx); takes no ownership.
int stack_send_direct(sip_stack* s, osip_message_t* msg);
// Runs every pending transaction event, repeating while new ones appear.
void stack_execute(sip_stack* s);
osip_transaction_t* stack_find_transaction(sip_stack* s, int tid);
// Takes a transaction out of oSIP and the index (it sends nothing more); freed later.
void stack_drop_transaction(sip_stack* s, osip_transaction_t* tr);
sip_call* stack_find_call(sip_stack* s, int cid);
sip_registration* stack_find_registration(sip_stack* s, int rid);
sip_subscription* stack_find_subscription(sip_stack* s, int nid);
std::string stack_local_ip_toward(sip_stack* s, const char* host);
// Whether a datagram from `from_host`:`from_port` (numeric, as the socket gives it) came
// from host:port (5060 when 0; a name by the address it was looked up to).
bool stack_sent_from(sip_stack* s, const char* from_host, int from_port, const char* host, int port);

// sip_message.cpp: building blocks of requests and answers.
std::string sip_new_branch();
std::string sip_new_tag();
std::string sip_new_call_id(const std::string& host);
// Adds the topmost Via "SIP/2.0/UDP ip:port;rport;branch=...".
void sip_message_add_via(sip_stack* s, osip_message_t* msg, const char* local_ip);
// Replaces the topmost Via's branch by a new one.
void sip_message_renew_branch(osip_message_t* msg);
void sip_message_add_common(sip_stack* s, osip_message_t* msg); // Max-Forwards, User-Agent
int sip_message_build_request(sip_stack* s, const char* method, const char* to,
                              const char* from, const char* route, osip_message_t** out);
// Where an answer goes: the topmost Via's received and rport, else its host and port.
bool sip_message_response_destination(const osip_message_t* msg, std::string& host, int& port);
// Host and port a request goes to: the first loose Route, else the request URI.
bool sip_message_next_hop(const osip_message_t* msg, std::string& host, int& port);
// Host and port the dialog's requests go to: its route set's first hop, else its remote
// target (the far end's Contact).
bool sip_dialog_next_hop(const osip_dialog_t* dialog, std::string& host, int& port);
// Builds a request inside `dialog`; `cseq` 0 takes the dialog's next one.
int sip_message_build_in_dialog(sip_stack* s, osip_dialog_t* dialog, const char* method,
                                int cseq, osip_message_t** out);
int sip_message_build_answer(sip_stack* s, const osip_message_t* request, int status,
                             const char* to_tag, osip_message_t** out);
void sip_message_set_contact(sip_stack* s, osip_message_t* msg, const char* user);
void sip_message_remove_headers(osip_message_t* msg, const char* name);

// An incoming call refused with a final answer >= 300 on server transaction `tid`:
// keeps the number of such transactions waiting for their ACK bounded.
void stack_note_declined(sip_stack* s, int tid);
// New incoming INVITEs still waiting for the application's answer; past a few more,
// further INVITEs are refused at once without reaching it.
constexpr int SIP_STACK_MAX_UNANSWERED_CALLS = 32;
constexpr size_t SIP_STACK_MAX_DECLINED = 32;

// A request from the far end belongs to `dialog` only when its Call-ID, its From tag
// (the remote tag) and its To tag (our tag) all match: oSIP's own match forgives a wrong
// To tag, which let a forged BYE end a call.
bool sip_dialog_matches_request(const osip_dialog_t* dialog, const osip_message_t* req);

// sip_digest.cpp
// Adds the Authorization (401) or Proxy-Authorization (407) header that answers the
// challenge in `response` for `request`. 0 or -1.
int sip_digest_authorize(osip_message_t* request, const osip_message_t* response,
                         const sip_credentials* creds);

// sip_call.cpp: the call side of the transaction callbacks.
void call_on_ict_message(sip_stack* s, int type, osip_transaction_t* tr, osip_message_t* msg);
void call_on_ict_killed(sip_stack* s, osip_transaction_t* tr);
// An answer no transaction takes, from `host`:`port`.
void call_on_stray_response(sip_stack* s, osip_message_t* response, const char* host, int port);
void call_on_ack(sip_stack* s, osip_message_t* ack);
void call_on_invite_received(sip_stack* s, osip_transaction_t* tr, osip_message_t* invite);
bool call_on_request_in_dialog(sip_stack* s, osip_transaction_t* tr, osip_message_t* req);
// Whether `req`, from `host`:`port`, may be taken: a request of a call (inside its dialog,
// its ACK or CANCEL) only from the proxy (where a registration goes), the hop the call's
// INVITE went to or came from, or the dialog's next hop; any request of no call may.
bool call_request_from_its_hop(sip_stack* s, const osip_message_t* req, const char* host, int port);
// Starts the lookup of the dialog's next hop when it is a name not yet known, so that the
// far end's first request finds it known.
void call_look_up_next_hop(sip_stack* s, const sip_call* c);
void call_on_cancel(sip_stack* s, osip_transaction_t* tr, osip_message_t* cancel);
void call_on_nict_answer(sip_stack* s, osip_transaction_t* tr, osip_message_t* response, bool timeout);
void call_release_idle(sip_stack* s);
// Repeats pending 2xx answers; returns the ms until the next one is due (-1: none).
int64_t call_run_retransmissions(sip_stack* s);
// Gives up followed redirections that nothing answered in time; returns the ms until the
// next is due (-1: none).
int64_t call_run_deadlines(sip_stack* s);
void call_start_2xx_retransmission(sip_stack* s, sip_call* c, const osip_message_t* answer);
int64_t stack_real_now();
void call_free(sip_call* c);

// sip_register.cpp
void register_on_answer(sip_stack* s, osip_transaction_t* tr, osip_message_t* response, bool timeout);
void register_run_timers(sip_stack* s);
void register_free(sip_registration* r);

// sip_subscription.cpp
void subscription_on_subscribe(sip_stack* s, osip_transaction_t* tr, osip_message_t* req);
int subscription_on_answer_sent(sip_stack* s, const osip_message_t* subscribe, osip_message_t* answer);
void subscription_free(sip_subscription* sub);
