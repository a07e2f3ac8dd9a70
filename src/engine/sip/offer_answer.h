// SDP offer/answer over media descriptions: which codecs, addresses, ports and
// directions a call ends up with.
#pragma once

#include "engine/sip/sal_media.h"

#include <string>

// The negotiated payloads for the remote list, in the remote order. Each is a copy of
// the matching local payload carrying the remote number, with the remote fmtp as its
// send fmtp, marked can-send and can-receive. With `one_matching_codec` only the first
// match other than telephone-event is kept (telephone-event always is). Reading an
// answer, a renumbered payload is also kept with the local number, and every local
// payload not in the result is added receive-only.
SalPayloadList match_payloads(const SalPayloadList& local, const SalPayloadList& remote,
                              bool reading_response, bool one_matching_codec);

// This side offered `local`; `remote` is the answer. Fills `result` (cleared first).
void offer_answer_initiate_outgoing(const SalMediaDescription* local, const SalMediaDescription* remote,
                                    SalMediaDescription* result);
// The peer offered `remote`; `result` is this side's answer (cleared first).
void offer_answer_initiate_incoming(const SalMediaDescription* local, const SalMediaDescription* remote,
                                    SalMediaDescription* result, bool one_matching_codec);

// The final (negotiated) description of a call once both descriptions are known
// ("Doing SDP offer/answer process of type %s"). When this side offered it is the
// offerer's result. When the peer offered, it is the answerer's result, whose SDP text
// goes into `sdp_answer`; then its address and, for every accepted stream, address,
// port, ptime, bandwidth and SRTP key are the peer's, so that media start toward it.
void offer_answer_final_media(const SalMediaDescription* local, const SalMediaDescription* remote,
                              bool this_side_offered, bool one_matching_codec, SalMediaDescription* result,
                              std::string* sdp_answer);
