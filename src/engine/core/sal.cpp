// The signalling layer's context, operations and the requests it sends.
#include "engine/core/sal.h"

#include "engine/core/sal_internal.h"
#include "engine/sip/offer_answer.h"
#include "engine/sip/sdp_conversion.h"
#include "engine/sip/sip_digest.h"
#include "engine/sip/sip_log.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Shared by the first INVITE and by re-INVITEs, so both announce the same methods to the peer.
const char kAllow[] = "INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, MESSAGE, SUBSCRIBE, INFO";

// Drops every occurrence of op and does nothing when op is absent, so callers may pass a list the
// op never joined. The op itself is not freed.
void remove_from(std::vector<SalOp*>& list, SalOp* op)
{
    list.erase(std::remove(list.begin(), list.end(), op), list.end());
}

void stack_trace_to_sink() { sip_log_bridge_osip(); }

} // namespace

// Replaces whatever contacts the message already has. An empty contact leaves them as they are, so
// an op without its own contact keeps the one the stack put in.
void sal_message_set_contact(osip_message_t* msg, const std::string& contact)
{
    if (msg == nullptr || contact.empty())
        return;
    // osip_message_set_contact appends to the list, so without this step the message would carry
    // both the old contact and the new one.
    osip_list_special_free(&msg->contacts, reinterpret_cast<void (*)(void*)>(&osip_contact_free));
    osip_message_set_contact(msg, contact.c_str());
}

// Swaps body and content type together, so a message never keeps the type of a body that was
// removed. An empty body therefore strips both.
void sal_message_set_body(osip_message_t* msg, const std::string& body, const char* type)
{
    if (msg == nullptr)
        return;
    osip_list_special_free(&msg->bodies, reinterpret_cast<void (*)(void*)>(&osip_body_free));
    if (msg->content_type != nullptr) {
        osip_content_type_free(msg->content_type);
        // The pointer must be cleared after the free, since the empty-body return below leaves the
        // message with this field as it stands.
        msg->content_type = nullptr;
    }
    if (body.empty())
        return;
    osip_message_set_body(msg, body.data(), body.size());
    osip_message_set_content_type(msg, type);
}

// Reads only the first body part. The copy uses the stored length rather than a terminating zero,
// so bytes after an embedded zero are kept.
std::string sal_message_body(const osip_message_t* msg)
{
    osip_body_t* body = nullptr;
    if (msg == nullptr || osip_message_get_body(msg, 0, &body) != 0 || body == nullptr || body->body == nullptr)
        return {};
    return std::string(body->body, body->length);
}

// Looks only among the headers that oSIP keeps as generic name and value pairs. Those it parses
// into their own fields, such as Call-ID or Contact, are not found this way. The first match wins,
// and a missing header and one without a value both give an empty string.
std::string sal_message_header(const osip_message_t* msg, const char* name)
{
    osip_header_t* h = nullptr;
    // The lookup returns the position of the match, so 0 is a hit and only negative results mean
    // that nothing was found.
    if (msg == nullptr || osip_message_header_get_byname(msg, name, 0, &h) < 0 || h == nullptr || h->hvalue == nullptr)
        return {};
    return h->hvalue;
}

std::string sal_message_call_id(const osip_message_t* msg)
{
    if (msg == nullptr || msg->call_id == nullptr)
        return {};
    std::string id = msg->call_id->number != nullptr ? msg->call_id->number : "";
    if (msg->call_id->host != nullptr)
        id += std::string("@") + msg->call_id->host;
    return id;
}

// The stack is created before the Sal, so a failure returns null with nothing to undo. The caller
// ends the Sal with sal_uninit.
Sal* sal_init(const sip_stack_options& options)
{
    static std::once_flag trace_once;
    // The trace hook is installed once for the whole process, however many Sal objects are created
    // and from whichever threads.
    std::call_once(trace_once, stack_trace_to_sink);
    sip_stack* stack = sip_stack_new(options);
    if (stack == nullptr)
        return nullptr;
    auto* sal = new Sal;
    sal->stack = stack;
    return sal;
}

