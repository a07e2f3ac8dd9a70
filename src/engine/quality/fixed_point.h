#ifndef PAVO_ENGINE_FIXED_POINT_H
#define PAVO_ENGINE_FIXED_POINT_H

/* 32-bit saturating fixed-point operators after the ITU-T basic operators. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t L_add(int32_t a, int32_t b);
int32_t L_sub(int32_t a, int32_t b);
int32_t L_shl(int32_t a, int16_t n); /* negative n shifts right */
int32_t L_shr(int32_t a, int16_t n);
/* a x b >> 14 for Q14 values, saturated. */
int32_t L_mult_q14(int32_t a, int32_t b);
/* Leading sign bits of a (0 for 0). */
int16_t norm_l(int32_t a);
/* a / b as a Q14 ratio (a x 16384 / b), computed by normalised long division. For negative
 * input or a zero divisor it prints "ERROR: Invalid input into L_divide!" and returns 0. */
int32_t L_divide(int32_t num, int32_t den);

#ifdef __cplusplus
}
#endif

#endif
