// Calls: the call object and its states, placing a call from a dialled number, the
// answers that move it on, hang-up, hold and resume, and media start and stop.
//
// This client never answers a call: an incoming INVITE is declined at once and no media
// ever start toward a caller, so that nobody who reaches the SIP port hears the
// microphone.
#include "engine/core/linphone_core.h"

#include "engine/core/linphone_core_internal.h"
#include "engine/sip/sip_log.h"

#include <ortp/payloadtype.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <random>

namespace {

// The search tries this many even offsets above the base audio port, so the highest port probed is
// the base plus 98. The odd port above each one stays free, since RTP conventionally pairs with
// RTCP on the next port.
constexpr int kPortSearchSlots = 50;

LinphoneCore* core_of(SalOp* op) { return static_cast<LinphoneCore*>(sal_get_user_pointer(op->sal)); }

// Maps a stack operation back to its call and gives null for anything else, so each callback must
// test the result before using it. The pointer is set when an outgoing call is built.
LinphoneCall* call_of(SalOp* op)
{
    if (op->rid > 0)
        return nullptr; // a registration's user pointer is its proxy configuration
    auto* call = static_cast<LinphoneCall*>(op->user_pointer);
    // The magic number is written by call_init_common, so an object that never went through it is
    // refused.
    return call != nullptr && call->magic == 13123 ? call : nullptr;
}

std::string time_text()
{
    char buf[64] = {0};
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(buf, sizeof buf, "%c", &tmv);
    return buf;
}

// The number is carried over explicitly, and the description gets its own copy instead of sharing
// an entry of the core's codec list.
PayloadType* payload_clone(const PayloadType* pt)
{
    PayloadType* c = payload_type_clone(pt);
    payload_type_set_number(c, payload_type_get_number(pt));
    return c;
}

unsigned random_4096()
{
    // The generator is seeded once, on first use, and then keeps its state between calls. Results
    // run from 0 to 4095.
    static std::mt19937 gen{std::random_device{}()};
    return gen() % 4096;
}

// Looks only at calls still in the core's list. A call that has ended has left that list, so its
// port can be handed out again.
bool port_in_use(LinphoneCore* lc, int port)
{
    for (LinphoneCall* c : lc->calls)
        if (c->audio_port == port)
            return true;
    return false;
}

// Gives the user part of the default proxy's identity, or an empty string when there is no default
// proxy.
std::string default_identity_user(LinphoneCore* lc)
{
    if (lc->default_proxy == nullptr)
        return {};
    LinphoneAddress* a = linphone_address_new(lc->default_proxy->reg_identity.c_str());
    std::string u = text_of(linphone_address_get_username(a));
    linphone_address_destroy(a);
    return u;
}

bool is_telephone_event(const PayloadType* pt)
{
    return pt->mime_type != nullptr && strcasecmp(pt->mime_type, "telephone-event") == 0;
}

// Comfort noise counts only at 8000 Hz, whereas telephone-event is matched by name at whatever
// clock rate.
bool is_comfort_noise(const PayloadType* pt)
{
    return pt->mime_type != nullptr && strcasecmp(pt->mime_type, "CN") == 0 && pt->clock_rate == 8000;
}

// A new local description; a renewal keeps the origin id and counts the version up.
void make_local_media(LinphoneCore* lc, LinphoneCall* call, bool renew, SalStreamDir dir = SalStreamSendRecv)
{
    // The old description must outlive the building of the new one, because a renewal reads its
    // origin id and version. It is released only at the end.
    SalMediaDescription* old = call->localdesc;
    SalMediaDescription* md = sal_media_description_new();
    md->session_id = renew && old != nullptr ? old->session_id : random_4096();
    // A fresh description starts with version equal to id, for instance 1234 and 1234. Renewing it
    // gives 1234 and 1235, which is how SDP tells the peer that the session is the same but its
    // content has changed. The id must be set first, as the fresh version is taken from it.
    md->session_ver = renew && old != nullptr ? old->session_ver + 1 : md->session_id;
    md->addr = call->localip;
    md->username = default_identity_user(lc);
    md->bandwidth = lc->download_bw;
    md->nstreams = 1;
    SalStreamDescription& s = md->streams[0];
    s.proto = SalProtoRtpAvp;
    s.type = SalAudio;
    s.rtp_addr = call->localip;
    s.rtp_port = call->audio_port;
    s.dir = dir;
    // List order is preference order in SDP. The enabled codecs go in first, in the order of the
    // core's list, and telephone-event follows in a second pass, so it can never stand ahead of a
    // voice codec.
    for (PayloadType* p : lc->audio_codecs)
        if ((p->flags & PAYLOAD_TYPE_ENABLED) != 0 && !is_telephone_event(p))
            s.payloads.append(payload_clone(p));
    // Unlike the pass above, this one does not look at the enabled flag, so telephone-event is
    // offered whenever the core lists it.
    for (PayloadType* p : lc->audio_codecs)
        if (is_telephone_event(p))
            s.payloads.append(payload_clone(p));
    call->localdesc = md;
    if (old != nullptr)
        sal_media_description_unref(old);
}

// Sets the fields that every call needs and picks its ports. It must run before make_local_media,
// which copies the audio port into the description.
void call_init_common(LinphoneCore* lc, LinphoneCall* call)
{
    call->magic = 13123;
    call->core = lc;
    // This single reference belongs to the core and is dropped when the call reaches Released. A
    // transferred call gains one more from the call that replaces it.
    call->refcnt = 1;
    call->state = LinphoneCallIdle;
    call->start_time = linphone_core_now(lc);
    call->log.start_date = time_text();
    // Starting value of the log entry; it stays if the call ends without having been connected or
    // declined.
    call->log.status = LinphoneCallAborted;
    // Friends get this value while a call exists. call_leave_core sends them the normal presence
    // mode again once the last call has left the list.
    linphone_core_notify_all_friends(lc, 5);
    call->audio_port = 0;
    // Media that binds first tells the port it really listens on.
    const int reserved = lc->media.reserve_audio_port != nullptr ? lc->media.reserve_audio_port() : -1;
    // A positive port from the media hook wins and skips the search below. A missing hook counts
    // as -1, and zero or a negative answer also falls back to the search.
    if (reserved > 0)
        call->audio_port = reserved;
    // With a base of 7078 and one call already on it, offset 0 is refused and offset 2 gives 7080.
    for (int offset = 0; call->audio_port == 0 && offset < 2 * kPortSearchSlots; offset += 2) {
        if (!port_in_use(lc, lc->audio_rtp_port + offset)) {
            call->audio_port = lc->audio_rtp_port + offset;
            break;
        }
    }
    // The call goes on with port 0 in this case, and the video port is then left untouched as
    // well.
    if (call->audio_port == 0)
        sip_log(SIP_LOG_WARNING, "Could not find any free port !");
    // Video keeps the same distance from its base as audio does: audio base 7078 with port 7082
    // and video base 9078 gives 9082. Two calls with different audio ports therefore get different
    // video ports.
    if (lc->video_enabled && call->audio_port > 0)
        call->video_port = lc->video_rtp_port + (call->audio_port - lc->audio_rtp_port);
}

// Frees the call whatever its reference count is. The operation is not touched, so the caller must
// have released it, and the call must no longer be in a list that will be used again.
void call_free(LinphoneCall* call)
{
    for (SalMediaDescription* md : {call->localdesc, call->resultdesc})
        if (md != nullptr)
            sal_media_description_unref(md);
    delete call;
}

void call_unref(LinphoneCall* call)
{
    if (--call->refcnt > 0)
        return;
    call_free(call);
}

// Moves a call out of the active list and into the ended list, where it waits for the stack to
// release it. The object stays valid until then, so handlers can go on using it after an end or
// error state.
void call_leave_core(LinphoneCore* lc, LinphoneCall* call)
{
    if (lc->current_call == call) {
        sip_log(SIP_LOG_MESSAGE, "Resetting the current call");
        lc->current_call = nullptr;
    }
    auto it = std::find(lc->calls.begin(), lc->calls.end(), call);
    // The lookup makes a second pass harmless: a call that has already left is not put in the
    // ended list twice.
    if (it != lc->calls.end()) {
        lc->calls.erase(it);
        call->in_core = false;
        lc->ended_calls.push_back(call);
        if (lc->calls.empty())
            linphone_core_notify_all_friends(lc, lc->presence_mode);
    }
    if (call->referer != nullptr) {
        call_unref(call->referer);
        // Cleared so that a later pass cannot drop the same reference again.
        call->referer = nullptr;
    }
}

// On false the call is in no list, so the caller still owns it and has to free it along with its
// operation.
bool add_call(LinphoneCore* lc, LinphoneCall* call)
{
    if (static_cast<int>(lc->calls.size()) >= lc->max_calls) {
        sip_log(SIP_LOG_ERROR, "we had a problem in adding the call into the invite ... weird");
        return false;
    }
    lc->calls.push_back(call);
    call->in_core = true;
    return true;
}

// The stop hooks take no call argument: they act on the one audio and video session of the core.
// They are called even when this call never started media.
void linphone_call_stop_media(LinphoneCall* call)
{
    LinphoneCore* lc = call->core;
    if (lc->media.stop_audio)
        lc->media.stop_audio();
    if (lc->video_enabled && lc->media.stop_video)
        lc->media.stop_video();
    call->media_started = false;
}

// Starts audio and video from the negotiated description. Without one nothing happens, and an
// audio stream that is inactive or has port 0 is left out.
void linphone_call_start_media(LinphoneCall* call)
{
    LinphoneCore* lc = call->core;
    SalMediaDescription* md = call->resultdesc;
    if (md == nullptr)
        return;
    const SalStreamDescription* s = sal_media_description_find_stream(md, SalProtoRtpAvp, SalAudio);
    if (s != nullptr && s->dir != SalStreamInactive && s->rtp_port > 0) {
        int payload = -1, cn = -1, dtmf = -1;
        const char* fmtp = nullptr;
        const char* codec = nullptr;
        // Takes the first entry of each kind that can both send and receive. A list of 0 (PCMU), 8
        // (PCMA), 13 (CN) and 101 (telephone-event) gives payload 0, cn 13 and dtmf 101. A kind
        // that is absent stays at -1 and is passed on like that.
        for (PayloadType* p : s->payloads) {
            const int both = PAYLOAD_TYPE_FLAG_CAN_SEND | PAYLOAD_TYPE_FLAG_CAN_RECV;
            if ((p->flags & both) != both)
                continue;
            if (is_telephone_event(p)) {
                if (dtmf < 0)
                    dtmf = payload_type_get_number(p);
            } else if (is_comfort_noise(p)) {
                if (cn < 0)
                    cn = payload_type_get_number(p);
            } else if (payload < 0) {
                payload = payload_type_get_number(p);
                fmtp = p->send_fmtp;
                codec = p->mime_type;
            }
        }
        if (payload < 0) {
            sip_log(SIP_LOG_WARNING, "No audio stream accepted ?");
            // Leaves before the video part too, so a call whose active audio stream has no usable
            // codec starts no media at all.
            return;
        }
        // In SDP an address given for one stream overrides the address of the whole session, which
        // serves only as the fallback.
        const std::string& addr = s->rtp_addr.empty() ? md->addr : s->rtp_addr;
        call->payload_in_use = payload;
        if (lc->media.start_audio)
            lc->media.start_audio(call->audio_port, addr.c_str(), s->rtp_port, s->rtp_port + 1, payload, fmtp, cn,
                                  dtmf, codec);
        call->media_started = true;
    }
    if (lc->video_enabled && lc->media.start_video) {
        const SalStreamDescription* v = sal_media_description_find_stream(md, SalProtoRtpAvp, SalVideo);
        if (v != nullptr && v->rtp_port > 0 && !v->payloads.empty()) {
            const std::string& addr = v->rtp_addr.empty() ? md->addr : v->rtp_addr;
            sip_log(SIP_LOG_MESSAGE, "linphonec_start_media_video add = %s ,port = %d", addr.c_str(), v->rtp_port);
            lc->media.start_video(addr.c_str(), v->rtp_port, v->rtp_port + 1, payload_type_get_number(v->payloads[0]),
                                  1);
        } else {
            sip_log(SIP_LOG_MESSAGE, "No valid video stream defined.");
            // The hook is called even without a usable remote stream, with port 0, payload -1 and
            // a last argument of 0 in place of 1.
            lc->media.start_video("", 0, 0, -1, 0);
        }
    }
}

// Makes a negotiated description the current one and starts media from it. A null description is
// not an error: it marks the media as pending, and the ACK handler looks at that mark to finish
// the job.
void linphone_call_update_media(LinphoneCall* call, SalMediaDescription* md)
{
    if (md == nullptr) {
        call->media_pending = true;
        return;
    }
    // The new reference is taken before the old one is dropped. If both are the same object, the
    // reverse order could free it while it is still needed.
    sal_media_description_ref(md);
    if (call->resultdesc != nullptr)
        sal_media_description_unref(call->resultdesc);
    call->resultdesc = md;
    call->media_pending = false;
    linphone_call_start_media(call);
}

// Ends a call whose answer carried nothing usable.
void abort_call(LinphoneCore* lc, LinphoneCall* call, const char* why)
{
    sip_log(SIP_LOG_ERROR, "%s", why);
    sal_hangup(call->op);
    linphone_core_display_status(lc, "Call aborted", 420);
    // The application always gets this fixed message, while the detailed cause goes to the log
    // alone. The error state moves the call to the ended list but does not free it, so its media
    // can still be stopped afterwards.
    linphone_call_change_state(call, LinphoneCallError, "No codec intersection");
    linphone_call_stop_media(call);
}

// Direction 0 is an outgoing call, whose other party is the To address.
std::string remote_address_text(LinphoneCall* call) { return call->dir == 0 ? call->log.to : call->log.from; }

// Completes the contact, sends the offer and moves the call to progress or error. False means the
// call has already gone to the error state, and the caller must still bring it to Released.
bool linphone_core_send_invite(LinphoneCore* lc, LinphoneCall* call, LinphoneProxyConfig* dest_proxy)
{
    SalOp* op = call->op;
    // A contact that is already set is kept. Otherwise the one used by the matching registration
    // is preferred, and the local address is the last resort.
    if (op->contact.empty()) {
        if (dest_proxy != nullptr && dest_proxy->op != nullptr && !dest_proxy->op->contact.empty()) {
            op->contact = dest_proxy->op->contact;
            sip_log(SIP_LOG_MESSAGE, "Contact has been fixed using proxy to %s", op->contact.c_str());
        } else {
            LinphoneAddress* c = linphone_address_new(linphone_core_get_primary_contact(lc).c_str());
            if (c != nullptr) {
                linphone_address_set_domain(c, call->localip.c_str());
                // Port 5060 is the SIP default and disappears from the text, so the contact shows
                // a port only when the local one differs.
                linphone_address_set_port_int(c, lc->sip_udp_port);
                // A primary contact with this user part, in upper or lower case, takes the user of
                // the default identity instead, if there is one.
                if (strcasecmp(text_of(linphone_address_get_username(c)).c_str(), "qel") == 0) {
                    std::string user = default_identity_user(lc);
                    if (!user.empty())
                        linphone_address_set_username(c, user.c_str());
                }
                linphone_address_set_display_name(c, nullptr);
                op->contact = linphone_address_as_string_uri_only(c);
                linphone_address_destroy(c);
                sip_log(SIP_LOG_MESSAGE, "Contact has been fixed using local ip to %s", op->contact.c_str());
            }
        }
    }
    // Media stay pending until an answer brings a description that linphone_call_update_media
    // accepts.
    call->media_pending = true;
    // Must come before the INVITE is sent, so that the operation has the local description to
    // offer.
    sal_set_local_media(op, call->localdesc);
    int err = sal_send_invite(op, call->log.from.c_str(), call->log.to.c_str());
    std::string text = "Contacting " + call->log.to;
    linphone_core_display_status(lc, text.c_str(), 0);
    if (err != 0) {
        linphone_core_display_status(lc, "Could not call", 0);
        linphone_call_change_state(call, LinphoneCallError, "Call failed");
        linphone_call_stop_media(call);
        return false;
    }
    linphone_call_change_state(call, LinphoneCallOutgoingProgress, "Outgoing call in progress");
    return true;
}

// Builds an outgoing call and sends its INVITE. The destination is only read and stays with the
// caller. The referer is null for a dialled call, or the held call that a transfer came from.
LinphoneCall* linphone_core_start_call(LinphoneCore* lc, LinphoneAddress* dest, LinphoneCall* referer)
{
    // The media hooks serve one session at a time, so the running call is put on hold first. The
    // result is not checked: the new call is attempted even if holding fails.
    if (lc->current_call != nullptr) {
        sip_log(SIP_LOG_MESSAGE, "Pausing automatically the current call.");
        linphone_core_hold_call(lc, lc->current_call);
    }
    // Held calls count too. Testing here, before anything is allocated, means there is nothing to
    // undo on refusal.
    if (static_cast<int>(lc->calls.size()) >= lc->max_calls) {
        linphone_core_display_warning(lc, "Sorry, we have reached the maximum number of simultaneous calls");
        return nullptr;
    }
    LinphoneProxyConfig* proxy = nullptr;
    std::string domain = text_of(linphone_address_get_domain(dest));
    // The default proxy wins when its realm equals the destination's domain. Otherwise the first
    // configured proxy with that realm is taken. With default realm A and a second proxy of realm
    // B, a call to domain B uses the second proxy's identity.
    if (lc->default_proxy != nullptr && lc->default_proxy->realm == domain)
        proxy = lc->default_proxy;
    for (LinphoneProxyConfig* cfg : lc->proxies)
        if (proxy == nullptr && cfg->realm == domain) {
            proxy = cfg;
            sip_log(SIP_LOG_MESSAGE, "Overriding default proxy setting for this call:");
            sip_log(SIP_LOG_MESSAGE, "The used identity will be %s", cfg->reg_identity.c_str());
        }
    // When no realm matches, the default identity is still used as the caller, and without a
    // default proxy the primary contact is.
    std::string from = proxy != nullptr ? proxy->reg_identity
        : lc->default_proxy != nullptr ? lc->default_proxy->reg_identity
                                       : linphone_core_get_primary_contact(lc);

    auto* call = new LinphoneCall;
    call->dir = 0;
    call->op = sal_op_new(lc->sal);
    // This link is what lets the signalling callbacks find the call again from the operation.
    call->op->user_pointer = call;
    // Every request outside the dialog goes to the voice proxy (its registrar), whatever
    // its request URI: a redirection changes the URI, never the next hop.
    if (LinphoneProxyConfig* outbound = proxy != nullptr ? proxy : lc->default_proxy)
        call->op->route = outbound->reg_proxy;
    // Needed before the local description is made, which copies this address into both the session
    // and its stream.
    call->localip = linphone_core_get_local_ip(lc, nullptr);
    call_init_common(lc, call);
    call->log.dir = 0;
    call->log.from = from;
    call->log.to = linphone_address_as_string(dest);
    make_local_media(lc, call, false);
    if (referer != nullptr) {
        call->op->replaces = referer->op->replaces;
        call->op->referred_by = referer->op->referred_by;
        call->referer = referer;
        // The new call keeps the transferred one alive, since it reports the outcome to it later.
        // call_leave_core gives this reference back.
        referer->refcnt++;
    }
    if (!add_call(lc, call)) {
        sal_op_release(call->op);
        call_free(call);
        return nullptr;
    }
    // Set before the first state change, so that the application's callback already sees the new
    // call as the current one.
    lc->current_call = call;
    linphone_call_change_state(call, LinphoneCallOutgoingInit, "Starting outgoing call");
    if (!linphone_core_send_invite(lc, call, proxy)) {
        // No transaction exists, so the stack will never release this call: do it now.
        linphone_call_change_state(call, LinphoneCallReleased, "Call released");
        return nullptr;
    }
    return call;
}

LinphoneAddress* linphone_core_resolve_destination(LinphoneCore* lc, const char* text);

// Answers an offer from the peer. The order matters: the renewed description must be in the
// operation before the answer goes out, and the final media are read once both sides are known.
// The call's state is left to the caller.
void accept_with_local_media(LinphoneCore* lc, LinphoneCall* call)
{
    make_local_media(lc, call, true);
    sal_set_local_media(call->op, call->localdesc);
    sal_answer_call(call->op);
    linphone_call_update_media(call, sal_final_media(call->op));
}

} // namespace