void sal_uninit(Sal* sal)
{
    if (sal == nullptr)
        return;
    sip_stack_free(sal->stack);
    // The ops in these lists are not deleted, as they belong to their creators. With the back
    // pointer cleared, later requests on them return -1 and sal_op_release leaves out the steps
    // that need the stack.
    for (auto* list : {&sal->calls, &sal->registers, &sal->out_subscribes, &sal->in_subscribes,
                       &sal->other_transactions})
        for (SalOp* op : std::vector<SalOp*>(*list))
            op->sal = nullptr;
    delete sal;
}

// Copies the table, so later changes to the caller's copy have no effect.
void sal_set_callbacks(Sal* sal, const SalCallbacks* cbs)
{
    if (sal != nullptr && cbs != nullptr)
        sal->callbacks = *cbs;
}

void sal_set_user_pointer(Sal* sal, void* user)
{
    if (sal != nullptr)
        sal->user_pointer = user;
}

void* sal_get_user_pointer(const Sal* sal) { return sal != nullptr ? sal->user_pointer : nullptr; }

int sal_listen(Sal* sal, const char* addr, int port, int transport, bool secure)
{
    if (sal == nullptr || addr == nullptr)
        return -1;
    if (transport != 0)
        sip_log(SIP_LOG_WARNING, "unexpected proto, using datagram");
    else
        sip_stack_set_keepalive(sal->stack, sal->keepalive_period);
    sip_stack_set_rport(sal->stack, sal->use_rport);
    if (secure) {
        sip_log(SIP_LOG_ERROR, "SIP over DTLS is not supported yet.");
        return -1;
    }
    // The rport setting is applied before the socket is opened. The running flag is set only on
    // success, which is what lets sal_unlisten be called at any time, including twice or after a
    // failed listen.
    int rc = sip_stack_listen(sal->stack, addr, port);
    if (rc == 0)
        sal->running = true;
    return rc;
}

void sal_unlisten(Sal* sal)
{
    if (sal != nullptr && sal->running) {
        sip_stack_unlisten(sal->stack);
        sal->running = false;
    }
}

int sal_get_listening_port(Sal* sal) { return sal != nullptr ? sip_stack_port(sal->stack) : 0; }

void sal_set_keepalive(Sal* sal, int period_ms)
{
    if (sal == nullptr)
        return;
    // The period is kept as well as applied, because sal_listen hands the stored value to the
    // stack again.
    sal->keepalive_period = period_ms;
    sip_stack_set_keepalive(sal->stack, period_ms);
}

void sal_set_user_agent(Sal* sal, const char* ua)
{
    if (sal != nullptr && ua != nullptr)
        sip_stack_set_user_agent(sal->stack, std::string(ua).substr(0, 255).c_str());
}

int sal_get_default_local_ip(Sal* sal, const char* host, char* out, int size)
{
    if (sal == nullptr)
        return -1;
    return sip_stack_guess_local_ip(sal->stack, host, false, out, size);
}

// The new op is in none of the Sal's lists; it joins one when a request that tracks it succeeds.
// The caller owns it and ends it with sal_op_release.
SalOp* sal_op_new(Sal* sal)
{
    auto* op = new SalOp;
    op->sal = sal;
    return op;
}

// Frees the op together with what it holds: the pending challenge, its references on the three
// media descriptions and its registration in the stack. An op already detached by sal_uninit skips
// the stack and list steps.
void sal_op_release(SalOp* op)
{
    if (op == nullptr)
        return;
    if (op->pending_auth != nullptr)
        sip_event_free(op->pending_auth);
    for (SalMediaDescription* md : {op->local_media, op->remote_media, op->result})
        if (md != nullptr)
            sal_media_description_unref(md);
    if (Sal* sal = op->sal) {
        // This drops only the stack's local record; it sends no unREGISTER. Call sal_unregister
        // first if the server should forget the binding.
        if (op->rid > 0)
            sip_register_remove(sal->stack, op->rid);
        if (op->cid > 0)
            sip_log(SIP_LOG_MESSAGE, "Cleaning cid %i", op->cid);
        // The op is taken out of all the lists, whichever it joined, because a pointer left behind
        // would dangle after the delete below.
        for (auto* list : {&sal->calls, &sal->registers, &sal->out_subscribes, &sal->in_subscribes,
                           &sal->pending_auths, &sal->other_transactions})
            remove_from(*list, op);
    }
    delete op;
}

