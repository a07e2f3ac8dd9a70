#include "engine/media/media_clock.h"
#include "engine/media/media_trace.h"
#include "engine/media/timer_service.h"

#include <gtest/gtest.h>

#include <atomic>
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
    // Once every running timer waits, moves time on in 10 ms steps. A timer thread that
    // wakes late catches up: its steps are counted from its start.
    void step(int steps, int running)
    {
        wait_for([&] { return clock->waiters() >= running; });
        for (int i = 0; i < steps; ++i)
            clock->advance_ms(10);
    }
    // The calls come, and no more: once the `running` timers all wait for a time still
    // ahead, none calls again until the clock moves.
    void expect_calls(int index, int expected, int running)
    {
        wait_for([&] { return calls[index] >= expected; });
        wait_for([&] { return clock->waiters_ahead() >= running; });
        EXPECT_EQ(calls[index], expected) << "timer " << index;
    }
    static void wait_for(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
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
    step(30, 2);
    expect_calls(fast, 30, 2);
    expect_calls(slow, 3, 2);
    ASSERT_EQ(tm_stop_timer(fast), 0);
    EXPECT_FALSE(tm_timer_running(fast));
    step(10, 1);
    expect_calls(slow, 4, 1);
    EXPECT_EQ(calls[fast], 30);
    ASSERT_EQ(tm_start_timer(fast), 0);  // a stopped timer starts again
    step(2, 2);
    expect_calls(fast, 32, 2);
}

TEST_F(timer_fixture, OneShotStopsAfterItsCall)
{
    const int t = tm_create_timer(1, 20, count_call);
    ASSERT_GE(t, 0);
    ASSERT_EQ(tm_start_timer(t), 0);
    step(2, 1);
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
