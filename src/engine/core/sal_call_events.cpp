// The signalling layer's INVITE dialogs: incoming and outgoing calls, their answers,
// re-INVITEs, ACKs, ends and release.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/sip_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxRedirections = 5;
// A 3xx naming more places than the call is ever redirected to is not followed at all.
constexpr int kMaxRedirectContacts = int(kMaxRedirections);
constexpr int kMaxSessionTimerRetries = 2;
constexpr int kLongestSessionInterval = 86400;

// Reports a failed INVITE; false for answers that report nothing here (401, 407, 422).
bool report_call_failure(Sal* sal, SalOp* op, const osip_message_t* response)
{
    std::string reason = sal_message_header(response, "reason");
    call_failure f = map_call_failure(response != nullptr ? response->status_code : 0,
                                      response != nullptr ? response->reason_phrase : nullptr, reason.c_str());
    if (f.action != CallFailureReport)
        return false;
    op->terminated = true;
    if (sal->callbacks.on_call_failure)
        sal->callbacks.on_call_failure(op, f.error, f.reason, f.text.c_str(), f.code);
    return true;
}

std::string uri_text(const osip_uri_t* uri)
{
    char* text = nullptr;
    if (uri == nullptr || osip_uri_to_str(uri, &text) != 0 || text == nullptr)
        return {};
    std::string out = text;
    osip_free(text);
    return out;
}

// Ends the call as redirected, with the status of the 3xx it could not follow.
void fail_redirected(Sal* sal, SalOp* op, int code)
{
    op->terminated = true;
    if (sal->callbacks.on_call_failure)
        sal->callbacks.on_call_failure(op, SalErrorFailure, SalReasonRedirect, "Redirected", code);
}

// The call's INVITE got no answer at all: a redirection followed ends as the 3xx it
// followed (its target never took the call); the first INVITE as no response.
void fail_unanswered(Sal* sal, SalOp* op)
{
    if (op->redirect_code > 0) {
        sip_log(SIP_LOG_WARNING, "Nothing answered the redirection: the call is given up");
        fail_redirected(sal, op, op->redirect_code);
        return;
    }
    report_call_failure(sal, op, nullptr);
}

// A 3xx: the INVITE goes again, through the same proxy, to the first SIP address among its
// Contacts that it has not been sent to yet. False when there is none, when the 3xx names
// more places than are ever followed, or when the call was redirected too often.
bool follow_redirection(Sal* sal, SalOp* op, const sip_event* ev)
{
    const osip_message_t* response = ev->response;
    if (response == nullptr || ev->request == nullptr || ev->request->req_uri == nullptr)
        return false;
    if (op->invite_targets.empty())
        op->invite_targets.push_back(uri_text(ev->request->req_uri));
    if (op->invite_targets.size() > kMaxRedirections) {
        sip_log(SIP_LOG_WARNING, "Redirected %zu times: the call is given up", kMaxRedirections);
        return false;
    }
    if (osip_list_size(&response->contacts) > kMaxRedirectContacts) {
        sip_log(SIP_LOG_WARNING, "Redirected to %d places, more than are followed: the call is given up",
                osip_list_size(&response->contacts));
        return false;
    }
    for (int i = 0; i < osip_list_size(&response->contacts); ++i) {
        auto* contact = static_cast<osip_contact_t*>(osip_list_get(&response->contacts, i));
        if (contact == nullptr || contact->url == nullptr || contact->url->scheme == nullptr
            || osip_strcasecmp(contact->url->scheme, "sip") != 0 || contact->url->host == nullptr)
            continue;
        const std::string target = uri_text(contact->url);
        if (target.empty()
            || std::find(op->invite_targets.begin(), op->invite_targets.end(), target) != op->invite_targets.end())
            continue;
        op->invite_targets.push_back(target);
        if (sip_call_resend_invite(sal->stack, op->cid, target.c_str(), {}) != 0)
            return false;
        op->rechallenge_met = false; // the new INVITE goes without credentials
        op->redirect_code = response->status_code;
        sip_log(SIP_LOG_MESSAGE, "Redirected to %s", target.c_str());
        return true;
    }
    sip_log(SIP_LOG_WARNING, "Redirection to nowhere new: the call is given up");
    return false;
}

