// Building blocks of the requests and answers the stack sends.
#include "engine/sip/sip_stack_internal.h"

#include "engine/sip/sip_random.h"

#include <osipparser2/osip_parser.h>

#include <cstdlib>
#include <cstring>

namespace {

// osipparser2 releases message fields with osip_free, so a string handed over to a message must be
// an osip_strdup copy, not the std::string's own buffer.
char* dup(const std::string& s) { return osip_strdup(s.c_str()); }

// Puts brackets around an IPv6 address so that its colons are not read as the port separator:
// "::1" becomes "[::1]", while "[::1]" and IPv4 addresses come back unchanged. An empty string
// passes too, because the colon test runs before front().
std::string host_for_uri(const std::string& ip)
{
    return ip.find(':') != std::string::npos && ip.front() != '[' ? "[" + ip + "]" : ip;
}

// The returned name still belongs to the message, so it must not be freed or used after the
// message is gone. Null means that the header, its URL or the user part is missing.
const char* from_user(const osip_message_t* msg, bool use_to)
{
    const osip_from_t* a = use_to ? msg->to : msg->from;
    return a != nullptr && a->url != nullptr ? a->url->username : nullptr;
}

// Appends `route` as the last Route. Text that does not parse or has no URL is dropped without an
// error, which leaves sip_message_next_hop to fall back on the request URI.
void add_route(osip_message_t* msg, const char* route)
{
    osip_route_t* r = nullptr;
    if (osip_route_init(&r) != 0)
        return;
    if (osip_route_parse(r, route) != 0 || r->url == nullptr) {
        osip_route_free(r);
        return;
    }
    // The lr parameter marks a loose router: the request URI stays the final target and the proxy
    // is named in Route alone. It is added only when missing, so that it does not appear twice.
    osip_uri_param_t* lr = nullptr;
    if (osip_uri_uparam_get_byname(r->url, const_cast<char*>("lr"), &lr) != 0 || lr == nullptr)
        osip_uri_uparam_add(r->url, osip_strdup("lr"), nullptr);
    osip_list_add(&msg->routes, r, -1);
}

// An empty request for `method` (null when out of memory), to be filled in.
osip_message_t* new_request(const char* method)
{
    osip_message_t* msg = nullptr;
    if (osip_message_init(&msg) != 0)
        return nullptr;
    osip_message_set_method(msg, osip_strdup(method));
    osip_message_set_version(msg, osip_strdup("SIP/2.0"));
    // Status code 0 is what makes this a request for osipparser2; sip_message_set_contact depends
    // on it through MSG_IS_RESPONSE.
    osip_message_set_status_code(msg, 0);
    return msg;
}

} // namespace

// The fixed prefix is the RFC 3261 mark of a branch that identifies its transaction by itself; the
// 24 hex digits add 96 random bits.
std::string sip_new_branch() { return "z9hG4bK" + sip_random_hex(24); }
std::string sip_new_tag() { return sip_random_hex(16); }
std::string sip_new_call_id(const std::string& host)
{
    (void)host; // the local address stays out of the Call-ID
    // 32 hex digits carry 128 random bits, enough to keep calls apart without a host part.
    return sip_random_hex(32);
}

// Puts a Via with a fresh branch on top of those already there. A bare rport asks the receiver to
// fill in the port it saw the request come from, the value sip_message_response_destination looks
// for when this side answers.
void sip_message_add_via(sip_stack* s, osip_message_t* msg, const char* local_ip)
{
    std::string via = "SIP/2.0/UDP " + host_for_uri(local_ip) + ":" + std::to_string(s->transport.port)
                      + (s->options.rport ? ";rport" : "") + ";branch=" + sip_new_branch();
    osip_message_set_via(msg, via.c_str());
    // osip_message_set_via appends; the new Via must be the topmost one.
    int n = osip_list_size(&msg->vias);
    if (n > 1) {
        void* top = osip_list_get(&msg->vias, n - 1);
        // osip_list_remove only unlinks the element, so the same Via object goes back in at the
        // front and the list still owns it.
        osip_list_remove(&msg->vias, n - 1);
        osip_list_add(&msg->vias, top, 0);
    }
}

