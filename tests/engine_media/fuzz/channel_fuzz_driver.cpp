// Runs the channel fuzz target under the project's own compiler for a bounded time:
// seeded, structure-aware random datagrams (valid-looking RTP with every payload type
// of the codec set, compact headers, RTCP reports with lying counts and lengths, real
// codec frames with flipped bits, and plain noise). Built with SANITIZE=ON it runs
// under AddressSanitizer and UndefinedBehaviorSanitizer.
//
// Usage: channel_fuzz_driver [seconds] [seed]

#include "engine/media/amr_codec_interface.h"
#include "engine/media/g729_adapter.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Returns 0 after each input and keeps its voice channel alive between calls, so a crash may
// depend on inputs that ran earlier in the same process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Builds inputs in the record layout that LLVMFuzzerTestOneInput parses. All choices come from
// rng_, so one seed repeats one series of inputs; the run time only decides how far the series
// gets.
class generator {
public:
    explicit generator(uint64_t seed) : rng_(seed)
    {
        // Real frames to mutate: a G.729 packet and AMR frames of every mode.
        G729Adapter g;
        g.init_encoder();
        int16_t pcm[160];
        // A square wave with a period of 40 samples, which is 200 Hz at 8 kHz, for 20 ms.
        for (int i = 0; i < 160; ++i)
            pcm[i] = static_cast<int16_t>(8000 * ((i % 40) < 20 ? 1 : -1));
        uint8_t bits[20];
        g.encode_block(pcm, bits);
        g.encode_block(pcm + 80, bits + 10);
        g729_.assign(bits, bits + 20);
        AmrCodecInterface amr;
        amr.create_encoder();
        for (int mode = 0; mode < 8; ++mode) {
            uint8_t f[40];
            const int n = amr.encode(pcm, f, mode);
            // Octet-aligned AMR payload: 0xF0 asks for no mode change, and the mask keeps the
            // frame type and quality bits while clearing the "more frames follow" bit. Mode 7's
            // header 0x3C passes unchanged.
            std::vector<uint8_t> payload = {0xF0, static_cast<uint8_t>(f[0] & 0x7C)};
            payload.insert(payload.end(), f + 1, f + n);
            amr_.push_back(payload);
        }
    }

    std::vector<uint8_t> input()
    {
        std::vector<uint8_t> in = {byte()};
        const int count = 1 + static_cast<int>(below(12));
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> d;
            // Bits 1 and 2 give the number of extra 10 ms steps the target runs after the
            // datagram, and bit 3 is the flag it hands to process_capture. Bit 4 stays clear, so
            // these datagrams come from the far end.
            uint8_t kind = byte() & 0x0E;
            switch (below(6)) {
            case 0:
                d = rtp_packet();
                break;
            case 1:
                d = compact_packet();
                break;
            case 2:
                d = rtcp_packet();
                // Bit 0 sends the datagram to the port above the RTP port.
                kind |= 1;
                break;
            case 3:
                d = mutate(rtp_packet());
                break;
            case 4:
                d = mutate(rtcp_packet());
                kind |= 1;
                break;
            default:
                d = noise(below(300));
                kind |= byte() & 1;
            }
            // The length byte plus bit 7 of the kind can express at most 255 + 256 = 511. A
            // 300-byte datagram is written as 0x80 in the kind and 44 in the length, and the
            // target adds 256 back.
            if (d.size() > 511)
                d.resize(511);
            if (d.size() > 255)
                kind |= 0x80;
            in.push_back(kind);
            in.push_back(static_cast<uint8_t>(d.size() & 0xFF));
            in.insert(in.end(), d.begin(), d.end());
        }
        return in;
    }

