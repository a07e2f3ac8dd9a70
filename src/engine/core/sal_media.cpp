// SDP conversion and offer/answer over oSIP2's SDP parser.
#include "engine/core/sal_media.h"

#include "engine/sip/sip_log.h"

#include <osipparser2/sdp_message.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

bool is_ipv6(const std::string& a) { return a.find(':') != std::string::npos; }

bool is_telephone_event(const sal_payload& p) { return strcasecmp(p.name.c_str(), "telephone-event") == 0; }

// Whether the first payload both sides listed is a codec (telephone-event alone, or
// only the payloads kept for compatibility, leave nothing to talk with).
bool has_usable_codec(const std::vector<sal_payload>& payloads)
{
    // Only the first entry that works both ways decides. Receive-only entries, which
    // match_payloads appends when reading an answer, are passed over, so a list made of them alone
    // gives false.
    for (const sal_payload& p : payloads)
        if (p.can_send && p.can_recv)
            return !is_telephone_event(p);
    return false;
}

const char* proto_text(sal_media_proto p) { return p == SAL_PROTO_RTP_SAVP ? "RTP/SAVP" : "RTP/AVP"; }

// Payload numbers that need no rtpmap in a crowded media line.
bool is_static_known(int n) { return n == 0 || n == 3 || n == 8 || n == 34; }

bool stream_is_sendonly(const sal_media_description& md, const sal_stream& s)
{
    if (s.dir == SAL_DIR_SENDONLY)
        return true;
    if (s.dir == SAL_DIR_SENDRECV) {
        const std::string& a = s.addr.empty() ? md.addr : s.addr;
        return a == "0.0.0.0" || a == "::0" || md.addr == "0.0.0.0" || md.addr == "::0";
    }
    return false;
}

// The offer/answer code and media_has_direction read directions through this, so a null-address
// hold is treated like a=sendonly everywhere they look.
sal_stream_dir effective_dir(const sal_media_description& md, const sal_stream& s)
{
    return stream_is_sendonly(md, s) ? SAL_DIR_SENDONLY : s.dir;
}

} // namespace

// Writes the session lines first, then one m= block per stream in vector order. The order matters
// to the peer, which pairs the m= lines of offer and answer by position. A direction line is
// written only when it is not sendrecv, since SDP takes sendrecv as the default.
std::string sdp_from_media(const sal_media_description& md)
{
    std::string out;
    const char* ipv = is_ipv6(md.addr) ? "IP6" : "IP4";
    out += "v=0\r\n";
    out += "o=" + (md.username.empty() ? std::string("-") : md.username) + " " + std::to_string(md.session_id)
        + " " + std::to_string(md.session_ver) + " IN " + ipv + " " + md.addr + "\r\n";
    out += "s=Talk\r\n";
    // When there are streams but none of them receives, the session address is written as null,
    // the older way of signalling hold. One receiving stream, or an empty stream list, keeps the
    // real address.
    bool any_both = false;
    for (const sal_stream& s : md.streams)
        if (s.dir == SAL_DIR_SENDRECV || s.dir == SAL_DIR_RECVONLY)
            any_both = true;
    std::string conn = any_both || md.streams.empty() ? md.addr : (is_ipv6(md.addr) ? "::0" : "0.0.0.0");
    out += "c=IN " + std::string(ipv) + " " + conn + "\r\n";
    out += "t=0 0\r\n";
    if (md.bandwidth > 0)
        out += "b=AS:" + std::to_string(md.bandwidth) + "\r\n";
    for (const sal_stream& s : md.streams) {
        const char* type = s.type == SAL_AUDIO ? "audio" : s.type == SAL_VIDEO ? "video" : s.type_name.c_str();
        out += "m=" + std::string(type) + " " + std::to_string(s.port) + " " + proto_text(s.proto);
        // An m= line needs at least one format, so a stream without payloads (a declined one, for
        // example) gets a placeholder 0.
        if (s.payloads.empty())
            out += " 0";
        for (const sal_payload& p : s.payloads)
            out += " " + std::to_string(p.number);
        out += "\r\n";
        // A stream gets its own c= line only when its address differs from what the session line
        // says, which may be the null address chosen above.
        if (!s.addr.empty() && s.addr != conn)
            out += "c=IN " + std::string(is_ipv6(s.addr) ? "IP6" : "IP4") + " " + s.addr + "\r\n";
        if (s.bandwidth > 0)
            out += "b=AS:" + std::to_string(s.bandwidth) + "\r\n";
        if (s.ptime > 0)
            out += "a=ptime:" + std::to_string(s.ptime) + "\r\n";
        for (const sal_payload& p : s.payloads) {
            // With six or more payloads the rtpmap lines of the well-known static numbers are left
            // out to shorten the text. For instance, 8 among six payloads gets no rtpmap, but 8
            // among five does. A dynamic number keeps its line in either case, because nothing
            // else names its codec.
            if (!(s.payloads.size() >= 6 && is_static_known(p.number))) {
                out += "a=rtpmap:" + std::to_string(p.number) + " " + p.name + "/" + std::to_string(p.clock_rate);
                if (p.channels >= 2)
                    out += "/" + std::to_string(p.channels);
                out += "\r\n";
            }
            if (!p.fmtp.empty())
                out += "a=fmtp:" + std::to_string(p.number) + " " + p.fmtp + "\r\n";
        }
        if (s.dir == SAL_DIR_SENDONLY)
            out += "a=sendonly\r\n";
        else if (s.dir == SAL_DIR_RECVONLY)
            out += "a=recvonly\r\n";
        else if (s.dir == SAL_DIR_INACTIVE)
            out += "a=inactive\r\n";
    }
    return out;
}

