#pragma once

#include <cstddef>
#include <cstdint>

struct bcg729EncoderChannelContextStruct_struct;
struct bcg729DecoderChannelContextStruct_struct;

// G.729 Annex A over bcg729: 80 samples (10 ms) to one 10-byte frame. Every adapter
// keeps its own encoder and decoder, so two calls or two engines never share state;
// the error codes stay those callers expect of a single codec.
class G729Adapter {
public:
    enum : int {
        kErrEncoderOpen = -2001,
        kErrEncoderMemory = -2002,
        kErrNoEncoder = -2003,
        kErrEncoderLength = -2004,
        kErrEncoderInit = -2100,
        kErrDecoderOpen = -1001,
        kErrDecoderMemory = -1002,
        kErrNoDecoder = -1003,
        kErrDecoderLength = -1004,
        kErrDecoderInit = -1100,
    };
    static constexpr size_t kFrameSamples = 80;
    static constexpr size_t kFrameBytes = 10;
    static constexpr size_t kSidBytes = 2;

    G729Adapter() = default;
    ~G729Adapter();
    G729Adapter(const G729Adapter&) = delete;
    G729Adapter& operator=(const G729Adapter&) = delete;

    // The codec's own face: 0 or -1, the reason in the direction's last error.
    int open_encoder();
    int encode(const int16_t* pcm, size_t samples, uint8_t* out);  // bytes or -1
    int close_encoder();
    int open_decoder();
    int decode(const uint8_t* frame, size_t len, int16_t* out);  // samples or -1
    // The decoder's erasure path: 80 samples that continue the last good frames.
    int decode_erased(int16_t* out);
    int close_decoder();
    int encoder_error() const { return encoder_error_; }
    int decoder_error() const { return decoder_error_; }

    // What the codec wrapper calls.
    int init_encoder();  // opens, ignoring "already open"
    int init_decoder();
    int encode_block(const int16_t* pcm80, uint8_t* out10);  // 10, or -1
    // 2 bytes (a silence descriptor): 0 samples; a whole frame: 80; anything shorter
    // than a frame is refused rather than read past its end.
    int decode_frame(const uint8_t* data, size_t len, int16_t* out80, int16_t* speech_type);
    static int conceal() { return 0; }

private:
    bcg729EncoderChannelContextStruct_struct* encoder_ = nullptr;
    bcg729DecoderChannelContextStruct_struct* decoder_ = nullptr;
    int encoder_error_ = 0;
    int decoder_error_ = 0;
};
