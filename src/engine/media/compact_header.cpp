/*
 * Swaps the 12-byte RTP header for the 4-byte compact one inside the packet buffer and hooks this
 * into oRTP. Outgoing packets pass through on_send to compact_compress only while the process-wide
 * flag is set; incoming ones pass through on_receive to compact_expand whatever the flag says.
 * Each modifier owns one modifier_state, so counters run per modifier and carry over from packet
 * to packet.
 */
#include "engine/media/compact_header.h"

#include "engine/media/media_trace.h"

#include <atomic>
#include <cstring>

#include <ortp/ortp.h>

namespace {
// The position is the index sent on the wire, so reordering entries breaks peers. The last entry
// lies beyond the send range: payload type 0 is accepted but goes out with its full header.
constexpr int kIndexTable[kCompactReceiveIndexes] = {18, 13, 98, 99, 105, 101, 0};
std::atomic<bool> packet_mode{false};

uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void write32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Extends a `bits`-wide counter to 32 bits by the nearest step from the last value.
uint32_t extend(uint32_t last, uint32_t value, int bits)
{
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t half = 1u << (bits - 1);
    // With 10 bits, last 1023 and value 0 give delta 1, hence 1024; last 1024 and value 1023 give
    // delta 1023, past half, hence one step back to 1023.
    const uint32_t delta = (value - last) & mask;
    return delta < half ? last + delta : last - ((mask + 1) - delta);
}
}  // namespace

int compact_payload_type(int index)
{
    if (index < 0 || index >= kCompactReceiveIndexes)
        return -1;
    return kIndexTable[index];
}

int compact_index_of(int payload_type)
{
    for (int i = 0; i < kCompactSendIndexes; ++i)
        if (kIndexTable[i] == payload_type)
            return i;
    return -1;
}

size_t compact_compress(compact_sender_state& state, uint8_t* packet, size_t len)
{
    if (!packet || len < kRtpHeaderBytes || packet[1] == 0x81)
        return len;
    // The mask drops the marker bit, which the compact header has no room for.
    const int index = compact_index_of(packet[1] & 0x7F);
    if (index < 0)
        return len;
    const uint32_t timestamp = read32(packet + 4);
    uint32_t units = 0;
    if (!state.started) {
        state.started = true;
        state.base_timestamp = timestamp;
    } else if (static_cast<int32_t>(timestamp - state.base_timestamp) > 0) {
        // Compared modulo 2^32: the stream starts at a random timestamp and may wrap.
        units = (timestamp - state.base_timestamp) / kCompactTimestampUnit;
    } else {
        // A timestamp at or behind the base becomes the new base, and units restart at 0.
        state.base_timestamp = timestamp;
    }
    state.last_units = units;
    // The sender's own count goes out, not the packet's RTP sequence number; packets returned
    // unchanged do not advance it.
    const uint32_t seq = state.sequence;
    const size_t payload = len - kRtpHeaderBytes;
    // Index 1, sequence 5 and 2 units give the bytes C4 01 40 02.
    packet[0] = static_cast<uint8_t>(0xC0 | (index << 2) | ((seq >> 10) & 0x03));
    packet[1] = static_cast<uint8_t>((seq >> 2) & 0xFF);
    packet[2] = static_cast<uint8_t>(((seq & 0x03) << 6) | ((units >> 8) & 0x3F));
    packet[3] = static_cast<uint8_t>(units & 0xFF);
    std::memmove(packet + kCompactHeaderBytes, packet + kRtpHeaderBytes, payload);
    // At index 0 the count moves by 20-byte pieces: a 40-byte payload advances it by 2.
    state.sequence += index == 0 ? static_cast<uint32_t>(payload / 20) : 1u;
    return kCompactHeaderBytes + payload;
}

