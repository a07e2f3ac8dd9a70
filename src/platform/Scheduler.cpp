/*
 * Provides timers and main-thread work in two forms: QtScheduler uses the Qt event loop, and
 * VirtualScheduler uses a manual clock and a queue that its owner pumps. In QtScheduler any thread
 * may schedule or cancel, because the set of live ids is locked and the QTimer objects are touched
 * only by closures posted to the main thread. In VirtualScheduler nothing runs until runPending(),
 * advance() or pumpUntil() is called, apart from runOnMainAndWait() on the main thread. Both run
 * callbacks outside their locks, so a callback may schedule or cancel again.
 */
#include "platform/Scheduler.h"

#include "platform/Clock.h"
#include "platform/Installed.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <set>
#include <unordered_map>

namespace {
Installed<Scheduler>& installedScheduler()
{
    static Installed<Scheduler> scheduler([] { return std::make_shared<QtScheduler>(); });
    return scheduler;
}
} // namespace

Scheduler& Scheduler::shared()
{
    return installedScheduler().get();
}

void Scheduler::install(std::shared_ptr<Scheduler> scheduler)
{
    installedScheduler().install(std::move(scheduler));
}

// ---- QtScheduler ---------------------------------------------------------------------

struct QtScheduler::Impl {
    std::mutex mutex;
    std::atomic<TimerId> nextId{1};
    std::set<TimerId> live;                       // scheduled and not cancelled
    std::unordered_map<TimerId, QTimer*> timers;  // touched on the main thread only

    ~Impl()
    {
        for (auto& [id, t] : timers)
            delete t;
    }

    // Runs on the main thread through the closures posted by after() and every(), so the delay
    // counts from the moment that closure is handled.
    void start(TimerId id, qint64 ms, bool repeat, std::function<void()> fn)
    {
        auto* timer = new QTimer;
        timer->setSingleShot(!repeat);
        timer->setInterval(int(std::max<qint64>(0, ms)));
        timers[id] = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, fn = std::move(fn)] {
            {
                std::lock_guard lk(mutex);
                // cancel() on another thread erases the id at once but only queues the removal of
                // the QTimer, so a timeout can still arrive in between; this check stops it.
                if (!live.count(id))
                    return;
                if (!repeat)
                    live.erase(id);
            }
            // A one-shot leaves the table before its callback runs, so nothing is left to clean up
            // afterwards.
            if (!repeat)
                drop(id);
            fn();
        });
        timer->start();
    }

    void drop(TimerId id)
    {
        auto it = timers.find(id);
        if (it != timers.end()) {
            it->second->stop();
            // Deletion is deferred because drop() can be called from this timer's own timeout
            // handler, whose closure is still running.
            it->second->deleteLater();
            timers.erase(it);
        }
    }
};

QtScheduler::QtScheduler() : d(std::make_shared<Impl>()) {}
QtScheduler::~QtScheduler() = default;

TimerId QtScheduler::after(qint64 ms, std::function<void()> fn)
{
    const TimerId id = d->nextId++;
    {
        // The id becomes live before the start is posted, so a cancel() right after the return
        // finds it and the timeout finds it too.
        std::lock_guard lk(d->mutex);
        d->live.insert(id);
    }
    // The closure holds only a weak pointer, so a start that is still queued when the scheduler is
    // destroyed does nothing.
    runOnMain([impl = std::weak_ptr<Impl>(d), id, ms, fn = std::move(fn)]() mutable {
        if (auto alive = impl.lock())
            alive->start(id, ms, false, std::move(fn));
    });
    return id;
}

TimerId QtScheduler::every(qint64 ms, std::function<void()> fn)
{
    const TimerId id = d->nextId++;
    {
        std::lock_guard lk(d->mutex);
        d->live.insert(id);
    }
    runOnMain([impl = std::weak_ptr<Impl>(d), id, ms, fn = std::move(fn)]() mutable {
        // A repeat of 0 ms would fire on every pass of the event loop, so the period is at least 1
        // ms.
        if (auto alive = impl.lock())
            alive->start(id, std::max<qint64>(1, ms), true, std::move(fn));
    });
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    {
        std::lock_guard lk(d->mutex);
        // Nothing is found for an unknown id, one already cancelled, or a one-shot that has fired
        // and dropped itself.
        if (!d->live.erase(id))
            return;
    }
    // Timers cancelled while the process winds down, after the application object: no
    // event loop will run again, so there is nothing left to drop.
    if (!QCoreApplication::instance())
        return;
    // This is queued behind the start that was posted for the same id, so a timer cancelled before
    // it started is created, then removed without firing.
    runOnMain([impl = std::weak_ptr<Impl>(d), id] {
        if (auto alive = impl.lock())
            alive->drop(id);
    });
}

