#include "engine/media/media_clock.h"
#include "engine/media/media_trace.h"
#include "engine/media/timer_service.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> calls[kTimerSlots];

void count_call(int index)
{
    if (index >= 0 && index < kTimerSlots)
        ++calls[index];
}

class log_sink : public trace_callback {
public:
    void Print(int, const char* message, int length) override { last.assign(message, static_cast<size_t>(length)); }
    std::string last;
};

struct timer_fixture : ::testing::Test {
    void SetUp() override
    {
        clock = std::make_shared<manual_media_clock>();
        media_clock::install(clock);
        tm_init();
        for (auto& c : calls)
            c = 0;
    }
    void TearDown() override
    {
        tm_uninit();
        media_clock::install(nullptr);
    }
    // Once every running timer waits, moves time on in 10 ms steps, and after the n-th
    // step waits until `settled(n)` (the timers due by then have called back) and every
    // running timer waits again for a time ahead: each step of a timer counts from its own
    // wake-up, so time moves on only once every timer has begun its next step.
    void step(int steps, int running, const std::function<bool(int)>& settled)
    {
        wait_for([&] { return clock->waiters_ahead() >= running; });
        for (int i = 1; i <= steps; ++i) {
            clock->advance_ms(10);
            wait_for([&] { return settled(i); });
            if (i < steps)
                wait_for([&] { return clock->waiters_ahead() >= running; });
        }
    }
    // Once `running` timers wait for a time still ahead, the stopped clock lets no more
    // calls come: the count is final.
    void expect_calls(int index, int expected, int running)
    {
        wait_for([&] { return calls[index] >= expected; });
        wait_for([&] { return clock->waiters_ahead() >= running; });
        EXPECT_EQ(calls[index], expected) << "timer " << index;
    }
    static void wait_for(const std::function<bool()>& done)
    {
        pavo::test::waitFor(done, 5000, 0);
    }
    std::shared_ptr<manual_media_clock> clock;
};

}  // namespace

TEST_F(timer_fixture, IntervalsCountTenMillisecondSteps)
{
    const int fast = tm_create_timer(0, 5, count_call);
    const int slow = tm_create_timer(0, 100, count_call);
    ASSERT_EQ(fast, 0);
    ASSERT_EQ(slow, 1);
    EXPECT_FALSE(tm_timer_running(fast));  // created, not started
    ASSERT_EQ(tm_start_timer(fast), 0);
    ASSERT_EQ(tm_start_timer(slow), 0);
    ASSERT_EQ(tm_start_timer(slow), 0);  // already running: nothing changes
    step(30, 2, [&](int n) { return calls[fast] >= n && calls[slow] >= n / 10; });
    expect_calls(fast, 30, 2);
    expect_calls(slow, 3, 2);
    ASSERT_EQ(tm_stop_timer(fast), 0);
    EXPECT_FALSE(tm_timer_running(fast));
    step(10, 1, [&](int n) { return calls[slow] >= 3 + n / 10; });
    expect_calls(slow, 4, 1);
    EXPECT_EQ(calls[fast], 30);
    ASSERT_EQ(tm_start_timer(fast), 0);  // a stopped timer starts again
    step(2, 2, [&](int n) { return calls[fast] >= 30 + n; });
    expect_calls(fast, 32, 2);
}

TEST_F(timer_fixture, ACallbacksOwnTimeAddsToTheInterval)
{
    // Each wait counts from the end of the last call: a 100 ms timer whose callback takes
    // 30 ms calls back at 100 ms, then at 230 ms and 360 ms, not at 200 and 300.
    static manual_media_clock* slow_clock = nullptr;
    static std::atomic<int64_t> called_at[3];
    static std::atomic<int> made{0};
    slow_clock = clock.get();
    made = 0;
    const auto slow_callback = [](int) {
        const int n = made.load();
        if (n < 3)
            called_at[n] = slow_clock->now_us() / 1000;
        slow_clock->advance_ms(30);  // the callback's own time
        made = n + 1;
    };
    const int t = tm_create_timer(0, 100, slow_callback);
    ASSERT_GE(t, 0);
    ASSERT_EQ(tm_start_timer(t), 0);
    // 10 ms at a time up to 400 ms, each step once the timer is back in its wait.
    for (int ms = 0; ms < 400; ms += 10) {
        wait_for([&] { return clock->waiters_ahead() >= 1; });
        const int before = made.load();
        clock->advance_ms(10);
        if ((clock->now_us() / 1000 - 100) % 130 == 0)
            wait_for([&] { return made.load() > before; });
    }
    ASSERT_GE(made.load(), 3);
    EXPECT_EQ(called_at[0].load(), 100);
    EXPECT_EQ(called_at[1].load(), 230);
    EXPECT_EQ(called_at[2].load(), 360);
    ASSERT_EQ(tm_delete_timer(t), 0);
}

