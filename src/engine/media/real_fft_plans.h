#pragma once

#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <mutex>

// A forward and an inverse real transform of n points. FFTW's planner is not thread-safe, so
// every plan of the engine is made here, one at a time; executing a plan on arrays of one's own
// is safe from any thread. Plans are unaligned, so callers may pass any float arrays; the
// inverse may overwrite its input.
struct real_fft_plans {
    fftwf_plan forward = nullptr, inverse = nullptr;
};

inline real_fft_plans make_real_fft_plans(size_t n)
{
    static std::mutex planner;
    std::lock_guard hold(planner);
    real_fft_plans p;
    float* t = fftwf_alloc_real(n);
    fftwf_complex* f = fftwf_alloc_complex(n / 2 + 1);
    p.forward = fftwf_plan_dft_r2c_1d(int(n), t, f, FFTW_ESTIMATE | FFTW_UNALIGNED);
    p.inverse = fftwf_plan_dft_c2r_1d(int(n), f, t, FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_DESTROY_INPUT);
    fftwf_free(t);
    fftwf_free(f);
    return p;
}

// The echo control's 20 ms frames at 8000 Hz (the linear stage's and the suppressor's): their
// transforms and their periodic square-root Hann window, whose square's halves add up to one.
struct echo_frame_plans : real_fft_plans {
    static constexpr size_t kPoints = 160;
    float window[kPoints] = {};
};

inline const echo_frame_plans& echo_frame_transforms()
{
    static const echo_frame_plans p = [] {
        echo_frame_plans made;
        static_cast<real_fft_plans&>(made) = make_real_fft_plans(echo_frame_plans::kPoints);
        for (size_t i = 0; i < echo_frame_plans::kPoints; ++i)
            made.window[i] =
                float(std::sqrt(0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(echo_frame_plans::kPoints))));
        return made;
    }();
    return p;
}
