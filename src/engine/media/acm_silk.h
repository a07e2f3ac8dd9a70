/*
 * Declares the SILK codec as a thin layer over codec_, which receives the shared backend at
 * construction. Unlike the base class defaults, it lets both the bit rate and the packet length
 * change while in use.
 */
#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/silk_codec_interface.h"

#include <memory>

// SILK over the installed backend. Creation fails (see codec_db) when none is installed.
class AcmSilk final : public acm_codec {
public:
    AcmSilk(const codec_inst& inst, std::shared_ptr<silk_backend> backend);
    bool engine_dtx() const override { return true; }

protected:
    int do_init_encoder() override;
    int do_init_decoder() override;
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;
    int do_decode_erased(int16_t* out, size_t capacity) override;
    // Needs an existing encoder, so a rate set before do_init_encoder() is refused.
    int do_set_bitrate(int rate) override;
    int do_get_bitrate(int* rate) override;
    int do_set_payload_len(int samples) override;
    int do_get_payload_len(int* samples) override;

private:
    SilkCodecInterface codec_;
};
