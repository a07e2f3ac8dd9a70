// The signalling layer's other requests: those inside a call's dialog (INFO, MESSAGE,
// REFER, NOTIFY, OPTIONS), those outside any dialog, the answers to ours, and incoming
// subscriptions.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/sip_log.h"

#include <osipparser2/osip_port.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kAllowAnswer[] = "INVITE, ACK, BYE, CANCEL, OPTIONS, MESSAGE, SUBSCRIBE, NOTIFY, INFO";

// Both callers compare the method first, so req is not null here. An empty body is logged and not
// passed on, yet the callers still answer 200.
void text_received(Sal* sal, const osip_message_t* req)
{
    std::string body = sal_message_body(req);
    if (body.empty()) {
        sip_log(SIP_LOG_ERROR, "Could not get text message from SIP body");
        return;
    }
    std::string from = sal_uri_text(req->from);
    if (sal->callbacks.on_text_received)
        sal->callbacks.on_text_received(sal, from.c_str(), body.c_str());
}

// The target of a REFER without its URI headers (a Replaces kept on `op`); empty when
// the REFER has no usable Refer-To.
std::string refer_target(SalOp* op, const osip_message_t* req)
{
    std::string refer_to = sal_message_header(req, "refer-to");
    if (refer_to.empty()) {
        sip_log(SIP_LOG_WARNING, "cannot do anything with the refer without destination\n");
        return {};
    }
    osip_from_t* target = nullptr;
    osip_from_init(&target);
    if (osip_from_parse(target, refer_to.c_str()) != 0 || target->url == nullptr) {
        osip_from_free(target);
        return {};
    }
    osip_uri_header_t* rep = nullptr;
    if (op != nullptr && osip_uri_uheader_get_byname(target->url, const_cast<char*>("Replaces"), &rep) == 0
        && rep != nullptr && rep->gvalue != nullptr) {
        // These are stored before refer_in_call asks refer_acceptable, so that callback can
        // already see them.
        sip_log(SIP_LOG_MESSAGE, "Found replaces in Refer-To");
        op->replaces = rep->gvalue;
        op->referred_by = sal_message_header(req, "referred-by");
    }
    // The headers go only after Replaces has been copied, because rep points into this list.
    // Emptying it keeps them out of the text made next.
    osip_uri_header_freelist(&target->url->url_headers);
    char* text = nullptr;
    osip_uri_to_str(target->url, &text);
    std::string uri = text != nullptr ? text : "";
    // oSIP2 allocated this string, so it is released with osip_free once the copy in uri exists.
    osip_free(text);
    osip_from_free(target);
    return uri;
}

// A REFER inside a call: taken (202) only when the core can carry the transfer out;
// otherwise refused, and the call stays as it was (a REFER accepted and never carried
// out would leave it on hold for good).
void refer_in_call(Sal* sal, SalOp* op, int tid, const osip_message_t* req)
{
    sip_log(SIP_LOG_MESSAGE, "Receiving REFER request !");
    const std::string uri = refer_target(op, req);
    if (uri.empty()) {
        sal_answer_request(sal, tid, 400);
        return;
    }
    // A missing refer_acceptable callback counts as a refusal, as does a call that was not found.
    if (op == nullptr || sal->callbacks.refer_acceptable == nullptr || !sal->callbacks.refer_acceptable(op, uri.c_str())) {
        sip_log(SIP_LOG_WARNING, "REFER to %s refused: the transfer cannot be carried out", uri.c_str());
        sal_answer_request(sal, tid, 603);
        return;
    }
    // The answer goes out before the callback, so the sender has its 202 before the core starts on
    // the transfer.
    sal_answer_request(sal, tid, 202);
    if (sal->callbacks.on_refer_received)
        sal->callbacks.on_refer_received(sal, op, uri.c_str());
}

// A REFER outside any dialog (taken from this machine only).
void refer_received(Sal* sal, const osip_message_t* req)
{
    // By now other_request has answered 202. The null operation tells the callback that the REFER
    // belongs to no call.
    sip_log(SIP_LOG_MESSAGE, "Receiving REFER request !");
    const std::string uri = refer_target(nullptr, req);
    if (!uri.empty() && sal->callbacks.on_refer_received)
        sal->callbacks.on_refer_received(sal, nullptr, uri.c_str());
}

