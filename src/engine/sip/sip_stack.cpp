/*
 * Drives oSIP's transaction machines over a UDP transport and turns what they report into calls to
 * the call, registration and subscription code, or into events queued for the application.
 * thread_main sleeps on the socket and a wake pipe; a datagram goes to on_datagram, which finds or
 * creates its transaction and queues the message on it, and stack_execute runs the machines, which
 * call back into the cb_ functions. Requests enter by stack_send_request, answers by
 * sip_answer_send. The stack's state is guarded by s->lock, which functions take again while
 * already holding it, so it must be recursive; the event queue has a lock of its own. Listening
 * starts the thread, and stopping joins it before the socket is closed.
 */
#include "engine/sip/sip_stack_internal.h"

#include "engine/sip/sip_log.h"
#include "engine/sip/sip_trace.h"

#include <osip2/osip_time.h>
#include <osipparser2/osip_parser.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Works because sip_stack_new stores the stack as the application context of its osip_t, which
// oSIP keeps in each transaction's config. The callbacks do nothing when this gives null.
sip_stack* stack_of(osip_transaction_t* tr)
{
    return tr != nullptr && tr->config != nullptr
               ? static_cast<sip_stack*>(osip_get_application_context(static_cast<osip_t*>(tr->config)))
               : nullptr;
}

// The three reserved pointer slots carry plain ids (call, registration, notification) cast to
// pointers, written by stack_send_request. An id rather than an object's address means that a
// transaction outliving its call finds nothing in stack_find_call instead of touching freed
// memory. Zero means that it belongs to none.
int tr_cid(osip_transaction_t* tr) { return int(reinterpret_cast<intptr_t>(tr->reserved1)); }
int tr_rid(osip_transaction_t* tr) { return int(reinterpret_cast<intptr_t>(tr->reserved2)); }
int tr_nid(osip_transaction_t* tr) { return int(reinterpret_cast<intptr_t>(tr->reserved3)); }

// Replaces oSIP's timer lengths by those of the stack's T1 and T4. With T1 at 500 ms, B, F, H, J
// and D are all 32000 ms; with T1 at 100 ms they are 6400. D alone is capped, so a T1 of 1000 ms
// gives 64000 for the others and still 32000 for D.
void set_timers(sip_stack* s, osip_transaction_t* tr)
{
    const int t1 = s->options.t1_ms;
    const int t4 = s->options.t4_ms;
    const int d = std::min(32000, 64 * t1);
    // oSIP2 arms the first timers at creation with its defaults: re-arm them.
    auto rearm = [](struct timeval& start, int ms) {
        // A start that is not set belongs to a timer that is not running and has to stay so. The
        // field holds the moment of expiry, hence now plus the length.
        if (osip_timerisset(&start)) {
            osip_gettimeofday(&start, nullptr);
            add_gettimeofday(&start, ms);
        }
    };
    if (tr->ict_context != nullptr) {
        tr->ict_context->timer_a_length = t1;
        tr->ict_context->timer_b_length = 64 * t1;
        tr->ict_context->timer_d_length = d;
        rearm(tr->ict_context->timer_a_start, t1);
        rearm(tr->ict_context->timer_b_start, 64 * t1);
    }
    if (tr->nict_context != nullptr) {
        tr->nict_context->timer_e_length = t1;
        tr->nict_context->timer_f_length = 64 * t1;
        tr->nict_context->timer_k_length = t4;
        rearm(tr->nict_context->timer_e_start, t1);
        rearm(tr->nict_context->timer_f_start, 64 * t1);
    }
    // Only lengths are set on the server side: these timers start later in the transaction's life,
    // once a final answer is out, and take the length found then.
    if (tr->ist_context != nullptr) {
        tr->ist_context->timer_g_length = t1;
        tr->ist_context->timer_h_length = 64 * t1;
        tr->ist_context->timer_i_length = t4;
    }
    if (tr->nist_context != nullptr)
        tr->nist_context->timer_j_length = 64 * t1;
}

// The key that matches a message to its transaction: the topmost Via's branch with the
// CSeq method (and, on the server side, the Via's sent-by; an ACK matches its INVITE).
// Requests from RFC 2543 peers, without the magic cookie, are matched by Call-ID, CSeq
// number, From tag and sent-by.
std::string transaction_key(const osip_message_t* msg, bool server)
{
    auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
    // No key can be made without a Via or a CSeq method. index_add never stores an empty key, so
    // index_find finds nothing for such a message.
    if (via == nullptr || msg->cseq == nullptr || msg->cseq->method == nullptr)
        return {};
    std::string method = msg->cseq->method;
    if (server && method == "ACK")
        method = "INVITE";
    osip_generic_param_t* branch = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch);
    // The prefix keeps both sides apart when the stack sends a request to itself. An INVITE from
    // pbx with branch z9hG4bKabc and no port in its Via gives "s|INVITE|pbx:5060|z9hG4bKabc", the
    // same as with port 5060 written out; the sending side's key is "c|INVITE|z9hG4bKabc". The
    // method has to be part of it because a CANCEL carries the branch of the INVITE it cancels.
    std::string key = server ? "s|" : "c|";
    key += method;
    if (server) {
        key += '|';
        key += via->host != nullptr ? via->host : "";
        key += ':';
        key += via->port != nullptr ? via->port : "5060";
    }
    key += '|';
    if (branch != nullptr && branch->gvalue != nullptr && std::strncmp(branch->gvalue, "z9hG4bK", 7) == 0) {
        key += branch->gvalue;
        return key;
    }
    osip_generic_param_t* tag = nullptr;
    if (msg->from != nullptr)
        osip_from_get_tag(msg->from, &tag);
    // Missing parts are left empty instead of failing, so such a request still gets a key that its
    // retransmissions repeat.
    key += "2543|";
    key += msg->call_id != nullptr && msg->call_id->number != nullptr ? msg->call_id->number : "";
    key += '@';
    key += msg->call_id != nullptr && msg->call_id->host != nullptr ? msg->call_id->host : "";
    key += '|';
    key += msg->cseq->number != nullptr ? msg->cseq->number : "";
    key += '|';
    key += tag != nullptr && tag->gvalue != nullptr ? tag->gvalue : "";
    return key;
}

