// Values a party off the media path must not guess (the RTP sending side's first
// sequence number and timestamp) come from the system's random source.
#pragma once

#include <cstdint>

uint32_t media_random_u32();
