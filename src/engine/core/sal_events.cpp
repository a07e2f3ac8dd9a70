// The event pump: every stack event becomes an action of the layer and, where the core
// must know, one of its callbacks. Callbacks run without the stack's lock. The actions
// live beside it by kind of operation (calls, registrations, other requests); here are
// the lookups they share and the one handling of challenges.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/sdp_conversion.h"
#include "engine/sip/sip_digest.h"
#include "engine/sip/sip_log.h"

#include <osipparser2/osip_port.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
SalOp* find_in(const std::vector<SalOp*>& list, F pred)
{
    for (SalOp* op : list)
        if (pred(op))
            return op;
    return nullptr;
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

// A 401 or 407: keep the challenge and let the core decide.
void process_auth(Sal* sal, SalOp* op, sip_event* ev)
{
    if (op == nullptr) {
        sip_log(SIP_LOG_WARNING, "No operation associated with this authentication !");
        sip_event_free(ev);
        return;
    }
    std::string realm, username;
    sip_digest_challenge offered;
    if (sip_digest_offered(ev->response, &offered, nullptr))
        realm = offered.realm;
    const osip_message_t* req = ev->request;
    if (req != nullptr && req->from != nullptr && req->from->url != nullptr && req->from->url->username != nullptr)
        username = req->from->url->username;
    if (op->pending_auth != nullptr)
        sip_event_free(op->pending_auth);
    op->pending_auth = ev;
    if (std::find(sal->pending_auths.begin(), sal->pending_auths.end(), op) == sal->pending_auths.end())
        sal->pending_auths.push_back(op);
    // The contact takes the challenge's Via only when the challenge is answered: one that
    // is not (it came from elsewhere than the proxy) tells nothing to believe.
    if (sal->callbacks.auth_requested)
        sal->callbacks.auth_requested(op, realm.c_str(), username.c_str());
}

// Takes a 401 or 407 to any request of ours: the one place where challenges are met.
// The challenge is kept on its operation and the core decides whether to answer it.
// False for other events, and for the challenge of a call already hung up (it ends
// that call like any failure).
bool take_challenge(Sal* sal, sip_event* ev)
{
    const int code = sal_event_status(ev);
    if (code != 401 && code != 407)
        return false;
    switch (ev->type) {
    case SIP_EVENT_REGISTRATION_FAILURE:
    case SIP_EVENT_CALL_REQUESTFAILURE:
    case SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE:
    case SIP_EVENT_MESSAGE_REQUESTFAILURE:
        break;
    default:
        return false;
    }
    SalOp* op = sal_find_op(sal, ev);
    if (op != nullptr && ev->type == SIP_EVENT_CALL_REQUESTFAILURE && op->terminated)
        return false;
    process_auth(sal, op, ev);
    return true;
}

} // namespace

SalOp* sal_find_call(Sal* sal, int cid)
{
    return find_in(sal->calls, [cid](SalOp* op) { return op->cid == cid; });
}

SalOp* sal_find_register(Sal* sal, int rid)
{
    return find_in(sal->registers, [rid](SalOp* op) { return op->rid == rid; });
}

SalOp* sal_find_op(Sal* sal, const sip_event* ev)
{
    if (ev->cid > 0)
        if (SalOp* op = sal_find_call(sal, ev->cid))
            return op;
    if (ev->rid > 0)
        if (SalOp* op = sal_find_register(sal, ev->rid))
            return op;
    if (ev->nid > 0)
        if (SalOp* op = find_in(sal->in_subscribes, [ev](SalOp* o) { return o->nid == ev->nid; }))
            return op;
    const osip_message_t* msg = ev->response != nullptr ? ev->response : ev->request;
    return msg != nullptr ? find_other(sal, msg) : nullptr;
}

