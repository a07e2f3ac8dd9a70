#pragma once

#include "core/AddressPingHelperDelegate.h"
#include "platform/Scheduler.h"
#include "platform/Weak.h"

#include <QString>

#include <memory>

// Tells a dead network from dead servers with one ICMP echo to a host. The echo runs on
// a thread of its own; the outcome reaches the delegate on the main thread, at the latest
// when the 2 s timer fires.
class AddressPingHelper {
public:
    static constexpr int kTimeoutMs = 2000;

    AddressPingHelper();
    ~AddressPingHelper();
    AddressPingHelper(const AddressPingHelper&) = delete;
    AddressPingHelper& operator=(const AddressPingHelper&) = delete;

    void setDelegate(AddressPingHelperDelegate* delegate) { delegate_ = delegate; }
    // Starts the test; false (and nothing happens) while one is running.
    bool pingHostName(const QString& host);
    bool isRunning() const { return bool(run_); }

private:
    struct Run;
    void finish(int outcome);

    lifetime::Weak<AddressPingHelperDelegate> delegate_;
    std::shared_ptr<Run> run_;
    TimerId timer_ = 0;
};