// Takes its own reference on md, so the caller keeps and must still release its own. Passing null
// removes the local description.
void sal_set_local_media(SalOp* op, SalMediaDescription* md)
{
    if (op == nullptr)
        return;
    // The new reference is taken before the old one is dropped. If md is already the op's local
    // media with a count of one, the other order would free it before it is stored again.
    if (md != nullptr)
        sal_media_description_ref(md);
    if (op->local_media != nullptr)
        sal_media_description_unref(op->local_media);
    op->local_media = md;
    // The negotiated result was computed from the old description, so it is thrown away and
    // sal_final_media works it out again.
    sal_op_clear_result(op);
}

void sal_op_clear_result(SalOp* op)
{
    if (op->result != nullptr) {
        sal_media_description_unref(op->result);
        op->result = nullptr;
    }
}

// Negotiates on first use and keeps the result until sal_op_clear_result. It returns null until
// both descriptions are known. The pointer belongs to the op, so a caller that keeps it must take
// a reference.
SalMediaDescription* sal_final_media(SalOp* op)
{
    if (op == nullptr || op->local_media == nullptr || op->remote_media == nullptr)
        return nullptr;
    if (op->result == nullptr) {
        op->result = sal_media_description_new();
        // The same call is given op->sdp_answer to write to, which is why sal_ring and
        // sal_answer_call run this function just for its effect on that string.
        offer_answer_final_media(op->local_media, op->remote_media, op->sdp_offering, op->sal->one_matching_codec,
                                 op->result, &op->sdp_answer);
    }
    return op->result;
}

// Returns 0 once the INVITE has been handed to the stack, not when the peer replies. On success
// the op gets its cid and joins the calls list; on failure it does neither, though from, to and
// the offering flag may have changed.
int sal_send_invite(SalOp* op, const char* from, const char* to)
{
    if (op == nullptr || op->sal == nullptr || from == nullptr || to == nullptr)
        return -1;
    Sal* sal = op->sal;
    op->from = from;
    op->to = to;
    std::string route;
    // Brings the route to bracketed form with the loose-routing mark, without which a proxy may be
    // treated as a strict router. Both "sip:proxy.example.org" and "<sip:proxy.example.org>"
    // become "<sip:proxy.example.org;lr>", and a route that has ";lr" does not get a second one.
    if (!op->route.empty()) {
        route = op->route;
        if (route.front() != '<')
            route = "<" + route + (route.find(";lr") == std::string::npos ? ";lr>" : ">");
        else if (route.find(";lr") == std::string::npos)
            route.insert(route.find('>') != std::string::npos ? route.find('>') : route.size(), ";lr");
    }
    // The lock is held from building to sending, so the stack's state cannot move on between the
    // two steps. Each exit on the way has to unlock.
    sip_stack_lock(sal->stack);
    osip_message_t* invite = nullptr;
    int err = sip_call_build_initial_invite(sal->stack, to, from, route.empty() ? nullptr : route.c_str(),
                                            "Phone call", &invite);
    if (err != 0) {
        sip_stack_unlock(sal->stack);
        sip_log(SIP_LOG_ERROR, "Could not create call. Error %d (from=%s to=%s route=%s)", err, from, to,
                route.c_str());
        return -1;
    }
    osip_message_set_allow(invite, kAllow);
    sal_message_set_contact(invite, op->contact);
    if (op->local_media != nullptr) {
        sal_message_set_body(invite, sdp_print_media(op->local_media), "application/sdp");
        // Records which side made the offer, which sal_final_media needs in order to combine the
        // two descriptions. An INVITE without a body leaves the offer to the peer.
        op->sdp_offering = true;
    } else {
        op->sdp_offering = false;
    }
    // Referred-By goes out only along with Replaces, so a referrer set on an op that replaces no
    // call is not sent.
    if (!op->replaces.empty()) {
        osip_message_set_header(invite, "Replaces", op->replaces.c_str());
        if (!op->referred_by.empty())
            osip_message_set_header(invite, "Referred-By", op->referred_by.c_str());
    }
    int cid = sip_call_send_initial_invite(sal->stack, invite);
    sip_stack_unlock(sal->stack);
    if (cid < 0) {
        sip_log(SIP_LOG_ERROR, "Fail to send invite ! Error code %d", cid);
        return -1;
    }
    op->cid = cid;
    sal->calls.push_back(op);
    return 0;
}

