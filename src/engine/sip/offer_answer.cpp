#include "engine/sip/offer_answer.h"

#include "engine/sip/sdp_conversion.h"
#include "engine/sip/sip_log.h"

#include <cstring>
#include <strings.h>

namespace {

bool is_telephone_event(const PayloadType* pt)
{
    return pt != nullptr && pt->mime_type != nullptr && strcasecmp(pt->mime_type, "telephone-event") == 0;
}

// Telephone events and comfort noise go with whatever codec the call uses: they are
// never the call's codec, and both are kept beside the one matching codec.
bool is_companion(const PayloadType* pt)
{
    return is_telephone_event(pt)
           || (pt != nullptr && pt->mime_type != nullptr && strcasecmp(pt->mime_type, "CN") == 0);
}

std::string fmtp_value(const char* fmtp, const char* name, const char* fallback)
{
    char v[64];
    if (fmtp != nullptr && fmtp_get_value(fmtp, name, v, sizeof v))
        return v;
    return fallback;
}

PayloadType* find_payload_type(const SalPayloadList& local, const PayloadType* refpt)
{
    PayloadType* candidate = nullptr;
    for (PayloadType* pt : local) {
        if (pt->clock_rate != refpt->clock_rate || pt->mime_type == nullptr || refpt->mime_type == nullptr)
            continue;
        const bool same = strcasecmp(pt->mime_type, refpt->mime_type) == 0;
        // A G.729 peer may say "G729A"; our G729 decodes it (not the other way round).
        const bool g729a = strcasecmp(pt->mime_type, "G729") == 0 && strcasecmp(refpt->mime_type, "G729A") == 0;
        if (!same && !g729a)
            continue;
        if (strcasecmp(pt->mime_type, "AMR") == 0) {
            // Offered in both payload forms: the one the peer speaks, else the first.
            if (fmtp_value(pt->recv_fmtp, "octet-align", "0") == fmtp_value(refpt->recv_fmtp, "octet-align", "0"))
                return pt;
            if (candidate == nullptr)
                candidate = pt;
            continue;
        }
        if (strcasecmp(pt->mime_type, "H264") == 0) {
            if (fmtp_value(pt->recv_fmtp, "packetization-mode", "0")
                == fmtp_value(refpt->recv_fmtp, "packetization-mode", "0"))
                return pt;
            candidate = pt; // the last H264 seen
            continue;
        }
        return pt;
    }
    return candidate;
}

PayloadType* negotiated_copy(const PayloadType* local, const PayloadType* remote, int number)
{
    PayloadType* p = payload_type_clone(local);
    payload_type_set_number(p, number);
    if (remote->recv_fmtp != nullptr)
        payload_type_set_send_fmtp(p, remote->recv_fmtp);
    // AMR's payload form ("octet-align") is one for both directions (RFC 4867): an answer
    // repeats the offer's parameters rather than stating our own.
    if (local->mime_type != nullptr && strcasecmp(local->mime_type, "AMR") == 0)
        payload_type_set_recv_fmtp(p, remote->recv_fmtp);
    payload_type_set_flag(p, PAYLOAD_TYPE_FLAG_CAN_SEND);
    payload_type_set_flag(p, PAYLOAD_TYPE_FLAG_CAN_RECV);
    return p;
}

bool has_number(const SalPayloadList& list, int number)
{
    for (PayloadType* pt : list)
        if (payload_type_get_number(pt) == number)
            return true;
    return false;
}

SalStreamDir offerer_dir(SalStreamDir local, SalStreamDir remote)
{
    if (remote == SalStreamInactive)
        return SalStreamInactive;
    if (local == SalStreamSendRecv) {
        if (remote == SalStreamRecvOnly)
            return SalStreamSendOnly;
        if (remote == SalStreamSendOnly)
            return SalStreamRecvOnly;
    }
    return local;
}

SalStreamDir answerer_dir(SalStreamDir local, SalStreamDir remote)
{
    switch (local) {
    case SalStreamSendRecv:
        switch (remote) {
        case SalStreamSendOnly: return SalStreamRecvOnly;
        case SalStreamRecvOnly: return SalStreamSendOnly;
        case SalStreamInactive: return SalStreamInactive;
        case SalStreamSendRecv: return SalStreamSendRecv;
        }
        break;
    case SalStreamSendOnly:
        return remote == SalStreamSendRecv || remote == SalStreamRecvOnly ? SalStreamSendOnly : SalStreamInactive;
    case SalStreamRecvOnly:
        return remote == SalStreamSendRecv || remote == SalStreamSendOnly ? SalStreamRecvOnly : SalStreamInactive;
    case SalStreamInactive: return SalStreamInactive;
    }
    return SalStreamInactive;
}

// The first payload must be one both sides listed (the receive-only additions of an
// answer do not count) and not telephone-event.
bool usable(const SalPayloadList& payloads)
{
    return !payloads.empty() && (payloads[0]->flags & PAYLOAD_TYPE_FLAG_CAN_SEND) != 0
           && !is_companion(payloads[0]);
}

const SalSrtpCryptoAlgo* local_suite(const SalStreamDescription& s, int algo)
{
    for (const SalSrtpCryptoAlgo& c : s.crypto)
        if (c.algo == algo && algo != SalSrtpNone)
            return &c;
    return nullptr;
}

const SalStreamDescription* find_stream(const SalMediaDescription* md, SalMediaProto proto, SalStreamType type)
{
    for (int i = 0; i < md->nstreams; ++i)
        if (md->streams[i].proto == proto && md->streams[i].type == type)
            return &md->streams[i];
    return nullptr;
}

void clear(SalMediaDescription* md)
{
    const int refs = md->refcount;
    *md = SalMediaDescription{};
    md->refcount = refs;
}

} // namespace