// Destination ------------------------------------------------------------------------

namespace {

// True only for "sip:" followed by nothing but digits and blanks. "sip:0123 456" passes, while
// "sip:", "sip:+123" and anything with a host part do not.
bool is_enum_text(const char* text)
{
    const char* p = strstr(text, "sip:");
    if (p == nullptr)
        return false;
    p += 4;
    if (*p == 0)
        return false;
    for (; *p != 0; ++p)
        if (!isdigit(static_cast<unsigned char>(*p)) && *p != ' ')
            return false;
    return true;
}

// Turns what was dialled into an address, trying the most specific form first: a number after
// "sip:", a full SIP address, a user and host without scheme, then a bare number. The result
// belongs to the caller, who must destroy it; null means that it could not be resolved.
LinphoneAddress* linphone_core_resolve_destination(LinphoneCore* lc, const char* text)
{
    if (is_enum_text(text)) {
        linphone_core_display_status(lc, "Looking for telephone number destination...", 0);
        std::string found;
        // is_enum_text has just found "sip:" in this text, so the search cannot return null here.
        std::string digits = strstr(text, "sip:") + 4;
        // A number that is found but does not parse as an address ends in the same message as one
        // that is not found.
        if (linphone_enum_lookup(digits.c_str(), &found)) {
            if (LinphoneAddress* a = linphone_address_new(found.c_str()))
                return a;
        }
        linphone_core_display_status(lc, "Could not resolve this number.", 0);
        return nullptr;
    }
    if (strstr(text, "sip:") != nullptr) {
        LinphoneAddress* a = linphone_address_new(text);
        if (a == nullptr)
            linphone_core_display_warning(lc, "Could not parse the destination address");
        return a;
    }
    if (strchr(text, '@') != nullptr)
        return linphone_address_new((std::string("sip:") + text).c_str());
    // A bare number has no domain of its own and borrows one from the default proxy, so without
    // that proxy it leads nowhere.
    if (lc->default_proxy == nullptr)
        return nullptr;
    // Starts from the default identity and replaces only its display name and user. Dialling 1234
    // thus keeps the identity's domain and puts the normalised number in front of it.
    LinphoneAddress* a = linphone_address_new(lc->default_proxy->reg_identity.c_str());
    if (a == nullptr)
        return nullptr;
    linphone_address_set_display_name(a, nullptr);
    char number[128];
    linphone_proxy_config_normalize_number(lc->default_proxy, text, number, sizeof number);
    linphone_address_set_username(a, number);
    return a;
}

} // namespace

