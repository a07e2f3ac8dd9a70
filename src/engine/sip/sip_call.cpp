// INVITE dialogs: the client side (early dialogs, ACK, CANCEL held until the first 1xx,
// BYE, ACK + BYE for a late 2xx), requests inside a dialog, and the few server duties
// of an incoming INVITE (CANCEL, BYE, re-INVITE).
#include "engine/sip/sip_stack_internal.h"

#include "engine/sip/sip_log.h"

#include <osipparser2/osip_parser.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The call number is stored in the pointer value of reserved1 itself, so nothing is dereferenced
// here.
int tr_cid(osip_transaction_t* tr) { return int(reinterpret_cast<intptr_t>(tr->reserved1)); }

// A dialog has the same number as its call, and 0 stands for no dialog yet. This is why the public
// functions can look up a did with stack_find_call.
int did_of(const sip_call* c) { return c->dialog != nullptr ? c->cid : 0; }

// The time is taken on the first close only. A later close of the same call does not prolong the
// wait that call_release_idle measures from idle_since.
void close_call(sip_stack* s, sip_call* c)
{
    if (!c->closed) {
        c->closed = true;
        c->idle_since = stack_now(s);
    }
}

// The did is read at the moment of the push, so a dialog created by the same message must be in
// place before this runs, or the event reports 0.
void push(sip_stack* s, sip_call* c, sip_event_type type, int tid, const osip_message_t* req,
          const osip_message_t* resp)
{
    sip_event* ev = stack_new_event(s, type, req, resp);
    ev->cid = c->cid;
    ev->did = did_of(c);
    ev->tid = tid;
    stack_push_event(s, ev);
}

// A To tag with a value marks a request as belonging to a dialog. In an answer it shows that there
// is enough to set up a dialog.
bool has_to_tag(const osip_message_t* msg)
{
    osip_generic_param_t* tag = nullptr;
    return msg->to != nullptr && osip_to_get_tag(msg->to, &tag) == 0 && tag != nullptr
           && tag->gvalue != nullptr;
}

bool same_call_id(const osip_message_t* a, const osip_message_t* b)
{
    return a != nullptr && b != nullptr && a->call_id != nullptr && b->call_id != nullptr
           && osip_call_id_match(a->call_id, b->call_id) == 0;
}

const char* branch_of(const osip_message_t* msg)
{
    auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
    osip_generic_param_t* b = nullptr;
    if (via != nullptr && osip_via_param_get_byname(via, const_cast<char*>("branch"), &b) == 0
        && b != nullptr)
        return b->gvalue;
    return nullptr;
}

