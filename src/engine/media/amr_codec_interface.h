#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// AMR-NB over opencore-amrnb, in the storage format: one header byte (frame type in
// bits 6-3, quality in bit 2) followed by the frame's bits. Carries the 3GPP homing
// rules: an encoder homing frame resets the encoder after it is coded, and a decoder
// homing frame following another one plays the homing pattern instead of being decoded.
class AmrCodecInterface {
public:
    static constexpr size_t kFrameSamples = 160;
    static constexpr int16_t kHomingSample = 0x0008;
    static constexpr size_t kMaxFrameBytes = 32;

    AmrCodecInterface() = default;
    ~AmrCodecInterface();
    AmrCodecInterface(const AmrCodecInterface&) = delete;
    AmrCodecInterface& operator=(const AmrCodecInterface&) = delete;

    int create_encoder();  // 0, or -1 when the codec cannot be set up
    int create_decoder();
    int init_encoder(bool dtx);
    int init_decoder();
    void free_encoder();
    void free_decoder();

    // One 160-sample frame in mode 0 (4.75) to 7 (12.2); the storage-format bytes.
    int encode(const int16_t* pcm, uint8_t* out, int mode);
    // Samples (160), 0 for no frame, -1 for a frame whose length does not fit its type.
    int decode(const uint8_t* frame, size_t len, int16_t* out);
    // The decoder's erasure path for a lost frame: 160 samples.
    int decode_erased(int16_t* out);
    static int conceal() { return 0; }

    // Storage-format size (header included) of a frame type; 0 for an unknown type.
    static size_t frame_size(int frame_type);
    static int bitrate_of_mode(int mode);  // -1 outside 0..7
    static int mode_of_bitrate(int rate);  // -1 for a rate AMR-NB does not have
    bool has_encoder() const { return encoder_ != nullptr; }

private:
    bool is_decoder_homing_frame(const uint8_t* frame, size_t len) const;

    void* encoder_ = nullptr;
    void* decoder_ = nullptr;
    bool dtx_ = false;
    // Per decoder (not per process), so that two calls cannot disturb each other.
    bool previous_was_homing_ = false;
};
