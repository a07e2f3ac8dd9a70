/*
 * Walks a compound packet from one RTCP header to the next by their length fields and turns the
 * big-endian fields of sender and receiver reports into plain structs. Each size is checked before
 * the bytes it covers are read, and a failed check ends the walk with the reports gathered so far.
 */
#include "engine/media/rtcp_report.h"

namespace {
uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr size_t kBlockBytes = 24;
}  // namespace

std::vector<rtcp_report> rtcp_parse_reports(const uint8_t* data, size_t len)
{
    std::vector<rtcp_report> reports;
    size_t pos = 0;
    // Null data gives an empty list, and fewer than four bytes cannot hold a header.
    while (data && pos + 4 <= len) {
        const uint8_t* p = data + pos;
        if ((p[0] >> 6) != 2)
            break;
        const size_t count = p[0] & 0x1F;
        const uint8_t type = p[1];
        // The field counts 32-bit words less one: 7 means 32 bytes, a receiver report with one
        // block (8 + 24). The result is at least 4, so the walk moves on each round.
        const size_t bytes = (size_t((p[2] << 8) | p[3]) + 1) * 4;
        if (pos + bytes > len)
            break;
        if (type == kSenderReport || type == kReceiverReport) {
            const size_t fixed = type == kSenderReport ? 28 : 8;
            // Bytes after the last block are allowed and skipped with the packet.
            if (bytes < fixed + count * kBlockBytes)
                break;
            rtcp_report r;
            r.is_sender_report = type == kSenderReport;
            r.ssrc = read32(p + 4);
            if (r.is_sender_report) {
                r.ntp_msw = read32(p + 8);
                r.ntp_lsw = read32(p + 12);
                r.rtp_timestamp = read32(p + 16);
                r.packet_count = read32(p + 20);
                r.octet_count = read32(p + 24);
            }
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* b = p + fixed + i * kBlockBytes;
                rtcp_report_block block;
                block.ssrc = read32(b);
                block.fraction_lost = b[4];
                int32_t lost = (int32_t(b[5]) << 16) | (int32_t(b[6]) << 8) | b[7];
                // The count is a signed 24-bit number: 0xFFFFFF becomes 16777215 - 16777216 = -1,
                // as when duplicates outnumber losses.
                if (lost & 0x800000)
                    lost -= 0x1000000;
                block.cumulative_lost = lost;
                block.extended_highest_seq = read32(b + 8);
                block.jitter = read32(b + 12);
                block.last_sr = read32(b + 16);
                block.delay_since_last_sr = read32(b + 20);
                r.blocks.push_back(block);
            }
            reports.push_back(std::move(r));
        }
        pos += bytes;
    }
    return reports;
}
