#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// Which received packets a call takes. Media count only from the call's far end: the
// address and port it was told to send to, or, while nothing has come from there, the
// one source whose packets first prove themselves (RFC 3550's probation: a few in
// sequence under one SSRC), for a far end that sends from elsewhere than it receives.
// The told address wins as soon as it is heard: a source latched before then is dropped,
// whoever it was. From an accepted source, a new SSRC takes over only after the same
// probation, which the stream it would replace cannot interrupt, so a stray packet
// cannot switch the stream and a running one cannot hold off its successor; the packets
// of a replaced stream that still come are not played. Compact-
// header packets carry no SSRC: for them the source alone decides. Before the far end
// is known nothing is taken: no call has been negotiated on the port yet.
class rtp_source_filter {
public:
    static constexpr int kProbation = 3;  // packets in sequence
    static constexpr int kCandidates = 4; // sources on probation for the latch at once

    void set_far_end(const sockaddr* addr, socklen_t len);
    // Forgets the sources and SSRCs learnt (a new call on the channel).
    void reset();
    bool accept(const sockaddr* from, socklen_t from_len, const uint8_t* packet, size_t len);

    // What was refused so far, for the channel's statistics and tests.
    uint64_t refused() const { return refused_; }

private:
    struct endpoint {
        bool set = false;
        uint32_t ip = 0;  // network order
        uint16_t port = 0;
    };
    struct probation {
        bool active = false;
        uint32_t ssrc = 0;
        uint16_t last_seq = 0;
        int count = 0;
        // Counts one more packet; true once `kProbation` came in sequence.
        bool step(uint32_t ssrc, uint16_t seq);
    };
    struct candidate {
        endpoint source;
        probation proof;
        uint64_t last_seen = 0;
    };
    static endpoint endpoint_of(const sockaddr* addr, socklen_t len);
    static bool same(const endpoint& a, const endpoint& b);
    bool take_ssrc(uint32_t ssrc, uint16_t seq);
    bool try_latch(const endpoint& source, const uint8_t* packet);
    void hear_far_end();
    bool refuse();

    endpoint far_end_;
    endpoint latched_;  // a far end sending from another source
    candidate candidates_[kCandidates];
    uint64_t packets_ = 0;
    bool heard_far_end_ = false;
    bool have_ssrc_ = false;
    uint32_t ssrc_ = 0;
    probation ssrc_probation_;
    bool have_retired_ = false;
    uint32_t retired_ssrc_ = 0;  // the stream the running one replaced
    uint64_t refused_ = 0;
};
