/*
 * Packs AMR-NB speech frames into RTP payloads and unpacks them again. Encoding first gathers up
 * to 12 frames from the codec, then writes them in one of two layouts; decoding reads the whole
 * table of contents before any speech bits, rebuilds each frame behind its storage header and
 * decodes the frames in order. The octet_aligned_ flag picks the layout for both directions, and
 * mode_ is passed along with each frame that is encoded.
 */
#include "engine/media/acm_amr.h"

#include <algorithm>

namespace {
constexpr uint8_t kNoModeRequest = 15;
constexpr size_t kMaxFramesPerPacket = 12;
constexpr int kFrameTypeNoData = 15;
// Speech bits of each frame type (TS 26.101): modes 0-7, SID, then types that carry
// none here. Types 9-14 are not AMR-NB's: a packet naming one is dropped (RFC 4867).
constexpr int kFrameBits[16] = {95, 103, 118, 134, 148, 159, 204, 244, 39, 0, 0, 0, 0, 0, 0, 0};

bool known_type(int type)
{
    return type <= 8 || type == kFrameTypeNoData;
}

// Bits written and read most significant first, as the RTP payload orders them.
class bit_writer {
public:
    bit_writer(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
    // Clears a byte when its first bit is written, so the caller's buffer need not be zeroed and
    // padding bits in the last byte read as 0. On overflow it returns false, with the bits that
    // did fit already written.
    bool put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            const size_t byte = pos_ / 8;
            if (byte >= capacity_)
                return false;
            if (pos_ % 8 == 0)
                out_[byte] = 0;
            if ((value >> i) & 1u)
                out_[byte] = static_cast<uint8_t>(out_[byte] | (0x80u >> (pos_ % 8)));
            ++pos_;
        }
        return true;
    }
    size_t bytes() const { return (pos_ + 7) / 8; }

private:
    uint8_t* out_;
    size_t capacity_;
    size_t pos_ = 0;
};

class bit_reader {
public:
    bit_reader(const uint8_t* in, size_t len) : in_(in), bits_(len * 8) {}
    // Checks the whole request before reading, so a failed get() moves nothing and leaves *value
    // alone.
    bool get(int bits, unsigned* value)
    {
        if (pos_ + size_t(bits) > bits_)
            return false;
        unsigned v = 0;
        for (int i = 0; i < bits; ++i, ++pos_)
            v = (v << 1) | ((in_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
        *value = v;
        return true;
    }
    // Rounds up to the next byte boundary and stays put when already on one: position 10 becomes
    // 16, and 16 remains 16.
    void align() { pos_ = (pos_ + 7) / 8 * 8; }

private:
    const uint8_t* in_;
    size_t bits_;
    size_t pos_ = 0;
};
}  // namespace

AcmAmr::AcmAmr(const codec_inst& inst) : acm_codec(inst)
{
    const int mode = AmrCodecInterface::mode_of_bitrate(inst.rate);
    // An unmatched rate falls back to mode 7 here, whereas do_set_bitrate() refuses it.
    mode_ = mode >= 0 ? mode : 7;
}

void AcmAmr::do_set_octet_aligned(bool on)
{
    octet_aligned_ = on;
}

int AcmAmr::do_init_encoder()
{
    if (codec_.create_encoder() != 0)
        return -1;
    return codec_.init_encoder(false);  // silence is left to the engine's detector
}

int AcmAmr::do_init_decoder()
{
    return codec_.create_decoder();
}

int AcmAmr::do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    if (mode_ < 0 || mode_ > 7 || samples % AmrCodecInterface::kFrameSamples != 0)
        return -1;
    const size_t count = samples / AmrCodecInterface::kFrameSamples;
    // Zero samples pass the remainder test above, so the empty packet is caught here, along with
    // counts that would overrun the two arrays below.
    if (count == 0 || count > kMaxFramesPerPacket)
        return -1;
    // Each frame in the storage format: a header byte (type and quality), then its bits.
    uint8_t frames[kMaxFramesPerPacket][AmrCodecInterface::kMaxFrameBytes + 1];
    int sizes[kMaxFramesPerPacket];
    for (size_t f = 0; f < count; ++f) {
        sizes[f] = codec_.encode(pcm + f * AmrCodecInterface::kFrameSamples, frames[f], mode_);
        // A size includes the header byte, and both packers subtract 1 from it, so anything below
        // 1 has to stop here.
        if (sizes[f] < 1)
            return -1;
    }
    return octet_aligned_ ? encode_octet_aligned(frames, sizes, count, out, capacity)
                          : encode_bandwidth_efficient(frames, sizes, count, out, capacity);
}

int AcmAmr::encode_octet_aligned(const uint8_t (*frames)[AmrCodecInterface::kMaxFrameBytes + 1], const int* sizes,
                                 size_t count, uint8_t* out, size_t capacity) const
{
    // One mode-request byte, one table byte per frame, and the frames without their storage
    // headers. Checking the sum first lets the writes below go unchecked. A single 244-bit frame
    // of 32 stored bytes gives 1 + 1 + 31 = 33.
    size_t total = 1 + count;
    for (size_t f = 0; f < count; ++f)
        total += static_cast<size_t>(sizes[f]) - 1;
    if (total > capacity)
        return -1;
    size_t pos = 0;
    out[pos++] = kNoModeRequest << 4;
    // A ToC byte is the frame's storage header with the follow bit on all but the last.
    for (size_t f = 0; f < count; ++f)
        out[pos++] = static_cast<uint8_t>((frames[f][0] & 0x7C) | (f + 1 < count ? 0x80 : 0));
    for (size_t f = 0; f < count; ++f)
        for (int i = 1; i < sizes[f]; ++i)
            out[pos++] = frames[f][i];
    return static_cast<int>(pos);
}