// Sorts a request inside a dialog by its method and answers it exactly once on each path. The call
// may be unknown (op null): callbacks that need it are then skipped, but the peer still gets its
// answer. A missing request or method becomes an empty string and ends in 501.
void call_message_new(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "EXOSIP_CALL_MESSAGE_NEW");
    SalOp* op = sal_find_call(sal, ev->cid);
    const osip_message_t* req = ev->request;
    const char* m = req != nullptr && req->sip_method != nullptr ? req->sip_method : "";
    if (strcmp(m, "INFO") == 0) {
        std::string ctype;
        if (req->content_type != nullptr && req->content_type->subtype != nullptr)
            ctype = req->content_type->subtype;
        std::string body = sal_message_body(req);
        if (ctype == "dtmf-relay") {
            // For "Signal=5", sig + 6 points at "=5" and digit receives "5". The blanks in the
            // format also allow "Signal = 5". The array has room for one character and its
            // terminator, which matches %1s. A body without a digit is still answered 200.
            const char* sig = strstr(body.c_str(), "Signal");
            if (sig == nullptr)
                sig = strstr(body.c_str(), "signal");
            char digit[2] = {0, 0};
            if (sig != nullptr && sscanf(sig + 6, " = %1s", digit) == 1) {
                sip_log(SIP_LOG_MESSAGE, "Receiving dtmf %s via SIP INFO.", digit);
                if (op != nullptr && sal->callbacks.on_dtmf_received)
                    sal->callbacks.on_dtmf_received(op, digit[0]);
            }
            sal_answer_request(sal, ev->tid, 200);
        } else if (ctype == "media_control+xml" && body.find("picture_fast_update") != std::string::npos) {
            if (op != nullptr && sal->callbacks.on_vfu_request)
                sal->callbacks.on_vfu_request(op);
            sal_answer_request(sal, ev->tid, 200);
        } else {
            sip_log(SIP_LOG_MESSAGE, "Unhandled SIP INFO.");
            sal_answer_request(sal, ev->tid, 501);
        }
    } else if (strcmp(m, "MESSAGE") == 0) {
        text_received(sal, req);
        sal_answer_request(sal, ev->tid, 200);
    } else if (strcmp(m, "REFER") == 0) {
        refer_in_call(sal, op, ev->tid, req);
    } else if (strcmp(m, "NOTIFY") == 0) {
        std::string event = sal_message_header(req, "event");
        // Compares only the start, so an event with parameters such as "refer;id=3" is caught too.
        if (event.rfind("refer", 0) == 0) {
            // Reports on a transfer: this client never sends a REFER, so there is no
            // implicit subscription of ours for it to belong to (RFC 6665: 481).
            sip_log(SIP_LOG_WARNING, "NOTIFY for a transfer this client never started: refused");
            sal_answer_request(sal, ev->tid, 481);
            return;
        }
        sal_answer_request(sal, ev->tid, 200);
        if (op != nullptr && sal->callbacks.on_notify) {
            sal->callbacks.on_notify(op, sal_uri_text(req->from).c_str(), event.c_str());
        }
    } else if (strcmp(m, "OPTIONS") == 0) {
        sal_answer_request(sal, ev->tid, 200, kAllowAnswer);
    } else {
        sal_answer_request(sal, ev->tid, 501);
    }
}

// Handles requests that belong to no call. A REFER is accepted only if sal_request_from_loopback
// agrees, and that check must stay ahead of the 202 and the callback.
void other_request(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "in other_request");
    const osip_message_t* req = ev->request;
    const char* m = req != nullptr && req->sip_method != nullptr ? req->sip_method : "";
    if (strcmp(m, "MESSAGE") == 0) {
        text_received(sal, req);
        sal_answer_request(sal, ev->tid, 200);
    } else if (strcmp(m, "OPTIONS") == 0) {
        sal_answer_request(sal, ev->tid, 200, kAllowAnswer);
    } else if (strcmp(m, "REFER") == 0) {
        if (!sal_request_from_loopback(req)) {
            sip_log(SIP_LOG_WARNING, "Ignored REFER not coming from this local loopback interface.");
            sal_answer_request(sal, ev->tid, 403);
            return;
        }
        sal_answer_request(sal, ev->tid, 202);
        refer_received(sal, req);
    } else if (strcmp(m, "UPDATE") == 0) {
        sip_log(SIP_LOG_MESSAGE, "Processing incoming UPDATE");
        sal_answer_request(sal, ev->tid, 200);
    } else {
        // The text is allocated by oSIP2 and must go back through osip_free. It passes through
        // sip_log_redact before it is logged.
        char* text = nullptr;
        size_t len = 0;
        osip_message_to_str(const_cast<osip_message_t*>(req), &text, &len);
        sip_log(SIP_LOG_WARNING, "Unsupported request received:\n%s", sip_log_redact(text).c_str());
        osip_free(text);
        sal_answer_request(sal, ev->tid, 501);
    }
}

