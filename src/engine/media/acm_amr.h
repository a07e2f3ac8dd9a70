#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/amr_codec_interface.h"

// AMR-NB in the octet-aligned RTP payload (RFC 4867): a mode-request byte, one
// table-of-contents byte per frame, then the frames' bits. A frame's ToC byte is its
// storage-format header with the follow bit on all but the last.
class AcmAmr final : public acm_codec {
public:
    explicit AcmAmr(const codec_inst& inst);
    bool engine_dtx() const override { return true; }
    int mode() const { return mode_; }

protected:
    int do_init_encoder() override;
    int do_init_decoder() override;
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;
    int do_decode_erased(int16_t* out, size_t capacity) override;
    int do_set_bitrate(int rate) override;
    int do_get_bitrate(int* rate) override;

private:
    AmrCodecInterface codec_;
    int mode_ = 7;
};