// Public calls -----------------------------------------------------------------------

LinphoneCall* linphone_core_place_call(LinphoneCore* lc, const char* destination)
{
    if (lc == nullptr || destination == nullptr)
        return nullptr;
    // The public functions call each other while holding this lock, as when placing a call puts
    // the current one on hold. The mutex therefore has to allow the same thread to take it again.
    std::lock_guard g(lc->lock);
    if (lc->sal == nullptr)
        return nullptr;
    LinphoneAddress* dest = linphone_core_resolve_destination(lc, destination);
    if (dest == nullptr)
        return nullptr;
    LinphoneCall* call = linphone_core_start_call(lc, dest, nullptr);
    // The call has stored the destination as text, so the address is no longer needed.
    linphone_address_destroy(dest);
    return call;
}

// The core must not be null here. The lock covers only the reading of the pointer; the call itself
// lasts until it reaches Released.
LinphoneCall* linphone_core_get_current_call(LinphoneCore* lc)
{
    std::lock_guard g(lc->lock);
    return lc->current_call;
}

int linphone_core_hangup_call(LinphoneCore* lc, LinphoneCall* call)
{
    if (lc == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    // Null means "the only call". With no call, or with two or more, the choice is not clear and
    // nothing is hung up.
    if (call == nullptr) {
        if (lc->calls.size() != 1) {
            sip_log(SIP_LOG_WARNING, "No unique call to terminate !");
            return -1;
        }
        call = lc->calls.front();
    }
    sal_hangup(call->op);
    // Must be set before the state change below, which turns reason 3 into a declined entry in the
    // log.
    if (call->state == LinphoneCallIncomingReceived)
        call->reason = 3;
    linphone_call_stop_media(call);
    linphone_core_display_status(lc, "Call ended", 200);
    // The call leaves the active list here but is freed only when the stack reports its release.
    linphone_call_change_state(call, LinphoneCallEnd, "Call terminated");
    return 0;
}

int linphone_core_hangup_all(LinphoneCore* lc)
{
    if (lc == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    // Works on a copy, because each hang-up removes its call from the list being walked.
    for (LinphoneCall* call : std::vector<LinphoneCall*>(lc->calls))
        linphone_core_hangup_call(lc, call);
    return 0;
}

// Asks the peer to hold by a re-INVITE and returns without waiting. The call is Pausing at first
// and becomes Paused when the answer reaches linphone_core_on_call_accepted.
int linphone_core_hold_call(LinphoneCore* lc, LinphoneCall* call)
{
    if (lc == nullptr || call == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    if (call->state != LinphoneCallStreamsRunning && call->state != LinphoneCallPausedByRemote) {
        sip_log(SIP_LOG_WARNING, "Cannot pause this call, it is not active.");
        return -1;
    }
    const char* subject = "Call on hold";
    if (call->resultdesc != nullptr && sal_media_description_has_dir(call->resultdesc, SalStreamInactive)) {
        sip_log(SIP_LOG_WARNING, "No reason to pause this call, it is already paused or inactive.");
        return -1;
    }
    if (call->state == LinphoneCallPausedByRemote)
        subject = "Call on hold for me too";
    // Hold is expressed as send-only: the peer is told that we no longer receive. The same
    // direction in the final media is later what marks the call as paused.
    make_local_media(lc, call, true, SalStreamSendOnly);
    sal_set_local_media(call->op, call->localdesc);
    if (sal_reinvite(call->op, subject) != 0) {
        linphone_core_display_warning(lc, "Could not pause the call");
        return -1;
    }
    // Reached only once the re-INVITE has gone out, so a failed attempt leaves both the current
    // call and the state as they were.
    lc->current_call = nullptr;
    linphone_call_change_state(call, LinphoneCallPausing, "Pausing call");
    linphone_core_display_status(lc, "Pausing the current call...", 0);
    linphone_call_stop_media(call);
    return 0;
}

// Counterpart of hold. It sends a re-INVITE offering both directions again; media restart and the
// call becomes current only when the answer arrives.
int linphone_core_unhold_call(LinphoneCore* lc, LinphoneCall* call)
{
    if (lc == nullptr || call == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    if (call->state != LinphoneCallPaused) {
        sip_log(SIP_LOG_WARNING, "we cannot resume a call that has not been established and paused before");
        return -1;
    }
    // Another running call is held first, so that two calls do not compete for the single audio
    // session.
    if (lc->current_call != nullptr && lc->current_call != call)
        linphone_core_hold_call(lc, lc->current_call);
    make_local_media(lc, call, true);
    sal_set_local_media(call->op, call->localdesc);
    if (sal_reinvite(call->op, "Call resuming") != 0)
        return -1;
    linphone_call_change_state(call, LinphoneCallResuming, "Resuming");
    std::string text = "Resuming the call with " + remote_address_text(call);
    linphone_core_display_status(lc, text.c_str(), 0);
    return 0;
}

// Valid only while an update from the peer awaits its answer. The state check keeps the same offer
// from being answered twice.
int linphone_core_accept_update(LinphoneCore* lc, LinphoneCall* call)
{
    if (lc == nullptr || call == nullptr)
        return -1;
    std::lock_guard g(lc->lock);
    if (call->state != LinphoneCallUpdatedByRemote) {
        sip_log(SIP_LOG_ERROR, "linphone_core_accept_update(): invalid state %s to call this function.",
                linphone_call_state_to_string(call->state));
        return -1;
    }
    accept_with_local_media(lc, call);
    linphone_call_change_state(call, LinphoneCallStreamsRunning, "Connected (streams running)");
    return 0;
}

// The single place where a call's state changes, its log status and list membership follow, and
// the application is told. After a change to Released the call may be gone, so callers must not
// touch it again.
void linphone_call_change_state(LinphoneCall* call, int state, const char* message)
{
    LinphoneCore* lc = call->core;
    sip_log(SIP_LOG_MESSAGE, "moving from state %s to %s", linphone_call_state_to_string(call->state),
            linphone_call_state_to_string(state));
    // Repeating the current state is dropped without telling the application. Code that wants a
    // renewed report has to pass through another state first.
    if (call->state == state || call->state < 0 || call->state > LinphoneCallReleased)
        return;
    // Error and End are final: only Released may follow, so a late answer cannot bring an ended
    // call back.
    if ((call->state == LinphoneCallError || call->state == LinphoneCallEnd) && state != LinphoneCallReleased) {
        sip_log(SIP_LOG_WARNING, "Spurious call state change from %s to %s, ignored.",
                linphone_call_state_to_string(call->state), linphone_call_state_to_string(state));
        return;
    }
    // Refered is an event and not a state. It reaches the application, but the call keeps the
    // state it had, which the transfer code reads right afterwards.
    if (state != LinphoneCallRefered)
        call->state = state;
    if (state == LinphoneCallError || state == LinphoneCallEnd) {
        if (call->reason == 3)
            call->log.status = LinphoneCallDeclined;
        // Done before the callback, so the application already sees the core without this call.
        call_leave_core(lc, call);
    }
    if (state == LinphoneCallConnected) {
        call->log.status = LinphoneCallSuccess;
        call->connect_time = linphone_core_now(lc);
    }
    // Runs before the release below, so the call and its operation are still there during the
    // callback, even for Released.
    if (lc->vtable.on_call_state)
        lc->vtable.on_call_state(lc, call, state, message);
    if (state == LinphoneCallReleased) {
        // Covers a call released without having passed through End or Error first.
        if (call->in_core)
            call_leave_core(lc, call);
        lc->ended_calls.erase(std::remove(lc->ended_calls.begin(), lc->ended_calls.end(), call), lc->ended_calls.end());
        if (call->op != nullptr) {
            sal_op_release(call->op);
            // A call kept alive by a transfer can outlast its operation, and others test this
            // pointer before using it.
            call->op = nullptr;
        }
        call_unref(call);
    }
}

void linphone_core_update_calls(LinphoneCore* lc, int64_t now)
{
    // Walks a copy, since hanging up takes the call out of the list.
    for (LinphoneCall* call : std::vector<LinphoneCall*>(lc->calls)) {
        if (call->dir == 1 && call->state == LinphoneCallIncomingReceived) {
            int64_t elapsed = now - call->start_time;
            sip_log(SIP_LOG_DEBUG, "incoming call ringing for %i seconds", static_cast<int>(elapsed / 1000));
            // The timeout is in seconds and the clock in milliseconds. With a timeout of 30, a
            // call at exactly 30000 ms still rings and one at 30001 is ended.
            if (elapsed > int64_t(lc->inc_timeout) * 1000) {
                call->log.status = LinphoneCallMissed;
                linphone_core_hangup_call(lc, call);
            }
        }
    }
}

// Final clean-up, with no hang-up sent and no state reported. Both lists are joined first, so one
// loop frees every call.
void linphone_core_free_calls(LinphoneCore* lc)
{
    for (LinphoneCall* call : lc->calls)
        lc->ended_calls.push_back(call);
    lc->calls.clear();
    for (LinphoneCall* call : lc->ended_calls) {
        if (call->op != nullptr)
            sal_op_release(call->op);
        // Frees directly and ignores the count: a transferred call has its own place in this list,
        // and dropping references as well could free it twice.
        call_free(call);
    }
    lc->ended_calls.clear();
    lc->current_call = nullptr;
}

// Signalling callbacks of the call side -------------------------------------------------

void linphone_core_on_incoming_call(SalOp* op)
{
    // Declined whatever the caller offers: the client only places calls.
    sip_log(SIP_LOG_MESSAGE, "Incoming call from %s declined: this client does not take calls.", op->from.c_str());
    sal_decline_call(op, SalReasonDeclined, nullptr);
    // No call object is ever made for the caller, so the core's lists and its current call stay as
    // they are.
    sal_op_release(op);
}

// Handles provisional answers. One that yields usable media starts early media, for instance an
// announcement from the network; otherwise the call is just shown as ringing.
void linphone_core_on_remote_ringing(SalOp* op)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr || call->state == LinphoneCallEnd || call->state == LinphoneCallError)
        return;
    SalMediaDescription* md = op->remote_media != nullptr ? sal_final_media(op) : nullptr;
    if (md != nullptr && !sal_media_description_empty(md)) {
        // Provisional answers can be repeated. Leaving here avoids starting the same media again.
        if (call->state == LinphoneCallOutgoingEarlyMedia)
            return;
        linphone_core_show(lc);
        linphone_core_display_status(lc, "Early media.", 180);
        linphone_call_change_state(call, LinphoneCallOutgoingEarlyMedia, "Early media");
        sip_log(SIP_LOG_MESSAGE, "Doing early media...");
        linphone_call_update_media(call, md);
    } else {
        if (call->state == LinphoneCallOutgoingRinging)
            return;
        linphone_core_show(lc);
        linphone_core_display_status(lc, "Remote ringing...", 183);
        linphone_call_change_state(call, LinphoneCallOutgoingRinging, "Remote ringing");
    }
}

// Handles the answer to the first INVITE and to later re-INVITEs alike. The direction of the final
// media, seen from our side, decides the outcome: send-only or inactive is Paused, receive-only is
// PausedByRemote, and the rest is StreamsRunning.
void linphone_core_on_call_accepted(SalOp* op)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr)
        return;
    // Only a first answer goes through Connected, which sets the connect time. Answers to hold,
    // resume or update requests skip this.
    if (call->state == LinphoneCallOutgoingProgress || call->state == LinphoneCallOutgoingRinging
        || call->state == LinphoneCallOutgoingEarlyMedia) {
        linphone_call_change_state(call, LinphoneCallConnected, "Connected");
        // This call came from a transfer, so its success is reported on the dialog that asked for
        // it, unless that operation has been released meanwhile.
        if (call->referer != nullptr && call->referer->op != nullptr)
            sal_refer_notify(call->referer->op, "SIP/2.0 200 Ok\r\n");
    }
    SalMediaDescription* md = sal_final_media(op);
    if (md == nullptr || sal_media_description_empty(md)) {
        // The answer leaves nothing to talk with: end the call where the application sees it.
        abort_call(lc, call, "Incompatible SDP offer received in 200Ok, need to abort the call");
        return;
    }
    std::string remote = remote_address_text(call);
    char text[400];
    if (sal_media_description_has_dir(md, SalStreamSendOnly) || sal_media_description_has_dir(md, SalStreamInactive)) {
        snprintf(text, sizeof text, "Call with %s is paused.", remote.c_str());
        linphone_core_display_status(lc, text, 0);
        linphone_call_update_media(call, md);
        linphone_call_change_state(call, LinphoneCallPaused, "Call paused");
        // Second half of a transfer that arrived while the call was running. The hold it asked for
        // is now confirmed, so the new call can be placed.
        if (call->transfer_pending && !call->refer_to.empty()) {
            // Cleared first, so that a later answer on this held call does not place the transfer
            // again.
            call->transfer_pending = false;
            sip_log(SIP_LOG_MESSAGE, "Starting new call to refered address %s", call->refer_to.c_str());
            if (LinphoneAddress* dest = linphone_core_resolve_destination(lc, call->refer_to.c_str())) {
                sal_refer_notify(call->op, "SIP/2.0 100 Trying\r\n");
                linphone_core_start_call(lc, dest, call);
                linphone_address_destroy(dest);
            }
        }
    } else if (sal_media_description_has_dir(md, SalStreamRecvOnly)) {
        snprintf(text, sizeof text, "Connected. By %s - on hold.", remote.c_str());
        linphone_core_display_status(lc, text, 200);
        linphone_call_update_media(call, md);
        linphone_call_change_state(call, LinphoneCallPausedByRemote, "Call paused by remote");
    } else {
        if (call->state == LinphoneCallStreamsRunning) {
            // The call is already in StreamsRunning, and repeating that state would be ignored.
            // Passing through Updated makes the final change below reach the application.
            linphone_call_change_state(call, LinphoneCallUpdated, "Call updated");
        } else if (call->state == LinphoneCallResuming) {
            linphone_core_display_status(lc, "Call resumed.", 0);
        } else {
            snprintf(text, sizeof text, "Connected. By %s.", remote.c_str());
            linphone_core_display_status(lc, text, 200);
        }
        linphone_call_update_media(call, md);
        lc->current_call = call;
        linphone_call_change_state(call, LinphoneCallStreamsRunning, "Streams running");
    }
}