TEST_F(timer_fixture, EachStepWaitsTenMillisecondsFromItsOwnWakeUp)
{
    // A 100 ms timer whose first step wakes 25 ms late (the clock jumps from 0 to 35 ms):
    // the nine steps left each wait 10 ms from their own wake-up, so it calls back at
    // 125 ms; a count of due times from the start would call back at 100 ms.
    static manual_media_clock* late_clock = nullptr;
    static std::atomic<int64_t> called_at{-1};
    late_clock = clock.get();
    called_at = -1;
    const int t = tm_create_timer(0, 100, [](int) {
        if (called_at.load() < 0)
            called_at = late_clock->now_us() / 1000;
    });
    ASSERT_GE(t, 0);
    ASSERT_EQ(tm_start_timer(t), 0);
    wait_for([&] { return clock->waiters_ahead() >= 1; });
    clock->advance_ms(35);
    // Then a millisecond at a time, each once the timer waits again for a time ahead.
    for (int ms = 35; ms < 200 && called_at.load() < 0; ++ms) {
        wait_for([&] { return called_at.load() >= 0 || clock->waiters_ahead() >= 1; });
        if (called_at.load() < 0)
            clock->advance_ms(1);
    }
    wait_for([&] { return called_at.load() >= 0; });
    EXPECT_EQ(called_at.load(), 125);
    ASSERT_EQ(tm_delete_timer(t), 0);
}

TEST_F(timer_fixture, OneShotStopsAfterItsCall)
{
    const int t = tm_create_timer(1, 20, count_call);
    ASSERT_GE(t, 0);
    ASSERT_EQ(tm_start_timer(t), 0);
    step(2, 1, [&](int n) { return n < 2 || calls[t] >= 1; });
    wait_for([&] { return !tm_timer_running(t); });
    expect_calls(t, 1, 0);
    EXPECT_FALSE(tm_timer_running(t));
    clock->advance_ms(100);
    EXPECT_EQ(calls[t], 1);
}

TEST_F(timer_fixture, TableOfTenAndIndexChecks)
{
    log_sink sink;
    media_trace_set_filter(kTraceAll);
    media_trace_set_callback(&sink);
    for (int i = 0; i < kTimerSlots; ++i)
        ASSERT_EQ(tm_create_timer(0, 100, count_call), i);
    EXPECT_EQ(tm_create_timer(0, 100, count_call), -1);
    EXPECT_EQ(sink.last, "tm_create_timer: timer list is full, can`t create!!");
    media_trace_set_callback(nullptr);
    media_trace_set_filter(kTraceNone);
    for (int bad : {10, 11, -1, -100}) {
        EXPECT_EQ(tm_start_timer(bad), -1) << bad;
        EXPECT_EQ(tm_stop_timer(bad), -1) << bad;
        EXPECT_EQ(tm_delete_timer(bad), -1) << bad;
    }
    EXPECT_EQ(tm_delete_timer(3), 0);
    EXPECT_EQ(tm_create_timer(0, 100, count_call), 3);  // the freed slot is reused
    EXPECT_EQ(tm_stop_timer(4), 0);                      // stopping a timer that never ran
}

TEST_F(timer_fixture, DeletingARunningTimerEndsItsThreadAtOnce)
{
    const int t = tm_create_timer(0, 10000, count_call);
    ASSERT_EQ(tm_start_timer(t), 0);
    wait_for([&] { return clock->waiters() >= 1; });
    // The timer's 10 s are the clock's, which stands still: only waking the thread ends
    // the delete. Should it not, the clock is moved on afterwards to let it go.
    std::atomic<int> deleted{1};
    std::thread deleter([&] { deleted = tm_delete_timer(t); });
    wait_for([&] { return deleted.load() != 1; });
    const bool woke = deleted.load() != 1;
    if (!woke)
        clock->advance_ms(10000);
    deleter.join();
    EXPECT_TRUE(woke) << "the delete waited for the timer's interval";
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(calls[t], 0);
}
