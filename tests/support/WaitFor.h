#pragma once
// Bounded waits on real time: for what another thread does, and for what arrives through
// Qt's events (replies of loopback servers).

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

namespace pavo::test {

// True once `done` holds, false when `ms` passed first. While `done` does not hold, `step`
// (when given) moves the awaited thing on: a tick of the core, a packet more, Qt's events.
// Then the wait pauses `pollMs` (0: only yields the processor, for a step that waits itself
// or another thread's next move) and looks again.
inline bool waitFor(const std::function<bool()>& done, int ms, int pollMs = 10,
                    const std::function<void()>& step = {})
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (step)
            step();
        if (pollMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        else
            std::this_thread::yield();
    }
    return true;
}

// Runs Qt's pending events (for up to 10 ms at a time; it does not wait for new ones) and
// `pump` (the scheduler's main-thread work) until `done` holds or `ms` of real time have
// passed. When no event was pending, it pauses 2 ms before looking again rather than spin.
inline bool pumpEventsUntil(const std::function<bool()>& done, const std::function<void()>& pump, int ms = 5000)
{
    return waitFor(done, ms, 0, [&] {
        bool handled = false;
        if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
            while (events->processEvents(QEventLoop::AllEvents)) {
                handled = true;
                if (std::chrono::steady_clock::now() >= until)
                    break;
            }
        }
        if (pump)
            pump();
        if (!handled)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

// Runs Qt's events until `done` holds or `ms` of real time have passed.
inline bool pumpEventsUntil(const std::function<bool()>& done, int ms)
{
    return pumpEventsUntil(done, std::function<void()>(), ms);
}

// What another program wrote to the file at `path`, once it ends with a line feed; empty when
// `ms` passed first.
inline QByteArray waitForLine(const QString& path, int ms = 5000)
{
    QByteArray all;
    const bool ended = waitFor(
        [&] {
            QFile f(path);
            all = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return all.endsWith('\n');
        },
        ms, 5);
    return ended ? all : QByteArray();
}

} // namespace pavo::test