// Matters only when media are pending, as after a re-INVITE without a description: our answer then
// carried the offer, and the peer's answer comes with the ACK. Other ACKs are ignored.
void linphone_core_on_call_ack(SalOp* op)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr || !call->media_pending)
        return;
    SalMediaDescription* md = sal_final_media(op);
    if (md == nullptr || sal_media_description_empty(md)) {
        abort_call(lc, call, "Incompatible SDP response received in ACK, need to abort the call");
        return;
    }
    if (call->state == LinphoneCallStreamsRunning)
        linphone_call_change_state(call, LinphoneCallUpdated, "Call updated");
    linphone_call_update_media(call, md);
    linphone_call_change_state(call, LinphoneCallStreamsRunning, "Connected (streams running)");
}

// Answers a re-INVITE from the peer. What it offers, together with the present state, decides
// whether we are being held, resumed or merely updated.
void linphone_core_on_call_updating(SalOp* op)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr)
        return;
    if (op->remote_media == nullptr) {
        make_local_media(lc, call, true);
        sal_set_local_media(op, call->localdesc);
        sal_answer_call(op);
        // Without an offer there is nothing to negotiate yet. We send our own description and let
        // linphone_core_on_call_ack finish.
        call->media_pending = true;
        return;
    }
    const SalMediaDescription* offer = op->remote_media;
    // These directions are the peer's own view, so its send-only means that it no longer listens
    // to us. In the final media the same hold shows up as receive-only on our side.
    bool holds_us = sal_media_description_has_dir(offer, SalStreamSendOnly)
        || sal_media_description_has_dir(offer, SalStreamInactive);
    if (call->state == LinphoneCallConnected || call->state == LinphoneCallStreamsRunning) {
        if (holds_us) {
            accept_with_local_media(lc, call);
            linphone_core_display_status(lc, "We are paused by other party.", 0);
            linphone_call_change_state(call, LinphoneCallPausedByRemote, "Call paused by remote");
        } else {
            linphone_core_display_status(lc, "Call is updated by remote.", 0);
            linphone_call_change_state(call, LinphoneCallUpdatedByRemote, "Call updated by remote");
            // If the application has already accepted from within the state callback, the state is
            // no longer UpdatedByRemote and this call only logs and returns.
            linphone_core_accept_update(lc, call);
        }
    } else if (call->state == LinphoneCallPausedByRemote) {
        // An offer that keeps us on hold is answered too, so that its transaction ends.
        accept_with_local_media(lc, call);
        if (!holds_us) {
            linphone_core_display_status(lc, "We have been resumed.", 0);
            linphone_call_change_state(call, LinphoneCallStreamsRunning, "Connected (streams running)");
            call->transfer_state = 0;
        }
    } else {
        // In other states, such as Paused, the offer is answered but the call keeps its state.
        accept_with_local_media(lc, call);
    }
}

