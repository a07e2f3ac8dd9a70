#pragma once
// A bounded wait on real time for what another thread does: polls `done` every 10 ms.

#include <chrono>
#include <functional>
#include <thread>

namespace pavo::test {

// True once `done` holds, false when `ms` passed first.
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace pavo::test
