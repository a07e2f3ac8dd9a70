#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// RFC 3389 comfort noise: a silence descriptor is the noise level in -dBov (0..127)
// followed by reflection coefficients of a spectral model, one byte each.
constexpr int kComfortNoiseOrder = 8;

// Builds the descriptor of a stretch of background noise.
std::vector<uint8_t> cng_make_sid(const int16_t* pcm, size_t n, int order = kComfortNoiseOrder);

// Noise level of a descriptor in dBov (negative); 0 dBov for an empty one.
int cng_level_dbov(const uint8_t* sid, size_t len);

// Plays a descriptor out: noise at its level shaped by its coefficients. A new
// descriptor replaces the model; between descriptors the same noise goes on.
class cng_generator {
public:
    // False for a descriptor that is empty or longer than the model allows.
    bool update(const uint8_t* sid, size_t len);
    void generate(int16_t* out, size_t n);
    bool has_model() const { return has_model_; }

private:
    double gain_ = 0.0;
    std::vector<double> k_;
    std::vector<double> state_;
    uint32_t seed_ = 0x12345678u;
    bool has_model_ = false;
};