void linphone_core_call_terminated(SalOp* op, const char* /*from*/, int cause)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr)
        return;
    // Both sides can hang up at nearly the same time. A call that we have ended was already
    // reported, so the peer's end adds nothing.
    if (call->state == LinphoneCallEnd || call->state == LinphoneCallError) {
        sip_log(SIP_LOG_MESSAGE, "call_terminated: ignoring.");
        return;
    }
    linphone_core_show(lc);
    std::string text;
    int code = 0;
    call_terminated_status(cause, &text, &code);
    linphone_core_display_status(lc, text.c_str(), code);
    linphone_call_stop_media(call);
    linphone_call_change_state(call, LinphoneCallEnd, "Call ended");
}

void linphone_core_on_call_failure(SalOp* op, int error_class, int kind, const char* text, int code)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call == nullptr) {
        sip_log(SIP_LOG_WARNING, "Call faillure reported on already cleaned call ?");
        return;
    }
    // A call ended from this side (a CANCEL answered 487, an answer that crossed our
    // hang-up) was told its end already: its INVITE's answer says nothing new.
    if (call->state == LinphoneCallEnd || call->state == LinphoneCallError) {
        sip_log(SIP_LOG_MESSAGE, "Failure %d of a call already ended, not reported.", code);
        return;
    }
    call_failure f;
    f.error = static_cast<sal_error>(error_class);
    f.reason = static_cast<sal_reason>(kind);
    f.text = text != nullptr ? text : "";
    f.code = code;
    linphone_core_show(lc);
    std::string shown;
    int shown_code = 0;
    // The status text is shown only when the mapping returns true; the call ends either way.
    if (call_failure_status(f, &shown, &shown_code))
        linphone_core_display_status(lc, shown.c_str(), shown_code);
    linphone_call_stop_media(call);
    if (call->referer != nullptr && call->referer->state == LinphoneCallPaused && call->referer->transfer_pending)
        linphone_core_unhold_call(lc, call->referer);
    // The reason has to be in place before the state change at the end, which reads it to fill the
    // log.
    if (f.error == SalErrorFailure && f.reason == SalReasonNotFound)
        call->reason = 4;
    else if (f.error == SalErrorFailure && f.reason == SalReasonDeclined)
        call->reason = 3;
    std::string message;
    int state = call_failure_end_state(f, f.text.c_str(), &message);
    linphone_call_change_state(call, state, message.c_str());
}