// Receives failed requests as well as answered ones, so for a ping either outcome calls
// on_ping_reply. The contact is updated first, so the callback sees the new one.
void other_request_reply(Sal* sal, sip_event* ev)
{
    SalOp* op = sal_find_op(sal, ev);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "other_request_reply(): Receiving response to unknown request.");
        return;
    }
    sal_update_contact_from_via(op, ev->response);
    if (op->is_ping && sal->callbacks.on_ping_reply)
        sal->callbacks.on_ping_reply(op);
}

// Creates an operation for the subscriber and sends no answer here. The transaction number is kept
// in op->tid so that the request can be answered later.
void subscription_new(Sal* sal, sip_event* ev)
{
    SalOp* op = sal_op_new(sal);
    op->tid = ev->tid;
    op->from = sal_uri_text(ev->request->from);
    op->to = sal_uri_text(ev->request->to);
    if (sal->callbacks.on_subscribe_received)
        sal->callbacks.on_subscribe_received(op, op->from.c_str());
}

// The subscription is found by nid. The 202 is sent even when none matches, so the peer does not
// repeat the request. An Expires of 0 ends the subscription; a missing header or any other value
// counts as a refresh.
void subscription_refresh(Sal* sal, sip_event* ev)
{
    auto it = std::find_if(sal->in_subscribes.begin(), sal->in_subscribes.end(),
                           [ev](SalOp* o) { return o->nid == ev->nid; });
    SalOp* op = it != sal->in_subscribes.end() ? *it : nullptr;
    osip_header_t* h = nullptr;
    bool ends = ev->request != nullptr && osip_message_get_expires(ev->request, 0, &h) >= 0 && h != nullptr
        && h->hvalue != nullptr && atoi(h->hvalue) == 0;
    sip_answer_send(sal->stack, ev->tid, 202, nullptr);
    if (op == nullptr)
        return;
    if (ends) {
        sip_log(SIP_LOG_MESSAGE, "This susbscribe is not a new one but terminates an old one.");
        if (sal->callbacks.on_subscribe_closed)
            sal->callbacks.on_subscribe_closed(op, op->from.c_str());
    } else {
        sip_log(SIP_LOG_MESSAGE, "Probably a refresh subscribe");
    }
}

} // namespace

// Directs each event to its handler; types not listed are ignored. The handlers read the event
// only during this call and copy what they need to keep.
void sal_on_request_event(Sal* sal, sip_event* ev)
{
    switch (ev->type) {
    case SIP_EVENT_CALL_MESSAGE_NEW:
        call_message_new(sal, ev);
        break;
    case SIP_EVENT_CALL_MESSAGE_ANSWERED: {
        sip_log(SIP_LOG_MESSAGE, "EXOSIP_CALL_MESSAGE_ANSWERED ");
        SalOp* op = sal_find_call(sal, ev->cid);
        // One NOTIFY about a transfer can wait in pending_refer_notify until the previous one is
        // answered; this answer releases it. Answers to other methods leave it waiting.
        if (op != nullptr && !op->pending_refer_notify.empty() && ev->request != nullptr
            && ev->request->sip_method != nullptr && strcmp(ev->request->sip_method, "NOTIFY") == 0) {
            std::string frag;
            // The swap empties the pending text before sending, so anything sal_refer_notify
            // stores there again is not wiped out afterwards.
            frag.swap(op->pending_refer_notify);
            sal_refer_notify(op, frag.c_str());
        }
        break;
    }
    case SIP_EVENT_MESSAGE_NEW:
        other_request(sal, ev);
        break;
    case SIP_EVENT_MESSAGE_ANSWERED:
    case SIP_EVENT_MESSAGE_REQUESTFAILURE:
        other_request_reply(sal, ev);
        break;
    case SIP_EVENT_IN_SUBSCRIPTION_NEW:
        subscription_new(sal, ev);
        break;
    case SIP_EVENT_IN_SUBSCRIPTION_REFRESH:
        subscription_refresh(sal, ev);
        break;
    default:
        break; // CALL_MESSAGE_REQUESTFAILURE (challenges are taken before), NOTIFICATION_ANSWERED
    }
}
