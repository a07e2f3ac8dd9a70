#pragma once

#include "platform/DeviceInfo.h"
#include "platform/Scheduler.h"

#include <functional>
#include <mutex>

// Tells when the handset's network goes away, comes back or becomes another kind (Wi-Fi
// and cellular): it reads the device's network every few seconds on the scheduler and
// calls `changed` with the new kind on each change (the server detection searches again).
// The first reading only sets the starting point.
class NetworkWatch {
public:
    static constexpr qint64 kIntervalMs = 3000;

    using Reader = std::function<NetworkKind()>;
    using Changed = std::function<void(NetworkKind)>;

    NetworkWatch(Reader read, Changed changed);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    void start(Scheduler& scheduler);
    void stop();
    // One reading now (what the timer does).
    void check();

private:
    Reader read_;
    Changed changed_;
    std::mutex mutex_;
    Scheduler* scheduler_ = nullptr;
    TimerId timer_ = 0;
    bool known_ = false;
    NetworkKind last_ = NetworkKind::None;
};
