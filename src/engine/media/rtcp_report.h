#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sender and receiver reports read from an RTCP compound packet. Read here rather than
// taken from oRTP because the voice proxy reports on SSRCs that are not ours.
struct rtcp_report_block {
    uint32_t ssrc = 0;
    uint8_t fraction_lost = 0;  // units of 1/256
    int32_t cumulative_lost = 0;
    uint32_t extended_highest_seq = 0;
    uint32_t jitter = 0;
    uint32_t last_sr = 0;
    uint32_t delay_since_last_sr = 0;  // units of 1/65536 s
};

struct rtcp_report {
    bool is_sender_report = false;
    uint32_t ssrc = 0;
    uint32_t ntp_msw = 0, ntp_lsw = 0, rtp_timestamp = 0, packet_count = 0, octet_count = 0;
    std::vector<rtcp_report_block> blocks;
};

// Every SR and RR of a compound packet; other packet types are skipped. Stops at the
// first malformed part and keeps what came before it.
std::vector<rtcp_report> rtcp_parse_reports(const uint8_t* data, size_t len);
