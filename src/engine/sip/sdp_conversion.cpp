#include "engine/sip/sdp_conversion.h"

#include "engine/sip/sdp_text.h"
#include "engine/sip/sip_log.h"

#include <ortp/rtpprofile.h>

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

char* dup(const std::string& s) { return osip_strdup(s.c_str()); }

const char* ip_type(const std::string& addr) { return addr.find(':') != std::string::npos ? "IP6" : "IP4"; }

const char* suite_name(int algo)
{
    switch (algo) {
    case AES_128_SHA1_80: return "AES_CM_128_HMAC_SHA1_80";
    case AES_128_SHA1_32: return "AES_CM_128_HMAC_SHA1_32";
    case AES_128_NO_AUTH: return "AES_128_NO_AUTH";
    case NO_CIPHER_SHA1_80: return "NO_CIPHER_SHA1_80";
    default: return nullptr;
    }
}

bool any_stream_active(const SalMediaDescription* d)
{
    for (int i = 0; i < d->nstreams; ++i)
        if (d->streams[i].dir == SalStreamSendRecv || d->streams[i].dir == SalStreamRecvOnly)
            return true;
    return d->nstreams == 0;
}

void add_payload_lines(sdp_message_t* sdp, int line, const SalStreamDescription& s)
{
    const bool many = s.payloads.size() >= 6;
    for (PayloadType* pt : s.payloads) {
        const int n = payload_type_get_number(pt);
        const bool static_number = n == 0 || n == 3 || n == 8 || n == 34;
        if (!(many && static_number)) {
            char map[256];
            if (pt->channels >= 2)
                snprintf(map, sizeof map, "%i %s/%i/%i", n, pt->mime_type, pt->clock_rate, pt->channels);
            else
                snprintf(map, sizeof map, "%i %s/%i", n, pt->mime_type, pt->clock_rate);
            sdp_message_a_attribute_add(sdp, line, osip_strdup("rtpmap"), osip_strdup(map));
        }
        if (pt->recv_fmtp != nullptr) {
            char fmtp[512];
            snprintf(fmtp, sizeof fmtp, "%i %s", n, pt->recv_fmtp);
            sdp_message_a_attribute_add(sdp, line, osip_strdup("fmtp"), osip_strdup(fmtp));
        }
    }
}

int as_bandwidth(sdp_message_t* sdp, int line)
{
    for (int k = 0;; ++k) {
        sdp_bandwidth_t* b = sdp_message_bandwidth_get(sdp, line, k);
        if (b == nullptr)
            return 0;
        if (b->b_bwtype != nullptr && b->b_bandwidth != nullptr && strcasecmp(b->b_bwtype, "AS") == 0)
            return atoi(b->b_bandwidth);
    }
}

} // namespace

