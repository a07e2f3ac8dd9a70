#pragma once

namespace ui {

// Views and screens live on the main thread. Where the checks are built in (debug builds
// and the sanitizer trees) a call from another thread stops the program at once, naming
// the call, instead of corrupting the view tree later; elsewhere the check costs nothing.
#ifdef PAVO_MAIN_THREAD_CHECKS
void assertMainThread(const char* where);
#else
inline void assertMainThread(const char* where) { (void)where; }
#endif

} // namespace ui