// A 422: the INVITE goes again with the session interval the answer's Min-SE asks for,
// when that is more than the last one asked; a couple of times at most.
bool retry_session_timer(Sal* sal, SalOp* op, const sip_event* ev)
{
    const int asked = atoi(sal_message_header(ev->response, "min-se").c_str());
    if (asked <= op->session_expires || asked > kLongestSessionInterval
        || op->session_timer_retries >= kMaxSessionTimerRetries)
        return false;
    ++op->session_timer_retries;
    op->session_expires = asked;
    const std::string interval = std::to_string(asked);
    if (sip_call_resend_invite(sal->stack, op->cid, nullptr,
                               {{"Session-Expires", interval}, {"Min-SE", interval}, {"Supported", "timer"}})
        != 0)
        return false;
    op->rechallenge_met = false; // the new INVITE goes without credentials
    sip_log(SIP_LOG_MESSAGE, "Session interval too small: INVITE sent again with %d s", asked);
    return true;
}

void new_incoming_call(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_NEW");
    SalOp* op = sal_op_new(sal);
    const osip_message_t* inv = ev->request;
    if (auto* via = static_cast<osip_via_t*>(osip_list_get(&inv->vias, 0))) {
        osip_generic_param_t* rport = nullptr;
        osip_generic_param_t* received = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
        osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
        std::string host = received != nullptr && received->gvalue != nullptr ? received->gvalue
                                                                             : (via->host ? via->host : "");
        std::string port = rport != nullptr && rport->gvalue != nullptr ? rport->gvalue
                                                                       : (via->port ? via->port : "5060");
        op->origin = "sip:" + host + ":" + port;
    }
    op->remote_ua = sal_message_header(inv, "user-agent");
    op->replaces = sal_message_header(inv, "replaces");
    sal_set_remote_media(op, inv);
    op->sdp_offering = op->remote_media == nullptr;
    op->from = sal_uri_text(inv->from);
    op->to = sal_uri_text(inv->to);
    std::string call_info = sal_message_header(inv, "call-info");
    if (call_info.find("answer-after=") != std::string::npos) {
        op->auto_answer_asked = true;
        sip_log(SIP_LOG_MESSAGE, "The caller asked to automatically answer the call(Emergency?)\n");
    }
    op->tid = ev->tid;
    op->cid = ev->cid;
    op->did = ev->did;
    sal->calls.push_back(op);
    if (sal->callbacks.on_incoming_call)
        sal->callbacks.on_incoming_call(op);
}

void on_reinvite(Sal* sal, sip_event* ev)
{
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Reinvite for non-existing operation !");
        sip_answer_send(sal->stack, ev->tid, 481, nullptr);
        return;
    }
    op->reinvite = true;
    op->tid = ev->tid;
    sal_set_remote_media(op, ev->request);
    op->sdp_offering = op->remote_media == nullptr;
    if (sal->callbacks.on_call_updating)
        sal->callbacks.on_call_updating(op);
}

void on_no_answer(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_TIMEOUT or NOANSWER");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op != nullptr)
        fail_unanswered(sal, op);
}

// A 1xx: proceeding, or ringing with the callee's early media perhaps.
void on_progress(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, ev->type == SIP_EVENT_CALL_RINGING ? "CALL_RINGING" : "CALL_PROCEEDING");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr)
        return;
    if (ev->did > 0)
        op->did = ev->did;
    op->tid = ev->tid;
    // A 100 is the next hop's own; any other provisional answer comes from beyond the proxy:
    // the proxy passed this INVITE on.
    if (sal_event_status(ev) > 100)
        op->forwarded_tid = ev->tid;
    sal_update_contact_from_via(op, ev->response);
    if (op->terminated) {
        sip_log(SIP_LOG_MESSAGE, "This call has been canceled.");
        sip_call_terminate(sal->stack, op->cid, op->did > 0 ? op->did : 0);
        return;
    }
    if (ev->type == SIP_EVENT_CALL_RINGING) {
        if (!sal_message_body(ev->response).empty())
            sal_set_remote_media(op, ev->response);
        sal_auth_answered(sal, op);
        if (sal->callbacks.on_remote_ringing)
            sal->callbacks.on_remote_ringing(op);
    }
}

