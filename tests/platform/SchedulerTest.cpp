/*
 * Exercises two schedulers with the same kinds of call. The virtual one runs timers only when a
 * test advances its manual clock, so due times can be checked exactly; the Qt one needs a running
 * event loop, which the tests end with a quit of their own. Both must carry work from another
 * thread to the main one.
 */
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {
struct VirtualTime {
    // Declared first because the scheduler is built from it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    VirtualScheduler scheduler{clock};
};
} // namespace

TEST(VirtualScheduler, TimersRunInDueOrderWithTheClockAtTheirTime)
{
    VirtualTime t;
    std::vector<std::pair<char, qint64>> ran;
    // The letter is captured by value because the parameter is gone by the time the timer runs.
    auto note = [&](char c) { return [&, c] { ran.emplace_back(c, t.clock->monotonicMs()); }; };
    t.scheduler.after(10000, note('c'));
    t.scheduler.after(200, note('a'));
    const TimerId cancelled = t.scheduler.after(300, note('x'));
    t.scheduler.every(1000, note('r'));
    t.scheduler.cancel(cancelled);

    t.scheduler.advance(2500);
    const std::vector<std::pair<char, qint64>> want{{'a', 200}, {'r', 1000}, {'r', 2000}};
    EXPECT_EQ(ran, want);
    EXPECT_EQ(t.clock->monotonicMs(), 2500);
    // Brings the clock to 10000, where the single timer and the tenth repeat fall due together;
    // the single one was made first.
    t.scheduler.advance(7500);
    // Timers due at the same moment run in the order they were made.
    const std::vector<std::pair<char, qint64>> tail(ran.end() - 2, ran.end());
    EXPECT_EQ(tail, (std::vector<std::pair<char, qint64>>{{'c', 10000}, {'r', 10000}}));
}

TEST(VirtualScheduler, ATimerCanCancelItselfAndScheduleMore)
{
    VirtualTime t;
    int ticks = 0;
    TimerId repeating = 0;
    // The callback reads the id by reference, since it is assigned only after the callback is
    // created.
    repeating = t.scheduler.every(200, [&] {
        if (++ticks == 3)
            t.scheduler.cancel(repeating);
    });
    bool chained = false;
    // The inner timer counts from the outer one's due time, so it runs at 200.
    t.scheduler.after(100, [&] { t.scheduler.after(100, [&] { chained = true; }); });
    t.scheduler.advance(5000);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(chained);
    EXPECT_EQ(t.scheduler.pendingTimers(), 0);
}

TEST(VirtualScheduler, RunOnMainAndWaitFromAnotherThread)
{
    VirtualTime t;
    std::thread::id ranOn;
    bool returned = false;
    std::thread worker([&] {
        t.scheduler.runOnMainAndWait([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // The worker is blocked until this thread runs its work, so joining it before pumping would
    // hang.
    ASSERT_TRUE(t.scheduler.pumpUntil([&] { return ranOn != std::thread::id(); }));
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // On the main thread it runs inline.
    bool inlineRan = false;
    t.scheduler.runOnMainAndWait([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);
}

TEST(QtScheduler, RunsTimersAndMainWorkOnTheEventLoop)
{
    QtScheduler s;
    std::vector<int> order;
    s.after(30, [&] { order.push_back(2); });
    const TimerId never = s.after(10, [&] { order.push_back(99); });
    s.cancel(never);
    // Joined before the loop starts, so the work is already queued and comes ahead of the 30 ms
    // timer.
    std::thread([&] { s.runOnMain([&] { order.push_back(1); }); }).join();
    s.after(60, [&] { QCoreApplication::quit(); });
    QElapsedTimer guard;
    guard.start();
    QCoreApplication::exec();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    bool waited = false;
    std::thread worker([&] {
        s.runOnMainAndWait([&] { waited = s.isMainThread(); });
        // Posted after the waiting call has returned, so the loop cannot end before that work has
        // run.
        s.runOnMain([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    worker.join();
    EXPECT_TRUE(waited);
}

TEST(QtScheduler, WorkQueuedForAReplacedSchedulerIsDropped)
{
    // Timers asked for and cancelled, then the scheduler replaced (as Scheduler::install
    // does) before the event loop ran: the queued work finds the scheduler gone and does
    // nothing (under AddressSanitizer: no use after free).
    bool ran = false;
    {
        auto s = std::make_shared<QtScheduler>();
        s->after(0, [&] { ran = true; });
        s->cancel(s->after(0, [&] { ran = true; }));
        s->every(1, [&] { ran = true; });
    }
    QtScheduler next;
    // At 20 ms the loop outlasts the dropped timers of 0 and 1 ms, which would have run by then.
    next.after(20, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(ran);
}