void index_add(sip_stack* s, osip_transaction_t* tr, const osip_message_t* msg, bool server)
{
    s->by_tid[tr->transactionid] = tr;
    std::string key = transaction_key(msg, server);
    if (key.empty())
        return;
    // by_key copies the key before it is moved into key_of. key_of lets index_remove find the
    // entry without having the message again.
    s->by_key[key] = tr;
    s->key_of[tr] = std::move(key);
}

// Everything stored under the transaction's pointer has to go here: a later transaction may be
// allocated at the same address and would inherit the old one's destination or sender.
void index_remove(sip_stack* s, osip_transaction_t* tr)
{
    s->by_tid.erase(tr->transactionid);
    s->sent_to.erase(tr);
    s->received_from.erase(tr);
    auto k = s->key_of.find(tr);
    if (k == s->key_of.end())
        return;
    auto it = s->by_key.find(k->second);
    // A newer transaction may have taken over the same key since; its entry must survive the
    // removal of the older one.
    if (it != s->by_key.end() && it->second == tr)
        s->by_key.erase(it);
    s->key_of.erase(k);
}

osip_transaction_t* index_find(sip_stack* s, const osip_message_t* msg, bool server)
{
    auto it = s->by_key.find(transaction_key(msg, server));
    return it != s->by_key.end() ? it->second : nullptr;
}


// Called by oSIP for each message a transaction sends, retransmissions included. A negative result
// makes oSIP report a transport error, which comes back through cb_transport_error. When oSIP
// names no host, a response goes where its Via says and a request to its next hop.
int cb_send(osip_transaction_t* tr, osip_message_t* msg, char* host, int port, int)
{
    sip_stack* s = stack_of(tr);
    if (s == nullptr)
        return -1;
    std::string h;
    int p = port;
    if (host != nullptr && *host != 0) {
        h = host;
    } else {
        bool ok = MSG_IS_RESPONSE(msg) ? sip_message_response_destination(msg, h, p)
                                       : sip_message_next_hop(msg, h, p);
        if (!ok)
            return -1;
    }
    if (p <= 0)
        p = 5060;
    int rc = udp_transport_send(&s->transport, msg, h.c_str(), p);
    // Noted whatever the send returned, since on_datagram accepts answers to the request only from
    // this destination. A retransmission that goes elsewhere replaces the earlier one.
    if (MSG_IS_REQUEST(msg)) {
        s->sent_to[tr] = {h, p};
        if (MSG_IS_INVITE(msg))
            if (sip_call* c = stack_find_call(s, tr_cid(tr))) {
                c->invite_host = h;
                c->invite_port = p;
            }
    }
    if (rc == 0 && MSG_IS_REQUEST(msg) && MSG_IS_REGISTER(msg)) {
        if (sip_registration* r = stack_find_registration(s, tr_rid(tr))) {
            r->dest_host = h;
            r->dest_port = p;
        }
    }
    return rc;
}

sip_event_type message_answer_type(int code)
{
    return code >= 200 && code < 300 ? SIP_EVENT_MESSAGE_ANSWERED : SIP_EVENT_MESSAGE_REQUESTFAILURE;
}

// Answers to requests that belong to no call and no registration.
void nict_answer(sip_stack* s, osip_transaction_t* tr, osip_message_t* response, bool timeout)
{
    // The registration is asked first, then the call; a request with neither id falls through and
    // becomes an event for the application.
    if (tr_rid(tr) > 0) {
        register_on_answer(s, tr, response, timeout);
        return;
    }
    if (tr_cid(tr) > 0) {
        call_on_nict_answer(s, tr, response, timeout);
        return;
    }
    // Provisional answers give no event. A timeout comes with a null response, so it must be
    // tested before the status is read, here and below.
    if (!timeout && response != nullptr && response->status_code < 200)
        return;
    sip_event_type type = timeout ? SIP_EVENT_MESSAGE_REQUESTFAILURE
                                  : message_answer_type(response->status_code);
    // This replaces the type for success, failure and timeout alike: whoever reads the event tells
    // them apart by its response, which is absent after a timeout.
    if (tr_nid(tr) > 0)
        type = SIP_EVENT_NOTIFICATION_ANSWERED;
    sip_event* ev = stack_new_event(s, type, tr->orig_request, timeout ? nullptr : response);
    ev->tid = tr->transactionid;
    ev->nid = tr_nid(tr);
    stack_push_event(s, ev);
}

// Methods handed to the application when they arrive outside a dialog; others are answered 501.
// nist_request deals with CANCEL, SUBSCRIBE and BYE before it looks here, so they need no entry.
bool is_known_method(const char* m)
{
    static const char* known[] = {"OPTIONS", "MESSAGE", "INFO", "REFER", "NOTIFY", "UPDATE", "PUBLISH"};
    for (const char* k : known)
        if (std::strcmp(m, k) == 0)
            return true;
    return false;
}

