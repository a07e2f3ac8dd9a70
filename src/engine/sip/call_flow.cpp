#include "engine/sip/call_flow.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
char g_buffer[CALL_FLOW_BUFFER_SIZE + 1];
int g_position = 0;

} // namespace

void call_flow_append(const char* text)
{
    if (text == nullptr)
        return;
    // An entry longer than the ladder itself is cut so that it always fits.
    int n = static_cast<int>(strnlen(text, CALL_FLOW_WRAP_AT - 1));
    std::lock_guard lock(g_mutex);
    if (g_position + n >= CALL_FLOW_WRAP_AT)
        g_position = 0; // older bytes after the new entry remain until overwritten
    std::memcpy(g_buffer + g_position, text, static_cast<size_t>(n));
    g_position += n;
}

void call_flow_reset()
{
    std::lock_guard lock(g_mutex);
    std::memset(g_buffer, 0, sizeof g_buffer);
    g_position = 0;
}

std::string call_flow_text()
{
    std::lock_guard lock(g_mutex);
    return std::string(g_buffer, strnlen(g_buffer, CALL_FLOW_BUFFER_SIZE));
}
