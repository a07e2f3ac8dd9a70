/*
 * Splits packets into 10-byte G.729 blocks of 80 samples and runs them through the adapter one at
 * a time. Changing the payload length only alters frame_size_, which the base class then demands
 * of each encode() call.
 */
#include "engine/media/acm_g729.h"

AcmG729::AcmG729(const codec_inst& inst) : acm_codec(inst) {}

int AcmG729::do_init_encoder()
{
    return codec_.init_encoder();
}

int AcmG729::do_init_decoder()
{
    return codec_.init_decoder();
}

int AcmG729::do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    // 160 samples make 2 blocks and 20 bytes; the capacity is checked for all of them before the
    // first is encoded.
    const size_t blocks = samples / G729Adapter::kFrameSamples;
    if (samples % G729Adapter::kFrameSamples != 0 || blocks * G729Adapter::kFrameBytes > capacity)
        return -1;
    for (size_t b = 0; b < blocks; ++b)
        if (codec_.encode_block(pcm + b * G729Adapter::kFrameSamples, out + b * G729Adapter::kFrameBytes) < 0)
            return -1;
    return static_cast<int>(blocks * G729Adapter::kFrameBytes);
}

int AcmG729::do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    if (!payload)
        return -1;
    size_t written = 0;
    // offset grows only when a whole frame is left, so len - offset cannot wrap below zero.
    size_t offset = 0;
    // Whole frames, then perhaps a 2-byte silence descriptor (Annex B) at the end.
    while (len - offset >= G729Adapter::kFrameBytes) {
        if (written + G729Adapter::kFrameSamples > capacity)
            return -1;
        int16_t speech_type = 0;
        const int n = codec_.decode_frame(payload + offset, G729Adapter::kFrameBytes, out + written, &speech_type);
        if (n < 0)
            return -1;
        written += static_cast<size_t>(n);
        offset += G729Adapter::kFrameBytes;
    }
    // A 22-byte payload decodes two frames and leaves 2 bytes, which are accepted but add no
    // samples; a remainder of 5 fails the packet.
    const size_t rest = len - offset;
    if (rest != 0 && rest != G729Adapter::kSidBytes)
        return -1;
    return static_cast<int>(written);
}

int AcmG729::do_decode_erased(int16_t* out, size_t capacity)
{
    if (capacity < G729Adapter::kFrameSamples)
        return -1;
    return codec_.decode_erased(out);
}

int AcmG729::do_set_payload_len(int samples)
{
    // Allows multiples of 80 up to 480, that is one to six frames per packet.
    if (samples <= 0 || samples % static_cast<int>(G729Adapter::kFrameSamples) != 0 || samples > 480)
        return -1;
    frame_size_ = samples;
    return 0;
}

int AcmG729::do_get_payload_len(int* samples)
{
    *samples = frame_size_;
    return 0;
}