// Resets md before anything else, so a false return leaves an empty description and not the
// previous one. Everything kept is copied into md's own strings, because the oSIP2 message they
// come from is freed before returning. At most SAL_MEDIA_MAX_STREAMS media lines are read.
bool sdp_to_media(const char* text, sal_media_description& md)
{
    md = sal_media_description{};
    if (text == nullptr)
        return false;
    sdp_message_t* sdp = nullptr;
    if (sdp_message_init(&sdp) != 0)
        return false;
    if (sdp_message_parse(sdp, text) != 0) {
        sdp_message_free(sdp);
        return false;
    }
    if (const char* a = sdp_message_c_addr_get(sdp, -1, 0))
        md.addr = a;
    if (const char* o = sdp_message_o_sess_id_get(sdp))
        md.session_id = static_cast<unsigned>(strtoul(o, nullptr, 10));
    if (const char* o = sdp_message_o_sess_version_get(sdp))
        md.session_ver = static_cast<unsigned>(strtoul(o, nullptr, 10));
    if (const char* u = sdp_message_o_username_get(sdp))
        md.username = u;
    // Without a session-level c= line, the address in the o= line stands in for it.
    if (md.addr.empty())
        if (const char* o = sdp_message_o_addr_get(sdp))
            md.addr = o;
    for (int b = 0; sdp_message_b_bwtype_get(sdp, -1, b) != nullptr; ++b)
        if (strcasecmp(sdp_message_b_bwtype_get(sdp, -1, b), "AS") == 0)
            md.bandwidth = atoi(sdp_message_b_bandwidth_get(sdp, -1, b));

    for (int i = 0; i < SAL_MEDIA_MAX_STREAMS && !sdp_message_endof_media(sdp, i); ++i) {
        sal_stream s;
        const char* proto = sdp_message_m_proto_get(sdp, i);
        s.proto = proto == nullptr ? SAL_PROTO_OTHER
            : strcasecmp(proto, "RTP/AVP") == 0  ? SAL_PROTO_RTP_AVP
            : strcasecmp(proto, "RTP/SAVP") == 0 ? SAL_PROTO_RTP_SAVP
                                                 : SAL_PROTO_OTHER;
        if (const char* a = sdp_message_c_addr_get(sdp, i, 0))
            s.addr = a;
        if (const char* p = sdp_message_m_port_get(sdp, i))
            s.port = atoi(p);
        const char* media = sdp_message_m_media_get(sdp, i);
        if (media != nullptr && strcasecmp(media, "audio") == 0)
            s.type = SAL_AUDIO;
        else if (media != nullptr && strcasecmp(media, "video") == 0)
            s.type = SAL_VIDEO;
        else {
            s.type = SAL_OTHER;
            s.type_name = media != nullptr ? std::string(media).substr(0, 31) : std::string();
        }
        for (int b = 0; sdp_message_b_bwtype_get(sdp, i, b) != nullptr; ++b)
            if (strcasecmp(sdp_message_b_bwtype_get(sdp, i, b), "AS") == 0)
                s.bandwidth = atoi(sdp_message_b_bandwidth_get(sdp, i, b));
        // The first direction attribute of a stream wins and later ones are ignored. With none,
        // the stream keeps its default, sendrecv.
        bool dir_set = false;
        for (int k = 0; sdp_message_a_att_field_get(sdp, i, k) != nullptr; ++k) {
            const char* field = sdp_message_a_att_field_get(sdp, i, k);
            const char* value = sdp_message_a_att_value_get(sdp, i, k);
            if (strcmp(field, "ptime") == 0 && value != nullptr) {
                char* end = nullptr;
                long v = strtol(value, &end, 10);
                // strtol leaves end at the start when there are no digits; ptime then stays as it
                // was.
                if (end == value)
                    sip_log(SIP_LOG_WARNING, "sdp has a strange a=ptime line (%s) ", value);
                else
                    s.ptime = static_cast<int>(v);
            } else if (!dir_set && strcmp(field, "sendrecv") == 0) {
                s.dir = SAL_DIR_SENDRECV, dir_set = true;
            } else if (!dir_set && strcmp(field, "sendonly") == 0) {
                s.dir = SAL_DIR_SENDONLY, dir_set = true;
            } else if (!dir_set && strcmp(field, "recvonly") == 0) {
                s.dir = SAL_DIR_RECVONLY, dir_set = true;
            } else if (!dir_set && strcmp(field, "inactive") == 0) {
                s.dir = SAL_DIR_INACTIVE, dir_set = true;
            }
        }
        for (int k = 0; sdp_message_m_payload_get(sdp, i, k) != nullptr; ++k) {
            const char* num_text = sdp_message_m_payload_get(sdp, i, k);
            char* end = nullptr;
            long num = strtol(num_text, &end, 10);
            // Payload numbers are seven bits wide in RTP, so anything outside 0 to 127, or text
            // that is not purely a number, is skipped while the rest of the line is still read.
            if (end == num_text || *end != 0 || num < 0 || num > 127)
                continue;
            sal_payload p;
            p.number = static_cast<int>(num);
            bool mapped = false;
            // Looks for the attributes whose value starts with this payload's number. For 96 and
            // "96 AMR/8000/1", strtol stops after 96 and rest becomes "AMR/8000/1", giving name
            // AMR, clock rate 8000 and one channel. An fmtp value is kept whole after the number.
            for (int a = 0; sdp_message_a_att_field_get(sdp, i, a) != nullptr; ++a) {
                const char* field = sdp_message_a_att_field_get(sdp, i, a);
                const char* value = sdp_message_a_att_value_get(sdp, i, a);
                if (value == nullptr)
                    continue;
                char* vend = nullptr;
                long vnum = strtol(value, &vend, 10);
                if (vend == value || vnum != num)
                    continue;
                const char* rest = vend;
                while (*rest == ' ')
                    ++rest;
                if (strcmp(field, "rtpmap") == 0) {
                    std::string r = rest;
                    size_t slash = r.find('/');
                    // Without a slash, find returns npos, so the whole text becomes the name and
                    // the clock rate keeps its default of 8000.
                    p.name = r.substr(0, slash);
                    if (slash != std::string::npos) {
                        p.clock_rate = atoi(r.c_str() + slash + 1);
                        size_t slash2 = r.find('/', slash + 1);
                        p.channels = slash2 != std::string::npos ? atoi(r.c_str() + slash2 + 1) : 1;
                    }
                    mapped = true;
                } else if (strcmp(field, "fmtp") == 0) {
                    p.fmtp = rest;
                }
            }
            // An rtpmap overrides this table, which is consulted only when there was none. Entries
            // taken from it keep the defaults of 8000 Hz and one channel.
            if (!mapped) {
                // The static numbers every peer knows without an rtpmap.
                static const struct { int n; const char* name; } known[] = {
                    {0, "PCMU"}, {3, "GSM"}, {4, "G723"}, {8, "PCMA"}, {9, "G722"}, {18, "G729"}};
                for (const auto& kn : known)
                    if (kn.n == num) {
                        p.name = kn.name;
                        mapped = true;
                    }
            }
            if (!mapped) {
                sip_log(SIP_LOG_WARNING, "payload number %i has no rtpmap and is unknown in AV Profile, ignored.",
                        p.number);
                continue;
            }
            s.payloads.push_back(p);
        }
        // The stream is stored even if all its payloads were skipped, so that streams[i] still
        // stands for the i-th m= line; offer_answer_as_answerer relies on this position.
        md.streams.push_back(std::move(s));
    }
    sdp_message_free(sdp);
    return true;
}

