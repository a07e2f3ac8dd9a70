/*
 * Turns repeated readings of a network kind into one call per change: start() takes a baseline
 * through check(), then has the scheduler repeat it.
 */
#include "platform/NetworkWatch.h"

#include <utility>

NetworkWatch::NetworkWatch(Reader read, Changed changed) : read_(std::move(read)), changed_(std::move(changed)) {}

NetworkWatch::~NetworkWatch()
{
    stop();
}

void NetworkWatch::start(Scheduler& scheduler)
{
    stop();
    check();
    // Taken only after check(), which locks the same non-recursive mutex.
    std::lock_guard lk(mutex_);
    scheduler_ = &scheduler;
    timer_ = scheduler.every(kIntervalMs, [this] { check(); });
}

void NetworkWatch::stop()
{
    std::lock_guard lk(mutex_);
    if (scheduler_ != nullptr && timer_ != 0)
        scheduler_->cancel(timer_);
    scheduler_ = nullptr;
    timer_ = 0;
}

void NetworkWatch::check()
{
    const NetworkKind now = read_();
    {
        std::lock_guard lk(mutex_);
        const bool first = !known_;
        known_ = true;
        if (!first && now == last_)
            return;
        last_ = now;
        if (first)
            return;
    }
    // Runs unlocked, so the callback never finds the mutex held by its own thread.
    changed_(now);
}
