// Parsing of received SDP text. oSIP2's SDP parser reads past the end of some malformed
// bodies (found by fuzzing), so a body reaches it only in a strict canonical form:
// "x=value" lines of printable text, each ended by CRLF.
#pragma once

#include <osipparser2/sdp_message.h>

#include <cstddef>
#include <string>

// The canonical form of `data`, or an empty text when it is not acceptable SDP.
std::string sdp_text_canonical(const char* data, size_t length);

// A parsed SDP message (free with sdp_message_free), or null.
sdp_message_t* sdp_text_parse(const char* data, size_t length);