// A CANCEL is matched to its INVITE by what the two share, so the request URI, topmost Via with
// its branch, From, To, Call-ID, CSeq number and Route are copied from the stored INVITE. Just the
// CSeq method differs: "1 INVITE" gives "1 CANCEL". A new branch here would make the CANCEL match
// nothing.
int send_cancel(sip_stack* s, sip_call* c)
{
    const osip_message_t* inv = c->invite;
    if (inv == nullptr)
        return -1;
    osip_message_t* cancel = nullptr;
    if (osip_message_init(&cancel) != 0)
        return -1;
    osip_message_set_method(cancel, osip_strdup("CANCEL"));
    osip_message_set_version(cancel, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(cancel, 0);
    osip_uri_t* uri = nullptr;
    osip_uri_clone(inv->req_uri, &uri);
    osip_message_set_uri(cancel, uri);
    osip_via_t* via = nullptr;
    osip_via_clone(static_cast<osip_via_t*>(osip_list_get(&inv->vias, 0)), &via);
    osip_list_add(&cancel->vias, via, -1);
    osip_from_clone(inv->from, &cancel->from);
    osip_to_clone(inv->to, &cancel->to);
    osip_call_id_clone(inv->call_id, &cancel->call_id);
    std::string cseq = std::string(inv->cseq->number) + " CANCEL";
    osip_message_set_cseq(cancel, cseq.c_str());
    osip_list_clone(&inv->routes, &cancel->routes, (int (*)(void*, void**))osip_route_clone);
    sip_message_add_common(s, cancel);
    return stack_send_request(s, cancel, c->cid, 0, 0) > 0 ? 0 : -1;
}

// The call is closed before the BYE goes out, so it is released after the linger time even when
// the sending fails or no answer comes.
int send_bye(sip_stack* s, sip_call* c)
{
    osip_message_t* bye = nullptr;
    if (c->dialog == nullptr || sip_message_build_in_dialog(s, c->dialog, "BYE", 0, &bye) != 0)
        return -1;
    close_call(s, c);
    return stack_send_request(s, bye, c->cid, 0, 0) > 0 ? 0 : -1;
}

int build_ack(sip_stack* s, sip_call* c, osip_message_t** ack)
{
    if (c->dialog == nullptr || c->invite == nullptr || c->invite->cseq == nullptr)
        return -1;
    // An ACK carries the CSeq number of the INVITE it acknowledges, which is why the number is
    // passed here and c->invite must always be the INVITE sent last.
    return sip_message_build_in_dialog(s, c->dialog, "ACK", atoi(c->invite->cseq->number), ack);
}

// Takes ownership of ack. It is freed when it has no next hop, and otherwise kept in the call
// together with its destination, so that call_on_stray_response can repeat it when the 2xx comes
// again. A previously kept ACK is replaced.
int send_ack(sip_stack* s, sip_call* c, osip_message_t* ack)
{
    std::string host;
    int port = 0;
    if (!sip_message_next_hop(ack, host, port)) {
        osip_message_free(ack);
        return -1;
    }
    int rc = udp_transport_send(&s->transport, ack, host.c_str(), port);
    if (c->ack != nullptr)
        osip_message_free(c->ack);
    c->ack = ack;
    c->ack_host = host;
    c->ack_port = port;
    return rc;
}

// Reached from the INVITE transaction with its number, and from call_on_stray_response with tid 0
// when that transaction no longer handles the answer.
void on_2xx(sip_stack* s, sip_call* c, int tid, osip_message_t* resp)
{
    // Without an earlier tagged 1xx the 2xx creates the dialog. Otherwise the early dialog is
    // brought up to date with the route set and tag of the answer, which may differ from those of
    // the 1xx.
    if (c->dialog == nullptr) {
        osip_dialog_init_as_uac(&c->dialog, resp);
    } else {
        osip_dialog_update_route_set_as_uac(c->dialog, resp);
        osip_dialog_update_tag_as_uac(c->dialog, resp);
    }
    if (c->dialog == nullptr)
        return;
    call_look_up_next_hop(s, c);
    osip_dialog_set_state(c->dialog, DIALOG_CONFIRMED);
    c->got_final = true;
    // From here on sip_call_terminate ends the call with a BYE instead of a CANCEL, and
    // sip_call_resend_invite refuses it.
    c->confirmed = true;
    if (c->terminated) {
        // Hung up before the answer: take the call and end it at once.
        osip_message_t* ack = nullptr;
        if (build_ack(s, c, &ack) == 0)
            send_ack(s, c, ack);
        send_bye(s, c);
        return;
    }
    // No ACK is sent in this case: whoever takes the event does so with sip_call_build_ack and
    // sip_call_send_ack. Until then a repeated 2xx finds no stored ACK and a confirmed call, and
    // is passed over.
    push(s, c, SIP_EVENT_CALL_ANSWERED, tid, c->invite, resp);
}

// Sends `req`, the call's INVITE once more after a final answer (a challenge, a
// redirection, a session interval too small), as the call's new INVITE transaction.
int send_invite_again(sip_stack* s, sip_call* c, osip_message_t* req)
{
    // A confirmed dialog is kept, because then the refused request was a re-INVITE and the call
    // itself goes on.
    if (!c->confirmed && c->dialog != nullptr) {
        // The early dialog of the refused INVITE ends with it.
        osip_dialog_free(c->dialog);
        c->dialog = nullptr;
    }
    // The request is handed over when it is sent, so the call keeps a copy. ACK and CANCEL are
    // built from this copy, which therefore needs the new CSeq number and branch.
    osip_message_free(c->invite);
    osip_message_clone(req, &c->invite);
    // The refusal had marked the call as finished and closed. Without this reset call_release_idle
    // would free it while the new INVITE is still running, and a timeout of the new INVITE would
    // go unreported.
    c->got_final = false;
    c->got_provisional = false;
    c->closed = false;
    c->answer_deadline = 0;
    const int tid = stack_send_request(s, req, c->cid, 0, 0);
    // The new number must be stored before stack_execute runs, since call_on_ict_message ignores
    // transactions other than the one in ict_id.
    c->ict_id = tid;
    stack_execute(s);
    return tid > 0 ? 0 : -1;
}

sip_call* find_call_by_dialog_request(sip_stack* s, const osip_message_t* req)
{
    for (auto& c : s->calls)
        if (c->dialog != nullptr && sip_dialog_matches_request(c->dialog, req))
            return c.get();
    return nullptr;
}

// The incoming call `cancel` cancels: the one whose INVITE has its Call-ID and branch.
sip_call* find_cancelled_call(sip_stack* s, const osip_message_t* cancel)
{
    const char* branch = branch_of(cancel);
    for (auto& c : s->calls) {
        if (c->outgoing || c->ist_id == 0 || !same_call_id(c->invite, cancel))
            continue;
        const char* ib = c->invite != nullptr ? branch_of(c->invite) : nullptr;
        // Only two differing branches rule a call out. When either side has none, the Call-ID
        // alone decides.
        if (branch != nullptr && ib != nullptr && std::strcmp(branch, ib) != 0)
            continue;
        return c.get();
    }
    return nullptr;
}

// Whether host:port is one of the call's hops: the proxy (where a registration goes), where
// its INVITE went or came from, or where its dialog's requests go. A hop given by name
// counts once the resolver knows it (a lookup starts otherwise: the sender's next
// retransmission finds it known).
bool is_hop_of(sip_stack* s, const sip_call* c, const char* host, int port)
{
    // The server of any registration counts, not just one tied to this call, because a proxy may
    // send requests for calls that were set up over another hop.
    for (const auto& r : s->registrations)
        if (!r->dest_host.empty() && stack_sent_from(s, host, port, r->dest_host.c_str(), r->dest_port))
            return true;
    if (!c->invite_host.empty() && stack_sent_from(s, host, port, c->invite_host.c_str(), c->invite_port))
        return true;
    if (!c->caller_host.empty() && stack_sent_from(s, host, port, c->caller_host.c_str(), c->caller_port))
        return true;
    std::string next;
    int next_port = 0;
    return sip_dialog_next_hop(c->dialog, next, next_port) && stack_sent_from(s, host, port, next.c_str(), next_port);
}

} // namespace