// A tag in To is put there by the answering side, so a request that has one claims to belong to an
// existing dialog.
bool has_to_tag(const osip_message_t* msg)
{
    osip_generic_param_t* tag = nullptr;
    return msg->to != nullptr && osip_to_get_tag(msg->to, &tag) == 0 && tag != nullptr
           && tag->gvalue != nullptr;
}

// Runs inside a callback of oSIP, with the lock held and usually a pass of stack_execute under
// way. sip_answer_send locks again and queues the answer, and its nested stack_execute returns at
// once, leaving the work to the running pass.
void answer_now(sip_stack* s, osip_transaction_t* tr, int status)
{
    sip_answer_send(s, tr->transactionid, status, nullptr);
}

// The order of the tests matters. SUBSCRIBE comes before the To tag test because it may open a
// subscription or renew one, and its handler takes both. After that test, a BYE can no longer
// match any dialog and gets 481. A request that ends as an event stays unanswered until the
// application calls sip_answer_send with the event's tid.
void nist_request(sip_stack* s, osip_transaction_t* tr, osip_message_t* req)
{
    const char* m = req->sip_method != nullptr ? req->sip_method : "";
    if (std::strcmp(m, "CANCEL") == 0) {
        call_on_cancel(s, tr, req);
        return;
    }
    if (std::strcmp(m, "SUBSCRIBE") == 0) {
        subscription_on_subscribe(s, tr, req);
        return;
    }
    if (has_to_tag(req)) {
        if (!call_on_request_in_dialog(s, tr, req))
            answer_now(s, tr, 481);
        return;
    }
    if (std::strcmp(m, "BYE") == 0) {
        answer_now(s, tr, 481);
        return;
    }
    if (!is_known_method(m)) {
        sip_log(SIP_LOG_WARNING, "Unsupported request received: %s\n", m);
        answer_now(s, tr, 501);
        return;
    }
    sip_event* ev = stack_new_event(s, SIP_EVENT_MESSAGE_NEW, req, nullptr);
    ev->tid = tr->transactionid;
    stack_push_event(s, ev);
}

// sip_stack_new registers this one function for all message callbacks of oSIP, so types that need
// no action, such as those for messages sent, arrive here too and fall to the default.
void cb_message(int type, osip_transaction_t* tr, osip_message_t* msg)
{
    sip_stack* s = stack_of(tr);
    if (s == nullptr)
        return;
    switch (type) {
    case OSIP_ICT_STATUS_1XX_RECEIVED:
    case OSIP_ICT_STATUS_2XX_RECEIVED:
    case OSIP_ICT_STATUS_2XX_RECEIVED_AGAIN:
    case OSIP_ICT_STATUS_3XX_RECEIVED:
    case OSIP_ICT_STATUS_4XX_RECEIVED:
    case OSIP_ICT_STATUS_5XX_RECEIVED:
    case OSIP_ICT_STATUS_6XX_RECEIVED:
    case OSIP_ICT_STATUS_TIMEOUT:
        call_on_ict_message(s, type, tr, msg);
        break;
    case OSIP_IST_INVITE_RECEIVED:
        call_on_invite_received(s, tr, msg);
        break;
    case OSIP_NICT_STATUS_1XX_RECEIVED:
    case OSIP_NICT_STATUS_2XX_RECEIVED:
    case OSIP_NICT_STATUS_3XX_RECEIVED:
    case OSIP_NICT_STATUS_4XX_RECEIVED:
    case OSIP_NICT_STATUS_5XX_RECEIVED:
    case OSIP_NICT_STATUS_6XX_RECEIVED:
        nict_answer(s, tr, msg, false);
        break;
    case OSIP_NICT_STATUS_TIMEOUT:
        nict_answer(s, tr, nullptr, true);
        break;
    case OSIP_NIST_REGISTER_RECEIVED:
    case OSIP_NIST_BYE_RECEIVED:
    case OSIP_NIST_OPTIONS_RECEIVED:
    case OSIP_NIST_INFO_RECEIVED:
    case OSIP_NIST_CANCEL_RECEIVED:
    case OSIP_NIST_NOTIFY_RECEIVED:
    case OSIP_NIST_SUBSCRIBE_RECEIVED:
    case OSIP_NIST_UNKNOWN_REQUEST_RECEIVED:
        nist_request(s, tr, msg);
        break;
    default:
        break;
    }
}

void cb_kill(int type, osip_transaction_t* tr)
{
    sip_stack* s = stack_of(tr);
    if (s == nullptr)
        return;
    // The call is told first, while the transaction can still be found by its id;
    // stack_drop_transaction then takes it out of the indexes.
    if (type == OSIP_ICT_KILL_TRANSACTION)
        call_on_ict_killed(s, tr);
    stack_drop_transaction(s, tr);
}

// A client transaction that cannot send is treated as timed out, so that its owner learns of it
// now and not after 64 times T1. On the server side the error is only logged.
void cb_transport_error(int type, osip_transaction_t* tr, int)
{
    sip_stack* s = stack_of(tr);
    if (s == nullptr)
        return;
    sip_log(SIP_LOG_WARNING, "transport error on transaction %d\n", tr->transactionid);
    if (type == OSIP_ICT_TRANSPORT_ERROR)
        call_on_ict_message(s, OSIP_ICT_STATUS_TIMEOUT, tr, nullptr);
    else if (type == OSIP_NICT_TRANSPORT_ERROR)
        nict_answer(s, tr, nullptr, true);
}