void on_answered(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_ANSWERED");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr)
        return;
    if (op->terminated) {
        // The stack ACKs a late 2xx and sends BYE after it by itself.
        sip_log(SIP_LOG_MESSAGE, "This call has been already terminated.");
        return;
    }
    if (ev->did > 0)
        op->did = ev->did;
    sal_set_remote_media(op, ev->response);
    sip_stack_lock(sal->stack);
    osip_message_t* ack = nullptr;
    if (sip_call_build_ack(sal->stack, op->did, &ack) == 0 && ack != nullptr) {
        sal_message_set_contact(ack, op->contact);
        if (!op->sdp_answer.empty()) {
            sal_message_set_body(ack, op->sdp_answer, "application/sdp");
            op->sdp_answer.clear();
        }
        sip_call_send_ack(sal->stack, op->did, ack);
    }
    sip_stack_unlock(sal->stack);
    sal_auth_answered(sal, op);
    if (sal->callbacks.on_call_accepted)
        sal->callbacks.on_call_accepted(op);
}

void on_redirected(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_REDIRECTED");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr || op->terminated)
        return;
    if (follow_redirection(sal, op, ev))
        return;
    // Nowhere (new) to go: the call fails as redirected, at once.
    fail_redirected(sal, op, sal_event_status(ev));
}

void on_failure(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_REQUESTFAILURE or GLOBALFAILURE or SERVERFAILURE");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr)
        return;
    int code = sal_event_status(ev);
    if (code == 422 && !op->terminated && retry_session_timer(sal, op, ev))
        return;
    // A 422 that cannot be retried and a challenge of a hung-up call end the call like
    // a failure, so that the application hears of it.
    if (!report_call_failure(sal, op, ev->response)) {
        op->terminated = true;
        if (sal->callbacks.on_call_failure)
            sal->callbacks.on_call_failure(op, SalErrorFailure, SalReasonUnknown,
                                           ev->response != nullptr ? ev->response->reason_phrase : "", code);
    }
}

void on_ack(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_ACK");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "ack for non-existing call !");
        return;
    }
    if (op->terminated) {
        sip_log(SIP_LOG_MESSAGE, "ack for terminated call, ignoring");
        return;
    }
    if (op->sdp_offering && !sal_message_body(ev->request).empty())
        sal_set_remote_media(op, ev->request);
    op->reinvite = false;
    if (sal->callbacks.on_call_ack)
        sal->callbacks.on_call_ack(op);
}

void on_closed(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_CLOSED or CANCELLED");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Call terminated for already closed call ?");
        return;
    }
    op->reason_header = sal_message_header(ev->request, "reason");
    int cause = parse_reason_cause(op->reason_header.c_str());
    if (cause < 0 && ev->response != nullptr)
        cause = ev->response->status_code;
    std::string from = sal_uri_text(ev->request != nullptr ? ev->request->from : nullptr);
    if (sal->callbacks.call_terminated)
        sal->callbacks.call_terminated(op, from.c_str(), cause);
    op->terminated = true;
}

void on_released(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "CALL_RELEASED");
    SalOp* op = sal_find_call(sal, ev->cid);
    if (op == nullptr)
        return;
    if (!op->terminated)
        fail_unanswered(sal, op);
    sal->calls.erase(std::remove(sal->calls.begin(), sal->calls.end(), op), sal->calls.end());
    op->cid = -1;
    if (sal->callbacks.call_released)
        sal->callbacks.call_released(op);
}

} // namespace

void sal_on_call_event(Sal* sal, sip_event* ev)
{
    switch (ev->type) {
    case SIP_EVENT_CALL_INVITE:
        new_incoming_call(sal, ev);
        break;
    case SIP_EVENT_CALL_REINVITE:
        on_reinvite(sal, ev);
        break;
    case SIP_EVENT_CALL_NOANSWER:
        on_no_answer(sal, ev);
        break;
    case SIP_EVENT_CALL_PROCEEDING:
    case SIP_EVENT_CALL_RINGING:
        on_progress(sal, ev);
        break;
    case SIP_EVENT_CALL_ANSWERED:
        on_answered(sal, ev);
        break;
    case SIP_EVENT_CALL_REDIRECTED:
        on_redirected(sal, ev);
        break;
    case SIP_EVENT_CALL_REQUESTFAILURE:
    case SIP_EVENT_CALL_SERVERFAILURE:
    case SIP_EVENT_CALL_GLOBALFAILURE:
        on_failure(sal, ev);
        break;
    case SIP_EVENT_CALL_ACK:
        on_ack(sal, ev);
        break;
    case SIP_EVENT_CALL_CANCELLED:
    case SIP_EVENT_CALL_CLOSED:
        on_closed(sal, ev);
        break;
    case SIP_EVENT_CALL_RELEASED:
        on_released(sal, ev);
        break;
    default:
        break;
    }
}
