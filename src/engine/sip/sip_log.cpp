#include "engine/sip/sip_log.h"

#include <osipparser2/osip_port.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
sip_log_handler g_handler = nullptr;
void* g_user = nullptr;
std::atomic<unsigned> g_mask{SIP_LOG_DEFAULT_MASK};

void osip_trace_bridge(const char*, int, osip_trace_level_t level, const char* format, va_list ap)
{
    int ours = SIP_LOG_DEBUG;
    switch (level) {
    case OSIP_FATAL: ours = SIP_LOG_FATAL; break;
    case OSIP_BUG:
    case OSIP_ERROR: ours = SIP_LOG_ERROR; break;
    case OSIP_WARNING: ours = SIP_LOG_WARNING; break;
    case OSIP_INFO1:
    case OSIP_INFO2:
    case OSIP_INFO3:
    case OSIP_INFO4: ours = SIP_LOG_MESSAGE; break;
    default: break;
    }
    sip_logv(ours, format, ap);
}

} // namespace

void sip_log_set_handler(sip_log_handler handler, void* user)
{
    std::lock_guard lock(g_mutex);
    g_handler = handler;
    g_user = user;
}

void sip_log_set_mask(unsigned mask) { g_mask = mask; }
unsigned sip_log_get_mask() { return g_mask; }

bool sip_log_enabled(int level)
{
    std::lock_guard lock(g_mutex);
    return g_handler != nullptr && (g_mask & static_cast<unsigned>(level)) != 0;
}

void sip_logv(int level, const char* format, va_list ap)
{
    if (!sip_log_enabled(level) || format == nullptr)
        return;
    char line[2048];
    std::vsnprintf(line, sizeof line, format, ap);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    std::lock_guard lock(g_mutex);
    if (g_handler != nullptr)
        g_handler(level, line, g_user);
}

void sip_log(int level, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    sip_logv(level, format, ap);
    va_end(ap);
}

void sip_log_bridge_osip()
{
    static std::once_flag once;
    std::call_once(once, [] {
        osip_trace_initialize_func(OSIP_FATAL, osip_trace_bridge);
        for (int l = OSIP_FATAL; l < END_TRACE_LEVEL; ++l)
            osip_trace_enable_level(static_cast<osip_trace_level_t>(l));
    });
}
