#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace pavo::test {

// Virtual time for a test without a screen harness (the harness brings its own): a manual
// clock from `start`, in the start's time zone, and a scheduler on it, installed as the
// process's while this lives. Declared before what runs on it, so that it goes last.
class VirtualTime {
public:
    explicit VirtualTime(const QDateTime& start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()))
        : clock(std::make_shared<ManualClock>(start, start.timeZone())), scheduler(std::make_shared<VirtualScheduler>(clock))
    {
        Clock::install(clock);
        Scheduler::install(scheduler);
    }
    ~VirtualTime()
    {
        Scheduler::install(nullptr);
        Clock::install(nullptr);
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    const std::shared_ptr<ManualClock> clock;
    const std::shared_ptr<VirtualScheduler> scheduler;
};

} // namespace pavo::test
