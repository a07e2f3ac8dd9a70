#pragma once

#include <cstdarg>

// The voice engine's trace: levels as bits, one process-wide filter, an optional
// callback and an optional file. Level 8192 carries the short diagnostics that the
// call engine turns into diagnostic events.
enum media_trace_level : unsigned {
    kTraceNone = 0x0000,
    kTraceStateInfo = 0x0001,
    kTraceWarning = 0x0002,
    kTraceError = 0x0004,
    kTraceCritical = 0x0008,
    kTraceApiCall = 0x0010,
    kTraceModuleCall = 0x0020,
    kTraceMemory = 0x0100,
    kTraceTimer = 0x0200,
    kTraceStream = 0x0400,
    kTraceDebug = 0x0800,
    kTraceInfo = 0x1000,
    kTraceTerseInfo = 0x2000,
    kTraceAll = 0xFFFF,
};

class trace_callback {
public:
    virtual ~trace_callback() = default;
    virtual void Print(int level, const char* message, int length) = 0;
};

void media_trace_set_filter(unsigned filter);
unsigned media_trace_filter();
void media_trace_set_callback(trace_callback* callback);  // null removes it
int media_trace_set_file(const char* path);                // null or "" closes it
void media_trace(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
