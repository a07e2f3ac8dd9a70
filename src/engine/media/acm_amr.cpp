#include "engine/media/acm_amr.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint8_t kNoModeRequest = 0xF0;
constexpr uint8_t kFollowBit = 0x80;
constexpr size_t kMaxFramesPerPacket = 12;
}  // namespace

AcmAmr::AcmAmr(const codec_inst& inst) : acm_codec(inst)
{
    const int mode = AmrCodecInterface::mode_of_bitrate(inst.rate);
    mode_ = mode >= 0 ? mode : 7;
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
    const size_t frames = samples / AmrCodecInterface::kFrameSamples;
    if (frames == 0 || frames > kMaxFramesPerPacket)
        return -1;
    std::vector<std::vector<uint8_t>> coded(frames);
    size_t total = 1 + frames;
    for (size_t f = 0; f < frames; ++f) {
        uint8_t frame[AmrCodecInterface::kMaxFrameBytes + 1];
        const int n = codec_.encode(pcm + f * AmrCodecInterface::kFrameSamples, frame, mode_);
        if (n < 1)
            return -1;
        coded[f].assign(frame, frame + n);
        total += static_cast<size_t>(n) - 1;
    }
    if (total > capacity)
        return -1;
    size_t pos = 0;
    out[pos++] = kNoModeRequest;
    for (size_t f = 0; f < frames; ++f)
        out[pos++] = static_cast<uint8_t>((coded[f][0] & 0x7C) | (f + 1 < frames ? kFollowBit : 0));
    for (size_t f = 0; f < frames; ++f)
        for (size_t i = 1; i < coded[f].size(); ++i)
            out[pos++] = coded[f][i];
    return static_cast<int>(pos);
}

int AcmAmr::do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    if (!payload || len < 2)
        return -1;
    std::vector<uint8_t> toc;
    size_t pos = 1;  // past the mode request
    while (pos < len) {
        const uint8_t entry = payload[pos++];
        toc.push_back(entry);
        if (!(entry & kFollowBit))
            break;
        if (toc.size() > kMaxFramesPerPacket)
            return -1;
    }
    if (toc.empty() || (toc.back() & kFollowBit))
        return -1;
    size_t written = 0;
    for (uint8_t entry : toc) {
        const int type = (entry >> 3) & 0x0F;
        const size_t size = AmrCodecInterface::frame_size(type);
        if (size == 0 || pos + size - 1 > len)
            return -1;  // the frames do not fit the payload: drop the packet
        uint8_t frame[AmrCodecInterface::kMaxFrameBytes + 1];
        frame[0] = static_cast<uint8_t>(entry & 0x7C);
        std::copy(payload + pos, payload + pos + size - 1, frame + 1);
        pos += size - 1;
        if (written + AmrCodecInterface::kFrameSamples > capacity)
            return -1;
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
    mode_ = mode;
    return 0;
}

int AcmAmr::do_get_bitrate(int* rate)
{
    if (!codec_.has_encoder())
        return 0;
    *rate = AmrCodecInterface::bitrate_of_mode(mode_);
    return 0;
}