// Walks the remote list on the outside, so the result follows the peer's order of preference and
// not the local one. A match needs the same clock rate and the same name in any letter case.
// Entries are copies of the local payload that carry the peer's number and fmtp. No match gives an
// empty list, unless an answer is being read.
std::vector<sal_payload> match_payloads(const std::vector<sal_payload>& local, const std::vector<sal_payload>& remote,
                                        bool reading_answer, bool one_matching_codec)
{
    std::vector<sal_payload> result;
    bool found_codec = false;
    for (const sal_payload& r : remote) {
        const sal_payload* match = nullptr;
        for (const sal_payload& l : local) {
            if (l.clock_rate != r.clock_rate)
                continue;
            // A remote G729A is accepted for a local G729, as the two have compatible bitstreams.
            if (strcasecmp(l.name.c_str(), r.name.c_str()) == 0
                || (strcasecmp(r.name.c_str(), "G729A") == 0 && strcasecmp(l.name.c_str(), "G729") == 0)) {
                match = &l;
                break;
            }
        }
        if (match == nullptr) {
            sip_log(SIP_LOG_MESSAGE, "No match for %s/%i", r.name.c_str(), r.clock_rate);
            continue;
        }
        // Only the first real codec is kept in this mode; telephone-event is exempt, so keypad
        // digits still work beside it.
        if (one_matching_codec && !is_telephone_event(*match)) {
            if (found_codec)
                continue;
            found_codec = true;
        }
        sal_payload p = *match;
        p.fmtp = r.fmtp;
        p.can_send = p.can_recv = true;
        p.number = r.number;
        result.push_back(p);
        // If AMR was offered as 96 and answered as 97, the result holds 97 and then 96, both
        // two-way, so packets are understood under either number.
        if (reading_answer && r.number != match->number) {
            sip_log(SIP_LOG_WARNING, "For payload type %s, proposed number was %i but the remote phone answered %i",
                    match->name.c_str(), match->number, r.number);
            sal_payload again = *match;
            again.can_send = again.can_recv = true;
            result.push_back(again);
        }
    }
    // The peer may still send any format we offered, even one missing from its answer, so the
    // remaining local payloads are added as receive-only. They come last and cannot be chosen for
    // sending.
    if (reading_answer) {
        for (const sal_payload& l : local) {
            bool present = false;
            for (const sal_payload& p : result)
                present = present || p.number == l.number;
            if (!present) {
                sal_payload p = l;
                p.can_recv = true;
                p.can_send = false;
                result.push_back(p);
            }
        }
    }
    return result;
}