SalPayloadList match_payloads(const SalPayloadList& local, const SalPayloadList& remote, bool reading_response,
                              bool one_matching_codec)
{
    SalPayloadList result;
    bool found_codec = false;
    for (PayloadType* rp : remote) {
        PayloadType* matched = find_payload_type(local, rp);
        if (matched == nullptr) {
            sip_log(SIP_LOG_MESSAGE, "No match for %s/%i", rp->mime_type, rp->clock_rate);
            continue;
        }
        if (one_matching_codec && !is_companion(matched)) {
            if (found_codec)
                continue;
            found_codec = true;
        }
        const int remote_number = payload_type_get_number(rp);
        const int local_number = payload_type_get_number(matched);
        result.append(negotiated_copy(matched, rp, remote_number));
        if (reading_response && remote_number != local_number) {
            sip_log(SIP_LOG_WARNING, "For payload type %s, proposed number was %i but the remote phone answered %i",
                    matched->mime_type, local_number, remote_number);
            result.append(negotiated_copy(matched, rp, local_number));
        }
    }
    if (reading_response) {
        for (PayloadType* lp : local) {
            if (has_number(result, payload_type_get_number(lp)))
                continue;
            PayloadType* p = payload_type_clone(lp);
            p->user_data = lp->user_data;
            payload_type_set_flag(p, PAYLOAD_TYPE_FLAG_CAN_RECV);
            sip_log(SIP_LOG_MESSAGE, "Adding %s/%i for compatibility, just in case.", lp->mime_type, lp->clock_rate);
            result.append(p);
        }
    }
    return result;
}

void offer_answer_initiate_outgoing(const SalMediaDescription* local, const SalMediaDescription* remote,
                                    SalMediaDescription* result)
{
    if (local == nullptr || remote == nullptr || result == nullptr)
        return;
    clear(result);
    for (int i = 0; i < local->nstreams; ++i) {
        sip_log(SIP_LOG_MESSAGE, "Processing for stream %i", i);
        const SalStreamDescription& ls = local->streams[i];
        const SalStreamDescription* rs = find_stream(remote, ls.proto, ls.type);
        if (rs == nullptr) {
            sip_log(SIP_LOG_MESSAGE, "No matching stream for %i", i);
            continue;
        }
        SalStreamDescription& r = result->streams[result->nstreams++];
        r.proto = ls.proto;
        r.type = ls.type;
        r.typeother = ls.typeother;
        if (rs->rtp_port > 0)
            r.payloads = match_payloads(ls.payloads, rs->payloads, true, false);
        r.dir = offerer_dir(ls.dir, rs->dir);
        if (usable(r.payloads)) {
            r.rtp_addr = rs->rtp_addr;
            r.rtp_port = rs->rtp_port;
            r.bandwidth = rs->bandwidth;
            r.ptime = rs->ptime;
        } else {
            r.rtp_port = 0;
        }
        if (r.proto == SalProtoRtpSavp && r.rtp_port > 0) {
            bool found = false;
            for (const SalSrtpCryptoAlgo& rc : rs->crypto) {
                const SalSrtpCryptoAlgo* lc = local_suite(ls, rc.algo);
                if (lc != nullptr) {
                    r.crypto[0] = rc;
                    r.crypto[0].tag = lc->tag;
                    found = true;
                    break;
                }
            }
            if (!found)
                r.rtp_port = 0;
        }
    }
    result->username = local->username;
    result->bandwidth = remote->bandwidth;
    result->addr = remote->addr;
}

