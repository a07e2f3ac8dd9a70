#pragma once

#include <cstddef>
#include <cstdint>

// ITU-T G.711 mu-law and A-law, one byte per sample. Written here so that the two
// payloads every peer understands need no library.
uint8_t g711_linear_to_ulaw(int16_t sample);
int16_t g711_ulaw_to_linear(uint8_t code);
uint8_t g711_linear_to_alaw(int16_t sample);
int16_t g711_alaw_to_linear(uint8_t code);

void g711_encode_ulaw(const int16_t* in, size_t n, uint8_t* out);
void g711_decode_ulaw(const uint8_t* in, size_t n, int16_t* out);
void g711_encode_alaw(const int16_t* in, size_t n, uint8_t* out);
void g711_decode_alaw(const uint8_t* in, size_t n, int16_t* out);
