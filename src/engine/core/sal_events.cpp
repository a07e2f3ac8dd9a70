// The event pump: every stack event becomes an action of the layer and, where the core
// must know, one of its callbacks. Callbacks run without the stack's lock.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/sdp_conversion.h"
#include "engine/sip/sip_log.h"

#include <osipparser2/osip_port.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kAllowAnswer[] = "INVITE, ACK, BYE, CANCEL, OPTIONS, MESSAGE, SUBSCRIBE, NOTIFY, INFO";

template <class F>
SalOp* find_in(const std::vector<SalOp*>& list, F pred)
{
    for (SalOp* op : list)
        if (pred(op))
            return op;
    return nullptr;
}

SalOp* find_call(Sal* sal, int cid)
{
    return find_in(sal->calls, [cid](SalOp* op) { return op->cid == cid; });
}

SalOp* find_register(Sal* sal, int rid)
{
    return find_in(sal->registers, [rid](SalOp* op) { return op->rid == rid; });
}

SalOp* find_other(Sal* sal, const osip_message_t* msg)
{
    std::string id = sal_message_call_id(msg);
    if (id.empty()) {
        sip_log(SIP_LOG_WARNING, "There is no call-id in this response !");
        return nullptr;
    }
    return find_in(sal->other_transactions, [&id](SalOp* op) { return op->call_id == id; });
}

SalOp* find_op(Sal* sal, const sip_event* ev)
{
    if (ev->cid > 0)
        if (SalOp* op = find_call(sal, ev->cid))
            return op;
    if (ev->rid > 0)
        if (SalOp* op = find_register(sal, ev->rid))
            return op;
    if (ev->nid > 0)
        if (SalOp* op = find_in(sal->in_subscribes, [ev](SalOp* o) { return o->nid == ev->nid; }))
            return op;
    const osip_message_t* msg = ev->response != nullptr ? ev->response : ev->request;
    return msg != nullptr ? find_other(sal, msg) : nullptr;
}

std::string uri_text(const osip_from_t* from)
{
    char* text = nullptr;
    if (from == nullptr || osip_from_to_str(from, &text) != 0 || text == nullptr)
        return {};
    std::string s = text;
    osip_free(text);
    return s;
}

int status_of(const sip_event* ev) { return ev->response != nullptr ? ev->response->status_code : 0; }

// Contact from the answer's topmost Via: the address and port the peer saw us at.
void update_contact_from_via(SalOp* op, const osip_message_t* msg)
{
    if (msg == nullptr)
        return;
    auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
    if (via == nullptr) {
        sip_log(SIP_LOG_WARNING, "extract_received_rport(): no via.");
        return;
    }
    osip_generic_param_t* rport = nullptr;
    osip_generic_param_t* received = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    bool has_rport = rport != nullptr && rport->gvalue != nullptr;
    bool has_received = received != nullptr && received->gvalue != nullptr;
    if (!has_rport && !has_received) {
        sip_log(SIP_LOG_MESSAGE, "extract_received_rport(): no rport and no received parameters.");
        return;
    }
    std::string host = has_received ? received->gvalue : (via->host != nullptr ? via->host : "");
    std::string port = has_rport ? rport->gvalue : (via->port != nullptr ? via->port : "5060");
    const std::string& base = !op->contact.empty() ? op->contact : op->from;
    osip_from_t* c = nullptr;
    osip_from_init(&c);
    if (osip_from_parse(c, base.c_str()) != 0 || c->url == nullptr) {
        osip_from_free(c);
        return;
    }
    osip_free(c->url->host);
    c->url->host = osip_strdup(host.c_str());
    osip_free(c->url->port);
    c->url->port = osip_strdup(port.c_str());
    std::string updated = uri_text(c);
    osip_from_free(c);
    if (!updated.empty() && updated != op->contact) {
        op->contact = updated;
        sip_log(SIP_LOG_MESSAGE, "Contact address updated to %s", updated.c_str());
    }
}

