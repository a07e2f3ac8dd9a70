#include "engine/media/media_random.h"

#include <sys/random.h>

#include <random>

uint32_t media_random_u32()
{
    uint32_t v = 0;
    if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v))
        return v;
    // getrandom only fails before the kernel's pool is ready or on a very old kernel.
    static thread_local std::random_device device;
    return device();
}