// Accepts the incoming call with a 200, using the transaction in op->tid. A missing local
// description is only logged, and the answer then goes out without media.
int sal_answer_call(SalOp* op)
{
    if (op == nullptr || op->sal == nullptr || op->tid <= 0)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* answer = nullptr;
    int err = sip_answer_build(sal->stack, op->tid, 200, &answer);
    if (err != 0 || answer == nullptr) {
        sip_stack_unlock(sal->stack);
        sip_log(SIP_LOG_ERROR, "Fail to build answer for call: err=%i", err);
        return -1;
    }
    sal_message_set_contact(answer, op->contact);
    if (op->local_media == nullptr)
        sip_log(SIP_LOG_WARNING, "You are accepting a call but not defined any media capabilities !");
    else if (op->sdp_offering)
        sal_message_set_body(answer, sdp_print_media(op->local_media), "application/sdp");
    else {
        // After a 183 from sal_ring the answer text is still there and is reused, so both
        // responses carry the same SDP. It is cleared once it has been placed in the 200.
        if (op->sdp_answer.empty())
            sal_final_media(op);
        sal_message_set_body(answer, op->sdp_answer, "application/sdp");
        op->sdp_answer.clear();
    }
    int rc = sip_answer_send(sal->stack, op->tid, 200, answer) < 0 ? -1 : 0;
    sip_stack_unlock(sal->stack);
    return rc;
}

// Plain ringing sends a 180 without a body. Early media sends a 183 with the negotiated answer, so
// that sound can flow before the call is accepted.
int sal_ring(SalOp* op, bool early_media)
{
    if (op == nullptr || op->sal == nullptr || op->tid <= 0)
        return -1;
    Sal* sal = op->sal;
    if (!early_media)
        return sip_answer_send(sal->stack, op->tid, 180, nullptr) < 0 ? -1 : 0;
    sip_stack_lock(sal->stack);
    osip_message_t* answer = nullptr;
    int rc = -1;
    if (sip_answer_build(sal->stack, op->tid, 183, &answer) == 0 && answer != nullptr) {
        // The text is not cleared after sending, because sal_answer_call repeats it in the final
        // 200.
        if (op->sdp_answer.empty())
            sal_final_media(op);
        sal_message_set_body(answer, op->sdp_answer, "application/sdp");
        rc = sip_answer_send(sal->stack, op->tid, 183, answer) < 0 ? -1 : 0;
    }
    sip_stack_unlock(sal->stack);
    return rc;
}

// Maps the reason to a final status and sends it. A reason without a status, or a redirect without
// a target, leaves the status at 0 and falls back to sal_hangup.
int sal_decline_call(SalOp* op, sal_reason reason, const char* redirect)
{
    if (op == nullptr || op->sal == nullptr || op->tid <= 0)
        return -1;
    Sal* sal = op->sal;
    int status = 0;
    switch (reason) {
    case SalReasonBusy: status = 486; break;
    case SalReasonTemporarilyUnavailable: status = 480; break;
    case SalReasonDoNotDisturb: status = 600; break;
    case SalReasonMedia: status = 415; break;
    case SalReasonDeclined: status = 603; break;
    case SalReasonRedirect:
        if (redirect != nullptr)
            status = strstr(redirect, "sip:") != nullptr ? 302 : 380;
        break;
    default: break;
    }
    if (status == 0)
        return sal_hangup(op);
    sip_stack_lock(sal->stack);
    osip_message_t* answer = nullptr;
    int rc = -1;
    if (sip_answer_build(sal->stack, op->tid, status, &answer) == 0 && answer != nullptr) {
        if (status == 302 || status == 380)
            sal_message_set_contact(answer, redirect);
        rc = sip_answer_send(sal->stack, op->tid, status, answer) < 0 ? -1 : 0;
    }
    sip_stack_unlock(sal->stack);
    return rc;
}