// Frees the messages and the dialog but not the sip_call, which its unique_ptr owns. The pointers
// are nulled, so a second run does nothing.
void call_free(sip_call* c)
{
    if (c->answer_2xx != nullptr)
        osip_message_free(c->answer_2xx);
    c->answer_2xx = nullptr;
    if (c->invite != nullptr)
        osip_message_free(c->invite);
    if (c->ack != nullptr)
        osip_message_free(c->ack);
    if (c->dialog != nullptr)
        osip_dialog_free(c->dialog);
    c->invite = nullptr;
    c->ack = nullptr;
    c->dialog = nullptr;
}

// Drives an outgoing call through the answers to its INVITE: a timeout or a final refusal closes
// it, a 1xx may create the early dialog and release a held CANCEL, and a 2xx goes on to on_2xx.
void call_on_ict_message(sip_stack* s, int type, osip_transaction_t* tr, osip_message_t* msg)
{
    sip_call* c = stack_find_call(s, tr_cid(tr));
    // After an INVITE has been sent again, the earlier transaction can still report something. Its
    // number no longer equals ict_id, so that has no effect on the new attempt.
    if (c == nullptr || tr->transactionid != c->ict_id)
        return;
    // Anything from the current transaction ends the wait for a redirected target, even a plain
    // 100.
    c->answer_deadline = 0;
    if (type == OSIP_ICT_STATUS_TIMEOUT || msg == nullptr) {
        // A timeout after a final answer is not reported, so the outcome of the call is announced
        // once.
        if (c->got_final)
            return;
        c->got_final = true;
        close_call(s, c);
        push(s, c, SIP_EVENT_CALL_NOANSWER, tr->transactionid, c->invite, nullptr);
        return;
    }
    const int code = msg->status_code;
    if (code < 200) {
        c->got_provisional = true;
        // The first tagged 1xx sets up the early dialog, and later ones leave it alone. An
        // untagged 100 creates none, so its event carries did 0.
        if (has_to_tag(msg) && c->dialog == nullptr) {
            osip_dialog_init_as_uac(&c->dialog, msg);
            call_look_up_next_hop(s, c);
        }
        // sip_call_terminate was called before any 1xx had come. The flag is cleared first, so
        // further 1xx answers do not send a second CANCEL.
        if (c->cancel_pending) {
            c->cancel_pending = false;
            send_cancel(s, c);
        }
        push(s, c, code == 180 || code == 183 ? SIP_EVENT_CALL_RINGING : SIP_EVENT_CALL_PROCEEDING,
             tr->transactionid, c->invite, msg);
        return;
    }
    if (code < 300) {
        on_2xx(s, c, tr->transactionid, msg);
        return;
    }
    // A refused INVITE has nothing left to cancel, so a held CANCEL is dropped. The call is closed
    // here, but send_invite_again can reopen it within the linger time.
    c->got_final = true;
    c->cancel_pending = false;
    close_call(s, c);
    // For example 302 is a redirection, 486 a request failure, 503 a server failure and 603 a
    // global failure.
    sip_event_type t = code < 400   ? SIP_EVENT_CALL_REDIRECTED
                       : code < 500 ? SIP_EVENT_CALL_REQUESTFAILURE
                       : code < 600 ? SIP_EVENT_CALL_SERVERFAILURE
                                    : SIP_EVENT_CALL_GLOBALFAILURE;
    push(s, c, t, tr->transactionid, c->invite, msg);
}

