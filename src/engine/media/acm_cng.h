#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/comfort_noise.h"

// Comfort noise (RFC 3389) at 8000, 16000 or 32000 Hz. Encoding makes a silence
// descriptor; decoding takes a descriptor in and yields no audio of its own: the
// channel plays generate() until speech returns.
class acm_cng final : public acm_codec {
public:
    explicit acm_cng(const codec_inst& inst) : acm_codec(inst) {}
    void generate(int16_t* out, size_t n) { generator_.generate(out, n); }

protected:
    int do_init_encoder() override { return 0; }
    int do_init_decoder() override { return 0; }
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;

private:
    cng_generator generator_;
};

// Received telephone events become tones in the channel's audio.
class acm_dtmf_playout final : public acm_codec {
public:
    explicit acm_dtmf_playout(const codec_inst& inst) : acm_codec(inst) {}

protected:
    int do_init_encoder() override { return -1; }
    int do_init_decoder() override { return 0; }
    int do_encode(const int16_t*, size_t, uint8_t*, size_t) override { return -1; }
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;
};