sdp_message_t* sdp_from_media(const SalMediaDescription* d)
{
    if (d == nullptr)
        return nullptr;
    sdp_message_t* sdp = nullptr;
    if (sdp_message_init(&sdp) != 0)
        return nullptr;
    const bool v6 = d->addr.find(':') != std::string::npos;
    sdp_message_v_version_set(sdp, osip_strdup("0"));
    sdp_message_o_origin_set(sdp, dup(d->username), dup(std::to_string(d->session_id)),
                             dup(std::to_string(d->session_ver)), osip_strdup("IN"),
                             osip_strdup(v6 ? "IP6" : "IP4"), dup(d->addr));
    sdp_message_s_name_set(sdp, osip_strdup("Talk"));
    // All streams send-only or inactive: the older form of hold, a null address.
    const std::string top = any_stream_active(d) ? d->addr : (v6 ? "::0" : "0.0.0.0");
    sdp_message_c_connection_add(sdp, -1, osip_strdup("IN"), osip_strdup(v6 ? "IP6" : "IP4"), dup(top),
                                 nullptr, nullptr);
    sdp_message_t_time_descr_add(sdp, osip_strdup("0"), osip_strdup("0"));
    if (d->bandwidth > 0)
        sdp_message_b_bandwidth_add(sdp, -1, osip_strdup("AS"), dup(std::to_string(d->bandwidth)));
    for (int i = 0; i < d->nstreams && i < SAL_MEDIA_DESCRIPTION_MAX_STREAMS; ++i) {
        const SalStreamDescription& s = d->streams[i];
        const std::string addr = !s.relay_addr.empty() ? s.relay_addr : s.rtp_addr;
        const int port = s.relay_port > 0 ? s.relay_port : s.rtp_port;
        const char* media = s.type == SalAudio ? "audio" : s.type == SalVideo ? "video" : s.typeother.c_str();
        sdp_message_m_media_add(sdp, osip_strdup(media), dup(std::to_string(port)), nullptr,
                                osip_strdup(s.proto == SalProtoRtpSavp ? "RTP/SAVP" : "RTP/AVP"));
        if (!addr.empty() && addr != d->addr)
            sdp_message_c_connection_add(sdp, i, osip_strdup("IN"), osip_strdup(ip_type(addr)), dup(addr),
                                         nullptr, nullptr);
        if (s.payloads.empty())
            sdp_message_m_payload_add(sdp, i, osip_strdup("0"));
        for (PayloadType* pt : s.payloads)
            sdp_message_m_payload_add(sdp, i, dup(std::to_string(payload_type_get_number(pt))));
        if (s.proto == SalProtoRtpSavp) {
            for (const SalSrtpCryptoAlgo& c : s.crypto) {
                if (c.algo == SalSrtpNone)
                    continue;
                if (c.algo == AES_128_NO_AUTH || c.algo == NO_CIPHER_SHA1_80) {
                    sip_log(SIP_LOG_WARNING, "Unsupported crypto suite: %s", suite_name(c.algo));
                    continue;
                }
                char line[128];
                snprintf(line, sizeof line, "%d %s inline:%s", c.tag, suite_name(c.algo), c.master_key.c_str());
                sdp_message_a_attribute_add(sdp, i, osip_strdup("crypto"), osip_strdup(line));
            }
        }
        if (s.bandwidth > 0)
            sdp_message_b_bandwidth_add(sdp, i, osip_strdup("AS"), dup(std::to_string(s.bandwidth)));
        if (s.ptime > 0)
            sdp_message_a_attribute_add(sdp, i, osip_strdup("ptime"), dup(std::to_string(s.ptime)));
        add_payload_lines(sdp, i, s);
        if (s.dir != SalStreamSendRecv)
            sdp_message_a_attribute_add(sdp, i, osip_strdup(sal_stream_dir_to_string(s.dir)), nullptr);
    }
    return sdp;
}

