/*
 * Wraps each codec operation in one lock: the public methods take codec_lock_, check the pointers
 * they are responsible for and forward to the matching do_ hook. The mutex is not recursive, so a
 * hook must use frame_size_ directly and never call a public locking method such as frame_size().
 * The hooks at the end are defaults for codecs with a fixed rate.
 */
#include "engine/media/acm_codec.h"

#include "engine/media/media_trace.h"

acm_codec::acm_codec(const codec_inst& inst) : inst_(inst), frame_size_(inst.pacsize) {}

acm_codec::~acm_codec() = default;

int acm_codec::init_encoder()
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    return do_init_encoder();
}

int acm_codec::init_decoder()
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    return do_init_decoder();
}

int acm_codec::encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    // The size must match the current packet length exactly; after a successful length change,
    // blocks of the old size are refused.
    if (!pcm || !out || samples != static_cast<size_t>(frame_size_))
        return -1;
    return do_encode(pcm, samples, out, capacity);
}

int acm_codec::decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    // Only the output pointer is checked here, so a null payload reaches the hook.
    std::lock_guard<std::mutex> lock(codec_lock_);
    if (!out)
        return -1;
    return do_decode(payload, len, out, capacity);
}

int acm_codec::decode_erased(int16_t* out, size_t capacity)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    if (!out)
        return -1;
    return do_decode_erased(out, capacity);
}

int acm_codec::SetBitRateSafe(int rate)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    return do_set_bitrate(rate);
}

int acm_codec::GetBitRateSafe(int* rate)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    if (!rate)
        return -1;
    return do_get_bitrate(rate);
}

int acm_codec::SetPayloadLenSafe(int samples)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    return do_set_payload_len(samples);
}

int acm_codec::GetPayloadLenSafe(int* samples)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    if (!samples)
        return -1;
    return do_get_payload_len(samples);
}

void acm_codec::set_octet_aligned(bool on)
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    do_set_octet_aligned(on);
}

int acm_codec::frame_size() const
{
    std::lock_guard<std::mutex> lock(codec_lock_);
    return frame_size_;
}

int acm_codec::do_set_bitrate(int rate)
{
    // A fixed-rate codec accepts just the rate it was configured with, as a harmless no-op.
    if (rate == inst_.rate)
        return 0;
    media_trace(kTraceWarning, "SetBitRateSafe: rate value is not acceptable");
    return -1;
}

int acm_codec::do_get_bitrate(int* rate)
{
    *rate = inst_.rate;
    return 0;
}
