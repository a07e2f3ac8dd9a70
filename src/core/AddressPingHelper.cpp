/*
 * Runs one blocking echo on a detached thread and races it against a main-thread timer; whichever
 * ends first calls finish, which reports to the delegate once. The thread holds only the shared
 * Run, never the helper, so the helper may be destroyed while an echo is still waiting.
 */
#include "core/AddressPingHelper.h"

#include "platform/IcmpPinger.h"

#include <QLoggingCategory>

#include <thread>

Q_LOGGING_CATEGORY(lcPing, "pavo.ping")

namespace {
enum Outcome { kNormal, kAbnormal, kUnknown };
}

struct AddressPingHelper::Run {
    AddressPingHelper* owner;  // cleared (on the main thread) when the run is abandoned
};

AddressPingHelper::AddressPingHelper() = default;

AddressPingHelper::~AddressPingHelper()
{
    if (run_)
        run_->owner = nullptr;
    if (timer_)
        Scheduler::shared().cancel(timer_);
}

bool AddressPingHelper::pingHostName(const QString& host)
{
    if (run_)
        return false;
    auto run = std::make_shared<Run>(Run{this});
    run_ = run;
    timer_ = Scheduler::shared().after(kTimeoutMs, [this] {
        timer_ = 0;
        finish(kAbnormal);
    });
    std::thread([run, host] {
        QString detail;
        const IcmpPinger::Result r = IcmpPinger::echo(host, kTimeoutMs, &detail);
        qCInfo(lcPing).noquote() << "ping" << host << ":" << detail;
        const int outcome = r == IcmpPinger::Result::Reply ? kNormal
                            : r == IcmpPinger::Result::CannotProbe ? kUnknown
                                                                   : kAbnormal;
        Scheduler::shared().runOnMain([run, outcome] {
            // An echo that returns after the timeout finds its owner cleared and is dropped, even
            // if a newer run has started.
            if (run->owner && run->owner->run_ == run)
                run->owner->finish(outcome);
        });
    }).detach();
    return true;
}

void AddressPingHelper::finish(int outcome)
{
    if (!run_)
        return;
    // The run and timer are cleared before the delegate is called, so a callback can start the
    // next ping.
    run_->owner = nullptr;
    run_.reset();
    if (timer_) {
        Scheduler::shared().cancel(timer_);
        timer_ = 0;
    }
    qCInfo(lcPing) << "AddressPingHelper end";
    if (!delegate_)
        return;
    if (outcome == kNormal)
        delegate_->testNetDidNormal();
    else if (outcome == kUnknown)
        delegate_->testNetDidUnknown();
    else
        delegate_->testNetDidAbnormal();
}