int AcmAmr::encode_bandwidth_efficient(const uint8_t (*frames)[AmrCodecInterface::kMaxFrameBytes + 1],
                                       const int* sizes, size_t count, uint8_t* out, size_t capacity) const
{
    bit_writer w(out, capacity);
    bool ok = w.put(kNoModeRequest, 4);
    for (size_t f = 0; f < count && ok; ++f) {
        // The storage header holds the type in bits 6 to 3 and the quality in bit 2: 0x3C gives
        // type 7, quality 1.
        const unsigned type = (frames[f][0] >> 3) & 0x0F;
        const unsigned quality = (frames[f][0] >> 2) & 1u;
        ok = w.put(f + 1 < count ? 1u : 0u, 1) && w.put(type, 4) && w.put(quality, 1);
    }
    for (size_t f = 0; f < count && ok; ++f) {
        const int type = (frames[f][0] >> 3) & 0x0F;
        const int bits = kFrameBits[type];
        // The stored frame must hold all the bits its type promises plus the header: 244 bits need
        // 31 + 1 = 32 bytes.
        if ((bits + 7) / 8 + 1 > sizes[f])
            return -1;
        bit_reader r(frames[f] + 1, static_cast<size_t>(sizes[f] - 1));
        // Copied bit by bit because the 10 or more bits before the speech seldom end on a byte
        // boundary, so source and target are shifted against each other.
        for (int b = 0; b < bits && ok; ++b) {
            unsigned v = 0;
            ok = r.get(1, &v) && w.put(v, 1);
        }
    }
    // The last byte counts even if partly filled: one 244-bit frame takes 4 + 6 + 244 = 254 bits,
    // hence 32 bytes.
    return ok ? static_cast<int>(w.bytes()) : -1;
}

int AcmAmr::do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    // A mode request and one table entry take 10 bits, so neither form fits in a single byte.
    if (!payload || len < 2)
        return -1;
    return decode_frames(payload, len, out, capacity);
}

int AcmAmr::decode_frames(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    // The octet-aligned form pads the mode request and each ToC entry to a byte, and
    // starts each frame's bits on one; the bandwidth-efficient form packs all of them.
    const bool oa = octet_aligned_;
    bit_reader r(payload, len);
    unsigned value = 0;
    // The peer's mode request is read only to step over it; mode_ does not change.
    if (!r.get(4, &value))
        return -1;
    if (oa)
        r.align();
    struct toc_entry {
        int type;
        unsigned quality;
    };
    toc_entry toc[kMaxFramesPerPacket];
    size_t count = 0;
    for (;;) {
        unsigned follow = 0, type = 0, quality = 0;
        // The count is tested before the entry is stored, so a 13th entry fails the packet instead
        // of overrunning toc.
        if (count == kMaxFramesPerPacket || !r.get(1, &follow) || !r.get(4, &type) || !r.get(1, &quality))
            return -1;
        if (oa)
            r.align();
        if (!known_type(static_cast<int>(type)))
            return -1;
        toc[count++] = {static_cast<int>(type), quality};
        if (!follow)
            break;
    }
    size_t written = 0;
    for (size_t f = 0; f < count; ++f) {
        const int bits = kFrameBits[toc[f].type];
        uint8_t frame[AmrCodecInterface::kMaxFrameBytes + 1] = {};
        // Rebuilds the storage header without the follow bit, the inverse of the split made when
        // packing.
        frame[0] = static_cast<uint8_t>((toc[f].type << 3) | (toc[f].quality << 2));
        bit_writer w(frame + 1, AmrCodecInterface::kMaxFrameBytes);
        for (int b = 0; b < bits; ++b) {
            if (!r.get(1, &value))
                return -1;  // the frames do not fit the payload: drop the packet
            w.put(value, 1);
        }
        // A 95-bit frame is followed by one padding bit, skipped so that the next frame starts on
        // its byte.
        if (oa)
            r.align();
        // Room for a full frame is required before each decode, since the codec is not told the
        // capacity.
        if (written + AmrCodecInterface::kFrameSamples > capacity)
            return -1;
        const size_t size = AmrCodecInterface::frame_size(toc[f].type);
        const int n = codec_.decode(frame, size, out + written);
        if (n < 0)
            return -1;
        written += static_cast<size_t>(n);
    }
    return static_cast<int>(written);
}

int AcmAmr::do_decode_erased(int16_t* out, size_t capacity)
{
    if (capacity < AmrCodecInterface::kFrameSamples)
        return -1;
    return codec_.decode_erased(out);
}

int AcmAmr::do_set_bitrate(int rate)
{
    const int mode = AmrCodecInterface::mode_of_bitrate(rate);
    if (mode < 0)
        return -1;
    // Takes effect with the next packet, as do_encode() hands mode_ to the codec for each frame.
    mode_ = mode;
    return 0;
}

int AcmAmr::do_get_bitrate(int* rate)
{
    // Without an encoder the call still returns 0, but *rate keeps the caller's value.
    if (!codec_.has_encoder())
        return 0;
    *rate = AmrCodecInterface::bitrate_of_mode(mode_);
    return 0;
}