// Ends the call at whatever stage it is. An op with no cid has nothing to end in the stack, so it
// is only marked as terminated and the result is 0.
int sal_hangup(SalOp* op)
{
    if (op == nullptr || op->sal == nullptr)
        return -1;
    int rc = 0;
    // Passes 0 as the dialog when none has been set up yet, so the call is then identified by its
    // cid alone.
    if (op->cid > 0 && sip_call_terminate(op->sal->stack, op->cid, op->did > 0 ? op->did : 0) != 0) {
        sip_log(SIP_LOG_WARNING, "Exosip could not terminate the call: cid=%i did=%i", op->cid, op->did);
        rc = -1;
    }
    // Set even if the stack refused, so the op counts as terminated whatever the return value.
    op->terminated = true;
    return rc;
}

// Renegotiates media inside an established dialog, hence the need for a positive did. Set the new
// local description with sal_set_local_media first; without one, the request goes out with no
// offer.
int sal_reinvite(SalOp* op, const char* subject)
{
    if (op == nullptr || op->sal == nullptr || op->did <= 0)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* invite = nullptr;
    if (sip_call_build_request(sal->stack, op->did, "INVITE", &invite) != 0 || invite == nullptr) {
        sip_stack_unlock(sal->stack);
        return -1;
    }
    if (subject != nullptr)
        osip_message_set_subject(invite, subject);
    osip_message_set_allow(invite, kAllow);
    if (op->local_media != nullptr) {
        sal_message_set_body(invite, sdp_print_media(op->local_media), "application/sdp");
        op->sdp_offering = true;
    } else {
        op->sdp_offering = false;
    }
    // The offer roles may just have changed, so a cached result from the earlier exchange must not
    // be returned by sal_final_media.
    sal_op_clear_result(op);
    int tid = sip_call_send_request(sal->stack, op->did, invite);
    sip_stack_unlock(sal->stack);
    return tid < 0 ? -1 : 0;
}

// Reports the progress of a transfer to the party that asked for it. A return of 0 can mean either
// sent or merely stored for later.
int sal_refer_notify(SalOp* op, const char* sipfrag)
{
    if (op == nullptr || op->sal == nullptr || op->did <= 0 || sipfrag == nullptr)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* notify = nullptr;
    if (sip_call_build_request(sal->stack, op->did, "NOTIFY", &notify) != 0 || notify == nullptr) {
        sip_stack_unlock(sal->stack);
        // There is room for one waiting text only, so a newer one overwrites it and only the
        // latest progress is kept.
        op->pending_refer_notify = sipfrag; // sent once the previous NOTIFY is answered
        return 0;
    }
    osip_message_set_header(notify, "Event", "refer");
    sal_message_set_body(notify, sipfrag, "message/sipfrag");
    int tid = sip_call_send_request(sal->stack, op->did, notify);
    sip_stack_unlock(sal->stack);
    return tid < 0 ? -1 : 0;
}

// Sends an OPTIONS request as a ping, marking the op with is_ping. The op joins other_transactions
// only if the send succeeds.
int sal_send_options(SalOp* op, const char* from, const char* to)
{
    if (op == nullptr || op->sal == nullptr || from == nullptr || to == nullptr)
        return -1;
    Sal* sal = op->sal;
    op->from = from;
    op->to = to;
    op->is_ping = true;
    sip_stack_lock(sal->stack);
    osip_message_t* req = nullptr;
    if (sip_request_build(sal->stack, "OPTIONS", to, from, op->route.empty() ? nullptr : op->route.c_str(), &req) != 0) {
        sip_stack_unlock(sal->stack);
        return -1;
    }
    // The Call-ID is saved before sending, so it is already on the op when a reply arrives.
    op->call_id = sal_message_call_id(req);
    if (op->call_id.empty()) {
        sip_log(SIP_LOG_ERROR, "There is no call id in the request !");
        // The request has not been handed to the stack at this point, so it must be freed here.
        osip_message_free(req);
        sip_stack_unlock(sal->stack);
        return -1;
    }
    int tid = sip_request_send(sal->stack, req);
    sip_stack_unlock(sal->stack);
    if (tid < 0)
        return -1;
    sal->other_transactions.push_back(op);
    return 0;
}

