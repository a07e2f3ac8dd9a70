#pragma once

#include "engine/media/codec_inst.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

// One codec of the audio coding module: encodes a packet of `frame_size()` samples and
// decodes payloads. Every operation runs under the codec's own lock, since the bit-rate
// and packet-length requests come from other threads than the audio.
class acm_codec {
public:
    explicit acm_codec(const codec_inst& inst);
    virtual ~acm_codec();
    acm_codec(const acm_codec&) = delete;
    acm_codec& operator=(const acm_codec&) = delete;

    int init_encoder();
    int init_decoder();
    // Encodes exactly frame_size() samples; bytes written, or -1.
    int encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity);
    // Decodes one payload; samples written (0 for payloads that carry no audio), or -1.
    int decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity);
    // Audio for a lost packet through the decoder's erasure path; samples, or 0 when the
    // codec has none (the channel then fades out the last audio).
    int decode_erased(int16_t* out, size_t capacity);

    int SetBitRateSafe(int rate);
    int GetBitRateSafe(int* rate);
    int SetPayloadLenSafe(int samples);
    int GetPayloadLenSafe(int* samples);

    int frame_size() const;
    const codec_inst& inst() const { return inst_; }
    // Silence of this codec goes out as comfort noise chosen by the engine's detector.
    virtual bool engine_dtx() const { return false; }
    // The payload form the session negotiated, for codecs that have two (AMR's
    // "octet-align"); the others have one and ignore it.
    void set_octet_aligned(bool on);

protected:
    virtual int do_init_encoder() = 0;
    virtual int do_init_decoder() = 0;
    virtual int do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity) = 0;
    virtual int do_decode(const uint8_t* payload, size_t len, int16_t* out, size_t capacity) = 0;
    virtual int do_decode_erased(int16_t*, size_t) { return 0; }
    virtual int do_set_bitrate(int rate);
    virtual int do_get_bitrate(int* rate);
    virtual int do_set_payload_len(int) { return -1; }
    virtual int do_get_payload_len(int*) { return -1; }
    virtual void do_set_octet_aligned(bool) {}

    codec_inst inst_;
    int frame_size_;

private:
    mutable std::mutex codec_lock_;
};