// The end of the INVITE transaction does not end the call, which stays until it is closed and
// call_release_idle removes it.
void call_on_ict_killed(sip_stack*, osip_transaction_t*) {}

void call_on_stray_response(sip_stack* s, osip_message_t* resp, const char* host, int port)
{
    // Just a 2xx to an INVITE matters here, since it is repeated until an ACK arrives and can
    // outlast the INVITE's transaction.
    if (resp->cseq == nullptr || resp->cseq->method == nullptr
        || std::strcmp(resp->cseq->method, "INVITE") != 0 || resp->status_code < 200
        || resp->status_code >= 300)
        return;
    for (auto& c : s->calls) {
        if (!c->outgoing || !same_call_id(c->invite, resp))
            continue;
        // When the destination of the INVITE is known, a 2xx from elsewhere neither triggers an
        // ACK nor confirms the call.
        if (!c->invite_host.empty() && !stack_sent_from(s, host, port, c->invite_host.c_str(), c->invite_port)) {
            sip_log(SIP_LOG_WARNING, "Answer from %s:%d to an INVITE sent to %s:%d dropped\n", host, port,
                    c->invite_host.c_str(), c->invite_port);
            return;
        }
        if (c->ack != nullptr) {
            // A retransmitted 2xx: our ACK was lost.
            udp_transport_send(&s->transport, c->ack, c->ack_host.c_str(), c->ack_port);
        } else if (!c->confirmed) {
            // This covers a 2xx that comes after call_run_deadlines dropped the transaction. The
            // call is marked terminated by then, so on_2xx sends ACK and BYE.
            on_2xx(s, c.get(), 0, resp);
        }
        return;
    }
}

void call_on_ack(sip_stack* s, osip_message_t* ack)
{
    sip_call* c = find_call_by_dialog_request(s, ack);
    if (c == nullptr)
        return;
    // The ACK shows that our 2xx arrived. Freeing the stored answer is what stops
    // call_run_retransmissions from repeating it.
    if (c->answer_2xx != nullptr) {
        osip_message_free(c->answer_2xx);
        c->answer_2xx = nullptr;
    }
    push(s, c, SIP_EVENT_CALL_ACK, 0, ack, nullptr);
}

void call_on_invite_received(sip_stack* s, osip_transaction_t* tr, osip_message_t* invite)
{
    // A To tag makes this a re-INVITE, which needs an existing dialog. With no match it gets 481
    // and does not become a new call.
    if (has_to_tag(invite)) {
        sip_call* c = find_call_by_dialog_request(s, invite);
        if (c == nullptr) {
            sip_answer_send(s, tr->transactionid, 481, nullptr);
            return;
        }
        osip_dialog_update_osip_cseq_as_uas(c->dialog, invite);
        // The call now points to the transaction of the re-INVITE.
        c->ist_id = tr->transactionid;
        push(s, c, SIP_EVENT_CALL_REINVITE, tr->transactionid, invite, nullptr);
        return;
    }
    int unanswered = 0;
    // Outgoing, closed and confirmed calls do not count. The new call is not in the list yet, so
    // the limit itself can be reached but not passed.
    for (auto& other : s->calls)
        unanswered += !other->outgoing && !other->closed && !other->confirmed ? 1 : 0;
    if (unanswered >= SIP_STACK_MAX_UNANSWERED_CALLS) {
        // More new calls than anyone answers: refused here, so that a flood of INVITEs
        // neither queues events nor holds calls.
        sip_answer_send(s, tr->transactionid, 486, nullptr);
        return;
    }
    auto c = std::make_unique<sip_call>();
    c->cid = s->next_id++;
    c->outgoing = false;
    c->ist_id = tr->transactionid;
    // The tag is chosen once and kept, so the 101 below and the 200 to a later CANCEL carry the
    // same To tag.
    c->local_tag = sip_new_tag();
    if (auto from = s->received_from.find(tr); from != s->received_from.end()) {
        c->caller_host = from->second.first;
        c->caller_port = from->second.second;
    }
    osip_message_clone(invite, &c->invite);
    // c is empty after the move. The raw pointer stays valid even if the vector grows, because the
    // vector holds pointers and the call itself does not move.
    sip_call* raw = c.get();
    s->calls.push_back(std::move(c));
    if (s->options.send_101) {
        osip_message_t* early = nullptr;
        if (sip_message_build_answer(s, invite, 101, raw->local_tag.c_str(), &early) == 0) {
            // The default phrase belongs to the message and is freed before its replacement is
            // stored.
            osip_free(early->reason_phrase);
            early->reason_phrase = osip_strdup("Dialog Establishement");
            sip_message_set_contact(s, early, nullptr);
            sip_answer_send(s, tr->transactionid, 101, early);
        }
    }
    push(s, raw, SIP_EVENT_CALL_INVITE, tr->transactionid, invite, nullptr);
}

