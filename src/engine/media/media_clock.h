#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

// The media side's time. Threads that pace audio or timers wait through it, so that a
// test can drive them with a clock it moves itself instead of sleeping.
class media_clock {
public:
    virtual ~media_clock() = default;
    virtual int64_t now_us() const = 0;
    // Waits, with `lock` held on entry and exit, until the clock reaches `deadline_us` or
    // `wake()` holds; whoever changes what `wake` reads notifies `cv`.
    virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadline_us,
                            const std::function<bool()>& wake) = 0;

    static std::shared_ptr<media_clock> shared();
    // Installs the process's media clock; null restores the real one.
    static void install(std::shared_ptr<media_clock> clock);
};

class steady_media_clock final : public media_clock {
public:
    int64_t now_us() const override;
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadline_us,
                    const std::function<bool()>& wake) override;
};

// Moves only when advanced; starts at 0.
class manual_media_clock final : public media_clock {
public:
    int64_t now_us() const override;
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadline_us,
                    const std::function<bool()>& wake) override;
    void advance_us(int64_t us);
    void advance_ms(int64_t ms) { advance_us(ms * 1000); }
    // Number of threads waiting on this clock right now.
    int waiters() const;
    // Of those, the ones waiting for a time still ahead: a thread counted here does nothing
    // more until the clock is advanced (or it is woken otherwise).
    int waiters_ahead() const;

private:
    mutable std::mutex mutex_;
    int64_t now_ = 0;
    std::multiset<std::pair<std::condition_variable*, int64_t>> waiting_;  // and the deadline
};
