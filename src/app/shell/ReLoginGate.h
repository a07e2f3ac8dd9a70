#pragma once

#include <QtGlobal>

// Keeps the re-login after a rejected signature from feeding itself: at most one re-login
// in flight, and after a re-login that did not sign in, a growing pause before the next.
// Without it a server that rejects the re-login's own signature (a 403 to request 7) would
// be asked again at once, for ever. Times are the Clock's milliseconds.
class ReLoginGate {
public:
    static constexpr qint64 kFirstBackOffMs = 5000;
    static constexpr qint64 kMaxBackOffMs = 10 * 60 * 1000;
    // A re-login whose reply never came counts as ended after this long.
    static constexpr qint64 kInFlightLimitMs = 60 * 1000;

    // True when a re-login may go out now; it then counts as in flight.
    bool mayStart(qint64 nowMs);
    // The reply of a login arrived; only a re-login in flight is concluded by it: true then.
    bool finished(bool signedIn, qint64 nowMs);

    bool inFlight(qint64 nowMs) const { return inFlight_ && nowMs - startedAt_ < kInFlightLimitMs; }
    qint64 notBefore() const { return notBefore_; }
    int failures() const { return failures_; }

private:
    bool inFlight_ = false;
    qint64 startedAt_ = 0;
    qint64 notBefore_ = 0;
    int failures_ = 0;
};