// The stack is done with this operation. Without a call it is released directly; otherwise the
// change to Released does it, so it is released once in both cases.
void linphone_core_call_released(SalOp* op)
{
    LinphoneCall* call = call_of(op);
    if (call == nullptr) {
        sal_op_release(op);
        return;
    }
    linphone_call_change_state(call, LinphoneCallReleased, "Call released");
}

void linphone_core_on_dtmf_received(SalOp* op, char dtmf)
{
    LinphoneCore* lc = core_of(op);
    LinphoneCall* call = call_of(op);
    if (call != nullptr && lc->vtable.on_dtmf)
        lc->vtable.on_dtmf(lc, call, dtmf);
}

// Checks whether a transfer could be carried out, without starting it. With a limit of two calls
// and one active there is room for the new one; with a limit of one the request is refused.
bool linphone_core_refer_acceptable(SalOp* op, const char* refer_to)
{
    LinphoneCore* lc = core_of(op);
    if (call_of(op) == nullptr)
        return false;
    // The transfer is a second call placed while this one is held.
    if (static_cast<int>(lc->calls.size()) >= lc->max_calls)
        return false;
    // Resolved only to see whether it works, and discarded at once. The address is resolved again
    // when the transfer is carried out.
    LinphoneAddress* dest = linphone_core_resolve_destination(lc, refer_to);
    if (dest == nullptr)
        return false;
    linphone_address_destroy(dest);
    return true;
}

