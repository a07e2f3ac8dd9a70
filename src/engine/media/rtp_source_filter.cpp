#include "engine/media/rtp_source_filter.h"

#include <netinet/in.h>

namespace {
constexpr size_t kRtpHeader = 12;

bool compact(const uint8_t* packet, size_t len)
{
    return len >= 1 && packet[0] > 191;
}

bool rtp_v2(const uint8_t* packet, size_t len)
{
    return len >= kRtpHeader && (packet[0] >> 6) == 2;
}

uint32_t ssrc_of(const uint8_t* p)
{
    return (uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11];
}

uint16_t seq_of(const uint8_t* p)
{
    return static_cast<uint16_t>((p[2] << 8) | p[3]);
}
}  // namespace

bool rtp_source_filter::probation::step(uint32_t s, uint16_t seq)
{
    if (active && s == ssrc && seq == static_cast<uint16_t>(last_seq + 1)) {
        ++count;
    } else {
        active = true;
        ssrc = s;
        count = 1;
    }
    last_seq = seq;
    return count >= kProbation;
}

rtp_source_filter::endpoint rtp_source_filter::endpoint_of(const sockaddr* addr, socklen_t len)
{
    endpoint e;
    if (addr && addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        e.set = true;
        e.ip = in->sin_addr.s_addr;
        e.port = in->sin_port;
    }
    return e;
}

bool rtp_source_filter::same(const endpoint& a, const endpoint& b)
{
    return a.set && b.set && a.ip == b.ip && a.port == b.port;
}

void rtp_source_filter::set_far_end(const sockaddr* addr, socklen_t len)
{
    const endpoint e = endpoint_of(addr, len);
    if (same(e, far_end_))
        return;
    reset();
    far_end_ = e;
}

void rtp_source_filter::reset()
{
    *this = rtp_source_filter{};
}

bool rtp_source_filter::refuse()
{
    ++refused_;
    return false;
}

bool rtp_source_filter::take_ssrc(uint32_t ssrc, uint16_t seq)
{
    if (!have_ssrc_) {
        // The first stream of the far end plays at once.
        have_ssrc_ = true;
        ssrc_ = ssrc;
        ssrc_probation_ = probation{};
        return true;
    }
    if (ssrc == ssrc_)
        return true;  // the running stream goes on; a challenger's count stands
    if (have_retired_ && ssrc == retired_ssrc_)
        return refuse();  // the late packets of a stream that was replaced
    if (!ssrc_probation_.step(ssrc, seq))
        return refuse();
    have_retired_ = true;
    retired_ssrc_ = ssrc_;
    ssrc_ = ssrc;
    ssrc_probation_ = probation{};
    return true;
}

bool rtp_source_filter::try_latch(const endpoint& source, const uint8_t* packet)
{
    // Each source proves itself on its own count, so that sources taking turns cannot
    // keep one another from it; the one heard longest ago gives its place up.
    candidate* slot = nullptr;
    for (candidate& c : candidates_)
        if (same(c.source, source))
            slot = &c;
    if (!slot) {
        slot = &candidates_[0];
        for (candidate& c : candidates_)
            if (c.last_seen < slot->last_seen)
                slot = &c;
        *slot = candidate{};
        slot->source = source;
    }
    slot->last_seen = packets_;
    if (!slot->proof.step(ssrc_of(packet), seq_of(packet)))
        return refuse();
    latched_ = source;
    have_ssrc_ = true;
    ssrc_ = ssrc_of(packet);
    ssrc_probation_ = probation{};
    for (candidate& c : candidates_)
        c = candidate{};
    return true;
}

void rtp_source_filter::hear_far_end()
{
    if (heard_far_end_)
        return;
    heard_far_end_ = true;
    if (latched_.set) {
        // What was taken for the far end was not it: its stream ends here, and the real
        // one plays from its first packet.
        latched_ = endpoint{};
        have_ssrc_ = false;
        ssrc_probation_ = probation{};
    }
}

bool rtp_source_filter::accept(const sockaddr* from, socklen_t from_len, const uint8_t* packet, size_t len)
{
    if (!far_end_.set)
        return refuse();
    if (!packet || len == 0)
        return refuse();
    ++packets_;
    const endpoint source = endpoint_of(from, from_len);
    const bool is_compact = compact(packet, len);
    if (!is_compact && !rtp_v2(packet, len))
        return true;  // not media: the RTP stack refuses it on its own
    if (same(source, far_end_)) {
        hear_far_end();
    } else if (!same(source, latched_)) {
        // Another source: while the far end has not been heard, the first one that proves
        // itself is taken for it; compact packets, without SSRC or sequence of their own
        // to prove anything, never are.
        if (heard_far_end_ || latched_.set || is_compact || !source.set)
            return refuse();
        return try_latch(source, packet);
    }
    if (is_compact)
        return true;
    return take_ssrc(ssrc_of(packet), seq_of(packet));
}
