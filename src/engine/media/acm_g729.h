/*
 * Adapts the G.729 block codec to the common codec interface, whose public methods call these
 * overrides with the lock held. The bit-rate setter is inherited, so only the configured rate is
 * accepted.
 */
#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/g729_adapter.h"

// G.729: a packet is the concatenation of 10-byte frames, one per 80 samples.
class AcmG729 final : public acm_codec {
public:
    explicit AcmG729(const codec_inst& inst);
    bool engine_dtx() const override { return true; }

protected:
    int do_init_encoder() override;
    int do_init_decoder() override;
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;
    int do_decode_erased(int16_t* out, size_t capacity) override;
    // Reports success without writing the rate, so the caller's variable keeps its value.
    int do_get_bitrate(int*) override { return 0; }
    int do_set_payload_len(int samples) override;
    int do_get_payload_len(int* samples) override;

private:
    G729Adapter codec_;
};
