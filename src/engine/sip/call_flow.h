// The call-flow ladder: a process-wide 3000-byte text of short entries, one per SIP
// message sent or received, that the engine hands to the application when a call or
// registration fails. Appends and resets are serialised by the ladder's own lock.
#pragma once

#include <string>

constexpr int CALL_FLOW_BUFFER_SIZE = 3000;
// An entry that would reach this offset is written at the start instead.
constexpr int CALL_FLOW_WRAP_AT = 2995;

void call_flow_append(const char* text);
// Zeroes all 3000 bytes and moves the write position to the start.
void call_flow_reset();
// The ladder as it reads: its bytes up to the first NUL.
std::string call_flow_text();
