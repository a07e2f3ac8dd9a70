/*
 * Does 32-bit arithmetic in 64 bits and clips the result to the int32_t range, so overflow gives
 * the nearest limit instead of wrapping. L_divide builds a Q14 quotient from operands that norm_l
 * lets it scale to the same range.
 */
#include "engine/quality/fixed_point.h"

#include <stdio.h>

static int32_t saturate(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

int32_t L_add(int32_t a, int32_t b) { return saturate((int64_t)a + b); }
int32_t L_sub(int32_t a, int32_t b) { return saturate((int64_t)a - b); }

int32_t L_shl(int32_t a, int16_t n)
{
    if (n < 0)
        return L_shr(a, (int16_t)-n);
    /* A shift of 31 already takes every nonzero a to a limit, so larger counts are cut to it. */
    if (n > 31)
        n = 31;
    return saturate((int64_t)a * ((int64_t)1 << n));
}

int32_t L_shr(int32_t a, int16_t n)
{
    if (n < 0)
        return L_shl(a, (int16_t)-n);
    if (n > 31)
        return a < 0 ? -1 : 0;
    return a >> n;
}

int32_t L_mult_q14(int32_t a, int32_t b) { return saturate(((int64_t)a * b) >> 14); }

int16_t norm_l(int32_t a)
{
    if (a == 0)
        return 0;
    /* ~(-1) is 0, which would never set bit 30 and would loop forever. */
    if (a == -1)
        return 31;
    uint32_t u = a < 0 ? ~(uint32_t)a : (uint32_t)a;
    int16_t n = 0;
    while (!(u & 0x40000000u)) {
        u <<= 1;
        ++n;
    }
    return n;
}

int32_t L_divide(int32_t num, int32_t den)
{
    if (num < 0 || den <= 0) {
        printf("ERROR: Invalid input into L_divide!\n");
        return 0;
    }
    if (num == 0)
        return 0;
    /* Normalise both operands, divide the mantissas bit by bit, then undo the shifts. */
    const int16_t nn = norm_l(num), nd = norm_l(den);
    /* Both now lie in [2^30, 2^31), so one subtraction per step is enough. For 3 / 2, both shifts
       are 29, exp is 14, q is 1.5 x 2^30 and the result is 24576. */
    uint32_t a = (uint32_t)num << nn, b = (uint32_t)den << nd;
    int exp = 14 + nd - nn; /* result = (a / b) x 2^exp */
    uint64_t q = 0;
    uint64_t rem = a;
    for (int i = 0; i < 31; ++i) { /* 31 fraction bits of a / b (a / b < 2) */
        q <<= 1;
        if (rem >= b) {
            rem -= b;
            q |= 1;
        }
        rem <<= 1;
    }
    /* q = (a / b) x 2^30 */
    int shift = exp - 30;
    int64_t r;
    if (shift >= 0)
        r = shift > 32 ? INT64_MAX : (int64_t)(q << shift);
    else
        r = -shift > 63 ? 0 : (int64_t)(q >> -shift);
    return saturate(r);
}
