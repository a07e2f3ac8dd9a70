#include "engine/sip/sal_media.h"

#include <cstdint>
#include <cstring>

int payload_type_get_number(const PayloadType* pt)
{
    return pt != nullptr ? int(reinterpret_cast<intptr_t>(pt->user_data)) : -1;
}

void payload_type_set_number(PayloadType* pt, int number)
{
    if (pt != nullptr)
        pt->user_data = reinterpret_cast<void*>(intptr_t(number));
}

PayloadType* sal_payload_new(int number, const char* mime, int clock_rate, int channels,
                             const char* recv_fmtp)
{
    PayloadType* pt = payload_type_new();
    pt->type = PAYLOAD_AUDIO_PACKETIZED;
    pt->mime_type = strdup(mime != nullptr ? mime : "");
    pt->clock_rate = clock_rate;
    pt->channels = channels > 0 ? channels : 1;
    if (recv_fmtp != nullptr)
        payload_type_set_recv_fmtp(pt, recv_fmtp);
    payload_type_set_number(pt, number);
    return pt;
}

namespace {

PayloadType* clone_payload(const PayloadType* pt)
{
    PayloadType* c = payload_type_clone(pt);
    c->user_data = pt->user_data;
    return c;
}

} // namespace

SalPayloadList::SalPayloadList(const SalPayloadList& other)
{
    for (PayloadType* pt : other.items_)
        items_.push_back(clone_payload(pt));
}

SalPayloadList& SalPayloadList::operator=(const SalPayloadList& other)
{
    if (this != &other) {
        clear();
        for (PayloadType* pt : other.items_)
            items_.push_back(clone_payload(pt));
    }
    return *this;
}

SalPayloadList::~SalPayloadList() { clear(); }

void SalPayloadList::append(PayloadType* pt)
{
    if (pt != nullptr)
        items_.push_back(pt);
}

void SalPayloadList::clear()
{
    for (PayloadType* pt : items_)
        payload_type_destroy(pt);
    items_.clear();
}

SalMediaDescription* sal_media_description_new() { return new SalMediaDescription; }

SalMediaDescription* sal_media_description_ref(SalMediaDescription* md)
{
    if (md != nullptr)
        ++md->refcount;
    return md;
}

void sal_media_description_unref(SalMediaDescription* md)
{
    if (md != nullptr && --md->refcount <= 0)
        delete md;
}

SalStreamDescription* sal_media_description_find_stream(SalMediaDescription* md, SalMediaProto proto,
                                                        SalStreamType type)
{
    if (md == nullptr)
        return nullptr;
    for (int i = 0; i < md->nstreams; ++i)
        if (md->streams[i].proto == proto && md->streams[i].type == type)
            return &md->streams[i];
    return nullptr;
}

bool sal_media_description_empty(const SalMediaDescription* md)
{
    if (md == nullptr)
        return true;
    for (int i = 0; i < md->nstreams; ++i)
        if (md->streams[i].rtp_port > 0)
            return false;
    return true;
}

void sal_media_description_set_dir(SalMediaDescription* md, SalStreamDir dir)
{
    if (md == nullptr)
        return;
    for (int i = 0; i < md->nstreams; ++i)
        md->streams[i].dir = dir;
}

namespace {

bool is_null_address(const std::string& a) { return a == "0.0.0.0" || a == "::0"; }

SalStreamDir effective_dir(const SalMediaDescription* md, const SalStreamDescription& s)
{
    if (s.dir == SalStreamSendRecv && (is_null_address(md->addr) || is_null_address(s.rtp_addr)))
        return SalStreamSendOnly;
    return s.dir;
}

} // namespace

bool sal_media_description_has_dir(const SalMediaDescription* md, SalStreamDir dir)
{
    if (md == nullptr)
        return false;
    bool sendrecv = false, sendonly = false, recvonly = false;
    for (int i = 0; i < md->nstreams; ++i) {
        switch (effective_dir(md, md->streams[i])) {
        case SalStreamSendRecv: sendrecv = true; break;
        case SalStreamSendOnly: sendonly = true; break;
        case SalStreamRecvOnly: recvonly = true; break;
        case SalStreamInactive: break;
        }
    }
    switch (dir) {
    case SalStreamSendRecv: return sendrecv;
    case SalStreamSendOnly: return !recvonly && !sendrecv;
    case SalStreamRecvOnly: return !sendonly && !sendrecv;
    case SalStreamInactive: return !sendonly && !sendrecv && !recvonly;
    }
    return false;
}

const char* sal_media_proto_to_string(SalMediaProto proto)
{
    switch (proto) {
    case SalProtoRtpAvp: return "RTP/AVP";
    case SalProtoRtpSavp: return "RTP/SAVP";
    default: return "unknown";
    }
}

const char* sal_stream_dir_to_string(SalStreamDir dir)
{
    switch (dir) {
    case SalStreamSendRecv: return "sendrecv";
    case SalStreamSendOnly: return "sendonly";
    case SalStreamRecvOnly: return "recvonly";
    case SalStreamInactive: return "inactive";
    }
    return "unknown";
}