// Gives the topmost Via a new branch, so that a cloned request starts a transaction of its own.
// With the old branch its answers would match the earlier transaction. A message without a Via is
// left as it is.
void sip_message_renew_branch(osip_message_t* msg)
{
    auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
    if (via == nullptr)
        return;
    osip_generic_param_t* b = nullptr;
    if (osip_via_param_get_byname(via, const_cast<char*>("branch"), &b) == 0 && b != nullptr) {
        osip_free(b->gvalue);
        b->gvalue = dup(sip_new_branch());
    } else {
        osip_via_set_branch(via, dup(sip_new_branch()));
    }
    // The message may hold its text from an earlier serialisation; this makes osipparser2 write it
    // out again with the new branch.
    osip_message_force_update(msg);
}

void sip_message_add_common(sip_stack* s, osip_message_t* msg)
{
    // The getter returns a negative value when there is no such header, so a Max-Forwards already
    // present is kept and not doubled.
    osip_header_t* mf = nullptr;
    if (osip_message_get_max_forwards(msg, 0, &mf) < 0)
        osip_message_set_max_forwards(msg, "70");
    if (!s->options.user_agent.empty())
        osip_message_set_user_agent(msg, s->options.user_agent.c_str());
}

// Removes every header called `name`, ignoring case. osipparser2 keeps these first three kinds in
// lists of their own, so a search of msg->headers would miss them. Other headers with their own
// list, such as Via or Route, are not reached by the last branch either.
void sip_message_remove_headers(osip_message_t* msg, const char* name)
{
    if (osip_strcasecmp(name, "Authorization") == 0) {
        osip_list_special_free(&msg->authorizations, (void (*)(void*))osip_authorization_free);
    } else if (osip_strcasecmp(name, "Proxy-Authorization") == 0) {
        osip_list_special_free(&msg->proxy_authorizations, (void (*)(void*))osip_authorization_free);
    } else if (osip_strcasecmp(name, "Contact") == 0) {
        osip_list_special_free(&msg->contacts, (void (*)(void*))osip_contact_free);
    } else {
        // Runs backwards because a removal shifts the later entries down: after index 2 is
        // removed, the old entry 3 sits at 2 and has already been looked at.
        for (int i = osip_list_size(&msg->headers) - 1; i >= 0; --i) {
            auto* h = static_cast<osip_header_t*>(osip_list_get(&msg->headers, i));
            if (h != nullptr && h->hname != nullptr && osip_strcasecmp(h->hname, name) == 0) {
                osip_list_remove(&msg->headers, i);
                osip_header_free(h);
            }
        }
    }
    osip_message_force_update(msg);
}

// Where an answer goes: the topmost Via's received and rport, else its host and port.
bool sip_message_response_destination(const osip_message_t* msg, std::string& host, int& port)
{
    // The answer side needs a Via with a host; without one the function returns false and leaves
    // `host` and `port` untouched.
    auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
    if (via == nullptr || via->host == nullptr)
        return false;
    host = via->host;
    port = via->port != nullptr ? atoi(via->port) : 5060;
    osip_generic_param_t* p = nullptr;
    if (osip_via_param_get_byname(via, const_cast<char*>("received"), &p) == 0 && p != nullptr
        && p->gvalue != nullptr)
        host = p->gvalue;
    // Cleared so that the "received" parameter found above cannot pass for an rport. An rport that
    // is empty or not a positive number keeps the Via's port: port 5062 with rport=40000 gives
    // 40000, with a bare rport 5062.
    p = nullptr;
    if (osip_via_param_get_byname(via, const_cast<char*>("rport"), &p) == 0 && p != nullptr
        && p->gvalue != nullptr && atoi(p->gvalue) > 0)
        port = atoi(p->gvalue);
    return true;
}

