// Identifiers that peers must not guess (Call-IDs, tags, branches, cnonces) and the
// random port draws come from the system's random source, never a time-seeded one.
#pragma once

#include <cstdint>
#include <string>

uint32_t sip_random_u32();
// `length` lower-case hex digits.
std::string sip_random_hex(int length);