void offer_answer_initiate_incoming(const SalMediaDescription* local, const SalMediaDescription* remote,
                                    SalMediaDescription* result, bool one_matching_codec)
{
    if (local == nullptr || remote == nullptr || result == nullptr)
        return;
    clear(result);
    int n = 0;
    for (int i = 0; i < remote->nstreams && i < local->nstreams; ++i, ++n) {
        const SalStreamDescription& rs = remote->streams[i];
        SalStreamDescription& r = result->streams[i];
        const SalStreamDescription* ls = find_stream(local, rs.proto, rs.type);
        if (ls == nullptr && rs.proto == SalProtoRtpAvp)
            ls = find_stream(local, SalProtoRtpSavp, rs.type);
        if (rs.proto == SalProtoUnknown || ls == nullptr) {
            if (rs.proto == SalProtoUnknown)
                sip_log(SIP_LOG_MESSAGE, "Unknown protocol for mline %i, declining", i);
            r.proto = rs.proto;
            r.type = rs.type;
            r.typeother = rs.typeother;
            r.dir = SalStreamInactive;
            r.rtp_port = 0;
            continue;
        }
        r.proto = ls->proto;
        r.type = ls->type;
        r.typeother = ls->typeother;
        r.payloads = match_payloads(ls->payloads, rs.payloads, false, one_matching_codec);
        r.dir = answerer_dir(ls->dir, rs.dir);
        if (usable(r.payloads) && rs.rtp_port > 0) {
            r.rtp_addr = ls->rtp_addr;
            r.rtp_port = ls->rtp_port;
            r.bandwidth = ls->bandwidth;
            r.ptime = ls->ptime;
            if (r.proto == SalProtoRtpSavp) {
                bool found = false;
                for (const SalSrtpCryptoAlgo& rc : rs.crypto) {
                    const SalSrtpCryptoAlgo* lc = local_suite(*ls, rc.algo);
                    if (lc != nullptr) {
                        r.crypto[0] = *lc;
                        r.crypto[0].tag = rc.tag;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    r.rtp_port = 0;
            }
        } else {
            r.rtp_port = 0;
        }
    }
    result->nstreams = n;
    result->username = local->username;
    result->addr = local->addr;
    result->bandwidth = local->bandwidth;
    result->session_id = local->session_id;
    result->session_ver = local->session_ver;
}

void offer_answer_final_media(const SalMediaDescription* local, const SalMediaDescription* remote,
                              bool this_side_offered, bool one_matching_codec, SalMediaDescription* result,
                              std::string* sdp_answer)
{
    if (local == nullptr || remote == nullptr || result == nullptr)
        return;
    sip_log(SIP_LOG_MESSAGE, "Doing SDP offer/answer process of type %s", this_side_offered ? "outgoing" : "incoming");
    if (this_side_offered) {
        offer_answer_initiate_outgoing(local, remote, result);
        return;
    }
    offer_answer_initiate_incoming(local, remote, result, one_matching_codec);
    if (sdp_answer != nullptr)
        *sdp_answer = sdp_print_media(result);
    result->addr = remote->addr;
    for (int i = 0; i < result->nstreams && i < remote->nstreams; ++i) {
        SalStreamDescription& r = result->streams[i];
        if (r.rtp_port == 0)
            continue;
        const SalStreamDescription& rs = remote->streams[i];
        r.rtp_addr = rs.rtp_addr;
        r.rtp_port = rs.rtp_port;
        r.ptime = rs.ptime;
        r.bandwidth = rs.bandwidth;
        if (r.proto == SalProtoRtpSavp) {
            for (const SalSrtpCryptoAlgo& rc : rs.crypto)
                if (rc.algo == r.crypto[0].algo) {
                    r.crypto[0].master_key = rc.master_key;
                    break;
                }
        }
    }
}