void set_remote_media(SalOp* op, const osip_message_t* msg)
{
    sal_op_clear_result(op);
    if (op->remote_media != nullptr) {
        sal_media_description_unref(op->remote_media);
        op->remote_media = nullptr;
    }
    SalMediaDescription* md = sal_media_description_new();
    if (sdp_media_from_message(msg, md) != 0) {
        sal_media_description_unref(md);
        return;
    }
    op->remote_media = md;
}

// A 401 or 407: keep the challenge and let the core decide.
void process_auth(Sal* sal, SalOp* op, sip_event* ev)
{
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "No operation associated with this authentication !");
        sip_event_free(ev);
        return;
    }
    std::string realm, username;
    const osip_message_t* resp = ev->response;
    osip_www_authenticate_t* www = nullptr;
    osip_proxy_authenticate_t* prx = nullptr;
    if (osip_message_get_www_authenticate(resp, 0, &www) >= 0 && www != nullptr && www->realm != nullptr)
        realm = www->realm;
    else if (osip_message_get_proxy_authenticate(resp, 0, &prx) >= 0 && prx != nullptr && prx->realm != nullptr)
        realm = prx->realm;
    const osip_message_t* req = ev->request;
    if (req != nullptr && req->from != nullptr && req->from->url != nullptr && req->from->url->username != nullptr)
        username = req->from->url->username;
    if (op->pending_auth != nullptr)
        sip_event_free(op->pending_auth);
    op->pending_auth = ev;
    if (std::find(sal->pending_auths.begin(), sal->pending_auths.end(), op) == sal->pending_auths.end())
        sal->pending_auths.push_back(op);
    update_contact_from_via(op, resp);
    if (sal->callbacks.auth_requested)
        sal->callbacks.auth_requested(op, realm.c_str(), username.c_str());
}

void drop_pending_auth(Sal* sal, SalOp* op)
{
    if (op->pending_auth == nullptr)
        return;
    sip_event_free(op->pending_auth);
    op->pending_auth = nullptr;
    sal->pending_auths.erase(std::remove(sal->pending_auths.begin(), sal->pending_auths.end(), op),
                             sal->pending_auths.end());
    if (sal->callbacks.on_auth_success)
        sal->callbacks.on_auth_success(op, op->auth.realm.c_str(), op->auth.username.c_str());
}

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

void registration_success(Sal* sal, sip_event* ev)
{
    SalOp* op = find_register(sal, ev->rid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Receiving register response for unknown operation");
        return;
    }
    drop_pending_auth(sal, op);
    osip_header_t* h = nullptr;
    bool registered = true;
    if (ev->request != nullptr && osip_message_get_expires(ev->request, 0, &h) >= 0 && h != nullptr
        && h->hvalue != nullptr)
        registered = atoi(h->hvalue) != 0;
    if (sal->callbacks.on_register_success)
        sal->callbacks.on_register_success(op, registered);
}

// Returns true when the event was kept (as a pending challenge).
bool registration_failure(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "REGISTRATION_FAILURE");
    SalOp* op = find_register(sal, ev->rid);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "Receiving register response for unknown operation");
        return false;
    }
    int code = status_of(ev);
    if (code == 401 || code == 407) {
        process_auth(sal, op, ev);
        return true;
    }
    if (code == 423) {
        int asked = op->expires > 0 ? op->expires : 3600;
        int min = 0;
        std::string min_expires = sal_message_header(ev->response, "min-expires");
        if (!min_expires.empty())
            min = atoi(min_expires.c_str());
        int next = min > asked ? min : asked * 2;
        sal_register_refresh(op, next);
        return false;
    }
    if (code == 606)
        op->fix_via = true;
    const char* phrase = ev->response != nullptr && ev->response->reason_phrase != nullptr
        ? ev->response->reason_phrase : nullptr;
    int error_class = SalErrorUnknown, kind = SalReasonUnknown;
    if (code == 403) {
        error_class = SalErrorFailure;
        kind = SalReasonForbidden;
    } else if (code == 408 || code == 0) {
        error_class = SalErrorNoResponse;
        code = 408;
    }
    if (sal->callbacks.on_register_failure)
        sal->callbacks.on_register_failure(op, error_class, kind, phrase, code);
    return false;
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
    set_remote_media(op, inv);
    op->sdp_offering = op->remote_media == nullptr;
    op->from = uri_text(inv->from);
    op->to = uri_text(inv->to);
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

