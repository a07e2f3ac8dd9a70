#pragma once

#include "engine/media/acm_codec.h"

#include <vector>

// G.711 mu-law ("PCMU") or A-law ("PCMA"), mono or two interleaved channels.
class acm_pcm final : public acm_codec {
public:
    acm_pcm(const codec_inst& inst, bool alaw);

protected:
    int do_init_encoder() override { return 0; }
    int do_init_decoder() override { return 0; }
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;

private:
    bool alaw_;
};
