/*
 * Converts between 16-bit samples and G.711 codes, one byte per sample and channel, with no state
 * carried from one packet to the next.
 */
#include "engine/media/acm_pcm.h"

#include "engine/media/g711.h"

acm_pcm::acm_pcm(const codec_inst& inst, bool alaw) : acm_codec(inst), alaw_(alaw) {}

int acm_pcm::do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    // Any channel count other than 2 is handled as mono.
    const size_t channels = inst_.channels == 2 ? 2 : 1;
    if (samples * channels > capacity)
        return -1;
    // The engine's audio is mono: a two-channel payload carries it on both channels.
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t code = alaw_ ? g711_linear_to_alaw(pcm[i]) : g711_linear_to_ulaw(pcm[i]);
        for (size_t c = 0; c < channels; ++c)
            out[i * channels + c] = code;
    }
    return static_cast<int>(samples * channels);
}

int acm_pcm::do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity)
{
    if (!payload)
        return -1;
    const size_t channels = inst_.channels == 2 ? 2 : 1;
    // An odd last byte of a two-channel payload is dropped: 5 bytes give 2 samples.
    const size_t samples = len / channels;
    if (samples > capacity)
        return -1;
    for (size_t i = 0; i < samples; ++i) {
        int sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            const uint8_t code = payload[i * channels + c];
            sum += alaw_ ? g711_alaw_to_linear(code) : g711_ulaw_to_linear(code);
        }
        // Averages the channels: 1000 and -2000 give -500. The divisor is cast to int because
        // dividing by a size_t would turn a negative sum into a huge unsigned value.
        out[i] = static_cast<int16_t>(sum / static_cast<int>(channels));
    }
    return static_cast<int>(samples);
}