// False means that no dialog matches and the request is left to the caller. A BYE is answered at
// once with 200, while other requests are passed on unanswered with their transaction number in
// the event.
bool call_on_request_in_dialog(sip_stack* s, osip_transaction_t* tr, osip_message_t* req)
{
    sip_call* c = find_call_by_dialog_request(s, req);
    if (c == nullptr)
        return false;
    osip_dialog_update_osip_cseq_as_uas(c->dialog, req);
    if (MSG_IS_BYE(req)) {
        sip_answer_send(s, tr->transactionid, 200, nullptr);
        close_call(s, c);
        push(s, c, SIP_EVENT_CALL_CLOSED, tr->transactionid, req, nullptr);
        return true;
    }
    push(s, c, SIP_EVENT_CALL_MESSAGE_NEW, tr->transactionid, req, nullptr);
    return true;
}

// Two transactions are answered: the CANCEL gets its own 200, and the INVITE gets 487 if it has no
// final answer yet. The event carries the number of the INVITE's transaction, not that of the
// CANCEL.
void call_on_cancel(sip_stack* s, osip_transaction_t* tr, osip_message_t* cancel)
{
    sip_call* c = find_cancelled_call(s, cancel);
    if (c == nullptr) {
        sip_answer_send(s, tr->transactionid, 481, nullptr);
        return;
    }
    osip_transaction_t* ist = stack_find_transaction(s, c->ist_id);
    osip_message_t* ok = nullptr;
    if (sip_message_build_answer(s, cancel, 200, c->local_tag.c_str(), &ok) == 0)
        sip_answer_send(s, tr->transactionid, 200, ok);
    if (ist != nullptr && ist->state == IST_PROCEEDING)
        sip_answer_send(s, c->ist_id, 487, nullptr);
    close_call(s, c);
    push(s, c, SIP_EVENT_CALL_CANCELLED, c->ist_id, cancel, nullptr);
}

bool call_request_from_its_hop(sip_stack* s, const osip_message_t* req, const char* host, int port)
{
    const sip_call* c = has_to_tag(req) ? find_call_by_dialog_request(s, req)
                        : MSG_IS_CANCEL(req) ? find_cancelled_call(s, req)
                                             : nullptr;
    // A request that belongs to no known call passes, and the later handling answers it, for
    // instance with 481.
    return c == nullptr || is_hop_of(s, c, host, port);
}

void call_look_up_next_hop(sip_stack* s, const sip_call* c)
{
    std::string host;
    int port = 0;
    sockaddr_storage at{};
    unsigned length = 0;
    // The address found is discarded. The call is made for its effect on the resolver, so that the
    // name is likely to be known when is_hop_of or a later request needs it.
    if (sip_dialog_next_hop(c->dialog, host, port) && s->transport.resolver)
        s->transport.resolver->address(host.c_str(), port, &at, &length);
}

// Reports the outcome of requests other than INVITE sent within a call. Provisional answers are
// skipped, a 2xx counts as answered, and anything from 300 up counts as failed, as does a timeout,
// whose event has no response.
void call_on_nict_answer(sip_stack* s, osip_transaction_t* tr, osip_message_t* resp, bool timeout)
{
    if (!timeout && (resp == nullptr || resp->status_code < 200))
        return;
    sip_call* c = stack_find_call(s, tr_cid(tr));
    if (c == nullptr || tr->orig_request == nullptr)
        return;
    if (MSG_IS_CANCEL(tr->orig_request))
        return; // the INVITE's 487 tells the outcome
    const bool ok = !timeout && resp->status_code < 300;
    push(s, c, ok ? SIP_EVENT_CALL_MESSAGE_ANSWERED : SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE,
         tr->transactionid, tr->orig_request, timeout ? nullptr : resp);
}

