#pragma once

#include <cmath>

// The Kaiser window's pieces for the filters of the rate converters.

// The zeroth-order modified Bessel function, by its series (to well below float precision).
inline double bessel_i0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// The window at `x` (-1 to 1 across the filter) for the shape `beta`.
inline double kaiser_window(double x, double beta)
{
    return bessel_i0(beta * std::sqrt(1.0 - x * x)) / bessel_i0(beta);
}
