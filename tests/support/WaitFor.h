#pragma once
// Bounded waits on real time: for what another thread does, and for what arrives through
// Qt's events (replies of loopback servers).

#include <QCoreApplication>
#include <QElapsedTimer>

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

// Runs Qt's events and `pump` (the scheduler's main-thread work) until `done` holds or
// `ms` of real time have passed.
inline bool pumpEventsUntil(const std::function<bool()>& done, const std::function<void()>& pump, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pump)
            pump();
    }
    return true;
}

// Runs Qt's events until `done` holds or `ms` of real time have passed.
inline bool pumpEventsUntil(const std::function<bool()>& done, int ms)
{
    return pumpEventsUntil(done, std::function<void()>(), ms);
}

} // namespace pavo::test