void QtScheduler::runOnMain(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("Scheduler: no application object; work for the main thread is dropped");
        return;
    }
    // Queued even when called on the main thread: the work runs after the caller has returned to
    // the event loop, never inside this call.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void QtScheduler::runOnMainAndWait(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking call from the main thread to itself would deadlock, so the work runs in place.
    // Without an application object it runs on the calling thread.
    if (!app || isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::BlockingQueuedConnection);
}

bool QtScheduler::isMainThread() const
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// ---- VirtualScheduler ----------------------------------------------------------------

VirtualScheduler::VirtualScheduler(std::shared_ptr<ManualClock> clock)
    : clock_(std::move(clock)), mainThread_(std::this_thread::get_id())
{
}

VirtualScheduler::~VirtualScheduler() = default;

// Stores the due time as an absolute reading of the manual clock. An interval of 0 marks a
// one-shot, and a negative delay counts as 0.
TimerId VirtualScheduler::add(qint64 ms, qint64 interval, std::function<void()> fn)
{
    std::lock_guard lk(mutex_);
    const TimerId id = nextId_++;
    timers_[id] = Timer{clock_->monotonicMs() + std::max<qint64>(0, ms), interval, std::move(fn)};
    return id;
}

TimerId VirtualScheduler::after(qint64 ms, std::function<void()> fn) { return add(ms, 0, std::move(fn)); }

TimerId VirtualScheduler::every(qint64 ms, std::function<void()> fn)
{
    const qint64 interval = std::max<qint64>(1, ms);
    return add(interval, interval, std::move(fn));
}

void VirtualScheduler::cancel(TimerId id)
{
    std::lock_guard lk(mutex_);
    timers_.erase(id);
}

void VirtualScheduler::runOnMain(std::function<void()> fn)
{
    {
        std::lock_guard lk(mutex_);
        mainQueue_.push_back(std::move(fn));
    }
    posted_.notify_all();
}

void VirtualScheduler::runOnMainAndWait(std::function<void()> fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    // The closure refers to locals of the waiting caller, which is valid because that caller stays
    // blocked until done is set. Notifying under the lock keeps it from returning and destroying
    // the condition variable too early. The main thread must pump the queue meanwhile, or the wait
    // does not end.
    runOnMain([&] {
        fn();
        std::lock_guard lk(doneMutex);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock lk(doneMutex);
    doneCv.wait(lk, [&] { return done; });
}

bool VirtualScheduler::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

// Takes one item at a time and runs it unlocked, so work posted by an item runs in the same call
// and is counted. Work that always posts itself again would keep this from returning.
int VirtualScheduler::runPending()
{
    int ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lk(mutex_);
            if (mainQueue_.empty())
                return ran;
            fn = std::move(mainQueue_.front());
            mainQueue_.pop_front();
        }
        fn();
        ++ran;
    }
}

// Moves the clock from one due time to the next, so each callback sees its own time. With
// every(10) set at 0, advance(25) fires at 10 and 20, leaves the next one due at 30, and moves the
// clock the last 5 ms to 25.
void VirtualScheduler::advance(qint64 ms)
{
    const qint64 end = clock_->monotonicMs() + std::max<qint64>(0, ms);
    runPending();
    for (;;) {
        TimerId id = 0;
        std::function<void()> fn;
        qint64 due = 0;
        {
            std::lock_guard lk(mutex_);
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == timers_.end())
                break;
            id = next->first;
            due = next->second.due;
            // Copied, not moved, because a repeating timer needs its callback again.
            fn = next->second.fn;
            if (next->second.interval > 0)
                next->second.due += next->second.interval;
            else
                timers_.erase(next);
        }
        // Zero or negative when the timer is already due, for instance after the clock was moved
        // elsewhere; the clock is never turned back.
        const qint64 step = due - clock_->monotonicMs();
        if (step > 0)
            clock_->advance(step);
        (void)id;
        fn();
        // Work posted by this timer runs before the next timer is chosen, so it can still add or
        // cancel timers within the same advance.
        runPending();
    }
    const qint64 rest = end - clock_->monotonicMs();
    if (rest > 0)
        clock_->advance(rest);
    runPending();
}

// Waits in real time for other threads and does not move the manual clock, so timers do not fire
// here. The condition is tested before the deadline, so a timeout of 0 still gets one try.
bool VirtualScheduler::pumpUntil(const std::function<bool()>& done, int realTimeoutMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(realTimeoutMs);
    for (;;) {
        runPending();
        if (done())
            return true;
        if (steady_clock::now() >= deadline)
            return false;
        // Other threads may satisfy `done` without posting here: look again every few ms.
        std::unique_lock lk(mutex_);
        posted_.wait_for(lk, milliseconds(5), [&] { return !mainQueue_.empty(); });
    }
}

// Counts a repeating timer once, however often it has fired; work posted to the main queue is not
// included.
int VirtualScheduler::pendingTimers() const
{
    std::lock_guard lk(mutex_);
    return int(timers_.size());
}