// To be called only while no oSIP machine is running, as a transaction lands in the garbage from
// within its own callbacks. osip_transaction_free2 leaves oSIP's lists alone, which is right here
// because stack_drop_transaction has already taken the transaction off them.
void free_garbage(sip_stack* s)
{
    for (osip_transaction_t* tr : s->garbage)
        osip_transaction_free2(tr);
    s->garbage.clear();
}

// Runs on the stack's thread with the lock held. The parsed event owns its message, and every path
// out of here either hands the event to a transaction, which frees it later, or frees it itself;
// after the handover it must not be touched.
void on_datagram(void* user, char* text, int length, const char* host, int port)
{
    auto* s = static_cast<sip_stack*>(user);
    osip_event_t* evt = osip_parse(text, static_cast<size_t>(length));
    if (evt == nullptr || evt->sip == nullptr) {
        sip_log(SIP_LOG_WARNING, "could not parse message\n");
        if (evt != nullptr)
            osip_event_free(evt);
        return;
    }
    osip_message_t* msg = evt->sip;
    if (msg->from == nullptr || msg->to == nullptr || msg->call_id == nullptr || msg->cseq == nullptr
        || osip_list_size(&msg->vias) == 0) {
        sip_log(SIP_LOG_WARNING, "could not parse message\n");
        osip_event_free(evt);
        return;
    }
    // Records the real sender in the topmost Via, so that answers find their way back through an
    // address translator. Host, port and branch of the Via, which make the transaction's key, are
    // not altered by it.
    if (MSG_IS_REQUEST(msg))
        osip_message_fix_last_via_header(msg, host, port);
    sip_trace_received(msg);

    if (MSG_IS_RESPONSE(msg)) {
        // Run through its transaction at once, so that the events it gives know its sender.
        s->rx_answer = msg;
        s->rx_host = host;
        s->rx_port = port;
        osip_transaction_t* tr = index_find(s, msg, false);
        const auto sent = tr != nullptr ? s->sent_to.find(tr) : s->sent_to.end();
        if (sent != s->sent_to.end() && !stack_sent_from(s, host, port, sent->second.first.c_str(), sent->second.second)) {
            // Anyone who reaches the port can answer in the request's name: only the answer
            // of where the request went belongs to it.
            sip_log(SIP_LOG_WARNING, "Answer from %s:%d to a request sent to %s:%d dropped\n", host, port,
                    sent->second.first.c_str(), sent->second.second);
            osip_event_free(evt);
        } else if (tr != nullptr) {
            // Adding the event only queues it; the machine runs in stack_execute, while rx_answer
            // still points to this message.
            osip_transaction_add_event(tr, evt);
            stack_execute(s);
        } else {
            call_on_stray_response(s, msg, host, port);
            osip_event_free(evt);
        }
        // The message may be freed by now. Left in place, the pointer could equal that of a later
        // message at the same address, and stack_new_event would give that one this sender.
        s->rx_answer = nullptr;
        return;
    }
    if (!call_request_from_its_hop(s, msg, host, port)) {
        // Anyone who reaches the port can copy a call's Call-ID and tags: a request of the
        // call from anywhere but its hops is dropped unanswered, as a stray datagram is.
        sip_log(SIP_LOG_WARNING, "%s from %s:%d, not a hop of its call, dropped\n",
                msg->sip_method != nullptr ? msg->sip_method : "request", host, port);
        osip_event_free(evt);
        return;
    }
    if (osip_transaction_t* tr = index_find(s, msg, true)) {
        osip_transaction_add_event(tr, evt); // a retransmission, or an ACK for a non-2xx final answer
        return;
    }
    // The ACK for a 2xx has a branch of its own and so matches no transaction above. It goes
    // straight to the call, and since an ACK is never answered, no transaction is made for it.
    if (MSG_IS_ACK(msg)) {
        call_on_ack(s, msg);
        osip_event_free(evt);
        return;
    }
    osip_transaction_t* tr = osip_create_transaction(s->osip, evt);
    if (tr == nullptr) {
        osip_event_free(evt);
        return;
    }
    // Indexed before the next datagram is read: a retransmission received in the same round must
    // find this transaction instead of creating a second one. The machine itself runs at the end
    // of the round, in thread_main.
    index_add(s, tr, msg, true);
    s->received_from[tr] = {host, port};
    set_timers(s, tr);
    osip_transaction_add_event(tr, evt);
}