namespace {

// A stream's ptime, direction and crypto lines.
void read_attributes(sdp_message_t* sdp, int i, SalStreamDescription& s)
{
    bool dir_seen = false;
    int crypto = 0;
    for (int k = 0; sdp_message_a_att_field_get(sdp, i, k) != nullptr; ++k) {
        const char* field = sdp_message_a_att_field_get(sdp, i, k);
        const char* value = sdp_message_a_att_value_get(sdp, i, k);
        if (std::strcmp(field, "ptime") == 0 && value != nullptr) {
            char* end = nullptr;
            long v = strtol(value, &end, 10);
            if (end == value || v < 0 || v > 100000)
                sip_log(SIP_LOG_WARNING, "sdp has a strange a=ptime line (%s) ", value);
            else
                s.ptime = int(v);
        } else if (!dir_seen && (std::strcmp(field, "sendrecv") == 0 || std::strcmp(field, "sendonly") == 0
                                 || std::strcmp(field, "recvonly") == 0
                                 || std::strcmp(field, "inactive") == 0)) {
            dir_seen = true;
            s.dir = field[0] == 'i'        ? SalStreamInactive
                    : field[4] == 'r'      ? SalStreamSendRecv
                    : field[0] == 's'      ? SalStreamSendOnly
                                           : SalStreamRecvOnly;
        } else if (std::strcmp(field, "crypto") == 0 && value != nullptr && s.proto == SalProtoRtpSavp
                   && crypto < SAL_CRYPTO_ALGO_MAX) {
            int tag = 0;
            char suite[257] = {0}, key[257] = {0};
            if (sscanf(value, "%d %256s inline:%256s", &tag, suite, key) == 3) {
                int algo = std::strcmp(suite, "AES_CM_128_HMAC_SHA1_80") == 0   ? AES_128_SHA1_80
                           : std::strcmp(suite, "AES_CM_128_HMAC_SHA1_32") == 0 ? AES_128_SHA1_32
                                                                                : SalSrtpNone;
                if (algo == SalSrtpNone) {
                    sip_log(SIP_LOG_ERROR, "Failed to parse crypto-algo: '%s'", suite);
                } else {
                    s.crypto[crypto].tag = tag;
                    s.crypto[crypto].algo = algo;
                    s.crypto[crypto].master_key = std::string(key).substr(0, 40);
                    ++crypto;
                }
            }
        }
    }
    if (crypto > 0)
        sip_log(SIP_LOG_MESSAGE, "Found: %d valid crypto lines", crypto);
}

// A stream's payloads, in the order of its media line.
void read_payloads(sdp_message_t* sdp, int i, SalStreamDescription& s)
{
    for (int j = 0; sdp_message_m_payload_get(sdp, i, j) != nullptr; ++j) {
        const char* num_text = sdp_message_m_payload_get(sdp, i, j);
        char* end = nullptr;
        long number = strtol(num_text, &end, 10);
        if (end == num_text || *end != 0 || number < 0 || number > 127)
            continue;
        PayloadType* pt = nullptr;
        for (int k = 0; sdp_message_a_att_field_get(sdp, i, k) != nullptr; ++k) {
            const char* field = sdp_message_a_att_field_get(sdp, i, k);
            const char* value = sdp_message_a_att_value_get(sdp, i, k);
            if (value == nullptr)
                continue;
            int n = -1;
            char name[64] = {0};
            int rate = 0, channels = 1;
            if (std::strcmp(field, "rtpmap") == 0 && pt == nullptr) {
                int got = sscanf(value, "%d %63[^/]/%d/%d", &n, name, &rate, &channels);
                if (got >= 3 && n == number)
                    pt = sal_payload_new(n, name, rate, got == 4 ? channels : 1, nullptr);
                else if (got < 1)
                    sip_log(SIP_LOG_WARNING, "sdp has a strange a= line (%s) nb=%i", value, got);
            }
        }
        if (pt == nullptr) {
            PayloadType* known = rtp_profile_get_payload(&av_profile, int(number));
            if (known == nullptr) {
                sip_log(SIP_LOG_WARNING, "payload number %i has no rtpmap and is unknown in AV Profile, ignored.",
                        int(number));
                continue;
            }
            pt = payload_type_clone(known);
            payload_type_set_number(pt, int(number));
        }
        for (int k = 0; sdp_message_a_att_field_get(sdp, i, k) != nullptr; ++k) {
            const char* value = sdp_message_a_att_value_get(sdp, i, k);
            int n = -1, off = 0;
            if (std::strcmp(sdp_message_a_att_field_get(sdp, i, k), "fmtp") == 0 && value != nullptr
                && sscanf(value, "%d %n", &n, &off) == 1 && n == number && off > 0) {
                payload_type_set_recv_fmtp(pt, value + off);
                break;
            }
        }
        if (pt->clock_rate > s.max_rate)
            s.max_rate = pt->clock_rate;
        sip_log(SIP_LOG_DEBUG, "Found payload %s/%i fmtp=%s", pt->mime_type, pt->clock_rate,
                pt->recv_fmtp != nullptr ? pt->recv_fmtp : "");
        s.payloads.append(pt);
    }
}

} // namespace