// Creates the registration on the first call. If the op already has a rid, this only refreshes it
// with the new expiry, and the proxy and from arguments are ignored; changing them takes a new op.
int sal_register(SalOp* op, const char* proxy, const char* from, int expires)
{
    if (op == nullptr || op->sal == nullptr || proxy == nullptr || from == nullptr)
        return -1;
    Sal* sal = op->sal;
    if (op->rid > 0)
        return sal_register_refresh(op, expires);
    osip_from_t* ident = nullptr;
    osip_from_init(&ident);
    if (osip_from_parse(ident, from) != 0 || ident->url == nullptr || ident->url->host == nullptr) {
        osip_from_free(ident);
        return -1;
    }
    std::string uri = std::string("sip:") + ident->url->host + ":"
        + (ident->url->port != nullptr ? ident->url->port : "5060");
    osip_from_free(ident);
    op->route = proxy;
    op->from = from;
    op->to = from;
    sip_stack_lock(sal->stack);
    osip_message_t* reg = nullptr;
    int rid = sip_register_build_initial(sal->stack, from, uri.c_str(),
                                         op->contact.empty() ? nullptr : op->contact.c_str(), expires, &reg);
    if (rid <= 0 || reg == nullptr) {
        sip_stack_unlock(sal->stack);
        return -1;
    }
    // The request names the domain, while this route makes it travel through the proxy. The
    // brackets and ";lr" are added here, so proxy is expected as a bare URI.
    std::string route = "<" + std::string(proxy) + ";lr>";
    osip_message_set_route(reg, route.c_str());
    // The rid and the list entry are set before sending. If the send fails they stay, so a later
    // call takes the refresh path and sal_op_release still removes the registration.
    op->rid = rid;
    op->expires = expires;
    sal->registers.push_back(op);
    int rc = sip_register_send(sal->stack, rid, reg);
    sip_stack_unlock(sal->stack);
    return rc;
}

int sal_register_refresh(SalOp* op, int expires)
{
    if (op == nullptr || op->sal == nullptr || op->rid <= 0)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* reg = nullptr;
    int rc = -1;
    if (sip_register_build(sal->stack, op->rid, expires, &reg) == 0 && reg != nullptr) {
        // The new expiry is stored once the request is built, even if sending it then fails.
        op->expires = expires;
        rc = sip_register_send(sal->stack, op->rid, reg);
    }
    sip_stack_unlock(sal->stack);
    return rc;
}

// An expiry of 0 asks the server to remove the binding. The rid and the entry in the registers
// list remain until sal_op_release, so the same op can register again.
int sal_unregister(SalOp* op)
{
    int rc = sal_register_refresh(op, 0);
    if (rc != 0)
        sip_log(SIP_LOG_ERROR, "Could not build unREGISTER !");
    return rc;
}

// Answers the stored challenge with the given credentials. The challenge is used up whether or not
// this works, so a second call returns -1 until a new one has been stored.
int sal_authenticate(SalOp* op, const sip_credentials* creds)
{
    if (op == nullptr || op->sal == nullptr || creds == nullptr || op->pending_auth == nullptr)
        return -1;
    // This has to come first, because it reads the response held by the pending event, which is
    // freed below.
    sal_update_contact_from_via(op, op->pending_auth->response);
    op->auth = *creds;
    int rc = sip_authenticate(op->sal->stack, op->pending_auth, creds);
    op->auth_sent = rc == 0;
    sip_event_free(op->pending_auth);
    op->pending_auth = nullptr;
    // Keeps the list in step with the field: once the op has no pending challenge it must not stay
    // in pending_auths.
    remove_from(op->sal->pending_auths, op);
    sip_log(SIP_LOG_MESSAGE, "eXosip_default_action() done");
    return rc;
}