void answer_in_call(Sal* sal, int tid, int status, const char* allow = nullptr)
{
    if (allow == nullptr) {
        sip_answer_send(sal->stack, tid, status, nullptr);
        return;
    }
    sip_stack_lock(sal->stack);
    osip_message_t* answer = nullptr;
    if (sip_answer_build(sal->stack, tid, status, &answer) == 0 && answer != nullptr) {
        osip_message_set_allow(answer, allow);
        osip_message_set_accept(answer, "application/sdp");
        sip_answer_send(sal->stack, tid, status, answer);
    }
    sip_stack_unlock(sal->stack);
}

void text_received(Sal* sal, const osip_message_t* req)
{
    std::string body = sal_message_body(req);
    if (body.empty()) {
        sip_log(SIP_LOG_ERROR, "Could not get text message from SIP body");
        return;
    }
    std::string from = uri_text(req->from);
    if (sal->callbacks.on_text_received)
        sal->callbacks.on_text_received(sal, from.c_str(), body.c_str());
}

void refer_received(Sal* sal, SalOp* op, const osip_message_t* req)
{
    sip_log(SIP_LOG_MESSAGE, "Receiving REFER request !");
    std::string refer_to = sal_message_header(req, "refer-to");
    if (refer_to.empty()) {
        sip_log(SIP_LOG_WARNING, "cannot do anything with the refer without destination\n");
        return;
    }
    osip_from_t* target = nullptr;
    osip_from_init(&target);
    if (osip_from_parse(target, refer_to.c_str()) != 0 || target->url == nullptr) {
        osip_from_free(target);
        return;
    }
    osip_uri_header_t* rep = nullptr;
    if (op != nullptr && osip_uri_uheader_get_byname(target->url, const_cast<char*>("Replaces"), &rep) == 0
        && rep != nullptr && rep->gvalue != nullptr) {
        sip_log(SIP_LOG_MESSAGE, "Found replaces in Refer-To");
        op->replaces = rep->gvalue;
        op->referred_by = sal_message_header(req, "referred-by");
    }
    osip_uri_header_freelist(&target->url->url_headers);
    char* text = nullptr;
    osip_uri_to_str(target->url, &text);
    std::string uri = text != nullptr ? text : "";
    osip_free(text);
    osip_from_free(target);
    if (sal->callbacks.on_refer_received)
        sal->callbacks.on_refer_received(sal, op, uri.c_str());
}