namespace {

// Host and port of `u` (5060 when it names none).
bool uri_hop(const osip_uri_t* u, std::string& host, int& port)
{
    if (u == nullptr || u->host == nullptr)
        return false;
    host = u->host;
    port = u->port != nullptr ? atoi(u->port) : 5060;
    // atoi gives 0 for text that is no number, so such a port falls back to 5060 as well.
    if (port <= 0)
        port = 5060;
    return true;
}

} // namespace

// The first Route decides where a request is sent; the request URI counts only when there is no
// Route with a URL. Returns false, with `host` and `port` unchanged, when the chosen URI has no
// host.
bool sip_message_next_hop(const osip_message_t* msg, std::string& host, int& port)
{
    const osip_uri_t* u = msg->req_uri;
    auto* route = static_cast<osip_route_t*>(osip_list_get(&msg->routes, 0));
    if (route != nullptr && route->url != nullptr)
        u = route->url;
    return uri_hop(u, host, port);
}

// The same choice for a dialog without building a message: first route, then the peer's Contact,
// then its URI. It has to agree with sip_message_build_in_dialog, which fills Route and request
// URI from the same fields.
bool sip_dialog_next_hop(const osip_dialog_t* d, std::string& host, int& port)
{
    if (d == nullptr)
        return false;
    const osip_uri_t* u = nullptr;
    auto* route = static_cast<osip_route_t*>(osip_list_get(&d->route_set, 0));
    if (route != nullptr)
        u = route->url;
    else if (d->remote_contact_uri != nullptr && d->remote_contact_uri->url != nullptr)
        u = d->remote_contact_uri->url;
    else if (d->remote_uri != nullptr)
        u = d->remote_uri->url;
    return uri_hop(u, host, port);
}

// Replaces any Contact with one that names this stack's address and port. Call it after Via,
// Route, To and From are in place, since the address and the default user are read from them.
void sip_message_set_contact(sip_stack* s, osip_message_t* msg, const char* user)
{
    sip_message_remove_headers(msg, "Contact");
    std::string ip;
    if (MSG_IS_RESPONSE(msg)) {
        // An answer goes back to where the request came from, so the local address is chosen
        // toward the Via's "received" value, or its host when there is none.
        auto* via = static_cast<osip_via_t*>(osip_list_get(&msg->vias, 0));
        osip_generic_param_t* rec = nullptr;
        const char* toward = via != nullptr ? via->host : nullptr;
        if (via != nullptr && osip_via_param_get_byname(via, const_cast<char*>("received"), &rec) == 0
            && rec != nullptr && rec->gvalue != nullptr)
            toward = rec->gvalue;
        ip = stack_local_ip_toward(s, toward);
        // In an answer this side is the To party; in a request, below, it is the From party.
        if (user == nullptr)
            user = from_user(msg, true);
    } else {
        std::string host;
        int port = 0;
        ip = stack_local_ip_toward(s, sip_message_next_hop(msg, host, port) ? host.c_str() : nullptr);
        if (user == nullptr)
            user = from_user(msg, false);
    }
    // A null or empty user leaves out the "user@" part, giving "<sip:host:port>".
    std::string contact = "<sip:" + (user != nullptr && *user ? std::string(user) + "@" : std::string())
                          + host_for_uri(ip) + ":" + std::to_string(s->transport.port) + ">";
    osip_message_set_contact(msg, contact.c_str());
}

