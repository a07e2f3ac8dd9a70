#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class ManualClock;

using TimerId = quint64;

// Delayed and repeating work, and the one way onto the main thread. Timer callbacks run
// on the main thread. The real scheduler runs on the Qt event loop; the virtual one runs
// only when a test advances its time, so tests never sleep through a delay.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `fn` once after `ms` milliseconds; 0 or less means at the next turn.
    virtual TimerId after(qint64 ms, std::function<void()> fn) = 0;
    // Runs `fn` every `ms` milliseconds until cancelled.
    virtual TimerId every(qint64 ms, std::function<void()> fn) = 0;
    // Cancelling an unknown or finished timer does nothing. A timer cancelled before it
    // fires never runs.
    virtual void cancel(TimerId id) = 0;

    virtual void runOnMain(std::function<void()> fn) = 0;
    // Runs `fn` on the main thread and returns when it has run; inline on the main thread.
    virtual void runOnMainAndWait(std::function<void()> fn) = 0;
    virtual bool isMainThread() const = 0;

    static Scheduler& shared();
    // Installs the process-wide scheduler; null restores the real one.
    static void install(std::shared_ptr<Scheduler> scheduler);
};

// Timers and main-thread work on the Qt event loop of the QCoreApplication's thread.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    TimerId after(qint64 ms, std::function<void()> fn) override;
    TimerId every(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    void runOnMain(std::function<void()> fn) override;
    void runOnMainAndWait(std::function<void()> fn) override;
    bool isMainThread() const override;

private:
    struct Impl;
    // Shared with the work posted to the main thread, which holds it weakly: work still
    // queued when a scheduler is replaced (Scheduler::install) finds it gone and does nothing.
    std::shared_ptr<Impl> d;
};

// Virtual time for tests. The thread that creates it is the main thread. Time moves only
// through advance(); due timers run in order of their due time, each with the clock set
// to that time. Work posted to the main thread runs when the main thread pumps.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(std::shared_ptr<ManualClock> clock);
    ~VirtualScheduler() override;

    TimerId after(qint64 ms, std::function<void()> fn) override;
    TimerId every(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    void runOnMain(std::function<void()> fn) override;
    void runOnMainAndWait(std::function<void()> fn) override;
    bool isMainThread() const override;

    // Moves time forward by `ms`, running every timer that falls due and the main-thread
    // work those timers post.
    void advance(qint64 ms);
    // Runs the main-thread work queued so far (and what it queues). Returns how much ran.
    int runPending();
    // Pumps the main-thread queue until `done` holds or `realTimeoutMs` of real time pass;
    // for waiting on other threads that post back to the main thread.
    bool pumpUntil(const std::function<bool()>& done, int realTimeoutMs = 5000);
    int pendingTimers() const;
    ManualClock& clock() { return *clock_; }

private:
    struct Timer {
        qint64 due;
        qint64 interval;  // 0 for one-shot
        std::function<void()> fn;
    };
    TimerId add(qint64 ms, qint64 interval, std::function<void()> fn);

    std::shared_ptr<ManualClock> clock_;
    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::map<TimerId, Timer> timers_;
    std::deque<std::function<void()>> mainQueue_;
    TimerId nextId_ = 1;
};
