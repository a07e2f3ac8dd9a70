#pragma once

#include "platform/Scheduler.h"

#include <QString>

#include <functional>
#include <memory>

// The SIM auto-registration's wait for the platform to match the SMS (request type 5), as a
// timed poll: the first request at once, each next one kPollIntervalMs after the failed
// reply before it (never back to back, and none sent while the device is offline: the poll
// waits an interval and looks again), until a success, until the first failure after the
// kDeadlineMs deadline (or at the deadline when no request is out), or after kMaxRetries
// retries. Every timer stops with the poll: on success, on failure, at a new start and when
// the poll goes. Main thread.
class SimRegistrationPoll {
public:
    static constexpr qint64 kDeadlineMs = 30000;
    static constexpr qint64 kPollIntervalMs = 2500;
    static constexpr int kMaxRetries = 101;

    struct Hooks {
        std::function<void()> send;          // sends request type 5
        std::function<bool()> online;        // whether the device has a network
        std::function<void()> failed;        // the poll gave up
    };

    explicit SimRegistrationPoll(Hooks hooks);
    ~SimRegistrationPoll();
    SimRegistrationPoll(const SimRegistrationPoll&) = delete;
    SimRegistrationPoll& operator=(const SimRegistrationPoll&) = delete;

    void start();
    // The reply to the request out: success ends the poll (the caller signs in), anything
    // else is a failure (a reply without "result" too: the poll must end).
    void replied(bool success);
    void stop();

    bool isPolling() const { return polling_; }
    bool isWaitingForReply() const { return inFlight_; }
    int requestsSent() const { return sent_; }
    int retries() const { return retries_; }

private:
    void sendNow();
    void fail();
    void cancelTimers();

    Hooks hooks_;
    bool polling_ = false;
    bool inFlight_ = false;
    bool pastDeadline_ = false;
    int retries_ = 0;
    int sent_ = 0;
    TimerId deadline_ = 0;
    TimerId next_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the other-login screen sends and keeps, without a view.
namespace OtherLoginFlow {

inline constexpr int kQQRowTag = 0;
inline constexpr int kSmsRowTag = 1;
inline constexpr qint64 kPauseAfterSmsMs = 2000;

// Request type 5's data: "sid=..&device_id=..&ptype=..".
QString simRegisterData(const QString& sid);

// The screen's title and the brand in its tip: the software name with "电话" after it.
QString brandName(const QString& softwareName);
// The tip card's five lines.
QString tipText(const QString& softwareName);

} // namespace OtherLoginFlow
