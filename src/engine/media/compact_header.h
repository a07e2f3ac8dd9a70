#pragma once

#include <cstddef>
#include <cstdint>

// The compact RTP header ("packet mode"): 4 bytes in place of the 12-byte RTP header
// on the path to the voice proxy. Byte 0 starts with the bits 1 1 (an RTP version-2
// header has 1 0), then a payload-type index and the top sequence bits; the sequence
// and a timestamp in 80-sample units fill the rest. No marker, SSRC, CSRC or extension.
constexpr size_t kRtpHeaderBytes = 12;
constexpr size_t kCompactHeaderBytes = 4;
constexpr size_t kCompactHeaderGrowth = kRtpHeaderBytes - kCompactHeaderBytes;
constexpr int kCompactTimestampUnit = 80;
constexpr int kCompactSendIndexes = 6;     // the sender uses indexes 0-5
constexpr int kCompactReceiveIndexes = 7;  // the receiver accepts 0-6

// Payload type of a table index, -1 outside the table.
int compact_payload_type(int index);
// Table index (0-5) a sender uses for a payload type, -1 when it is not sent compact.
int compact_index_of(int payload_type);

struct compact_sender_state {
    bool started = false;
    uint32_t base_timestamp = 0;
    uint32_t sequence = 0;
    uint32_t last_units = 0;
};

// Rewrites an RTP packet in place into the compact form; returns its new length, or
// `len` when the packet goes out unchanged.
size_t compact_compress(compact_sender_state& state, uint8_t* packet, size_t len);

// The receiver's running position: the compact form carries only 10 sequence bits and
// 14 timestamp-unit bits, so both are extended against the previous packet. Without
// this a call loses its audio when the sequence wraps after 1024 packets (~20 s).
struct compact_receiver_state {
    bool started = false;
    uint32_t sequence = 0;  // extended
    uint32_t units = 0;     // extended
};

// Rebuilds a 12-byte RTP header in place from a compact packet whose first byte is
// above 191; the SSRC becomes `own_ssrc` + 256. Returns the new length, or `len` when
// the packet is not compact, its index is unknown, or the buffer has no room.
// With a null `unwrap` only the raw 10-bit sequence and 14-bit units are used.
size_t compact_expand(uint8_t* packet, size_t len, size_t capacity, uint32_t own_ssrc, compact_receiver_state* unwrap);

// The process-wide packet-mode flag (on when the last mode set was 1).
void compact_set_packet_mode(int mode);
bool compact_packet_mode();

struct _RtpTransportModifier;
struct _RtpSession;
// An oRTP transport modifier that compresses outgoing RTP while packet mode is on and
// always expands incoming compact packets. Owned by the session's transport once added.
_RtpTransportModifier* compact_header_modifier_new();
// Adds the modifier to a session's RTP transport (made a meta transport for it).
int compact_header_attach(_RtpSession* session);
