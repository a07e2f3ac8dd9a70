/*
 * Makes silence descriptors from audio and takes in received noise and telephone-event payloads,
 * whose decoding returns 0 samples and leaves the output buffer untouched.
 */
#include "engine/media/acm_cng.h"

#include "engine/media/telephone_event.h"

#include <algorithm>

int acm_cng::do_encode(const int16_t* pcm, size_t samples, uint8_t* out, size_t capacity)
{
    const auto sid = cng_make_sid(pcm, samples);
    if (sid.size() > capacity)
        return -1;
    std::copy(sid.begin(), sid.end(), out);
    return static_cast<int>(sid.size());
}

int acm_cng::do_decode(const uint8_t* payload, size_t len, int16_t*, size_t)
{
    // Feeds the same generator that generate() later draws from.
    return generator_.update(payload, len) ? 0 : -1;
}

int acm_dtmf_playout::do_decode(const uint8_t* payload, size_t len, int16_t*, size_t)
{
    return telephone_event_read(payload, len) ? 0 : -1;
}