void call_message_new(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "EXOSIP_CALL_MESSAGE_NEW");
    SalOp* op = find_call(sal, ev->cid);
    const osip_message_t* req = ev->request;
    const char* m = req != nullptr && req->sip_method != nullptr ? req->sip_method : "";
    if (strcmp(m, "INFO") == 0) {
        std::string ctype;
        if (req->content_type != nullptr && req->content_type->subtype != nullptr)
            ctype = req->content_type->subtype;
        std::string body = sal_message_body(req);
        if (ctype == "dtmf-relay") {
            const char* sig = strstr(body.c_str(), "Signal");
            if (sig == nullptr)
                sig = strstr(body.c_str(), "signal");
            char digit[2] = {0, 0};
            if (sig != nullptr && sscanf(sig + 6, " = %1s", digit) == 1) {
                sip_log(SIP_LOG_MESSAGE, "Receiving dtmf %s via SIP INFO.", digit);
                if (op != nullptr && sal->callbacks.on_dtmf_received)
                    sal->callbacks.on_dtmf_received(op, digit[0]);
            }
            answer_in_call(sal, ev->tid, 200);
        } else if (ctype == "media_control+xml" && body.find("picture_fast_update") != std::string::npos) {
            if (op != nullptr && sal->callbacks.on_vfu_request)
                sal->callbacks.on_vfu_request(op);
            answer_in_call(sal, ev->tid, 200);
        } else {
            sip_log(SIP_LOG_MESSAGE, "Unhandled SIP INFO.");
            answer_in_call(sal, ev->tid, 501);
        }
    } else if (strcmp(m, "MESSAGE") == 0) {
        text_received(sal, req);
        answer_in_call(sal, ev->tid, 200);
    } else if (strcmp(m, "REFER") == 0) {
        answer_in_call(sal, ev->tid, 202);
        refer_received(sal, op, req);
    } else if (strcmp(m, "NOTIFY") == 0) {
        answer_in_call(sal, ev->tid, 200);
        std::string event = sal_message_header(req, "event");
        if (event.rfind("refer", 0) == 0) {
            std::string frag = sal_message_body(req);
            int status = -1;
            if (frag.rfind("SIP/2.0 ", 0) == 0)
                status = atoi(frag.c_str() + 8);
            int st = status == 200 ? 1 : status == 100 ? 0 : status >= 400 ? 2 : -1;
            if (st >= 0 && op != nullptr && sal->callbacks.on_notify_refer)
                sal->callbacks.on_notify_refer(op, st);
        } else if (op != nullptr && sal->callbacks.on_notify) {
            sal->callbacks.on_notify(op, uri_text(req->from).c_str(), event.c_str());
        }
    } else if (strcmp(m, "OPTIONS") == 0) {
        answer_in_call(sal, ev->tid, 200, kAllowAnswer);
    } else {
        answer_in_call(sal, ev->tid, 501);
    }
}

void other_request(Sal* sal, sip_event* ev)
{
    sip_log(SIP_LOG_MESSAGE, "in other_request");
    const osip_message_t* req = ev->request;
    const char* m = req != nullptr && req->sip_method != nullptr ? req->sip_method : "";
    if (strcmp(m, "MESSAGE") == 0) {
        text_received(sal, req);
        answer_in_call(sal, ev->tid, 200);
    } else if (strcmp(m, "OPTIONS") == 0) {
        answer_in_call(sal, ev->tid, 200, kAllowAnswer);
    } else if (strcmp(m, "REFER") == 0) {
        if (!sal_request_from_loopback(req)) {
            sip_log(SIP_LOG_WARNING, "Ignored REFER not coming from this local loopback interface.");
            answer_in_call(sal, ev->tid, 403);
            return;
        }
        answer_in_call(sal, ev->tid, 202);
        refer_received(sal, nullptr, req);
    } else if (strcmp(m, "UPDATE") == 0) {
        sip_log(SIP_LOG_MESSAGE, "Processing incoming UPDATE");
        answer_in_call(sal, ev->tid, 200);
    } else {
        char* text = nullptr;
        size_t len = 0;
        osip_message_to_str(const_cast<osip_message_t*>(req), &text, &len);
        sip_log(SIP_LOG_WARNING, "Unsupported request received:\n%s", text != nullptr ? text : "");
        osip_free(text);
        answer_in_call(sal, ev->tid, 501);
    }
}

void other_request_reply(Sal* sal, sip_event* ev)
{
    SalOp* op = find_op(sal, ev);
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "other_request_reply(): Receiving response to unknown request.");
        return;
    }
    update_contact_from_via(op, ev->response);
    if (op->is_ping && sal->callbacks.on_ping_reply)
        sal->callbacks.on_ping_reply(op);
}

void subscription_new(Sal* sal, sip_event* ev)
{
    SalOp* op = sal_op_new(sal);
    op->tid = ev->tid;
    op->from = uri_text(ev->request->from);
    op->to = uri_text(ev->request->to);
    if (sal->callbacks.on_subscribe_received)
        sal->callbacks.on_subscribe_received(op, op->from.c_str());
}