// Compares the fields one by one because the structures also hold padding, and for IPv6 a flow
// label and scope, which may differ for the same endpoint. An IPv4 address and its IPv6-mapped
// form count as different.
bool same_endpoint(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

int64_t steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each round works out under the lock how long it may sleep, sleeps without the lock so that other
// threads can use the stack, then takes it again to read datagrams, run timers and execute the
// machines. Whoever creates work that is due sooner must call sip_stack_wakeup, as the wait is
// already fixed by then.
void thread_main(sip_stack* s)
{
    while (!s->stop) {
        const int idle = s->options.idle_wait_ms;
        int wait = idle;
        int sock = -1;
        {
            std::lock_guard guard(s->lock);
            struct timeval tv{idle / 1000, 0};
            osip_timers_gettimeout(s->osip, &tv);
            int64_t osip_ms = int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
            wait = int(std::clamp<int64_t>(osip_ms, 0, idle));
            int64_t now = stack_now(s);
            // Takes a moment on the clock of stack_now, zero meaning none. With a wait of 1000 at
            // moment 10000, a due time of 10300 shortens it to 300, and one already past makes it
            // 0.
            auto consider = [&](int64_t due) {
                if (due > 0)
                    wait = int(std::clamp<int64_t>(std::min<int64_t>(wait, due - now), 0, idle));
            };
            for (auto& r : s->registrations)
                consider(r->refresh_at);
            if (s->options.keepalive_ms > 0)
                consider(s->next_keepalive);
            // Unlike the due times above, these two return a remaining wait, negative for none, so
            // now is not subtracted.
            for (const int64_t due : {call_run_retransmissions(s), call_run_deadlines(s)})
                if (due >= 0)
                    wait = int(std::min<int64_t>(wait, due));
            sock = s->transport.sock;
        }
        pollfd fds[2] = {{s->wake_pipe[0], POLLIN, 0}, {sock, POLLIN, 0}};
        if (s->options.on_sleep)
            s->options.on_sleep(true);
        poll(fds, sock >= 0 ? 2 : 1, wait);
        if (s->options.on_sleep)
            s->options.on_sleep(false);
        if (fds[0].revents & POLLIN) {
            char buf[64];
            // The pipe does not block, so the loop ends once it is empty. Any number of wakeups
            // since the last round count as one.
            while (read(s->wake_pipe[0], buf, sizeof buf) > 0) {
            }
        }
        std::lock_guard guard(s->lock);
        // Looked at again under the lock because sip_stack_unlisten may have asked for the end
        // during the sleep.
        if (s->stop)
            break;
        // At most 64 datagrams are read in a round, so that a steady stream cannot hold up the
        // timers. What is left makes the next poll return at once.
        for (int i = 0; i < 64 && s->transport.sock >= 0; ++i)
            if (udp_transport_receive(&s->transport, on_datagram, s) != 0)
                break;
        // The timer functions only queue timeout events on the transactions, so stack_execute
        // comes last and handles them in the same round.
        osip_timers_ict_execute(s->osip);
        osip_timers_ist_execute(s->osip);
        osip_timers_nict_execute(s->osip);
        osip_timers_nist_execute(s->osip);
        osip_retransmissions_execute(s->osip);
        register_run_timers(s);
        call_release_idle(s);
        stack_execute(s);
    }
}

} // namespace

int64_t stack_real_now() { return steady_ms(); }

// Due times of registrations and the keepalive are on this clock, which options.clock can replace.
// oSIP's own timers, armed in set_timers, keep to oSIP's clock.
int64_t stack_now(sip_stack* s) { return s->options.clock ? s->options.clock() : steady_ms(); }

// Clones both messages because oSIP frees the originals with their transaction while the event may
// still wait in the queue. The caller owns the event until it passes it to stack_push_event.
sip_event* stack_new_event(sip_stack* s, sip_event_type type, const osip_message_t* request,
                           const osip_message_t* response)
{
    auto* ev = new sip_event;
    ev->type = type;
    if (request != nullptr)
        osip_message_clone(request, &ev->request);
    if (response != nullptr) {
        osip_message_clone(response, &ev->response);
        // The sender is known only for the very message on_datagram is handling, so the pointers
        // are compared. In other events source_host stays empty, and sip_stack_event_from is false
        // for them.
        if (response == s->rx_answer) {
            ev->source_host = s->rx_host;
            ev->source_port = s->rx_port;
        }
        std::snprintf(ev->textinfo, sizeof ev->textinfo, "%d %s", response->status_code,
                      response->reason_phrase ? response->reason_phrase : "");
    } else {
        std::snprintf(ev->textinfo, sizeof ev->textinfo, "%s", sip_event_type_name(type));
    }
    return ev;
}

// Hands the event over to the queue. It then belongs to whoever takes it with sip_event_get, or is
// freed by sip_stack_free.
void stack_push_event(sip_stack* s, sip_event* ev)
{
    std::lock_guard guard(s->events_lock);
    s->events.push_back(ev);
}

// Callbacks send answers and requests, which leads back here; the flag keeps the machines from
// being entered twice. Nested callers therefore set pending_work first, which makes the running
// pass go round again. The limit of 16 passes stops callbacks that keep producing work from
// holding the thread; what remains is taken up in a later call.
void stack_execute(sip_stack* s)
{
    if (s->executing)
        return; // the running pass picks the new work up
    s->executing = true;
    for (int pass = 0; pass < 16; ++pass) {
        s->pending_work = false;
        free_garbage(s);
        osip_ict_execute(s->osip);
        osip_ist_execute(s->osip);
        osip_nict_execute(s->osip);
        osip_nist_execute(s->osip);
        if (!s->pending_work)
            break;
    }
    free_garbage(s);
    s->executing = false;
}

// Takes over req, also on failure, and returns the transaction's id or -1. Call it with the lock
// held. It does not run the machine: the request leaves with the running pass or with the stack's
// thread, woken at the end. The ids are stored before the event is queued because the callbacks
// read them to find the owner.
int stack_send_request(sip_stack* s, osip_message_t* req, int cid, int rid, int nid)
{
    if (req == nullptr)
        return -1;
    osip_transaction_t* tr = nullptr;
    osip_fsm_type_t type = MSG_IS_INVITE(req) ? ICT : NICT;
    if (osip_transaction_init(&tr, type, s->osip, req) != 0) {
        osip_message_free(req);
        return -1;
    }
    index_add(s, tr, req, false);
    set_timers(s, tr);
    tr->reserved1 = reinterpret_cast<void*>(intptr_t(cid));
    tr->reserved2 = reinterpret_cast<void*>(intptr_t(rid));
    tr->reserved3 = reinterpret_cast<void*>(intptr_t(nid));
    osip_event_t* evt = osip_new_outgoing_sipmessage(req);
    evt->transactionid = tr->transactionid;
    osip_transaction_add_event(tr, evt);
    s->pending_work = true;
    // The stack's thread may be asleep on a wait computed before this transaction's
    // timers existed (up to its idle sleep, a second): it must look again, or the first retransmission
    // comes late and, as oSIP doubles from the elapsed time, so do all the others.
    sip_stack_wakeup(s);
    return tr->transactionid;
}

