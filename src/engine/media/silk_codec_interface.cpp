/*
 * Holds the process's one SILK backend behind a mutex and wraps a backend for a single codec. The
 * wrapper owns raw state memory of the size the backend asks for, and the control structs that go
 * with it. The order is create, init, then encode or decode; without a backend create fails, and
 * the later init and coding calls fail for want of state. A codec keeps the backend it was built
 * with, so a later install does not change it.
 */
#include "engine/media/silk_codec_interface.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex backend_mutex;
std::shared_ptr<silk_backend> installed_backend;
constexpr int kApiRate = 8000;
constexpr int kSamplesPer20Ms = kApiRate / 50;
}  // namespace

void silk_backend_install(std::shared_ptr<silk_backend> backend)
{
    std::lock_guard<std::mutex> lock(backend_mutex);
    installed_backend = std::move(backend);
}

std::shared_ptr<silk_backend> silk_backend_current()
{
    std::lock_guard<std::mutex> lock(backend_mutex);
    // The copy is made under the lock and shares ownership, so the backend outlives a replacement
    // while the caller holds it.
    return installed_backend;
}

bool silk_available()
{
    return silk_backend_current() != nullptr;
}

SilkCodecInterface::SilkCodecInterface(std::shared_ptr<silk_backend> backend) : backend_(std::move(backend)) {}

SilkCodecInterface::~SilkCodecInterface() = default;

int SilkCodecInterface::create_encoder()
{
    if (!backend_)
        return -1;
    // The trailing parentheses zero the memory; an earlier encoder state is freed here.
    encoder_.reset(new uint8_t[backend_->encoder_size()]());
    return 0;
}

int SilkCodecInterface::create_decoder()
{
    if (!backend_)
        return -1;
    decoder_.reset(new uint8_t[backend_->decoder_size()]());
    // Clearing the control makes the next init_decoder() set up the new memory instead of taking
    // it for ready.
    dec_control_ = silk_decoder_control{};
    return 0;
}

void SilkCodecInterface::free_encoder()
{
    encoder_.reset();
}

void SilkCodecInterface::free_decoder()
{
    decoder_.reset();
}

int SilkCodecInterface::init_encoder(bool)
{
    if (!encoder_)
        return -1;
    silk_encoder_control control;
    if (backend_->init_encoder(encoder_.get(), control) != 0)
        return -1;
    // Whatever the backend wrote went into a local control, and the defaults are put back here, so
    // a bitrate or packet size must be set after this call to last.
    enc_control_ = silk_encoder_control{};  // 8000 Hz, 160 samples, 16000 bit/s, no FEC, no DTX
    return 0;
}

int SilkCodecInterface::init_decoder()
{
    if (!decoder_)
        return -1;
    // A decoder already set up for this rate keeps its state.
    if (dec_control_.api_sample_rate == kApiRate && dec_control_.frames_per_packet == 1)
        return 0;
    if (backend_->init_decoder(decoder_.get()) != 0)
        return -1;
    // Set only after the backend succeeded, so a failed init is tried in full the next time.
    dec_control_.api_sample_rate = kApiRate;
    dec_control_.frames_per_packet = 1;
    return 0;
}

int SilkCodecInterface::set_bitrate(int rate)
{
    enc_control_.bit_rate = rate;
    return 0;
}

int SilkCodecInterface::set_packet_size(int samples)
{
    // Takes 160, 320, 480, 640 or 800 samples (20 to 100 ms); 240 is refused and the old size
    // stays.
    if (samples <= 0 || samples % kSamplesPer20Ms != 0 || samples > 5 * kSamplesPer20Ms)
        return -1;
    enc_control_.packet_size = samples;
    return 0;
}

int SilkCodecInterface::encode(const int16_t* pcm, int samples, uint8_t* out)
{
    if (!encoder_ || !pcm || !out || samples <= 0)
        return -1;
    // Goes in as 5120 and comes back as the byte count. The size of `out` is not passed, so the
    // caller must provide kMaxOutputBytes.
    int16_t bytes = kMaxOutputBytes;
    if (backend_->encode(encoder_.get(), enc_control_, pcm, samples, out, &bytes) != 0)
        return -1;
    return bytes;
}

int SilkCodecInterface::decode(const uint8_t* data, size_t len, int16_t* out, size_t out_capacity,
                               int16_t* speech_type)
{
    if (speech_type)
        *speech_type = 1;
    if (!decoder_ || !data || !out || len == 0 || len > kMaxOutputBytes)
        return -1;
    size_t total = 0;
    // The same packet is handed over each round and the decoder gives its next internal frame:
    // three of 160 samples make a total of 480.
    do {
        int16_t samples = 0;
        int16_t frame[kMaxDecodedSamples];
        if (backend_->decode(decoder_.get(), dec_control_, 0, data, static_cast<int>(len), frame, &samples) != 0)
            return -1;
        // Checked before the copy, so `out` is not overrun; on -1 it may already hold earlier
        // frames of the packet.
        if (samples < 0 || total + static_cast<size_t>(samples) > out_capacity)
            return -1;
        std::copy(frame, frame + samples, out + total);
        total += static_cast<size_t>(samples);
    } while (dec_control_.more_internal_decoder_frames);
    return static_cast<int>(total);
}

int SilkCodecInterface::decode_erased(int16_t* out, size_t out_capacity)
{
    if (!decoder_ || !out)
        return -1;
    int16_t samples = 0;
    int16_t frame[kMaxDecodedSamples];
    if (backend_->decode(decoder_.get(), dec_control_, 1, nullptr, 0, frame, &samples) != 0 || samples < 0
        || static_cast<size_t>(samples) > out_capacity)
        return -1;
    std::copy(frame, frame + samples, out);
    return samples;
}