// Works out what we do after our offer was answered. Streams are paired by protocol and type, and
// the address, port, bandwidth and ptime come from the remote side, since they tell us where and
// how to send. A local stream with no partner adds no entry, so positions in result can differ
// from those in local.
void offer_answer_as_offerer(const sal_media_description& local, const sal_media_description& remote,
                             sal_media_description& result)
{
    result = sal_media_description{};
    for (size_t i = 0; i < local.streams.size(); ++i) {
        const sal_stream& ls = local.streams[i];
        const sal_stream* rs = media_find_stream(remote, ls.proto, ls.type);
        if (rs == nullptr) {
            sip_log(SIP_LOG_MESSAGE, "No matching stream for %i", static_cast<int>(i));
            continue;
        }
        sal_stream out;
        out.proto = ls.proto;
        out.type = ls.type;
        // A port of 0 means the peer refused the stream. Its payloads stay empty, which also makes
        // the port in the result 0.
        if (rs->port > 0)
            out.payloads = match_payloads(ls.payloads, rs->payloads, true, false);
        // The peer states its direction from its own side, so it is mirrored: its recvonly leaves
        // us sending only, and its sendonly leaves us receiving only.
        sal_stream_dir rdir = effective_dir(remote, *rs);
        if (rdir == SAL_DIR_INACTIVE)
            out.dir = SAL_DIR_INACTIVE;
        else if (ls.dir == SAL_DIR_SENDRECV && rdir == SAL_DIR_RECVONLY)
            out.dir = SAL_DIR_SENDONLY;
        else if (ls.dir == SAL_DIR_SENDRECV && rdir == SAL_DIR_SENDONLY)
            out.dir = SAL_DIR_RECVONLY;
        else
            out.dir = ls.dir;
        if (has_usable_codec(out.payloads) && rs->port > 0) {
            out.addr = rs->addr;
            out.port = rs->port;
            out.bandwidth = rs->bandwidth;
            out.ptime = rs->ptime;
        } else {
            out.port = 0;
        }
        result.streams.push_back(std::move(out));
    }
    result.bandwidth = remote.bandwidth;
    result.addr = remote.addr;
    result.username = local.username;
    result.session_id = remote.session_id;
    result.session_ver = remote.session_ver;
}