// Sends outside any transaction: nothing is repeated, no answer is expected, and msg stays the
// caller's.
int stack_send_direct(sip_stack* s, osip_message_t* msg)
{
    std::string host;
    int port = 0;
    if (!sip_message_next_hop(msg, host, port))
        return -1;
    return udp_transport_send(&s->transport, msg, host.c_str(), port);
}

// Afterwards the id is unknown, so a late sip_answer_send for it fails. The memory is kept until
// free_garbage because this is often called from a callback of the same transaction, which oSIP
// goes on using after the return.
void stack_drop_transaction(sip_stack* s, osip_transaction_t* tr)
{
    index_remove(s, tr);
    osip_remove_transaction(s->osip, tr);
    s->garbage.push_back(tr);
}

osip_transaction_t* stack_find_transaction(sip_stack* s, int tid)
{
    auto it = s->by_tid.find(tid);
    return it != s->by_tid.end() ? it->second : nullptr;
}

void stack_note_declined(sip_stack* s, int tid)
{
    s->declined.push_back(tid);
    while (s->declined.size() > SIP_STACK_MAX_DECLINED) {
        // Ids are kept instead of pointers, as many of these transactions have ended on their own
        // by the time they become the oldest; the search then gives null.
        osip_transaction_t* tr = stack_find_transaction(s, s->declined.front());
        s->declined.pop_front();
        // Still waiting for an ACK that a flooding sender never sends: its answer is not
        // repeated any more; a repeated INVITE is refused again as a new one.
        if (tr != nullptr && tr->state == IST_COMPLETED)
            stack_drop_transaction(s, tr);
    }
}

// The result, as in the two searches below, still belongs to the stack's list and is good only
// while the lock is held.
sip_call* stack_find_call(sip_stack* s, int cid)
{
    for (auto& c : s->calls)
        if (c->cid == cid)
            return c.get();
    return nullptr;
}

sip_registration* stack_find_registration(sip_stack* s, int rid)
{
    for (auto& r : s->registrations)
        if (r->rid == rid)
            return r.get();
    return nullptr;
}

sip_subscription* stack_find_subscription(sip_stack* s, int nid)
{
    for (auto& n : s->subscriptions)
        if (n->nid == nid)
            return n.get();
    return nullptr;
}

std::string stack_local_ip_toward(sip_stack* s, const char* host)
{
    char ip[64];
    // A colon can only be part of an IPv6 literal here, so it picks the family of the loopback
    // fallback. The return value can be ignored because the buffer is filled either way.
    sip_stack_guess_local_ip(s, host, host != nullptr && std::strchr(host, ':') != nullptr, ip,
                             sizeof ip);
    return ip;
}

// Public API --------------------------------------------------------------------------