// Describes the stored challenge without using it up, so the caller can then choose between
// sal_authenticate and sal_drop_challenge. It returns true even when no offered challenge can be
// computed; the realm then stays at its default and cannot_compute has been passed on to be filled
// in.
bool sal_pending_challenge(const SalOp* op, SalChallenge* out)
{
    if (op == nullptr || out == nullptr || op->pending_auth == nullptr || op->pending_auth->response == nullptr
        || op->pending_auth->request == nullptr)
        return false;
    const osip_message_t* resp = op->pending_auth->response;
    const osip_message_t* req = op->pending_auth->request;
    *out = SalChallenge{};
    out->code = resp->status_code;
    out->tid = op->pending_auth->tid;
    // The challenge of the answer's own kind (WWW-Authenticate in a 401, Proxy-Authenticate
    // in a 407) that the client can compute, where several are offered.
    sip_digest_challenge offered;
    if (sip_digest_offered(resp, &offered, &out->cannot_compute)) {
        out->proxy_kind = out->code == 407;
        out->realm = offered.realm;
    }
    osip_generic_param_t* tag = nullptr;
    // A To tag in the request means that it was sent within an existing dialog, since a request
    // that opens one has no such tag yet.
    out->in_dialog = req->to != nullptr && osip_to_get_tag(req->to, &tag) == 0 && tag != nullptr
                     && tag->gvalue != nullptr;
    // Tells whether the challenged request already carried proxy credentials, which separates a
    // first challenge from a repeated one.
    out->carried_proxy_credentials = osip_list_size(&req->proxy_authorizations) > 0;
    return true;
}

bool sal_challenge_from(const SalOp* op, const char* host, int port)
{
    return op != nullptr && op->sal != nullptr && op->pending_auth != nullptr
           && sip_stack_event_from(op->sal->stack, op->pending_auth, host, port);
}

// Gives up on the challenge without replying. It also works on an op detached from its Sal, where
// there is no list left to update.
void sal_drop_challenge(SalOp* op)
{
    if (op == nullptr || op->pending_auth == nullptr)
        return;
    sip_event_free(op->pending_auth);
    op->pending_auth = nullptr;
    if (op->sal != nullptr)
        remove_from(op->sal->pending_auths, op);
}

// Needs the nid that sal_subscribe_accept stores, so the subscription must be accepted first. The
// body is attached only if its content type is given too; otherwise the NOTIFY carries just the
// state.
int sal_notify_presence(SalOp* op, const char* state, const char* content_type, const char* body)
{
    if (op == nullptr || op->sal == nullptr || op->nid <= 0)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* notify = nullptr;
    int rc = -1;
    if (sip_notify_build(sal->stack, op->nid, state, &notify) == 0 && notify != nullptr) {
        if (body != nullptr && content_type != nullptr)
            sal_message_set_body(notify, body, content_type);
        rc = sip_notify_send(sal->stack, op->nid, notify) < 0 ? -1 : 0;
    }
    sip_stack_unlock(sal->stack);
    return rc;
}

// Accepts with a 202 and takes the positive number returned by the send as the nid for later
// notifications. Zero or less counts as failure and leaves the op unchanged.
int sal_subscribe_accept(SalOp* op)
{
    if (op == nullptr || op->sal == nullptr || op->tid <= 0)
        return -1;
    Sal* sal = op->sal;
    sip_stack_lock(sal->stack);
    osip_message_t* answer = nullptr;
    int nid = -1;
    if (sip_answer_build(sal->stack, op->tid, 202, &answer) == 0 && answer != nullptr) {
        sal_message_set_contact(answer, op->contact);
        nid = sip_answer_send(sal->stack, op->tid, 202, answer);
    }
    sip_stack_unlock(sal->stack);
    if (nid <= 0)
        return -1;
    op->nid = nid;
    // Accepting again on the same op updates its nid but must not list it twice.
    if (std::find(sal->in_subscribes.begin(), sal->in_subscribes.end(), op) == sal->in_subscribes.end())
        sal->in_subscribes.push_back(op);
    return 0;
}

// The caller chooses the status, which is sent without a body. The op joins no list and gets no
// nid, so sal_notify_presence keeps refusing it unless it was accepted earlier.
int sal_subscribe_decline(SalOp* op, int status)
{
    if (op == nullptr || op->sal == nullptr || op->tid <= 0)
        return -1;
    return sip_answer_send(op->sal->stack, op->tid, status, nullptr) < 0 ? -1 : 0;
}
