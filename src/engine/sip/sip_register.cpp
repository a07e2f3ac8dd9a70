// Registrations: build, send, refresh at a share of the granted expiry, keep-alives to
// the registrar, removal.
#include "engine/sip/sip_stack_internal.h"

#include "engine/sip/sip_log.h"

#include <osipparser2/osip_parser.h>

#include <cstdlib>
#include <cstring>

namespace {

// Returns -1 for a missing Expires header, so that it differs from an explicit 0. It serves
// requests and answers alike.
int requested_expires(const osip_message_t* reg)
{
    osip_header_t* h = nullptr;
    if (reg != nullptr && osip_message_get_expires(reg, 0, &h) >= 0 && h != nullptr && h->hvalue != nullptr)
        return atoi(h->hvalue);
    return -1;
}

// The expiry the registrar granted: our Contact's "expires", else the Expires header.
int granted_expires(const osip_message_t* response, int asked)
{
    int granted = -1;
    for (int i = 0; i < osip_list_size(&response->contacts); ++i) {
        auto* c = static_cast<osip_contact_t*>(osip_list_get(&response->contacts, i));
        osip_generic_param_t* p = nullptr;
        if (c != nullptr && osip_contact_param_get_byname(c, const_cast<char*>("expires"), &p) == 0
            && p != nullptr && p->gvalue != nullptr) {
            int v = atoi(p->gvalue);
            // With several Contacts in the answer the shortest expiry counts, so 600 and 300 give
            // 300.
            if (granted < 0 || v < granted)
                granted = v;
        }
    }
    if (granted < 0)
        granted = requested_expires(response);
    // The result stays within what was asked: an answer of 7200 to a request for 3600 counts as
    // 3600, and a missing or zero value also becomes `asked`.
    if (granted <= 0 || (asked > 0 && granted > asked))
        granted = asked;
    return granted;
}

// Removing first keeps a cloned REGISTER from ending up with two Expires headers.
void set_expires(osip_message_t* msg, int expires)
{
    sip_message_remove_headers(msg, "Expires");
    osip_message_set_expires(msg, std::to_string(expires).c_str());
}

} // namespace

// Frees the stored request but not the registration itself, which s->registrations owns. Clearing
// the pointer makes a second call harmless.
void register_free(sip_registration* r)
{
    if (r != nullptr && r->last != nullptr) {
        osip_message_free(r->last);
        r->last = nullptr;
    }
}

// Creates the registration and its first REGISTER without sending it. Returns the new rid, which
// the other calls need, or -1. The caller gets its own message in *reg, while the registration
// keeps a separate copy.
int sip_register_build_initial(sip_stack* s, const char* from, const char* registrar,
                               const char* contact, int expires, osip_message_t** reg)
{
    if (s == nullptr || from == nullptr || registrar == nullptr || reg == nullptr || expires < 0)
        return -1;
    std::lock_guard guard(s->lock);
    osip_message_t* msg = nullptr;
    if (sip_message_build_request(s, "REGISTER", from, from, nullptr, &msg) != 0)
        return -1;
    // Only the registrar's address is the request URI; From and To stay the identity.
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0 || osip_uri_parse(uri, registrar) != 0) {
        osip_uri_free(uri);
        osip_message_free(msg);
        return -1;
    }
    // The builder made the request URI from the To identity, so that one is freed before the
    // registrar's takes its place.
    osip_uri_free(msg->req_uri);
    msg->req_uri = uri;
    osip_uri_param_t* tag = nullptr;
    if (msg->to != nullptr && osip_to_get_tag(msg->to, &tag) == 0 && tag != nullptr) {
        // A To tag in the identity has no place in a REGISTER.
        osip_uri_param_freelist(&msg->to->gen_params);
    }
    // A contact given by the caller replaces the one the builder made from the local address.
    if (contact != nullptr && *contact != 0) {
        sip_message_remove_headers(msg, "Contact");
        osip_message_set_contact(msg, contact);
    }
    set_expires(msg, expires);
    auto r = std::make_unique<sip_registration>();
    r->rid = s->next_id++;
    r->expires = expires;
    // Later requests are cloned from this copy, which keeps Call-ID and From tag the same across
    // refreshes.
    osip_message_clone(msg, &r->last);
    int rid = r->rid;
    s->registrations.push_back(std::move(r));
    *reg = msg;
    return rid;
}