// Builds the description we send back as an answer, so addresses, ports, bandwidth and ptime are
// our own, unlike in offer_answer_as_offerer. Protocol, type and type name are repeated from the
// offer, and refused streams stay in place with port 0 so that the m= lines keep their positions.
void offer_answer_as_answerer(const sal_media_description& local, const sal_media_description& remote,
                              sal_media_description& result, bool one_matching_codec)
{
    result = sal_media_description{};
    for (size_t i = 0; i < remote.streams.size() && i < local.streams.size(); ++i) {
        const sal_stream& rs = remote.streams[i];
        sal_stream out;
        out.proto = rs.proto;
        out.type = rs.type;
        out.type_name = rs.type_name;
        const sal_stream* ls = rs.proto == SAL_PROTO_OTHER ? nullptr : media_find_stream(local, rs.proto, rs.type);
        // A plain RTP/AVP offer may also be met by a local stream set up for RTP/SAVP. The answer
        // still says RTP/AVP, because out.proto was copied from the offer.
        if (ls == nullptr && rs.proto == SAL_PROTO_RTP_AVP)
            ls = media_find_stream(local, SAL_PROTO_RTP_SAVP, rs.type);
        if (ls == nullptr) {
            sip_log(SIP_LOG_MESSAGE, "Unknown protocol for mline %i, declining", static_cast<int>(i));
            out.dir = SAL_DIR_INACTIVE;
            out.port = 0;
            result.streams.push_back(std::move(out));
            continue;
        }
        out.payloads = match_payloads(ls->payloads, rs.payloads, false, one_matching_codec);
        sal_stream_dir rdir = effective_dir(remote, rs);
        // The answer is what both sides allow, seen from ours. A local sendonly against a remote
        // recvonly stays sendonly, but against a remote sendonly it becomes inactive, since nobody
        // would be listening.
        if (ls->dir == SAL_DIR_SENDRECV) {
            out.dir = rdir == SAL_DIR_SENDONLY ? SAL_DIR_RECVONLY
                : rdir == SAL_DIR_RECVONLY     ? SAL_DIR_SENDONLY
                : rdir == SAL_DIR_INACTIVE     ? SAL_DIR_INACTIVE
                                               : SAL_DIR_SENDRECV;
        } else if (ls->dir == SAL_DIR_SENDONLY) {
            out.dir = rdir == SAL_DIR_SENDRECV || rdir == SAL_DIR_RECVONLY ? SAL_DIR_SENDONLY : SAL_DIR_INACTIVE;
        } else if (ls->dir == SAL_DIR_RECVONLY) {
            out.dir = rdir == SAL_DIR_SENDRECV || rdir == SAL_DIR_SENDONLY ? SAL_DIR_RECVONLY : SAL_DIR_INACTIVE;
        } else {
            out.dir = SAL_DIR_INACTIVE;
        }
        if (has_usable_codec(out.payloads) && rs.port > 0) {
            out.addr = ls->addr;
            out.port = ls->port;
            out.bandwidth = ls->bandwidth;
            out.ptime = ls->ptime;
        } else {
            out.port = 0;
        }
        result.streams.push_back(std::move(out));
    }
    result.username = local.username;
    result.addr = local.addr;
    result.bandwidth = local.bandwidth;
    result.session_id = local.session_id;
    result.session_ver = local.session_ver;
}

// The directions are not tested alike: sendrecv needs just one active stream, while the others
// require that no active stream contradicts them. Audio sendrecv with video sendonly is therefore
// sendrecv and not sendonly. With no active stream, sendrecv is false and the other three are
// true. Refused streams (port 0) have no say.
bool media_has_direction(const sal_media_description& md, sal_stream_dir dir)
{
    bool sendrecv = false, sendonly = false, recvonly = false;
    for (const sal_stream& s : md.streams) {
        if (s.port == 0)
            continue;
        sal_stream_dir d = effective_dir(md, s);
        sendrecv = sendrecv || d == SAL_DIR_SENDRECV;
        sendonly = sendonly || d == SAL_DIR_SENDONLY;
        recvonly = recvonly || d == SAL_DIR_RECVONLY;
    }
    switch (dir) {
    case SAL_DIR_SENDRECV: return sendrecv;
    case SAL_DIR_SENDONLY: return !recvonly && !sendrecv;
    case SAL_DIR_RECVONLY: return !sendonly && !sendrecv;
    case SAL_DIR_INACTIVE: return !sendonly && !sendrecv && !recvonly;
    }
    return false;
}

bool media_is_empty(const sal_media_description& md)
{
    for (const sal_stream& s : md.streams)
        if (s.port > 0)
            return false;
    return true;
}

// Returns the first match, or null. The pointer refers into md.streams, so it lasts only as long
// as that vector is neither changed nor destroyed.
const sal_stream* media_find_stream(const sal_media_description& md, sal_media_proto proto, sal_stream_type type)
{
    for (const sal_stream& s : md.streams)
        if (s.proto == proto && s.type == type)
            return &s;
    return nullptr;
}
