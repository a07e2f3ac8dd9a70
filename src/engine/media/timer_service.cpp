#include "engine/media/timer_service.h"

#include "engine/media/media_clock.h"
#include "engine/media/media_trace.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct tm_timer {
    int interval = 0;
    int ticks_per_call = 1;
    int index = -1;
    bool running = false;
    bool one_shot = false;
    bool active = false;
    bool stop_request = false;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    tm_callback callback = nullptr;
    std::shared_ptr<media_clock> clock;
};

std::mutex table_mutex;
std::shared_ptr<tm_timer> table[kTimerSlots];
bool initialised = false;

bool valid_index(int index)
{
    return index >= 0 && index < kTimerSlots;
}

// Calls back every interval (a whole number of 10 ms steps) on the media clock. The
// interval is counted down in 10 ms steps, each a wait on a condition variable that a
// stop request ends at once, and the request is looked at after every step. Each step
// waits 10 ms from its own wake-up, so a late wake-up and the callback's own time add to
// the interval, which is not caught up on: the timer paces the engine's events, and
// nothing of a call's audio hangs on its drift.
void thread_proc(tm_timer* t)
{
    std::unique_lock<std::mutex> lock(t->mutex);
    while (!t->stop_request) {
        for (int step = 1; step <= t->ticks_per_call && !t->stop_request; ++step) {
            const int64_t due = t->clock->now_us() + int64_t(kTimerStepMs) * 1000;
            t->clock->wait_until(lock, t->wake, due, [t] { return t->stop_request; });
        }
        if (t->stop_request)
            break;
        const tm_callback cb = t->callback;
        const int index = t->index;
        lock.unlock();
        if (cb)
            cb(index);
        lock.lock();
        if (t->one_shot) {
            t->stop_request = true;
            t->running = false;
        }
    }
}

int start_timer(tm_timer* t)
{
    std::lock_guard<std::mutex> lock(t->mutex);
    if (t->running || !t->active)
        return 0;
    if (t->thread.joinable())
        t->thread.join();  // a one-shot that ended by itself
    t->running = true;
    t->stop_request = false;
    t->thread = std::thread(thread_proc, t);
    return 0;
}

void stop_timer(tm_timer* t)
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        t->stop_request = true;
        t->wake.notify_all();
        thread = std::move(t->thread);
        t->running = false;
    }
    // Joined outside the timer's lock: the thread needs it to finish its round.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    else if (thread.joinable())
        thread.detach();
}

}  // namespace

int tm_init()
{
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        if (!initialised) {
            for (auto& slot : table)
                slot.reset();
            initialised = true;
        }
    }
    // A process that ends from inside (exit() where the window system's connection broke)
    // joins the running timers' threads before the table holding them goes: registered
    // after the table was made, the hook runs before its destructor.
    static const bool hooked = (std::atexit([] { tm_uninit(); }) == 0);
    (void)hooked;
    return 0;
}

int tm_uninit()
{
    std::shared_ptr<tm_timer> doomed[kTimerSlots];
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        for (int i = 0; i < kTimerSlots; ++i)
            doomed[i] = std::move(table[i]);
        initialised = false;
    }
    for (auto& t : doomed)
        if (t)
            stop_timer(t.get());
    return 0;
}

int tm_create_timer(int one_shot, int interval_ms, tm_callback callback)
{
    auto t = std::make_shared<tm_timer>();
    t->interval = interval_ms;
    t->ticks_per_call = interval_ms >= kTimerStepMs ? interval_ms / kTimerStepMs : 1;
    t->one_shot = one_shot != 0;
    t->callback = callback;
    t->clock = media_clock::shared();
    t->active = true;
    std::lock_guard<std::mutex> lock(table_mutex);
    for (int i = 0; i < kTimerSlots; ++i) {
        if (!table[i]) {
            t->index = i;
            table[i] = std::move(t);
            return i;
        }
    }
    media_trace(kTraceError, "tm_create_timer: timer list is full, can`t create!!");
    return -1;
}

int tm_start_timer(int index)
{
    if (!valid_index(index))
        return -1;
    std::lock_guard<std::mutex> lock(table_mutex);
    if (table[index])
        start_timer(table[index].get());
    return 0;
}

int tm_stop_timer(int index)
{
    if (!valid_index(index))
        return -1;
    std::shared_ptr<tm_timer> t;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        t = table[index];
    }
    // Stopped outside the table's lock: a callback that ends may itself use the table.
    if (t)
        stop_timer(t.get());
    return 0;
}

int tm_delete_timer(int index)
{
    if (!valid_index(index))
        return -1;
    std::shared_ptr<tm_timer> doomed;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        doomed = std::move(table[index]);
    }
    if (doomed)
        stop_timer(doomed.get());
    return 0;
}

bool tm_timer_running(int index)
{
    if (!valid_index(index))
        return false;
    std::lock_guard<std::mutex> lock(table_mutex);
    if (!table[index])
        return false;
    std::lock_guard<std::mutex> timer_lock(table[index]->mutex);
    return table[index]->running;
}
