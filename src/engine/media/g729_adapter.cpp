/*
 * Wraps one bcg729 encoder channel and one decoder channel, turning 80 PCM samples into a frame
 * and back. The directions are independent: each has its own channel pointer, null while closed,
 * and its own last error, which the open, close and coding calls clear on entry. A direction must
 * be opened before it codes. The init, block and frame calls at the end are thin layers over
 * these.
 */
#include "engine/media/g729_adapter.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

G729Adapter::~G729Adapter()
{
    if (encoder_)
        closeBcg729EncoderChannel(encoder_);
    if (decoder_)
        closeBcg729DecoderChannel(decoder_);
}

int G729Adapter::open_encoder()
{
    encoder_error_ = 0;
    // A second open is refused, since overwriting the pointer would leak the running channel and
    // lose its state.
    if (encoder_) {
        encoder_error_ = kErrEncoderOpen;
        return -1;
    }
    encoder_ = initBcg729EncoderChannel(0);  // Annex B off: silence is the engine's business
    if (!encoder_) {
        encoder_error_ = kErrEncoderInit;
        return -1;
    }
    return 0;
}

int G729Adapter::encode(const int16_t* pcm, size_t samples, uint8_t* out)
{
    encoder_error_ = 0;
    if (!encoder_) {
        encoder_error_ = kErrNoEncoder;
        return -1;
    }
    if (!pcm || !out || samples != kFrameSamples) {
        encoder_error_ = kErrEncoderLength;
        return -1;
    }
    uint8_t length = 0;
    bcg729Encoder(encoder_, pcm, out, &length);
    return length;
}

int G729Adapter::close_encoder()
{
    encoder_error_ = 0;
    if (!encoder_) {
        encoder_error_ = kErrNoEncoder;
        return -1;
    }
    closeBcg729EncoderChannel(encoder_);
    // Null marks the direction closed, so the destructor does not close the channel again and a
    // later open succeeds.
    encoder_ = nullptr;
    return 0;
}

int G729Adapter::open_decoder()
{
    decoder_error_ = 0;
    if (decoder_) {
        decoder_error_ = kErrDecoderOpen;
        return -1;
    }
    decoder_ = initBcg729DecoderChannel();
    if (!decoder_) {
        decoder_error_ = kErrDecoderInit;
        return -1;
    }
    return 0;
}

int G729Adapter::decode(const uint8_t* frame, size_t len, int16_t* out)
{
    decoder_error_ = 0;
    if (!decoder_) {
        decoder_error_ = kErrNoDecoder;
        return -1;
    }
    if (!frame || !out || len != kFrameBytes) {
        decoder_error_ = kErrDecoderLength;
        return -1;
    }
    // The decoder applies its post-filter and post-processing itself.
    bcg729Decoder(decoder_, frame, static_cast<uint8_t>(len), 0, 0, 0, out);
    return static_cast<int>(kFrameSamples);
}

int G729Adapter::decode_erased(int16_t* out)
{
    decoder_error_ = 0;
    if (!decoder_) {
        decoder_error_ = kErrNoDecoder;
        return -1;
    }
    // Length 0 with the erasure flag at 1 makes the decoder extrapolate from its own state; the
    // zeroed bytes carry no audio.
    const uint8_t none[kFrameBytes] = {};
    bcg729Decoder(decoder_, none, 0, 1, 0, 0, out);
    return static_cast<int>(kFrameSamples);
}

int G729Adapter::close_decoder()
{
    decoder_error_ = 0;
    if (!decoder_) {
        decoder_error_ = kErrNoDecoder;
        return -1;
    }
    closeBcg729DecoderChannel(decoder_);
    decoder_ = nullptr;
    return 0;
}

int G729Adapter::init_encoder()
{
    open_encoder();
    // Goes by the channel, not by the open's result: on an encoder already open this returns 0,
    // though encoder_error() then reads -2001.
    return encoder_ ? 0 : -1;
}

int G729Adapter::init_decoder()
{
    open_decoder();
    return decoder_ ? 0 : -1;
}

int G729Adapter::encode_block(const int16_t* pcm80, uint8_t* out10)
{
    if (encode(pcm80, kFrameSamples, out10) < 0)
        return -1;
    return static_cast<int>(kFrameBytes);
}

int G729Adapter::decode_frame(const uint8_t* data, size_t len, int16_t* out80, int16_t* speech_type)
{
    if (speech_type)
        *speech_type = 1;
    // Leaves the output, the decoder and its last error untouched.
    if (len == kSidBytes)
        return 0;
    if (len < kFrameBytes) {
        decoder_error_ = kErrDecoderLength;
        return -1;
    }
    // Passes on one frame's length whatever arrived: of 20 bytes, only the first 10 are decoded.
    return decode(data, kFrameBytes, out80);
}