// Makes the next REGISTER from the last one. An `expires` of 0 asks the registrar to drop the
// binding.
int sip_register_build(sip_stack* s, int rid, int expires, osip_message_t** reg)
{
    if (s == nullptr || reg == nullptr || expires < 0)
        return -1;
    std::lock_guard guard(s->lock);
    sip_registration* r = stack_find_registration(s, rid);
    if (r == nullptr || r->last == nullptr)
        return -1;
    osip_message_t* msg = nullptr;
    if (osip_message_clone(r->last, &msg) != 0)
        return -1;
    // A registrar expects the CSeq to rise within one Call-ID, so 41 is followed by 42.
    if (msg->cseq != nullptr && msg->cseq->number != nullptr) {
        std::string next = std::to_string(atoi(msg->cseq->number) + 1);
        osip_free(msg->cseq->number);
        msg->cseq->number = osip_strdup(next.c_str());
    }
    sip_message_renew_branch(msg);
    // Credentials from the last request belong to that request's challenge, so the new one starts
    // without them.
    sip_message_remove_headers(msg, "Authorization");
    sip_message_remove_headers(msg, "Proxy-Authorization");
    set_expires(msg, expires);
    r->expires = expires;
    *reg = msg;
    return 0;
}

// For an unknown rid `reg` is freed here, so the caller must not touch it after that -1.
int sip_register_send(sip_stack* s, int rid, osip_message_t* reg)
{
    if (s == nullptr || reg == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_registration* r = stack_find_registration(s, rid);
    if (r == nullptr) {
        osip_message_free(reg);
        return -1;
    }
    // The copy is taken before the send, because the next build counts on from its CSeq. It also
    // picks up whatever the caller changed in `reg`.
    osip_message_free(r->last);
    r->last = nullptr;
    osip_message_clone(reg, &r->last);
    r->expires = requested_expires(reg);
    // Stops the old refresh timer; register_on_answer sets a new one when the registrar accepts.
    r->refresh_at = 0;
    if (stack_send_request(s, reg, 0, rid, 0) < 0)
        return -1;
    stack_execute(s);
    return 0;
}

// Forgets the registration locally and sends nothing. To unregister at the server, send a REGISTER
// with expires 0 first.
int sip_register_remove(sip_stack* s, int rid)
{
    if (s == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    for (auto it = s->registrations.begin(); it != s->registrations.end(); ++it) {
        if ((*it)->rid == rid) {
            register_free(it->get());
            s->registrations.erase(it);
            return 0;
        }
    }
    return -1;
}

// Turns the final answer or the timeout of a REGISTER into an event and plans the next refresh.
void register_on_answer(sip_stack* s, osip_transaction_t* tr, osip_message_t* response, bool timeout)
{
    // Provisional answers are skipped. On a timeout `response` is not looked at, here or below.
    if (!timeout && (response == nullptr || response->status_code < 200))
        return;
    // The transaction carries the rid as a number, not a pointer to the registration, so one
    // removed in the meantime is noticed by the lookup that follows.
    int rid = int(reinterpret_cast<intptr_t>(tr->reserved2));
    sip_registration* r = stack_find_registration(s, rid);
    if (r == nullptr) {
        sip_log(SIP_LOG_WARNING, "Receiving register response for unknown operation\n");
        return;
    }
    // Every final code from 300 up reports a failure, a 401 challenge included.
    const bool ok = !timeout && response->status_code < 300;
    sip_event* ev = stack_new_event(s, ok ? SIP_EVENT_REGISTRATION_SUCCESS : SIP_EVENT_REGISTRATION_FAILURE,
                                    tr->orig_request, timeout ? nullptr : response);
    ev->rid = rid;
    ev->tid = tr->transactionid;
    r->refresh_at = 0;
    if (ok) {
        int asked = requested_expires(tr->orig_request);
        // A request with expires 0 was a removal, so no refresh is planned after it.
        if (asked > 0) {
            int granted = granted_expires(response, asked);
            // Seconds times 10 times a percentage gives milliseconds: 3600 seconds at 80 percent
            // is 2,880,000 ms.
            r->refresh_at = stack_now(s) + int64_t(granted) * 10 * s->options.refresh_percent;
        }
    }
    stack_push_event(s, ev);
}

// Sends the refreshes that are due, then the keep-alives.
void register_run_timers(sip_stack* s)
{
    const int64_t now = stack_now(s);
    // Index and size are read afresh on each pass, since sending runs the stack while the loop is
    // under way.
    for (size_t i = 0; i < s->registrations.size(); ++i) {
        sip_registration* r = s->registrations[i].get();
        if (r->refresh_at <= 0 || now < r->refresh_at)
            continue;
        // Cleared before building, so a refresh that fails is not tried again on each run.
        r->refresh_at = 0;
        osip_message_t* msg = nullptr;
        if (sip_register_build(s, r->rid, r->expires, &msg) == 0)
            sip_register_send(s, r->rid, msg);
    }
    // Nothing is sent while the interval or next_keepalive is 0. The next time counts from `now`,
    // so a late run sends one round and does not catch up on missed ones.
    if (s->options.keepalive_ms > 0 && s->next_keepalive > 0 && now >= s->next_keepalive) {
        for (auto& r : s->registrations)
            if (!r->dest_host.empty())
                udp_transport_send_keepalive(&s->transport, r->dest_host.c_str(), r->dest_port);
        s->next_keepalive = now + s->options.keepalive_ms;
    }
}