// A closed call stays for 64 times t1_ms, which is 32 seconds at 500 ms, so that late or repeated
// messages still find it. Setting release_now skips the wait.
void call_release_idle(sip_stack* s)
{
    const int64_t now = stack_now(s);
    const int64_t linger = 64 * int64_t(s->options.t1_ms);
    for (size_t i = 0; i < s->calls.size();) {
        sip_call* c = s->calls[i].get();
        if (c->closed && (c->release_now || now - c->idle_since > linger)) {
            // The event is built before call_free, because did_of needs the dialog that call_free
            // releases.
            sip_event* ev = stack_new_event(s, SIP_EVENT_CALL_RELEASED, nullptr, nullptr);
            ev->cid = c->cid;
            ev->did = did_of(c);
            stack_push_event(s, ev);
            call_free(c);
            s->calls.erase(s->calls.begin() + long(i));
            // The erase moves the next call to index i, so i must not advance or that call would
            // be skipped.
            continue;
        }
        ++i;
    }
}

void call_start_2xx_retransmission(sip_stack* s, sip_call* c, const osip_message_t* answer)
{
    if (c->answer_2xx != nullptr)
        osip_message_free(c->answer_2xx);
    c->answer_2xx = nullptr;
    // Without a destination no answer is stored, and so nothing is repeated.
    if (!sip_message_response_destination(answer, c->answer_host, c->answer_port))
        return;
    osip_message_clone(answer, &c->answer_2xx);
    const int64_t now = stack_real_now();
    c->retx_interval = s->options.t1_ms;
    // With t1_ms 500 and t2_ms 4000 the answer is repeated after 500, 1500, 3500 and 7500 ms, then
    // every 4000 ms, until an ACK comes or 32000 ms have passed.
    c->retx_next = now + c->retx_interval;
    c->retx_deadline = now + 64 * int64_t(s->options.t1_ms);
}

// Returns the milliseconds until the next repetition, or -1 when none is waiting, so the caller
// knows how long it may sleep.
int64_t call_run_retransmissions(sip_stack* s)
{
    const int64_t now = stack_real_now();
    int64_t next = -1;
    for (auto& c : s->calls) {
        if (c->answer_2xx == nullptr)
            continue;
        if (now >= c->retx_deadline) {
            // No ACK ever came: the dialog is given up.
            osip_message_free(c->answer_2xx);
            c->answer_2xx = nullptr;
            close_call(s, c.get());
            continue;
        }
        if (now >= c->retx_next) {
            udp_transport_send(&s->transport, c->answer_2xx, c->answer_host.c_str(), c->answer_port);
            // The gap doubles up to t2_ms, or up to 4000 when that is not set. It counts from now
            // and not from the missed time, so a late run sends one copy and not a burst.
            c->retx_interval = std::min(c->retx_interval * 2, s->options.t2_ms > 0 ? s->options.t2_ms : 4000);
            c->retx_next = now + c->retx_interval;
        }
        const int64_t due = c->retx_next - now;
        next = next < 0 ? due : std::min(next, due);
    }
    return next;
}

// Returns the milliseconds until the nearest deadline, or -1 when there is none. A deadline of 0
// means that the call is not waiting for a redirected target.
int64_t call_run_deadlines(sip_stack* s)
{
    const int64_t now = stack_real_now();
    int64_t next = -1;
    for (auto& c : s->calls) {
        if (c->answer_deadline <= 0)
            continue;
        if (now < c->answer_deadline) {
            const int64_t due = c->answer_deadline - now;
            next = next < 0 ? due : std::min(next, due);
            continue;
        }
        c->answer_deadline = 0;
        if (c->got_final || c->got_provisional)
            continue;
        // Nothing took the redirected INVITE: it is not sent again, and a 2xx that still
        // comes is taken and ended at once (ACK, then BYE).
        if (osip_transaction_t* tr = stack_find_transaction(s, c->ict_id))
            stack_drop_transaction(s, tr);
        // With the transaction dropped, a late 2xx arrives through call_on_stray_response, and
        // terminated makes on_2xx hang up. It also makes sip_call_resend_invite refuse the call.
        c->got_final = true;
        c->terminated = true;
        close_call(s, c.get());
        push(s, c.get(), SIP_EVENT_CALL_NOANSWER, c->ict_id, c->invite, nullptr);
    }
    return next;
}

// Public API --------------------------------------------------------------------------

int sip_call_build_initial_invite(sip_stack* s, const char* to, const char* from, const char* route,
                                  const char* subject, osip_message_t** invite)
{
    if (s == nullptr || invite == nullptr)
        return -1;
    // The public functions take the lock. The helpers above have none of their own and rely on
    // their caller to hold it.
    std::lock_guard guard(s->lock);
    if (sip_message_build_request(s, "INVITE", to, from, route, invite) != 0)
        return -1;
    if (subject != nullptr && *subject != 0)
        osip_message_set_header(*invite, "Subject", subject);
    return 0;
}

