/*
 * Builds two texts from a parsed SIP message, one for the log and one for the call-flow ladder.
 * The flow line names the From and To hosts; the ladder entry shows the direction, the method or
 * status and, for some messages, the addresses they carry. The text builders only read the message
 * and keep no state, while the sent and received entry points do the writing. Absent header parts
 * come out as empty text.
 */
#include "engine/sip/sip_trace.h"

#include "engine/sip/call_flow.h"
#include "engine/sip/sdp_text.h"
#include "engine/sip/sip_log.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/sdp_message.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kEntrySize = 512;

// A null pointer for %s is undefined behaviour, and osip leaves absent fields null, so optional
// text goes through here first.
const char* nz(const char* s) { return s != nullptr ? s : ""; }

const char* uri_host(const osip_from_t* a)
{
    return a != nullptr && a->url != nullptr ? nz(a->url->host) : "";
}
const char* uri_port(const osip_from_t* a)
{
    return a != nullptr && a->url != nullptr ? nz(a->url->port) : "";
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buf[kEntrySize];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap); // cut to 511 characters
    va_end(ap);
    return buf;
}

// "[contact:user@host:port]" of the only Contact, or nothing when there is not exactly one.
bool contact_part(const osip_message_t* msg, std::string& out)
{
    if (osip_list_size(&msg->contacts) != 1)
        return false;
    auto* c = static_cast<osip_contact_t*>(osip_list_get(&msg->contacts, 0));
    if (c == nullptr || c->url == nullptr)
        return false;
    out = format("[%s:%s@%s:%s]", "contact", nz(c->url->username), nz(c->url->host),
                 nz(c->url->port));
    return true;
}

// One "[audio addr:port]" per audio or video line of each SDP body that has a
// top-level connection address.
std::string media_part(const osip_message_t* msg)
{
    std::string out;
    for (int i = 0; i < osip_list_size(&msg->bodies); ++i) {
        auto* body = static_cast<osip_body_t*>(osip_list_get(&msg->bodies, i));
        if (body == nullptr || body->body == nullptr)
            continue;
        sdp_message_t* sdp = sdp_text_parse(body->body, body->length);
        if (sdp != nullptr) {
            // Media index -1 asks for the session-level address. A media line's own connection
            // address is not consulted, so a body with address A and the lines audio 4000 and
            // video 4002 gives [audio A:4000][video A:4002].
            const char* addr = sdp_message_c_addr_get(sdp, -1, 0);
            if (addr != nullptr) {
                for (int m = 0; !sdp_message_endof_media(sdp, m); ++m) {
                    const char* media = sdp_message_m_media_get(sdp, m);
                    if (media == nullptr
                        || (std::strcmp(media, "audio") != 0 && std::strcmp(media, "video") != 0))
                        continue;
                    out += format("[%s %s:%s]", media, addr, nz(sdp_message_m_port_get(sdp, m)));
                }
            }
            sdp_message_free(sdp);
        }
    }
    return out;
}

} // namespace

std::string sip_trace_flow_line(const osip_message_t* msg, bool sent)
{
    if (msg == nullptr)
        return {};
    const char* fh = uri_host(msg->from);
    const char* fp = uri_port(msg->from);
    const char* th = uri_host(msg->to);
    const char* tp = uri_port(msg->to);
    // One argument list serves both directions, so the two format strings must keep the same
    // conversions in the same order. Only the sent form has a space before the line break.
    if (MSG_IS_RESPONSE(msg))
        return format(sent ? "FLOW | SEND %d %s | from: %s:%s to: %s:%s \n"
                           : "FLOW | RECV %d %s | from: %s:%s to: %s:%s\n",
                      msg->status_code, nz(msg->reason_phrase), fh, fp, th, tp);
    return format(sent ? "FLOW | SEND %s | from: %s:%s to: %s:%s \n"
                       : "FLOW | RECV %s | from: %s:%s to: %s:%s\n",
                  nz(msg->sip_method), fh, fp, th, tp);
}

std::string sip_trace_ladder_entry(const osip_message_t* msg, bool sent)
{
    if (msg == nullptr)
        return {};
    if (sent) {
        if (MSG_IS_RESPONSE(msg))
            return format("%s%d %s%s", "(S)", msg->status_code, nz(msg->reason_phrase), "->");
        const char* m = nz(msg->sip_method);
        // These requests also show their target: an INVITE to bob at host h, port 5060, gives
        // (S)INVITE[RURI:bob@h:5060]->. Without a port the colon stays, as in [RURI:bob@h:].
        if (std::strcmp(m, "INVITE") == 0 || std::strcmp(m, "ACK") == 0
            || std::strcmp(m, "BYE") == 0) {
            const osip_uri_t* u = msg->req_uri;
            return format("%s%s[%s:%s@%s:%s]%s", "(S)", m, "RURI", u ? nz(u->username) : "",
                          u ? nz(u->host) : "", u ? nz(u->port) : "", "->");
        }
        return format("%s%s%s", "(S)", m, "->");
    }
    std::string contact;
    if (MSG_IS_RESPONSE(msg)) {
        // Media text appears only together with a contact, so a 200 with two Contacts falls
        // through to the short form, such as (R)200 OK->.
        if (msg->status_code == 200 && contact_part(msg, contact))
            return format("%s%d %s%s%s%s", "(R)", msg->status_code, nz(msg->reason_phrase),
                          contact.c_str(), media_part(msg).c_str(), "->");
        return format("%s%d %s%s", "(R)", msg->status_code, nz(msg->reason_phrase), "->");
    }
    if (MSG_IS_INVITE(msg) && contact_part(msg, contact))
        return format("%s%s%s%s%s", "(R)", nz(msg->sip_method), contact.c_str(),
                      media_part(msg).c_str(), "->");
    return format("%s%s%s", "(R)", nz(msg->sip_method), "->");
}

void sip_trace_sent(const osip_message_t* msg)
{
    // The line is passed as an argument, not as the format, because header text may contain a
    // percent sign. It is built only when the level is on; the ladder entry is written either way.
    if (sip_log_enabled(SIP_LOG_FLOW))
        sip_log(SIP_LOG_FLOW, "%s", sip_trace_flow_line(msg, true).c_str());
    call_flow_append(sip_trace_ladder_entry(msg, true).c_str());
}

void sip_trace_received(const osip_message_t* msg)
{
    if (sip_log_enabled(SIP_LOG_FLOW))
        sip_log(SIP_LOG_FLOW, "%s", sip_trace_flow_line(msg, false).c_str());
    // The reset comes before the append so that the INVITE becomes the first entry. No dialog is
    // checked, so an INVITE within a running call clears the ladder too.
    if (msg != nullptr && MSG_IS_REQUEST(msg) && MSG_IS_INVITE(msg))
        call_flow_reset();
    call_flow_append(sip_trace_ladder_entry(msg, false).c_str());
}
