#pragma once

#include "engine/media/acm_codec.h"
#include "engine/media/amr_codec_interface.h"

// AMR-NB in its RTP payload (RFC 4867), in either of its two forms as the session
// negotiated ("octet-align=1" or not): bandwidth-efficient, a 4-bit mode request, 6-bit
// table-of-contents entries and the frames' bits packed without gaps; octet-aligned, a
// mode-request byte, one table-of-contents byte per frame, then each frame's bits from
// a byte boundary. Both directions use the one form. Without the parameter the payload
// is bandwidth-efficient, as the RFC says.
class AcmAmr final : public acm_codec {
public:
    explicit AcmAmr(const codec_inst& inst);
    bool engine_dtx() const override { return true; }
    int mode() const { return mode_; }
    bool octet_aligned() const { return octet_aligned_; }

protected:
    int do_init_encoder() override;
    int do_init_decoder() override;
    int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) override;
    int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) override;
    int do_decode_erased(int16_t* out, size_t capacity) override;
    int do_set_bitrate(int rate) override;
    int do_get_bitrate(int* rate) override;
    void do_set_octet_aligned(bool on) override;

private:
    int encode_octet_aligned(const uint8_t (*frames)[AmrCodecInterface::kMaxFrameBytes + 1], const int* sizes,
                             size_t count, uint8_t* out, size_t capacity) const;
    int encode_bandwidth_efficient(const uint8_t (*frames)[AmrCodecInterface::kMaxFrameBytes + 1], const int* sizes,
                                   size_t count, uint8_t* out, size_t capacity) const;
    int decode_frames(const uint8_t* payload, size_t len, int16_t* out, size_t capacity);

    AmrCodecInterface codec_;
    int mode_ = 7;
    bool octet_aligned_ = false;
};
