/*
 * Formats trace messages and hands those that pass the level filter to a file, a callback or both.
 * One mutex guards the filter and both sinks, so a callback must not call these functions itself:
 * the mutex is not recursive. Nothing comes out until a filter is set.
 */
#include "engine/media/media_trace.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex trace_mutex;
unsigned trace_filter = kTraceNone;
trace_callback* trace_sink = nullptr;
std::FILE* trace_file = nullptr;
}  // namespace

void media_trace_set_filter(unsigned filter)
{
    std::lock_guard<std::mutex> lock(trace_mutex);
    trace_filter = filter;
}

unsigned media_trace_filter()
{
    std::lock_guard<std::mutex> lock(trace_mutex);
    return trace_filter;
}

void media_trace_set_callback(trace_callback* callback)
{
    std::lock_guard<std::mutex> lock(trace_mutex);
    trace_sink = callback;
}

int media_trace_set_file(const char* path)
{
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (trace_file)
        std::fclose(trace_file);
    // Cleared before the open, so a failed open or an empty path leaves file tracing off, not a
    // closed handle in use.
    trace_file = nullptr;
    if (!path || !*path)
        return 0;
    trace_file = std::fopen(path, "a");
    return trace_file ? 0 : -1;
}

void media_trace(unsigned level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the untruncated length: a 600-character message gives 600, but text holds
    // 511 and the terminator.
    const int length = n < static_cast<int>(sizeof(text)) ? n : static_cast<int>(sizeof(text)) - 1;
    // The callback runs under the lock so that it is never called after its removal.
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (!(trace_filter & level))
        return;
    if (trace_file) {
        std::fprintf(trace_file, "%u %s\n", level, text);
        std::fflush(trace_file);
    }
    if (trace_sink)
        trace_sink->Print(static_cast<int>(level), text, length);
}
