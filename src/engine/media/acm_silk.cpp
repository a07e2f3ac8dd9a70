/*
 * Forwards the codec hooks to the SILK interface object, adding range checks and keeping
 * frame_size_ in step with the encoder's packet size.
 */
#include "engine/media/acm_silk.h"

AcmSilk::AcmSilk(const codec_inst& inst, std::shared_ptr<silk_backend> backend)
    : acm_codec(inst), codec_(std::move(backend))
{
}

int AcmSilk::do_init_encoder()
{
    if (codec_.create_encoder() != 0 || codec_.init_encoder(false) != 0)
        return -1;
    // Hands over the current frame_size_, including a length that was set before the encoder
    // existed.
    return codec_.set_packet_size(frame_size_);
}

int AcmSilk::do_init_decoder()
{
    if (codec_.create_decoder() != 0)
        return -1;
    return codec_.init_decoder();
}

int AcmSilk::do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    // encode() is not told the capacity, so room for the largest output is required up front.
    if (capacity < static_cast<size_t>(SilkCodecInterface::kMaxOutputBytes))
        return -1;
    return codec_.encode(pcm, static_cast<int>(samples), out);
}

int AcmSilk::do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    int16_t speech_type = 0;
    return codec_.decode(payload, len, out, capacity, &speech_type);
}

int AcmSilk::do_decode_erased(int16_t* out, size_t capacity)
{
    return codec_.decode_erased(out, capacity);
}

int AcmSilk::do_set_bitrate(int rate)
{
    if (!codec_.has_encoder() || rate < 5000 || rate > 100000)
        return -1;
    return codec_.set_bitrate(rate);
}

int AcmSilk::do_get_bitrate(int* rate)
{
    *rate = codec_.bitrate();
    return 0;
}

int AcmSilk::do_set_payload_len(int samples)
{
    // Allows 160, 320, 480, 640 and 800 samples.
    if (samples <= 0 || samples % 160 != 0 || samples > 800)
        return -1;
    // The encoder is asked first; if it refuses, frame_size_ keeps its old value and the two still
    // agree.
    if (codec_.has_encoder() && codec_.set_packet_size(samples) != 0)
        return -1;
    frame_size_ = samples;
    return 0;
}

int AcmSilk::do_get_payload_len(int* samples)
{
    *samples = codec_.packet_size();
    return 0;
}
