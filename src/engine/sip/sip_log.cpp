/*
 * Passes log lines from the stack and from oSIP2 to a single installed handler, and strips
 * credentials from message text meant for the log. Both sip_log and the oSIP2 bridge end in
 * sip_logv, which filters by mask, formats, trims and calls the handler. The handler and its user
 * pointer are shared under one mutex, while the mask is atomic. sip_log_redact stands apart:
 * callers apply it to the text themselves.
 */
#include "engine/sip/sip_log.h"

#include <cctype>

#include <osipparser2/osip_port.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Guards g_handler and g_user as a pair and is held while the handler runs. It is not recursive,
// so a handler must not log, query sip_log_enabled or replace itself.
std::mutex g_mutex;
sip_log_handler g_handler = nullptr;
void* g_user = nullptr;
std::atomic<unsigned> g_mask{SIP_LOG_DEFAULT_MASK};

void osip_trace_bridge(const char*, int, osip_trace_level_t level, const char* format, va_list ap)
{
    // Trace levels without a case of their own fall back to debug.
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

// Waits for a handler call in progress, so once this returns the previous handler is no longer
// running and its user data is no longer used.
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
    // Filtering comes first, so a suppressed line costs no formatting. The lock is released again
    // before the text is built.
    if (!sip_log_enabled(level) || format == nullptr)
        return;
    char line[2048];
    // Longer text is cut to 2047 characters plus the terminator.
    std::vsnprintf(line, sizeof line, format, ap);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    std::lock_guard lock(g_mutex);
    // Checked again because the handler may have been removed while the line was being formatted
    // without the lock.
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
        // Switches on each oSIP2 level, leaving the choice of what is shown to g_mask.
        for (int l = OSIP_FATAL; l < END_TRACE_LEVEL; ++l)
            osip_trace_enable_level(static_cast<osip_trace_level_t>(l));
    });
}

namespace {

// Only the text is lowered, so word must be given in lowercase. Running out of text counts as no
// match.
bool starts_with_nocase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i] != 0; ++i) {
        if (at + i >= text.size() || tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    }
    return true;
}

} // namespace

// Works line by line and copies other lines unchanged. For example, Authorization: Digest
// username="bob", realm="x" becomes Authorization: Digest username="bob", <hidden>.
std::string sip_log_redact(const char* message_text)
{
    if (message_text == nullptr)
        return {};
    std::string text = message_text;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The end includes the line feed; a last line without one ends at the text's end.
        end = end == std::string::npos ? text.size() : end + 1;
        const bool secret = starts_with_nocase(text, pos, "authorization:")
                            || starts_with_nocase(text, pos, "proxy-authorization:");
        if (!secret) {
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        const std::string line = text.substr(pos, end - pos);
        const size_t colon = line.find(':');
        out += line.substr(0, colon + 1);
        // The scheme word and the user name say whose credentials went out; the rest is secret.
        const size_t scheme = line.find_first_not_of(" \t", colon + 1);
        if (scheme != std::string::npos) {
            const size_t scheme_end = line.find_first_of(" \t\r\n", scheme);
            out += " " + line.substr(scheme, scheme_end == std::string::npos ? std::string::npos : scheme_end - scheme);
        }
        const size_t user = line.find("username=\"");
        if (user != std::string::npos) {
            // The 10 skips username=" itself, so the search finds the closing quote.
            const size_t close = line.find('"', user + 10);
            if (close != std::string::npos)
                out += " " + line.substr(user, close - user + 1) + ",";
        }
        out += " <hidden>";
        // Puts back the line ending the original had, CRLF or bare LF, so the following header
        // stays on its own line.
        if (!line.empty() && line.back() == '\n')
            out += line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
        pos = end;
    }
    return out;
}