sip_stack* sip_stack_new(const sip_stack_options& options)
{
    sip_log_bridge_osip();
    static std::once_flag parser_once;
    // The parser's tables are global to the process, so a second stack must not set them up again.
    std::call_once(parser_once, [] { parser_init(); });
    auto* s = new sip_stack;
    s->options = options;
    if (s->options.t1_ms <= 0)
        s->options.t1_ms = 500;
    if (s->options.t4_ms <= 0)
        s->options.t4_ms = 5000;
    if (s->options.refresh_percent <= 0 || s->options.refresh_percent > 100)
        s->options.refresh_percent = 90;
    if (s->options.idle_wait_ms <= 0)
        s->options.idle_wait_ms = 1000;
    // When the pipe fails after osip_init succeeded, the oSIP instance exists already and has to
    // be released.
    if (osip_init(&s->osip) != 0 || pipe2(s->wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (s->osip != nullptr)
            osip_release(s->osip);
        delete s;
        return nullptr;
    }
    osip_set_application_context(s->osip, s);
    osip_set_cb_send_message(s->osip, cb_send);
    for (int t = 0; t < OSIP_MESSAGE_CALLBACK_COUNT; ++t)
        osip_set_message_callback(s->osip, t, cb_message);
    for (int t = 0; t < OSIP_KILL_CALLBACK_COUNT; ++t)
        osip_set_kill_transaction_callback(s->osip, t, cb_kill);
    for (int t = 0; t < OSIP_TRANSPORT_ERROR_CALLBACK_COUNT; ++t)
        osip_set_transport_error_callback(s->osip, t, cb_transport_error);
    return s;
}

// The thread is joined first, so nothing runs while the rest is taken apart. Dropped transactions
// sit in the garbage and are no longer on oSIP's lists, so freeing both frees none twice. The two
// blocks end their guards before the delete, since the mutexes are members of s.
void sip_stack_free(sip_stack* s)
{
    if (s == nullptr)
        return;
    sip_stack_unlisten(s);
    {
        std::lock_guard guard(s->lock);
        for (auto& c : s->calls)
            call_free(c.get());
        s->calls.clear();
        for (auto& r : s->registrations)
            register_free(r.get());
        s->registrations.clear();
        for (auto& n : s->subscriptions)
            subscription_free(n.get());
        s->subscriptions.clear();
        free_garbage(s);
        s->by_tid.clear();
        s->by_key.clear();
        s->key_of.clear();
        osip_list_t* lists[] = {&s->osip->osip_ict_transactions, &s->osip->osip_ist_transactions,
                                &s->osip->osip_nict_transactions, &s->osip->osip_nist_transactions};
        for (osip_list_t* l : lists) {
            // Takes the first element each time because removing it moves the others up.
            while (osip_list_size(l) > 0) {
                auto* tr = static_cast<osip_transaction_t*>(osip_list_get(l, 0));
                osip_remove_transaction(s->osip, tr);
                osip_transaction_free2(tr);
            }
        }
        osip_release(s->osip);
    }
    {
        std::lock_guard guard(s->events_lock);
        for (sip_event* ev : s->events)
            sip_event_free(ev);
        s->events.clear();
    }
    close(s->wake_pipe[0]);
    close(s->wake_pipe[1]);
    delete s;
}

// May be called again to change the port: the old thread is joined first, as assigning to a
// std::thread that is still joinable ends the process. Of the address only the family is used,
// IPv6 when it contains a colon, IPv4 otherwise or when null. On failure the stack stays stopped.
int sip_stack_listen(sip_stack* s, const char* address, int port)
{
    if (s == nullptr)
        return -1;
    sip_stack_unlisten(s);
    {
        std::lock_guard guard(s->lock);
        s->transport.ipv6 = address != nullptr && std::strchr(address, ':') != nullptr;
        s->transport.requested_port = port;
        if (udp_transport_open(&s->transport) != 0)
            return -1;
        s->listening = true;
        s->stop = false;
        s->next_keepalive = s->options.keepalive_ms > 0 ? stack_now(s) + s->options.keepalive_ms : 0;
    }
    s->thread = std::thread(thread_main, s);
    return 0;
}

// The join is done without the lock, which the thread needs to finish its round. A caller holding
// sip_stack_lock would wait forever, and the stack's own thread cannot join itself. Calls and
// transactions are kept; a second call does no harm.
void sip_stack_unlisten(sip_stack* s)
{
    if (s == nullptr)
        return;
    s->stop = true;
    sip_stack_wakeup(s);
    if (s->thread.joinable())
        s->thread.join();
    std::lock_guard guard(s->lock);
    udp_transport_close(&s->transport);
    s->listening = false;
}

bool sip_stack_is_listening(sip_stack* s)
{
    if (s == nullptr)
        return false;
    std::lock_guard guard(s->lock);
    return s->listening;
}

int sip_stack_port(sip_stack* s)
{
    if (s == nullptr)
        return 0;
    std::lock_guard guard(s->lock);
    return s->listening ? s->transport.port : 0;
}

// Lets the application make several calls as one step. Other functions may be called in between on
// the same thread, except those that stop the thread: sip_stack_listen, sip_stack_unlisten and
// sip_stack_free.
void sip_stack_lock(sip_stack* s)
{
    if (s != nullptr)
        s->lock.lock();
}

void sip_stack_unlock(sip_stack* s)
{
    if (s != nullptr)
        s->lock.unlock();
}

void sip_stack_wakeup(sip_stack* s)
{
    if (s != nullptr && s->wake_pipe[1] >= 0) {
        char c = 1;
        // A write can fail because the pipe is full, but then a wakeup is already pending, so the
        // result does not matter.
        [[maybe_unused]] ssize_t n = write(s->wake_pipe[1], &c, 1);
    }
}

void sip_stack_set_keepalive(sip_stack* s, int period_ms)
{
    if (s == nullptr)
        return;
    std::lock_guard guard(s->lock);
    s->options.keepalive_ms = std::max(0, period_ms);
    // The period starts anew from now: 15000 set at moment 40000 is due at 55000. The thread is
    // woken because it may be asleep beyond that.
    s->next_keepalive = period_ms > 0 ? stack_now(s) + period_ms : 0;
    sip_stack_wakeup(s);
}

void sip_stack_set_user_agent(sip_stack* s, const char* user_agent)
{
    if (s == nullptr)
        return;
    std::lock_guard guard(s->lock);
    s->options.user_agent = user_agent != nullptr ? std::string(user_agent).substr(0, 255) : "";
}

void sip_stack_set_rport(sip_stack* s, bool on)
{
    if (s == nullptr)
        return;
    std::lock_guard guard(s->lock);
    s->options.rport = on;
}

void sip_stack_set_send_101(sip_stack* s, bool on)
{
    if (s == nullptr)
        return;
    std::lock_guard guard(s->lock);
    s->options.send_101 = on;
}

bool sip_stack_event_from(sip_stack* s, const sip_event* ev, const char* host, int port)
{
    if (s == nullptr || ev == nullptr || ev->source_host.empty())
        return false;
    std::lock_guard guard(s->lock);
    return stack_sent_from(s, ev->source_host.c_str(), ev->source_port, host, port);
}

// True when the numeric sender is the endpoint that host and port stand for, a missing port
// meaning 5060. A name whose address is not known yet gives false, and asking for it starts its
// lookup.
bool stack_sent_from(sip_stack* s, const char* from_host, int from_port, const char* host, int port)
{
    if (s == nullptr || from_host == nullptr || host == nullptr || *host == 0)
        return false;
    if (port <= 0)
        port = 5060;
    sockaddr_storage from{}, at{};
    unsigned from_length = 0, at_length = 0;
    if (!sip_resolver::numeric(from_host, from_port, AF_UNSPEC, &from, &from_length))
        return false;
    // A name is compared by the address its requests went to: known once one went there.
    std::string bare = host;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    const bool known = sip_resolver::numeric(bare.c_str(), port, AF_UNSPEC, &at, &at_length)
                       || (s->transport.resolver && s->transport.resolver->address(bare.c_str(), port, &at, &at_length));
    return known && same_endpoint(from, at);
}

// Returns 0 for an address found by probing the route to host, or to the probe_host option when no
// host is given. On -1 the buffer still holds the loopback address, unless the buffer itself was
// unusable.
int sip_stack_guess_local_ip(sip_stack* s, const char* host, bool ipv6, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return -1;
    const char* probe = host;
    if (probe == nullptr || *probe == 0)
        probe = s != nullptr ? s->options.probe_host.c_str() : nullptr;
    if (probe != nullptr && udp_transport_local_address_toward(probe, 5060, out, size) == 0)
        return 0;
    std::snprintf(out, size_t(size), "%s", ipv6 ? "::1" : "127.0.0.1");
    return -1;
}

// Does not wait: null means that the queue is empty. The caller owns the event and frees it with
// sip_event_free.
sip_event* sip_event_get(sip_stack* s)
{
    if (s == nullptr)
        return nullptr;
    std::lock_guard guard(s->events_lock);
    if (s->events.empty())
        return nullptr;
    sip_event* ev = s->events.front();
    s->events.pop_front();
    return ev;
}

int sip_answer_build(sip_stack* s, int tid, int status, osip_message_t** answer)
{
    if (s == nullptr || answer == nullptr || status < 100 || status > 699)
        return -1;
    std::lock_guard guard(s->lock);
    osip_transaction_t* tr = stack_find_transaction(s, tid);
    if (tr == nullptr || tr->orig_request == nullptr
        || (tr->ctx_type != IST && tr->ctx_type != NIST))
        return -1;
    const char* tag = nullptr;
    std::string call_tag;
    // All answers to one INVITE must carry the same To tag, so it comes from the call: a 180 and
    // the 200 after it then belong to one dialog.
    if (tr->ctx_type == IST) {
        for (auto& c : s->calls)
            if (c->ist_id == tid) {
                call_tag = c->local_tag;
                break;
            }
    }
    if (!call_tag.empty())
        tag = call_tag.c_str();
    if (sip_message_build_answer(s, tr->orig_request, status, tag, answer) != 0)
        return -1;
    const char* m = tr->orig_request->sip_method;
    bool dialog_creating = std::strcmp(m, "INVITE") == 0 || std::strcmp(m, "SUBSCRIBE") == 0;
    // Answers that create a dialog tell the peer where to send later requests. A 180 or 200 gets a
    // Contact, a 100 or 486 does not.
    if (dialog_creating && status > 100 && status < 300)
        sip_message_set_contact(s, *answer, nullptr);
    return 0;
}

// Takes over answer in every case once s is valid. A null answer is built from status; otherwise
// the answer's own status code counts and status is not used. Whatever reads the answer must come
// before it is queued, as oSIP frees it with the transaction.
int sip_answer_send(sip_stack* s, int tid, int status, osip_message_t* answer)
{
    if (s == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    osip_transaction_t* tr = stack_find_transaction(s, tid);
    if (tr == nullptr || (tr->ctx_type != IST && tr->ctx_type != NIST)) {
        if (answer != nullptr)
            osip_message_free(answer);
        return -1;
    }
    if (answer == nullptr && sip_answer_build(s, tid, status, &answer) != 0)
        return -1;
    int result = 0;
    if (tr->ctx_type == IST) {
        // The call records the dialog the answer creates and retransmits its 2xx.
        for (auto& c : s->calls) {
            if (c->ist_id != tid)
                continue;
            int code = answer->status_code;
            // A 180 creates the dialog and the 200 after it finds it there. A 200 sent with
            // nothing before it creates the dialog here and confirms it just below, so this test
            // has to come first.
            if (code > 100 && code < 300 && c->dialog == nullptr) {
                osip_dialog_init_as_uas(&c->dialog, tr->orig_request, answer);
                call_look_up_next_hop(s, c.get());
            }
            if (code >= 200 && code < 300 && c->dialog != nullptr) {
                osip_dialog_set_state(c->dialog, DIALOG_CONFIRMED);
                c->confirmed = true;
                call_start_2xx_retransmission(s, c.get(), answer);
            }
            if (code >= 300) {
                c->closed = true;
                c->idle_since = stack_now(s);
                // A call refused before any dialog was confirmed leaves nothing to wait for
                // but the ACK, which its transaction takes.
                if (!c->outgoing && !c->confirmed)
                    c->release_now = true;
            }
            break;
        }
        // Counts only refusals of new INVITEs; one with a To tag belongs to a call that goes on.
        if (answer->status_code >= 300 && !has_to_tag(tr->orig_request))
            stack_note_declined(s, tid);
    } else if (std::strcmp(tr->orig_request->sip_method, "SUBSCRIBE") == 0
               && answer->status_code >= 200 && answer->status_code < 300) {
        result = subscription_on_answer_sent(s, tr->orig_request, answer);
    }
    osip_event_t* evt = osip_new_outgoing_sipmessage(answer);
    evt->transactionid = tr->transactionid;
    osip_transaction_add_event(tr, evt);
    // Set before the call below: when this runs inside a callback, stack_execute returns at once
    // and the flag is what makes the outer pass send the answer.
    s->pending_work = true;
    stack_execute(s);
    // The stack thread may be asleep on a wait computed before this 2xx started repeating.
    sip_stack_wakeup(s);
    return result;
}
