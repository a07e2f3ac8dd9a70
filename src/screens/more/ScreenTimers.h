#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <vector>

// The delayed steps of a screen, on the scheduler. They are cancelled when the screen goes
// (this is one of its members), so a step may use the screen freely.
class ScreenTimers {
public:
    ScreenTimers() = default;
    ~ScreenTimers() { cancelAll(); }
    ScreenTimers(const ScreenTimers&) = delete;
    ScreenTimers& operator=(const ScreenTimers&) = delete;

    void after(qint64 ms, std::function<void()> fn) { ids_.push_back(Scheduler::shared().after(ms, std::move(fn))); }
    void cancelAll()
    {
        for (TimerId id : ids_)
            Scheduler::shared().cancel(id);
        ids_.clear();
    }

private:
    std::vector<TimerId> ids_;
};
