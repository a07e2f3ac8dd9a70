/*
 * Supplies the process-wide clock and its two kinds, one following real time and one moved by
 * hand. Pacing threads take the clock from shared() and sleep in wait_until with their own lock
 * and condition variable. The manual clock registers those sleepers, so that advancing it can wake
 * them and a test can count them.
 */
#include "engine/media/media_clock.h"

#include <chrono>

namespace {
std::mutex clock_mutex;
std::shared_ptr<media_clock> installed_clock;
}  // namespace

std::shared_ptr<media_clock> media_clock::shared()
{
    std::lock_guard<std::mutex> lock(clock_mutex);
    if (!installed_clock)
        installed_clock = std::make_shared<steady_media_clock>();
    return installed_clock;
}

void media_clock::install(std::shared_ptr<media_clock> clock)
{
    std::lock_guard<std::mutex> lock(clock_mutex);
    // Whoever already holds the old clock keeps it; only later shared() calls see the change.
    installed_clock = std::move(clock);
}

int64_t steady_media_clock::now_us() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void steady_media_clock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                    int64_t deadline_us, const std::function<bool()>& wake)
{
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline_us));
    cv.wait_until(lock, deadline, [&] { return wake() || now_us() >= deadline_us; });
}

int64_t manual_media_clock::now_us() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void manual_media_clock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                    int64_t deadline_us, const std::function<bool()>& wake)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Taken while the caller's lock is held. advance_us holds mutex_ but never takes a
        // caller's lock, so the two cannot deadlock.
        waiting_.insert({&cv, deadline_us});
    }
    // The short real-time bound only covers a notification that falls between the
    // waiter's check and its sleep; advancing normally wakes the waiter at once.
    while (!wake() && now_us() < deadline_us)
        cv.wait_for(lock, std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> guard(mutex_);
    // Erasing through the iterator removes one entry; erasing by value would also drop another
    // thread waiting on the same variable and deadline.
    waiting_.erase(waiting_.find({&cv, deadline_us}));
}

void manual_media_clock::advance_us(int64_t us)
{
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += us;
    for (const auto& [cv, deadline] : waiting_)
        cv->notify_all();
}

int manual_media_clock::waiters() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(waiting_.size());
}

int manual_media_clock::waiters_ahead() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // A deadline equal to now_ counts as reached: at 20000, a waiter for 20000 is left out, one
    // for 20001 is counted.
    for (const auto& [cv, deadline] : waiting_)
        n += deadline > now_;
    return n;
}
