#include "engine/media/amr_codec_interface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {
// Storage-format frame sizes by frame type, header byte included (TS 26.101).
constexpr std::array<uint8_t, 16> kFrameSizes = {13, 14, 16, 18, 20, 21, 27, 32, 6, 1, 1, 1, 1, 1, 1, 1};
constexpr std::array<int, 8> kModeRates = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr int kFrameTypeNoData = 15;

// The decoder homing frame of each mode is what a freshly reset encoder makes of the
// encoder homing frame (TS 26.073); compute them once rather than carry tables.
struct homing_frames {
    std::array<std::vector<uint8_t>, 8> by_mode;
};

const homing_frames& decoder_homing_frames()
{
    static homing_frames frames;
    static std::once_flag once;
    std::call_once(once, [] {
        int16_t ehf[AmrCodecInterface::kFrameSamples];
        std::fill(std::begin(ehf), std::end(ehf), AmrCodecInterface::kHomingSample);
        for (int mode = 0; mode < 8; ++mode) {
            void* enc = Encoder_Interface_init(0);
            if (!enc)
                continue;
            uint8_t out[AmrCodecInterface::kMaxFrameBytes + 1] = {};
            int16_t copy[AmrCodecInterface::kFrameSamples];
            std::copy(std::begin(ehf), std::end(ehf), copy);
            const int n = Encoder_Interface_Encode(enc, static_cast<Mode>(mode), copy, out, 0);
            if (n > 0)
                frames.by_mode[mode].assign(out, out + n);
            Encoder_Interface_exit(enc);
        }
    });
    return frames;
}

bool is_encoder_homing_frame(const int16_t* pcm)
{
    for (size_t i = 0; i < AmrCodecInterface::kFrameSamples; ++i)
        if (pcm[i] != AmrCodecInterface::kHomingSample)
            return false;
    return true;
}
}  // namespace

AmrCodecInterface::~AmrCodecInterface()
{
    free_encoder();
    free_decoder();
}

size_t AmrCodecInterface::frame_size(int frame_type)
{
    if (frame_type < 0 || frame_type > 15)
        return 0;
    return kFrameSizes[frame_type];
}

int AmrCodecInterface::bitrate_of_mode(int mode)
{
    if (mode < 0 || mode > 7)
        return -1;
    return kModeRates[mode];
}

int AmrCodecInterface::mode_of_bitrate(int rate)
{
    for (int mode = 0; mode < 8; ++mode)
        if (kModeRates[mode] == rate)
            return mode;
    return -1;
}

int AmrCodecInterface::create_encoder()
{
    free_encoder();
    decoder_homing_frames();
    encoder_ = Encoder_Interface_init(0);
    return encoder_ ? 0 : -1;
}

int AmrCodecInterface::create_decoder()
{
    free_decoder();
    decoder_homing_frames();
    decoder_ = Decoder_Interface_init();
    previous_was_homing_ = false;
    return decoder_ ? 0 : -1;
}

int AmrCodecInterface::init_encoder(bool dtx)
{
    free_encoder();
    dtx_ = dtx;
    encoder_ = Encoder_Interface_init(dtx ? 1 : 0);
    return encoder_ ? 0 : -1;
}

int AmrCodecInterface::init_decoder()
{
    return create_decoder();
}

void AmrCodecInterface::free_encoder()
{
    if (encoder_)
        Encoder_Interface_exit(encoder_);
    encoder_ = nullptr;
}

void AmrCodecInterface::free_decoder()
{
    if (decoder_)
        Decoder_Interface_exit(decoder_);
    decoder_ = nullptr;
}

int AmrCodecInterface::encode(const int16_t* pcm, uint8_t* out, int mode)
{
    if (!encoder_ || !pcm || !out || mode < 0 || mode > 7)
        return -1;
    const bool homing = is_encoder_homing_frame(pcm);
    // The library filters its input in place: give it a copy, never the caller's audio.
    int16_t speech[kFrameSamples];
    std::copy(pcm, pcm + kFrameSamples, speech);
    const int n = Encoder_Interface_Encode(encoder_, static_cast<Mode>(mode), speech, out, 0);
    if (homing)
        init_encoder(dtx_);
    return n;
}

bool AmrCodecInterface::is_decoder_homing_frame(const uint8_t* frame, size_t len) const
{
    const int type = (frame[0] >> 3) & 0x0F;
    if (type > 7)
        return false;
    const auto& dhf = decoder_homing_frames().by_mode[type];
    // The quality bit and the padding bits of the last byte do not belong to the frame.
    if (dhf.size() != len || len < 2)
        return false;
    return std::memcmp(frame + 1, dhf.data() + 1, len - 1) == 0;
}

int AmrCodecInterface::decode(const uint8_t* frame, size_t len, int16_t* out)
{
    if (!decoder_ || !out)
        return -1;
    if (!frame || len == 0)
        return 0;
    const int type = (frame[0] >> 3) & 0x0F;
    // A frame whose length does not fit its type would make the decoder read what it
    // was not given (or leave bytes unread): drop it.
    if (len != frame_size(type))
        return -1;
    // Frames without speech data (SID, NO_DATA) decode in the mode of the last speech
    // frame: the library keeps it.
    const bool homing = is_decoder_homing_frame(frame, len);
    if (homing && previous_was_homing_) {
        std::fill(out, out + kFrameSamples, kHomingSample);
        return static_cast<int>(kFrameSamples);
    }
    Decoder_Interface_Decode(decoder_, frame, out, 0);
    if (homing) {
        Decoder_Interface_exit(decoder_);
        decoder_ = Decoder_Interface_init();
        previous_was_homing_ = true;
        if (!decoder_)
            return -1;
    } else {
        previous_was_homing_ = false;
    }
    return static_cast<int>(kFrameSamples);
}

int AmrCodecInterface::decode_erased(int16_t* out)
{
    if (!decoder_ || !out)
        return -1;
    // A NO_DATA frame flagged bad makes the decoder extrapolate from its history.
    const uint8_t no_data = static_cast<uint8_t>((kFrameTypeNoData << 3) | 0x04);
    Decoder_Interface_Decode(decoder_, &no_data, out, 1);
    previous_was_homing_ = false;
    return static_cast<int>(kFrameSamples);
}