std::string sal_uri_text(const osip_from_t* from)
{
    char* text = nullptr;
    if (from == nullptr || osip_from_to_str(from, &text) != 0 || text == nullptr)
        return {};
    std::string s = text;
    osip_free(text);
    return s;
}

int sal_event_status(const sip_event* ev) { return ev->response != nullptr ? ev->response->status_code : 0; }

void sal_update_contact_from_via(SalOp* op, const osip_message_t* msg)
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
    std::string updated = sal_uri_text(c);
    osip_from_free(c);
    if (!updated.empty() && updated != op->contact) {
        op->contact = updated;
        sip_log(SIP_LOG_MESSAGE, "Contact address updated to %s", updated.c_str());
    }
}

void sal_set_remote_media(SalOp* op, const osip_message_t* msg)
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

void sal_auth_answered(Sal* sal, SalOp* op)
{
    if (op->pending_auth != nullptr) {
        // A challenge still waiting for credentials is over: the request went through.
        sip_event_free(op->pending_auth);
        op->pending_auth = nullptr;
        sal->pending_auths.erase(std::remove(sal->pending_auths.begin(), sal->pending_auths.end(), op),
                                 sal->pending_auths.end());
    }
    // The credentials sent for this request were taken: the core marks them as working,
    // so that later challenges (every INVITE, every refresh) never count as failures.
    if (!op->auth_sent)
        return;
    op->auth_sent = false;
    if (sal->callbacks.on_auth_success)
        sal->callbacks.on_auth_success(op, op->auth.realm.c_str(), op->auth.username.c_str());
}

void sal_answer_request(Sal* sal, int tid, int status, const char* allow)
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

void sal_process_events(Sal* sal)
{
    if (sal == nullptr)
        return;
    while (sip_event* ev = sip_event_get(sal->stack)) {
        sip_log(SIP_LOG_DEBUG, "linphone process event get a message %d", static_cast<int>(ev->type));
        if (take_challenge(sal, ev))
            continue; // kept as the pending challenge, or freed
        switch (ev->type) {
        case SIP_EVENT_REGISTRATION_SUCCESS:
        case SIP_EVENT_REGISTRATION_FAILURE:
            sal_on_register_event(sal, ev);
            break;
        case SIP_EVENT_CALL_INVITE:
        case SIP_EVENT_CALL_REINVITE:
        case SIP_EVENT_CALL_NOANSWER:
        case SIP_EVENT_CALL_PROCEEDING:
        case SIP_EVENT_CALL_RINGING:
        case SIP_EVENT_CALL_ANSWERED:
        case SIP_EVENT_CALL_REDIRECTED:
        case SIP_EVENT_CALL_REQUESTFAILURE:
        case SIP_EVENT_CALL_SERVERFAILURE:
        case SIP_EVENT_CALL_GLOBALFAILURE:
        case SIP_EVENT_CALL_ACK:
        case SIP_EVENT_CALL_CANCELLED:
        case SIP_EVENT_CALL_CLOSED:
        case SIP_EVENT_CALL_RELEASED:
            sal_on_call_event(sal, ev);
            break;
        case SIP_EVENT_CALL_MESSAGE_NEW:
        case SIP_EVENT_CALL_MESSAGE_ANSWERED:
        case SIP_EVENT_CALL_MESSAGE_REQUESTFAILURE:
        case SIP_EVENT_MESSAGE_NEW:
        case SIP_EVENT_MESSAGE_ANSWERED:
        case SIP_EVENT_MESSAGE_REQUESTFAILURE:
        case SIP_EVENT_IN_SUBSCRIPTION_NEW:
        case SIP_EVENT_IN_SUBSCRIPTION_REFRESH:
        case SIP_EVENT_NOTIFICATION_ANSWERED:
            sal_on_request_event(sal, ev);
            break;
        default:
            sip_log(SIP_LOG_WARNING, "Unhandled exosip event ! %i", static_cast<int>(ev->type));
            break;
        }
        sip_event_free(ev);
    }
}