void linphone_core_on_refer_received(Sal* sal, SalOp* op, const char* refer_to)
{
    // The core comes from the stack object because the operation may be null here.
    auto* lc = static_cast<LinphoneCore*>(sal_get_user_pointer(sal));
    LinphoneCall* call = op != nullptr ? call_of(op) : nullptr;
    // A request tied to no call is handed to the application, which decides what to do with it.
    if (call == nullptr) {
        if (lc->vtable.on_refer)
            lc->vtable.on_refer(lc, refer_to);
        return;
    }
    call->refer_to = refer_to;
    call->refer_pending = true;
    linphone_call_change_state(call, LinphoneCallRefered, "Refered");
    std::string text = std::string("We are transferred to ") + refer_to;
    linphone_core_display_status(lc, text.c_str(), 0);
    // Still the state from before the request, since Refered does not replace it. A call already
    // on hold can be followed by the new one at once.
    if (call->state == LinphoneCallPaused) {
        sip_log(SIP_LOG_MESSAGE, "Starting new call to refered address %s", refer_to);
        if (LinphoneAddress* dest = linphone_core_resolve_destination(lc, refer_to)) {
            sal_refer_notify(op, "SIP/2.0 100 Trying\r\n");
            linphone_core_start_call(lc, dest, call);
            linphone_address_destroy(dest);
        }
    } else {
        sip_log(SIP_LOG_MESSAGE, "Automatically pausing current call to accept transfer.");
        // Set before the hold is requested, because the answer to that hold is what starts the new
        // call, using the stored target.
        call->transfer_pending = true;
        linphone_core_hold_call(lc, call);
    }
}

