#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The SILK SDK is not on this system. Its adapter works over this backend; a build
// that has the SDK installs one, and without it SILK reports itself unavailable rather
// than send anything else under its name.
struct silk_encoder_control {
    int api_sample_rate = 8000;
    int max_internal_sample_rate = 8000;
    int packet_size = 160;
    int bit_rate = 16000;
    int packet_loss_percentage = 0;
    int complexity = 0;
    int use_inband_fec = 0;
    int use_dtx = 0;
};

struct silk_decoder_control {
    int api_sample_rate = 0;
    int frame_size = 0;
    int frames_per_packet = 0;
    int more_internal_decoder_frames = 0;
    int in_band_fec_offset = 0;
};

class silk_backend {
public:
    virtual ~silk_backend() = default;
    virtual size_t encoder_size() = 0;
    virtual size_t decoder_size() = 0;
    virtual int init_encoder(void* state, silk_encoder_control& control) = 0;
    virtual int init_decoder(void* state) = 0;
    // Returns 0 and the byte count in `bytes`, or an SDK error.
    virtual int encode(void* state, const silk_encoder_control& control, const int16_t* pcm, int samples,
                       uint8_t* out, int16_t* bytes) = 0;
    // One internal frame per call; sets `more_internal_decoder_frames` while more remain.
    virtual int decode(void* state, silk_decoder_control& control, int lost, const uint8_t* data, int len,
                       int16_t* out, int16_t* samples) = 0;
};

// Installs the process's SILK backend (null removes it). Not thread-safe against codecs
// being created at the same moment: install at start-up.
void silk_backend_install(std::shared_ptr<silk_backend> backend);
std::shared_ptr<silk_backend> silk_backend_current();
bool silk_available();

class SilkCodecInterface {
public:
    static constexpr int kMaxOutputBytes = 5120;
    static constexpr int kMaxDecodedSamples = 960 * 5;

    explicit SilkCodecInterface(std::shared_ptr<silk_backend> backend);
    ~SilkCodecInterface();
    SilkCodecInterface(const SilkCodecInterface&) = delete;
    SilkCodecInterface& operator=(const SilkCodecInterface&) = delete;

    int create_encoder();
    int create_decoder();
    void free_encoder();
    void free_decoder();
    int init_encoder(bool dtx);  // the DTX argument is ignored: SILK runs without it
    int init_decoder();
    int set_bitrate(int rate);
    int bitrate() const { return enc_control_.bit_rate; }
    int set_packet_size(int samples);
    int packet_size() const { return enc_control_.packet_size; }
    int encode(const int16_t* pcm, int samples, uint8_t* out);  // bytes or -1
    // All internal frames of one packet; total samples, or -1.
    int decode(const uint8_t* data, size_t len, int16_t* out, size_t out_capacity, int16_t* speech_type);
    int decode_erased(int16_t* out, size_t out_capacity);
    static int conceal() { return 0; }
    bool has_encoder() const { return encoder_ != nullptr; }

private:
    std::shared_ptr<silk_backend> backend_;
    std::unique_ptr<uint8_t[]> encoder_;
    std::unique_ptr<uint8_t[]> decoder_;
    silk_encoder_control enc_control_;
    silk_decoder_control dec_control_;
};
