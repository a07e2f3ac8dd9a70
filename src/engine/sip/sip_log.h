// One log sink for the SIP stack (and the core above it): a handler and a level mask.
// No handler is installed by default, so diagnostics are silent unless someone asks.
#pragma once

#include <cstdarg>
#include <string>

enum sip_log_level {
    SIP_LOG_DEBUG = 1,
    SIP_LOG_MESSAGE = 2,
    SIP_LOG_WARNING = 4,
    SIP_LOG_ERROR = 8,
    SIP_LOG_FATAL = 16,
    SIP_LOG_FLOW = 64 // the FLOW lines of every SIP message sent or received
};

constexpr unsigned SIP_LOG_DEFAULT_MASK = SIP_LOG_WARNING | SIP_LOG_ERROR | SIP_LOG_FATAL;

// The handler gets one line without its trailing line feed.
using sip_log_handler = void (*)(int level, const char* line, void* user);

// Installs (or, with null, removes) the handler; thread-safe.
void sip_log_set_handler(sip_log_handler handler, void* user);
void sip_log_set_mask(unsigned mask);
unsigned sip_log_get_mask();
bool sip_log_enabled(int level);

void sip_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sip_logv(int level, const char* format, va_list ap);

// Routes oSIP2's own trace into the sink (levels 0 fatal, 1-2 error, 3 warning,
// 4-7 message); also stops oSIP2 from printing to stdout. Idempotent.
void sip_log_bridge_osip();

// A SIP message's text fit for the log: the values of Authorization and
// Proxy-Authorization headers (nonce, response: enough for an offline guess of the
// password) are replaced by "<hidden>"; the scheme and the user name stay.
std::string sip_log_redact(const char* message_text);