// Returns the new call's number, not that of the transaction. Once both arguments are non-null the
// INVITE is consumed, whether or not it can be sent.
int sip_call_send_initial_invite(sip_stack* s, osip_message_t* invite)
{
    if (s == nullptr || invite == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    if (!MSG_IS_INVITE(invite)) {
        osip_message_free(invite);
        return -1;
    }
    auto c = std::make_unique<sip_call>();
    c->cid = s->next_id++;
    // The copy has to be made before sending, which hands the message over. ACK, CANCEL and a
    // repeated INVITE are built from it.
    osip_message_clone(invite, &c->invite);
    int tid = stack_send_request(s, invite, c->cid, 0, 0);
    if (tid < 0) {
        call_free(c.get());
        return -1;
    }
    c->ict_id = tid;
    int cid = c->cid;
    // The call must be in the list, with its ict_id set, before stack_execute runs, or
    // call_on_ict_message would not find it for an early result.
    s->calls.push_back(std::move(c));
    stack_execute(s);
    return cid;
}

int sip_call_build_ack(sip_stack* s, int did, osip_message_t** ack)
{
    if (s == nullptr || ack == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, did);
    return c != nullptr ? build_ack(s, c, ack) : -1;
}

int sip_call_send_ack(sip_stack* s, int did, osip_message_t* ack)
{
    if (s == nullptr || ack == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, did);
    if (c == nullptr) {
        osip_message_free(ack);
        return -1;
    }
    return send_ack(s, c, ack);
}

int sip_call_build_request(sip_stack* s, int did, const char* method, osip_message_t** req)
{
    if (s == nullptr || method == nullptr || req == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, did);
    if (c == nullptr || c->dialog == nullptr)
        return -1;
    return sip_message_build_in_dialog(s, c->dialog, method, 0, req);
}

// Returns the transaction number. The request is consumed even when the call has no dialog to send
// it in.
int sip_call_send_request(sip_stack* s, int did, osip_message_t* req)
{
    if (s == nullptr || req == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, did);
    if (c == nullptr || c->dialog == nullptr) {
        osip_message_free(req);
        return -1;
    }
    const bool invite = MSG_IS_INVITE(req);
    osip_message_t* copy = nullptr;
    if (invite)
        osip_message_clone(req, &copy);
    int tid = stack_send_request(s, req, c->cid, 0, 0);
    if (tid > 0 && invite) {
        // A re-INVITE: its 2xx is ACKed like the first one.
        osip_message_free(c->invite);
        c->invite = copy;
        c->ict_id = tid;
        c->got_final = false;
        // The kept ACK belongs to the previous INVITE. Left in place, it would be sent in reply to
        // a repeated 2xx of this one, with the wrong CSeq number.
        if (c->ack != nullptr) {
            osip_message_free(c->ack);
            c->ack = nullptr;
        }
    } else if (copy != nullptr) {
        // The sending failed, so the call keeps its former INVITE and ACK.
        osip_message_free(copy);
    }
    stack_execute(s);
    return tid;
}

// A positive cid takes precedence over did. What is sent depends on how far the call has come: BYE
// once confirmed, CANCEL for an outgoing call with a 1xx, 603 for an unanswered incoming one.
int sip_call_terminate(sip_stack* s, int cid, int did)
{
    if (s == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, cid > 0 ? cid : did);
    if (c == nullptr)
        return -1;
    // A second request to end the call succeeds without sending anything again.
    if (c->terminated)
        return 0;
    c->terminated = true;
    int rc = 0;
    if (c->confirmed) {
        rc = send_bye(s, c);
    } else if (c->outgoing) {
        // The INVITE has already been refused or has timed out, so nothing is left to end.
        if (c->got_final)
            rc = 0;
        else if (!c->got_provisional)
            c->cancel_pending = true; // a CANCEL may only follow a provisional answer
        else
            rc = send_cancel(s, c);
    } else {
        osip_transaction_t* ist = stack_find_transaction(s, c->ist_id);
        // A 603 fits only while the INVITE still waits for its final answer. The call is closed in
        // either case.
        if (ist != nullptr && ist->state == IST_PROCEEDING)
            rc = sip_answer_send(s, c->ist_id, 603, nullptr) < 0 ? -1 : 0;
        close_call(s, c);
    }
    stack_execute(s);
    return rc;
}

int sip_request_build(sip_stack* s, const char* method, const char* to, const char* from,
                      const char* route, osip_message_t** req)
{
    // An INVITE needs the call record that sip_call_send_initial_invite creates, so it cannot be
    // built here as a standalone request. REGISTER is refused in the same way.
    if (s == nullptr || method == nullptr || std::strcmp(method, "INVITE") == 0
        || std::strcmp(method, "REGISTER") == 0)
        return -1;
    std::lock_guard guard(s->lock);
    return sip_message_build_request(s, method, to, from, route, req);
}

int sip_request_send(sip_stack* s, osip_message_t* req)
{
    if (s == nullptr || req == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    // The zeros tie the request to no call, registration or other record.
    int tid = stack_send_request(s, req, 0, 0, 0);
    stack_execute(s);
    return tid;
}

// The changes are made to a clone, so a target that does not parse leaves the call and its stored
// INVITE as they were. A confirmed or terminated call is refused.
int sip_call_resend_invite(sip_stack* s, int cid, const char* target,
                           const std::vector<std::pair<std::string, std::string>>& headers)
{
    if (s == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_call* c = stack_find_call(s, cid);
    if (c == nullptr || !c->outgoing || c->confirmed || c->terminated || c->invite == nullptr
        || c->invite->cseq == nullptr)
        return -1;
    osip_message_t* req = nullptr;
    if (osip_message_clone(c->invite, &req) != 0)
        return -1;
    if (target != nullptr) {
        osip_uri_t* uri = nullptr;
        if (osip_uri_init(&uri) != 0 || osip_uri_parse(uri, target) != 0) {
            osip_uri_free(uri);
            osip_message_free(req);
            return -1;
        }
        // Headers of a target's URI have no place in a request URI, and none of them is
        // taken into the request: the INVITE stays as it was, Route included.
        osip_uri_header_freelist(&uri->url_headers);
        osip_uri_free(req->req_uri);
        req->req_uri = uri;
    }
    // A new attempt takes the next CSeq number, 1 becoming 2, and a new branch. With the old
    // branch a server would take it for a retransmission of the refused INVITE.
    const std::string cseq = std::to_string(atoi(req->cseq->number) + 1);
    osip_free(req->cseq->number);
    req->cseq->number = osip_strdup(cseq.c_str());
    sip_message_renew_branch(req);
    // The old credentials go before the loop below, so that any given in headers are kept.
    sip_message_remove_headers(req, "Authorization");
    sip_message_remove_headers(req, "Proxy-Authorization");
    for (const auto& [name, value] : headers) {
        // A given header replaces those of the same name instead of standing beside them.
        sip_message_remove_headers(req, name.c_str());
        osip_message_set_header(req, name.c_str(), value.c_str());
    }
    const int rc = send_invite_again(s, c, req);
    // The deadline is for a new target only. It is set after send_invite_again, which clears it,
    // and the wakeup lets a waiting stack take it into account.
    if (rc == 0 && target != nullptr && s->options.redirect_answer_ms > 0) {
        c->answer_deadline = stack_real_now() + s->options.redirect_answer_ms;
        sip_stack_wakeup(s);
    }
    return rc;
}

int sip_authenticate(sip_stack* s, const sip_event* ev, const sip_credentials* creds)
{
    if (s == nullptr || ev == nullptr || creds == nullptr || ev->request == nullptr
        || ev->response == nullptr
        || (ev->response->status_code != 401 && ev->response->status_code != 407))
        return -1;
    std::lock_guard guard(s->lock);
    osip_message_t* req = nullptr;
    if (osip_message_clone(ev->request, &req) != 0 || req->cseq == nullptr)
        return -1;
    sip_call* c = ev->cid > 0 ? stack_find_call(s, ev->cid) : nullptr;
    const bool invite = MSG_IS_INVITE(req);
    int cseq = atoi(req->cseq->number) + 1;
    // Inside a dialog the number comes from the dialog's own counter, so that later requests do
    // not use it again. The first INVITE just adds one to its own number, even with an early
    // dialog, because send_invite_again discards that dialog.
    if (c != nullptr && c->dialog != nullptr && !invite)
        cseq = ++c->dialog->local_cseq;
    else if (c != nullptr && c->dialog != nullptr && c->confirmed)
        cseq = ++c->dialog->local_cseq; // a re-INVITE
    osip_free(req->cseq->number);
    req->cseq->number = osip_strdup(std::to_string(cseq).c_str());
    // With credentials added this is a new transaction and needs its own branch.
    sip_message_renew_branch(req);
    if (sip_digest_authorize(req, ev->response, creds) != 0) {
        osip_message_free(req);
        return -1;
    }
    if (ev->rid > 0)
        return sip_register_send(s, ev->rid, req);
    // An INVITE takes this path so that the call is reopened and follows the new transaction.
    // Other requests leave the state of the call alone.
    if (c != nullptr && invite)
        return send_invite_again(s, c, req);
    int tid = stack_send_request(s, req, c != nullptr ? c->cid : 0, 0, ev->nid);
    stack_execute(s);
    return tid > 0 ? 0 : -1;
}