void subscription_refresh(Sal* sal, sip_event* ev)
{
    SalOp* op = find_in(sal->in_subscribes, [ev](SalOp* o) { return o->nid == ev->nid; });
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

void sal_process_events(Sal* sal)
{
    if (sal == nullptr)
        return;
    while (sip_event* ev = sip_event_get(sal->stack)) {
        sip_log(SIP_LOG_DEBUG, "linphone process event get a message %d", static_cast<int>(ev->type));
        bool kept = false;
        switch (ev->type) {
        case SIP_EVENT_REGISTRATION_SUCCESS:
            registration_success(sal, ev);
            break;
        case SIP_EVENT_REGISTRATION_FAILURE:
            kept = registration_failure(sal, ev);
            break;
        case SIP_EVENT_CALL_INVITE:
            new_incoming_call(sal, ev);
            break;
        case SIP_EVENT_CALL_REINVITE: {
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr) {
                sip_log(SIP_LOG_WARNING, "Reinvite for non-existing operation !");
                sip_answer_send(sal->stack, ev->tid, 481, nullptr);
                break;
            }
            op->reinvite = true;
            op->tid = ev->tid;
            set_remote_media(op, ev->request);
            op->sdp_offering = op->remote_media == nullptr;
            if (sal->callbacks.on_call_updating)
                sal->callbacks.on_call_updating(op);
            break;
        }
        case SIP_EVENT_CALL_NOANSWER: {
            sip_log(SIP_LOG_MESSAGE, "CALL_TIMEOUT or NOANSWER");
            if (SalOp* op = find_call(sal, ev->cid))
                report_call_failure(sal, op, nullptr);
            break;
        }
        case SIP_EVENT_CALL_PROCEEDING:
        case SIP_EVENT_CALL_RINGING: {
            sip_log(SIP_LOG_MESSAGE, ev->type == SIP_EVENT_CALL_RINGING ? "CALL_RINGING" : "CALL_PROCEEDING");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr)
                break;
            if (ev->did > 0)
                op->did = ev->did;
            op->tid = ev->tid;
            update_contact_from_via(op, ev->response);
            if (op->terminated) {
                sip_log(SIP_LOG_MESSAGE, "This call has been canceled.");
                sip_call_terminate(sal->stack, op->cid, op->did > 0 ? op->did : 0);
                break;
            }
            if (ev->type == SIP_EVENT_CALL_RINGING) {
                if (!sal_message_body(ev->response).empty())
                    set_remote_media(op, ev->response);
                drop_pending_auth(sal, op);
                if (sal->callbacks.on_remote_ringing)
                    sal->callbacks.on_remote_ringing(op);
            }
            break;
        }
        case SIP_EVENT_CALL_ANSWERED: {
            sip_log(SIP_LOG_MESSAGE, "CALL_ANSWERED");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr)
                break;
            if (op->terminated) {
                // The stack ACKs a late 2xx and sends BYE after it by itself.
                sip_log(SIP_LOG_MESSAGE, "This call has been already terminated.");
                break;
            }
            if (ev->did > 0)
                op->did = ev->did;
            set_remote_media(op, ev->response);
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
            drop_pending_auth(sal, op);
            if (sal->callbacks.on_call_accepted)
                sal->callbacks.on_call_accepted(op);
            break;
        }
        case SIP_EVENT_CALL_REDIRECTED:
        case SIP_EVENT_CALL_REQUESTFAILURE:
        case SIP_EVENT_CALL_SERVERFAILURE:
        case SIP_EVENT_CALL_GLOBALFAILURE: {
            sip_log(SIP_LOG_MESSAGE, "CALL_REQUESTFAILURE or GLOBALFAILURE or SERVERFAILURE");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr)
                break;
            int code = status_of(ev);
            if ((code == 401 || code == 407) && !op->terminated) {
                process_auth(sal, op, ev);
                kept = true;
                break;
            }
            // The stack neither follows redirections nor retries with a larger session
            // timer, and a challenge of a hung-up call is not answered: each of these
            // ends the call like a failure, so that the application hears of it.
            if (!report_call_failure(sal, op, ev->response)) {
                op->terminated = true;
                if (sal->callbacks.on_call_failure)
                    sal->callbacks.on_call_failure(op, SalErrorFailure, SalReasonUnknown,
                                                   ev->response != nullptr ? ev->response->reason_phrase : "", code);
            }
            break;
        }
        case SIP_EVENT_CALL_ACK: {
            sip_log(SIP_LOG_MESSAGE, "CALL_ACK");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr) {
                sip_log(SIP_LOG_WARNING, "ack for non-existing call !");
                break;
            }
            if (op->terminated) {
                sip_log(SIP_LOG_MESSAGE, "ack for terminated call, ignoring");
                break;
            }
            if (op->sdp_offering && !sal_message_body(ev->request).empty())
                set_remote_media(op, ev->request);
            op->reinvite = false;
            if (sal->callbacks.on_call_ack)
                sal->callbacks.on_call_ack(op);
            break;
        }
        case SIP_EVENT_CALL_CANCELLED:
        case SIP_EVENT_CALL_CLOSED: {
            sip_log(SIP_LOG_MESSAGE, "CALL_CLOSED or CANCELLED");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr) {
                sip_log(SIP_LOG_WARNING, "Call terminated for already closed call ?");
                break;
            }
            op->reason_header = sal_message_header(ev->request, "reason");
            int cause = parse_reason_cause(op->reason_header.c_str());
            if (cause < 0 && ev->response != nullptr)
                cause = ev->response->status_code;
            std::string from = uri_text(ev->request != nullptr ? ev->request->from : nullptr);
            if (sal->callbacks.call_terminated)
                sal->callbacks.call_terminated(op, from.c_str(), cause);
            op->terminated = true;
            break;
        }
        case SIP_EVENT_CALL_MESSAGE_NEW:
            call_message_new(sal, ev);
            break;
        case SIP_EVENT_CALL_MESSAGE_ANSWERED: {
            sip_log(SIP_LOG_MESSAGE, "EXOSIP_CALL_MESSAGE_ANSWERED ");
            SalOp* op = find_call(sal, ev->cid);
            if (op != nullptr && !op->pending_refer_notify.empty() && ev->request != nullptr
                && ev->request->sip_method != nullptr && strcmp(ev->request->sip_method, "NOTIFY") == 0) {
                std::string frag;
                frag.swap(op->pending_refer_notify);
                sal_refer_notify(op, frag.c_str());
            }
            break;
        }
        case SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE: {
            int code = status_of(ev);
            if (code == 401 || code == 407) {
                process_auth(sal, find_call(sal, ev->cid), ev);
                kept = true;
            }
            break;
        }
        case SIP_EVENT_CALL_RELEASED: {
            sip_log(SIP_LOG_MESSAGE, "CALL_RELEASED");
            SalOp* op = find_call(sal, ev->cid);
            if (op == nullptr)
                break;
            if (!op->terminated)
                report_call_failure(sal, op, nullptr);
            sal->calls.erase(std::remove(sal->calls.begin(), sal->calls.end(), op), sal->calls.end());
            op->cid = -1;
            if (sal->callbacks.call_released)
                sal->callbacks.call_released(op);
            break;
        }
        case SIP_EVENT_MESSAGE_NEW:
            other_request(sal, ev);
            break;
        case SIP_EVENT_MESSAGE_ANSWERED:
            other_request_reply(sal, ev);
            break;
        case SIP_EVENT_MESSAGE_REQUESTFAILURE: {
            int code = status_of(ev);
            if (code == 401 || code == 407) {
                process_auth(sal, find_op(sal, ev), ev);
                kept = true;
            } else {
                other_request_reply(sal, ev);
            }
            break;
        }
        case SIP_EVENT_IN_SUBSCRIPTION_NEW:
            subscription_new(sal, ev);
            break;
        case SIP_EVENT_IN_SUBSCRIPTION_REFRESH:
            subscription_refresh(sal, ev);
            break;
        case SIP_EVENT_NOTIFICATION_ANSWERED:
            break;
        default:
            sip_log(SIP_LOG_WARNING, "Unhandled exosip event ! %i", static_cast<int>(ev->type));
            break;
        }
        if (!kept)
            sip_event_free(ev);
    }
}