private:
    uint8_t byte() { return static_cast<uint8_t>(rng_()); }
    // Gives 0 to n - 1, and 0 for n = 0, where the modulo would be undefined.
    uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
    std::vector<uint8_t> noise(size_t n)
    {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = byte();
        return v;
    }
    // Works on its own copy. Flips 1 to 6 bits, where two flips may cancel out, and one time in
    // four cuts the tail off, possibly down to nothing.
    std::vector<uint8_t> mutate(std::vector<uint8_t> v)
    {
        const int flips = 1 + static_cast<int>(below(6));
        for (int i = 0; i < flips && !v.empty(); ++i)
            v[below(static_cast<uint32_t>(v.size()))] ^= static_cast<uint8_t>(1u << below(8));
        if (below(4) == 0 && !v.empty())
            v.resize(below(static_cast<uint32_t>(v.size())));
        return v;
    }
    std::vector<uint8_t> rtp_packet()
    {
        // Type 72 with the marker bit set makes the byte 200, the same value rtcp_packet writes
        // for a sender report.
        static constexpr uint8_t kTypes[] = {0, 8, 13, 18, 98, 99, 101, 105, 106, 107, 110, 118, 127, 72};
        const uint8_t pt = kTypes[below(sizeof(kTypes))];
        // One packet in eight jumps by 0 to 1999, where 0 repeats the last number. The others
        // follow on by one, and the 16-bit counter wraps.
        seq_ += below(8) == 0 ? static_cast<uint16_t>(below(2000)) : 1;
        ts_ += below(8) == 0 ? rng_() : 160;
        // Version 2, with random padding, extension and CSRC bits one time in eight although
        // nothing is laid out to match them. The last SSRC byte varies over 0 to 2, so three
        // streams interleave.
        std::vector<uint8_t> p = {static_cast<uint8_t>(0x80 | (below(8) == 0 ? byte() & 0x3F : 0)),
                                  static_cast<uint8_t>(pt | (below(10) == 0 ? 0x80 : 0)),
                                  uint8_t(seq_ >> 8), uint8_t(seq_), uint8_t(ts_ >> 24), uint8_t(ts_ >> 16),
                                  uint8_t(ts_ >> 8), uint8_t(ts_), 0x12, 0x34, 0x56, static_cast<uint8_t>(below(3))};
        std::vector<uint8_t> payload;
        switch (pt) {
        case 18:
            // Two times in three the real packet. Otherwise noise of 2 bytes or of a multiple of
            // 10 from 0 to 60.
            payload = below(3) == 0 ? noise(below(4) == 0 ? 2 : 10 * below(7)) : g729_;
            break;
        case 107:
            payload = amr_[below(8)];
            break;
        case 101:
            payload = noise(below(3) == 0 ? below(8) : 4);
            break;
        case 13:
            payload = noise(below(34));
            break;
        default:
            payload = noise(below(400));
        }
        p.insert(p.end(), payload.begin(), payload.end());
        return p;
    }
    std::vector<uint8_t> compact_packet()
    {
        const uint8_t index = static_cast<uint8_t>(below(9));
        units_ += 2;
        cseq_ += 1;
        // Four bytes: two set bits, a 4-bit index, 12 bits of sequence and 14 bits of units. Index
        // 1, sequence 5 and units 10 give C4 01 40 0A.
        std::vector<uint8_t> p = {static_cast<uint8_t>(0xC0 | (index << 2) | ((cseq_ >> 10) & 3)),
                                  static_cast<uint8_t>(cseq_ >> 2),
                                  static_cast<uint8_t>(((cseq_ & 3) << 6) | ((units_ >> 8) & 0x3F)),
                                  static_cast<uint8_t>(units_)};
        const auto payload = index == 0 ? g729_ : noise(below(200));
        p.insert(p.end(), payload.begin(), payload.end());
        return p;
    }
    std::vector<uint8_t> rtcp_packet()
    {
        std::vector<uint8_t> out;
        const int parts = 1 + static_cast<int>(below(3));
        for (int i = 0; i < parts; ++i) {
            const bool sr = below(2);
            const uint8_t count = static_cast<uint8_t>(below(4) == 0 ? below(32) : below(3));
            // Three times in four the blocks present match the count in the header; otherwise 0 to
            // 3 blocks are present whatever the count says.
            const size_t real_blocks = below(4) == 0 ? below(4) : count;
            // The RTCP length field counts 32-bit words after the first one. A sender report with
            // 2 blocks has 6 + 12 = 18 words, so 72 bytes follow the 4-byte header.
            const size_t words = (sr ? 6 : 1) + real_blocks * 6;
            const uint16_t claimed = static_cast<uint16_t>(below(5) == 0 ? below(300) : words);
            std::vector<uint8_t> p = {static_cast<uint8_t>(0x80 | count), static_cast<uint8_t>(sr ? 200 : 201),
                                      uint8_t(claimed >> 8), uint8_t(claimed)};
            const auto body = noise(words * 4);
            p.insert(p.end(), body.begin(), body.end());
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    std::mt19937_64 rng_;
    std::vector<uint8_t> g729_;
    std::vector<std::vector<uint8_t>> amr_;
    uint16_t seq_ = 0;
    uint32_t ts_ = 0;
    // Only the low 12 bits of cseq_ and the low 14 bits of units_ reach the packet, so those
    // fields wrap at 4096 and 16384.
    uint32_t cseq_ = 0;
    uint32_t units_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261212;
    generator gen(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    uint64_t inputs = 0;
    // The clock is read between inputs, so the last one may run past the end. A time of 0, or text
    // that atof can't read, runs none.
    while (std::chrono::steady_clock::now() < end) {
        const auto in = gen.input();
        LLVMFuzzerTestOneInput(in.data(), in.size());
        ++inputs;
    }
    // Reached only if no input ended the process, so this line is the sign of a passing run.
    std::printf("channel fuzz: %llu inputs in %.0f s, seed %llu, no crash\n", static_cast<unsigned long long>(inputs),
                seconds, static_cast<unsigned long long>(seed));
    return 0;
}