size_t compact_expand(uint8_t* packet, size_t len, size_t capacity, uint32_t own_ssrc, compact_receiver_state* unwrap)
{
    if (!packet || len < kCompactHeaderBytes || packet[0] <= 191)
        return len;
    const int index = (packet[0] >> 2) & 0x0F;
    if (index >= kCompactReceiveIndexes || len + kCompactHeaderGrowth > capacity)
        return len;
    uint32_t seq = (uint32_t(packet[1]) << 2) | (packet[2] >> 6);
    uint32_t units = (uint32_t(packet[2] & 0x3F) << 8) | packet[3];
    if (unwrap) {
        if (!unwrap->started) {
            unwrap->started = true;
        } else {
            seq = extend(unwrap->sequence, seq, 10);
            units = extend(unwrap->units, units, 14);
        }
        unwrap->sequence = seq;
        unwrap->units = units;
    }
    const size_t payload = len - kCompactHeaderBytes;
    // The payload must move before the header is written, because bytes 4 to 11 still hold its
    // start. The regions can overlap, hence memmove.
    std::memmove(packet + kRtpHeaderBytes, packet + kCompactHeaderBytes, payload);
    packet[0] = 0x80;
    packet[1] = static_cast<uint8_t>(kIndexTable[index]);
    packet[2] = static_cast<uint8_t>((seq >> 8) & 0xFF);
    packet[3] = static_cast<uint8_t>(seq & 0xFF);
    // Timestamps count from the sender's base, which is not transmitted: 2 units become 160.
    write32(packet + 4, units * kCompactTimestampUnit);
    write32(packet + 8, own_ssrc + 256);
    return kRtpHeaderBytes + payload;
}

void compact_set_packet_mode(int mode)
{
    media_trace(kTraceStateInfo, "uiPacketMode(%u)", static_cast<unsigned>(mode));
    packet_mode = mode == 1;
}

bool compact_packet_mode()
{
    return packet_mode;
}

namespace {
struct modifier_state {
    compact_sender_state sender;
    compact_receiver_state receiver;
};

int on_send(RtpTransportModifier* t, mblk_t* msg)
{
    // Joins a chained message into one block, since compression needs contiguous bytes; the length
    // is taken afterwards because the pointers may change.
    if (msg->b_cont)
        msgpullup(msg, static_cast<size_t>(-1));
    const size_t len = static_cast<size_t>(msg->b_wptr - msg->b_rptr);
    // While the mode is off the sender's counters stand still, and resume from there.
    if (!packet_mode)
        return static_cast<int>(len);
    auto* state = static_cast<modifier_state*>(t->data);
    // oRTP moves the write pointer by the change of the returned size itself.
    return static_cast<int>(compact_compress(state->sender, msg->b_rptr, len));
}

int on_receive(RtpTransportModifier* t, mblk_t* msg)
{
    const size_t len = static_cast<size_t>(msg->b_wptr - msg->b_rptr);
    if (len < kCompactHeaderBytes || msg->b_rptr[0] <= 191 || !t->session)
        return static_cast<int>(len);
    auto* state = static_cast<modifier_state*>(t->data);
    // Expansion grows the packet past its write pointer, so room is measured to the end of the
    // data block.
    const size_t capacity = static_cast<size_t>(dblk_lim(msg->b_datap) - msg->b_rptr);
    return static_cast<int>(compact_expand(msg->b_rptr, len, capacity, rtp_session_get_send_ssrc(t->session),
                                           &state->receiver));
}

void on_schedule(RtpTransportModifier*) {}

void on_destroy(RtpTransportModifier* t)
{
    delete static_cast<modifier_state*>(t->data);
    delete t;
}
}  // namespace

_RtpTransportModifier* compact_header_modifier_new()
{
    auto* t = new RtpTransportModifier{};
    t->data = new modifier_state{};
    t->t_process_on_send = on_send;
    t->t_process_on_receive = on_receive;
    t->t_process_on_schedule = on_schedule;
    t->t_destroy = on_destroy;
    return t;
}

int compact_header_attach(_RtpSession* session)
{
    if (!session)
        return -1;
    // Every oRTP session's transports are meta transports that take modifiers.
    RtpTransport* rtp = nullptr;
    RtpTransport* rtcp = nullptr;
    rtp_session_get_transports(session, &rtp, &rtcp);
    if (!rtp)
        return -1;
    // Reached only after both checks, so a failed attach allocates nothing. The RTCP transport
    // gets no modifier.
    meta_rtp_transport_append_modifier(rtp, compact_header_modifier_new());
    return 0;
}
