// Media descriptions: what a call offers or answers, and what the peer described,
// independent of SDP text (sdp_conversion.h) and of the negotiation (offer_answer.h).
// Payloads are oRTP payload-type records; their RTP number travels in the record's
// user data (payload_type_get_number).
#pragma once

#include <ortp/payloadtype.h>

#include <string>
#include <vector>

constexpr int SAL_MEDIA_DESCRIPTION_MAX_STREAMS = 4;
constexpr int SAL_CRYPTO_ALGO_MAX = 4;

// Offered by this side (the codec is enabled in the core's lists).
#define PAYLOAD_TYPE_ENABLED PAYLOAD_TYPE_USER_FLAG_0

int payload_type_get_number(const PayloadType* pt);
void payload_type_set_number(PayloadType* pt, int number);
// A new payload record (free with payload_type_destroy).
PayloadType* sal_payload_new(int number, const char* mime, int clock_rate, int channels,
                             const char* recv_fmtp);

enum SalMediaProto { SalProtoUnknown = 0, SalProtoRtpAvp = 1, SalProtoRtpSavp = 2 };
enum SalStreamType { SalAudio = 0, SalVideo = 1, SalOther = 2 };
enum SalStreamDir { SalStreamSendRecv = 0, SalStreamSendOnly = 1, SalStreamRecvOnly = 2, SalStreamInactive = 3 };
enum SalSrtpSuite {
    SalSrtpNone = 0,
    AES_128_SHA1_80 = 1,
    AES_128_SHA1_32 = 2,
    AES_128_NO_AUTH = 3,
    NO_CIPHER_SHA1_80 = 4
};

struct SalSrtpCryptoAlgo {
    int tag = 0;
    int algo = SalSrtpNone;
    std::string master_key; // at most 40 characters
};

// An owning list of payload records; copies clone every record.
class SalPayloadList {
public:
    SalPayloadList() = default;
    SalPayloadList(const SalPayloadList& other);
    SalPayloadList& operator=(const SalPayloadList& other);
    ~SalPayloadList();
    void append(PayloadType* pt); // takes ownership
    void clear();
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    PayloadType* operator[](size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<PayloadType*> items_;
};

struct SalStreamDescription {
    SalMediaProto proto = SalProtoRtpAvp;
    SalStreamType type = SalAudio;
    std::string typeother;  // name of an "other" media (31 characters at most)
    std::string rtp_addr;   // connection address of the stream
    int rtp_port = 0;       // 0 refuses the stream
    SalPayloadList payloads;
    int bandwidth = 0;      // kbit/s, 0 none
    int ptime = 0;
    std::string relay_addr; // replaces address and port in the SDP when set
    int relay_port = 0;
    SalStreamDir dir = SalStreamSendRecv;
    SalSrtpCryptoAlgo crypto[SAL_CRYPTO_ALGO_MAX];
    int max_rate = 0;       // highest clock rate
};

struct SalMediaDescription {
    int refcount = 1;
    std::string addr;       // 64 characters at most
    std::string username;   // 64 characters at most
    int nstreams = 0;
    int bandwidth = 0;
    unsigned session_id = 0;
    unsigned session_ver = 0;
    SalStreamDescription streams[SAL_MEDIA_DESCRIPTION_MAX_STREAMS];
};

SalMediaDescription* sal_media_description_new(); // reference count 1
SalMediaDescription* sal_media_description_ref(SalMediaDescription* md);
void sal_media_description_unref(SalMediaDescription* md); // frees at zero
SalStreamDescription* sal_media_description_find_stream(SalMediaDescription* md, SalMediaProto proto,
                                                        SalStreamType type);
// True when no stream has a port.
bool sal_media_description_empty(const SalMediaDescription* md);
void sal_media_description_set_dir(SalMediaDescription* md, SalStreamDir dir);
// Whether all streams agree with `dir` (hold detection); a stream whose address is
// "0.0.0.0" or "::0" counts as send-only.
bool sal_media_description_has_dir(const SalMediaDescription* md, SalStreamDir dir);

const char* sal_media_proto_to_string(SalMediaProto proto);
const char* sal_stream_dir_to_string(SalStreamDir dir);