// Builds a request outside any dialog. On 0 the caller owns *out; on -1 the partly built message
// has been freed and *out is not written.
int sip_message_build_request(sip_stack* s, const char* method, const char* to, const char* from,
                              const char* route, osip_message_t** out)
{
    if (method == nullptr || to == nullptr || from == nullptr || out == nullptr)
        return -1;
    osip_message_t* msg = new_request(method);
    if (msg == nullptr)
        return -1;
    if (osip_message_set_to(msg, to) != 0 || msg->to == nullptr || msg->to->url == nullptr
        || osip_message_set_from(msg, from) != 0 || msg->from == nullptr) {
        osip_message_free(msg);
        return -1;
    }
    // The request URI is a copy of the To URL, so a caller can replace one without changing the
    // other, as sip_register_build_initial does.
    osip_uri_t* ruri = nullptr;
    osip_uri_clone(msg->to->url, &ruri);
    osip_message_set_uri(msg, ruri);
    osip_generic_param_t* tag = nullptr;
    // A tag already present in `from` is kept; otherwise a new one is made, since the peer needs
    // it to tell dialogs apart.
    if (osip_from_get_tag(msg->from, &tag) != 0 || tag == nullptr)
        osip_from_set_tag(msg->from, dup(sip_new_tag()));
    if (route != nullptr && *route != 0)
        add_route(msg, route);
    std::string host;
    int port = 0;
    // Must follow add_route, because the Route decides the next hop and the next hop decides which
    // local address goes into the Via.
    sip_message_next_hop(msg, host, port);
    std::string ip = stack_local_ip_toward(s, host.c_str());
    osip_message_set_call_id(msg, sip_new_call_id(ip).c_str());
    // The modulo gives 0 to 9998, so the first CSeq lies between 1 and 9999 and leaves plenty of
    // room to count up.
    std::string cseq = std::to_string(1 + sip_random_u32() % 9999) + " " + method;
    osip_message_set_cseq(msg, cseq.c_str());
    sip_message_add_via(s, msg, ip.c_str());
    sip_message_add_common(s, msg);
    // These methods tell the peer where to reach this side later, so they carry a Contact. The
    // comparison is case-sensitive, as SIP methods are.
    if (std::strcmp(method, "INVITE") == 0 || std::strcmp(method, "REGISTER") == 0
        || std::strcmp(method, "SUBSCRIBE") == 0 || std::strcmp(method, "REFER") == 0)
        sip_message_set_contact(s, msg, nullptr);
    *out = msg;
    return 0;
}

// Builds a request inside dialog `d`. A positive `cseq` is used as given and leaves the dialog's
// counter alone; zero or less takes the next number, so a local_cseq of 7 becomes 8 and the
// request carries 8.
int sip_message_build_in_dialog(sip_stack* s, osip_dialog_t* d, const char* method, int cseq,
                                osip_message_t** out)
{
    if (d == nullptr || method == nullptr || out == nullptr)
        return -1;
    osip_message_t* msg = new_request(method);
    if (msg == nullptr)
        return -1;
    osip_uri_t* ruri = nullptr;
    // The peer's Contact is the target inside a dialog; its From or To URI serves only when no
    // Contact is known.
    if (d->remote_contact_uri != nullptr && d->remote_contact_uri->url != nullptr)
        osip_uri_clone(d->remote_contact_uri->url, &ruri);
    else if (d->remote_uri != nullptr && d->remote_uri->url != nullptr)
        osip_uri_clone(d->remote_uri->url, &ruri);
    if (ruri == nullptr) {
        osip_message_free(msg);
        return -1;
    }
    osip_message_set_uri(msg, ruri);
    // The dialog stores the parties as local and remote, so From is this side even when the peer
    // started the dialog.
    osip_from_clone(d->local_uri, &msg->from);
    osip_to_clone(d->remote_uri, &msg->to);
    osip_message_set_call_id(msg, d->call_id);
    if (cseq <= 0)
        cseq = ++d->local_cseq;
    std::string cs = std::to_string(cseq) + " " + method;
    osip_message_set_cseq(msg, cs.c_str());
    // The route set is copied in its stored order, since the first entry is the next hop.
    for (int i = 0; i < osip_list_size(&d->route_set); ++i) {
        osip_route_t* r = nullptr;
        osip_route_clone(static_cast<osip_route_t*>(osip_list_get(&d->route_set, i)), &r);
        osip_list_add(&msg->routes, r, -1);
    }
    std::string host;
    int port = 0;
    sip_message_next_hop(msg, host, port);
    std::string ip = stack_local_ip_toward(s, host.c_str());
    sip_message_add_via(s, msg, ip.c_str());
    sip_message_add_common(s, msg);
    if (std::strcmp(method, "INVITE") == 0 || std::strcmp(method, "REFER") == 0
        || std::strcmp(method, "NOTIFY") == 0 || std::strcmp(method, "UPDATE") == 0)
        sip_message_set_contact(s, msg, nullptr);
    *out = msg;
    return 0;
}

