// Media descriptions to SDP text and back, over oSIP2's SDP type.
#pragma once

#include "engine/sip/sal_media.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/sdp_message.h>

#include <string>

// The SDP of a description (free with sdp_message_free), or null.
sdp_message_t* sdp_from_media(const SalMediaDescription* desc);
// Fills `desc` (streams appended, at most 4) from a parsed SDP message. 0 or -1.
int sdp_to_media(sdp_message_t* sdp, SalMediaDescription* desc);

// The printed SDP of a description; empty on failure.
std::string sdp_print_media(const SalMediaDescription* desc);
// Parses received SDP text into `desc`. 0 or -1 (unparsable or hostile text).
int sdp_parse_media(const char* text, size_t length, SalMediaDescription* desc);

// Sets the printed SDP as the message body with Content-Type "application/sdp"
// ("Fail to print sdp message !" when printing fails). 0 or -1.
int sdp_set_body(osip_message_t* msg, const sdp_message_t* sdp);
// The first SDP body of a message parsed into `desc`; 0, or -1 when there is none.
int sdp_media_from_message(const osip_message_t* msg, SalMediaDescription* desc);