int sdp_to_media(sdp_message_t* sdp, SalMediaDescription* d)
{
    if (sdp == nullptr || d == nullptr)
        return -1;
    if (const char* addr = sdp_message_c_addr_get(sdp, -1, 0))
        d->addr = std::string(addr).substr(0, 63);
    d->bandwidth = as_bandwidth(sdp, -1);
    for (int i = 0; !sdp_message_endof_media(sdp, i) && d->nstreams < SAL_MEDIA_DESCRIPTION_MAX_STREAMS; ++i) {
        SalStreamDescription& s = d->streams[d->nstreams++];
        s = SalStreamDescription{};
        const char* proto = sdp_message_m_proto_get(sdp, i);
        s.proto = proto == nullptr                          ? SalProtoUnknown
                  : strcasecmp(proto, "RTP/AVP") == 0  ? SalProtoRtpAvp
                  : strcasecmp(proto, "RTP/SAVP") == 0 ? SalProtoRtpSavp
                                                       : SalProtoUnknown;
        if (const char* addr = sdp_message_c_addr_get(sdp, i, 0))
            s.rtp_addr = std::string(addr).substr(0, 63);
        const char* port = sdp_message_m_port_get(sdp, i);
        s.rtp_port = port != nullptr ? atoi(port) : 0;
        if (s.rtp_port < 0 || s.rtp_port > 65535)
            s.rtp_port = 0;
        const char* media = sdp_message_m_media_get(sdp, i);
        if (media != nullptr && strcasecmp(media, "audio") == 0) {
            s.type = SalAudio;
        } else if (media != nullptr && strcasecmp(media, "video") == 0) {
            s.type = SalVideo;
        } else {
            s.type = SalOther;
            s.typeother = std::string(media != nullptr ? media : "").substr(0, 31);
        }
        s.bandwidth = as_bandwidth(sdp, i);
        read_attributes(sdp, i, s);
        read_payloads(sdp, i, s);
    }
    return 0;
}

std::string sdp_print_media(const SalMediaDescription* desc)
{
    sdp_message_t* sdp = sdp_from_media(desc);
    if (sdp == nullptr)
        return {};
    char* text = nullptr;
    std::string out;
    if (sdp_message_to_str(sdp, &text) == 0 && text != nullptr)
        out = text;
    osip_free(text);
    sdp_message_free(sdp);
    return out;
}

int sdp_parse_media(const char* text, size_t length, SalMediaDescription* desc)
{
    sdp_message_t* sdp = sdp_text_parse(text, length);
    if (sdp == nullptr)
        return -1;
    int rc = sdp_to_media(sdp, desc);
    sdp_message_free(sdp);
    return rc;
}

int sdp_set_body(osip_message_t* msg, const sdp_message_t* sdp)
{
    if (msg == nullptr || sdp == nullptr)
        return -1;
    char* text = nullptr;
    if (sdp_message_to_str(const_cast<sdp_message_t*>(sdp), &text) != 0 || text == nullptr) {
        sip_log(SIP_LOG_ERROR, "Fail to print sdp message !");
        return -1;
    }
    osip_message_set_body(msg, text, strlen(text));
    osip_free(text);
    osip_message_set_content_type(msg, "application/sdp");
    return 0;
}

int sdp_media_from_message(const osip_message_t* msg, SalMediaDescription* desc)
{
    if (msg == nullptr || desc == nullptr)
        return -1;
    for (int i = 0; i < osip_list_size(&msg->bodies); ++i) {
        auto* body = static_cast<osip_body_t*>(osip_list_get(&msg->bodies, i));
        if (body != nullptr && body->body != nullptr && sdp_parse_media(body->body, body->length, desc) == 0)
            return 0;
    }
    return -1;
}