// Builds an answer by copying from `req` the headers that must match it. No Contact is added here;
// a caller that needs one uses sip_message_set_contact. The caller owns *out.
int sip_message_build_answer(sip_stack* s, const osip_message_t* req, int status,
                             const char* to_tag, osip_message_t** out)
{
    osip_message_t* msg = nullptr;
    // The null checks come before osip_message_init, so nothing has been allocated when they fail.
    if (req == nullptr || out == nullptr || osip_message_init(&msg) != 0)
        return -1;
    osip_message_set_version(msg, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(msg, status);
    const char* reason = osip_message_get_reason(status);
    osip_message_set_reason_phrase(msg, osip_strdup(reason != nullptr ? reason : "Unknown"));
    // All Vias are copied in order, because the answer travels back along them.
    osip_list_clone(&req->vias, &msg->vias, (int (*)(void*, void**))osip_via_clone);
    osip_from_clone(req->from, &msg->from);
    osip_to_clone(req->to, &msg->to);
    osip_call_id_clone(req->call_id, &msg->call_id);
    osip_cseq_clone(req->cseq, &msg->cseq);
    osip_generic_param_t* tag = nullptr;
    // A 100 gets no To tag, as it sets up no dialog. For higher codes a tag already in the
    // request's To wins over `to_tag`, and a random one is the last choice.
    if (status > 100 && msg->to != nullptr
        && (osip_to_get_tag(msg->to, &tag) != 0 || tag == nullptr))
        osip_to_set_tag(msg->to, dup(to_tag != nullptr ? to_tag : sip_new_tag()));
    // From 101 to 299 an answer can set up a dialog, and the peer takes its route set from these
    // Record-Route headers.
    if (status > 100 && status < 300)
        osip_list_clone(&req->record_routes, &msg->record_routes,
                        (int (*)(void*, void**))osip_record_route_clone);
    if (!s->options.user_agent.empty())
        osip_message_set_user_agent(msg, s->options.user_agent.c_str());
    *out = msg;
    return 0;
}

// Tells whether a request from the peer belongs to `d`. Seen from here the tags are crossed: the
// request's From tag must be the dialog's remote tag and its To tag the local one. A request
// without a To tag does not match.
bool sip_dialog_matches_request(const osip_dialog_t* d, const osip_message_t* req)
{
    if (d == nullptr || req == nullptr || req->call_id == nullptr || req->from == nullptr || req->to == nullptr
        || d->call_id == nullptr || d->local_tag == nullptr || d->remote_tag == nullptr)
        return false;
    // The request holds its Call-ID in parts and the dialog as one string, so it is written out
    // for the comparison and freed before the result is used.
    char* call_id = nullptr;
    if (osip_call_id_to_str(req->call_id, &call_id) != 0 || call_id == nullptr)
        return false;
    const bool same_call = std::strcmp(call_id, d->call_id) == 0;
    osip_free(call_id);
    osip_generic_param_t* from_tag = nullptr;
    osip_generic_param_t* to_tag = nullptr;
    osip_from_get_tag(req->from, &from_tag);
    osip_to_get_tag(req->to, &to_tag);
    return same_call && from_tag != nullptr && from_tag->gvalue != nullptr && to_tag != nullptr
           && to_tag->gvalue != nullptr && std::strcmp(from_tag->gvalue, d->remote_tag) == 0
           && std::strcmp(to_tag->gvalue, d->local_tag) == 0;
}
