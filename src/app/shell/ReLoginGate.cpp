/*
 * Limits re-logins by the times its caller passes in: mayStart opens an attempt and finished
 * closes it.
 */
#include "app/shell/ReLoginGate.h"

#include <algorithm>

bool ReLoginGate::mayStart(qint64 nowMs)
{
    if (inFlight(nowMs) || nowMs < notBefore_)
        return false;
    inFlight_ = true;
    startedAt_ = nowMs;
    return true;
}

bool ReLoginGate::finished(bool signedIn, qint64 nowMs)
{
    if (!inFlight_)
        return false;  // a login screen's own request
    inFlight_ = false;
    if (signedIn) {
        failures_ = 0;
        notBefore_ = 0;
        return true;
    }
    ++failures_;
    // Failures 1, 2 and 3 pause 5, 10 and 20 s; the eighth would give 640 s and is held to 600.
    const int shift = std::min(failures_ - 1, 16);
    notBefore_ = nowMs + std::min(kFirstBackOffMs << shift, kMaxBackOffMs);
    return true;
}
