// The SIP datagram wrapper: every SIP message the client sends travels RC4-scrambled
// behind a 13-byte header; the voice proxy speaks the same format, so the bytes below
// are a wire format. Only the 4-byte keep-alive goes out plain.
#pragma once

#include <cstddef>

// Header and trailer sizes of a wrapped datagram (mode 0): header + text + one 0x00.
constexpr int SIP_PACKET_HEADER_SIZE = 13;
constexpr int SIP_PACKET_OVERHEAD = SIP_PACKET_HEADER_SIZE + 1;
// Datagrams longer than this are never unwrapped: the voice proxy wraps nothing longer, and
// such a datagram goes on as it arrived (the parser then drops it).
constexpr int SIP_PACKET_MAX_UNWRAP = 1430;
// The send buffer; a message longer than SIP_PACKET_MAX_TEXT does not fit.
constexpr int SIP_PACKET_SEND_BUFFER = 2048;
constexpr int SIP_PACKET_MAX_TEXT = SIP_PACKET_SEND_BUFFER - SIP_PACKET_OVERHEAD - 1;
// The plain keep-alive datagram: "jaK" and a NUL.
constexpr unsigned char SIP_KEEPALIVE_DATAGRAM[4] = {0x6A, 0x61, 0x4B, 0x00};

enum sip_packet_mode {
    SIP_PACKET_MODE_HEADER = 0,   // header, RC4 keyed by the header, trailing 0x00
    SIP_PACKET_MODE_FIXED_KEY = 1 // RC4 with the stored key, no header (no caller uses it)
};

// Wraps `length` bytes of `message` into `out` and stores the datagram length in
// `*out_length`. Mode 0 gives length + 14 bytes; the fixed-key mode gives `length`
// bytes. In both modes out[*out_length] is set to 0, so `out` must hold at least
// length + 15 bytes. Returns 0, or -1 for bad arguments (null pointers, negative
// length, or a length that does not fit the 16-bit length field).
int sip_packet_encode(const char* message, int length, unsigned char* out, int* out_length,
                      int mode);

// Unwraps a received datagram in place. `*length` is the datagram length on entry and
// the plain text length on return; `*wrapped` is 1 when the datagram was unwrapped,
// 0 when it was left as it arrived. The buffer must hold *length + 1 bytes (a NUL is
// written after the text). Returns 0, or 1 when a datagram is left untouched because
// it is longer than SIP_PACKET_MAX_UNWRAP, too short for its header, or its length
// field claims more bytes than arrived. Never reads past *length.
int sip_packet_decode(unsigned char* buffer, int* length, int* wrapped, int mode);

// True when the datagram starts with the wrapper's four marker bytes.
bool sip_packet_is_marked(const unsigned char* buffer, int length);
