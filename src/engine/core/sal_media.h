// Media descriptions as the core sees them, their SDP text form, and the offer/answer
// rules that pick the codec of a call. The descriptions are plain values; the operation
// and the call each keep their own copy.
#pragma once

#include <string>
#include <vector>

constexpr int SAL_MEDIA_MAX_STREAMS = 4;

enum sal_media_proto { SAL_PROTO_OTHER = 0, SAL_PROTO_RTP_AVP = 1, SAL_PROTO_RTP_SAVP = 2 };
enum sal_stream_type { SAL_AUDIO = 0, SAL_VIDEO = 1, SAL_OTHER = 2 };
enum sal_stream_dir {
    SAL_DIR_SENDRECV = 0,
    SAL_DIR_SENDONLY = 1,
    SAL_DIR_RECVONLY = 2,
    SAL_DIR_INACTIVE = 3
};

struct sal_payload {
    int number = -1;
    std::string name;       // encoding name, e.g. "AMR"
    int clock_rate = 8000;
    int channels = 1;
    int normal_bitrate = 0;
    std::string fmtp;       // receive fmtp
    bool enabled = true;
    bool can_send = false;
    bool can_recv = false;
};

struct sal_stream {
    sal_media_proto proto = SAL_PROTO_RTP_AVP;
    sal_stream_type type = SAL_AUDIO;
    std::string type_name;  // for SAL_OTHER
    std::string addr;       // connection address of the stream, empty for the session's
    int port = 0;           // 0 refuses the stream
    std::vector<sal_payload> payloads;
    int bandwidth = 0;
    int ptime = 0;
    sal_stream_dir dir = SAL_DIR_SENDRECV;
};

struct sal_media_description {
    std::string addr;       // session connection and origin address
    std::string username;   // origin user name
    int bandwidth = 0;
    unsigned session_id = 0;
    unsigned session_ver = 0;
    std::vector<sal_stream> streams;
};

// SDP text of a description.
std::string sdp_from_media(const sal_media_description& md);
// Parses SDP text; false when it does not parse as SDP.
bool sdp_to_media(const char* sdp, sal_media_description& md);

std::vector<sal_payload> match_payloads(const std::vector<sal_payload>& local,
                                        const std::vector<sal_payload>& remote, bool reading_answer,
                                        bool one_matching_codec);
void offer_answer_as_offerer(const sal_media_description& local, const sal_media_description& remote,
                             sal_media_description& result);
void offer_answer_as_answerer(const sal_media_description& local, const sal_media_description& remote,
                              sal_media_description& result, bool one_matching_codec);

// Whether every stream agrees with `dir` (hold detection).
bool media_has_direction(const sal_media_description& md, sal_stream_dir dir);
// True when no stream has a port: nothing was accepted.
bool media_is_empty(const sal_media_description& md);
const sal_stream* media_find_stream(const sal_media_description& md, sal_media_proto proto,
                                    sal_stream_type type);
