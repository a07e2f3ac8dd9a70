/*
 * Runs a timed poll through hooks given by its owner, and builds the request data and texts of the
 * same screen. Each round goes from sendNow to the send hook, then back in through replied, which
 * stops, gives up or schedules the next round. A deadline timer runs beside the rounds, and both
 * timers are cancelled whenever the poll stops.
 */
#include "screens/account/other/OtherLoginFlow.h"

#include "core/PublicFunction.h"
#include "core/RequestForm.h"

SimRegistrationPoll::SimRegistrationPoll(Hooks hooks) : hooks_(std::move(hooks)) {}

SimRegistrationPoll::~SimRegistrationPoll()
{
    *alive_ = false;
    cancelTimers();
}

void SimRegistrationPoll::cancelTimers()
{
    for (TimerId* t : {&deadline_, &next_}) {
        if (*t)
            Scheduler::shared().cancel(*t);
        *t = 0;
    }
}

void SimRegistrationPoll::start()
{
    cancelTimers();
    polling_ = true;
    inFlight_ = false;
    pastDeadline_ = false;
    retries_ = 0;
    sent_ = 0;
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer expires with the poll, so a callback that still runs afterwards returns
    // before touching a member.
    deadline_ = Scheduler::shared().after(kDeadlineMs, [this, alive] {
        if (!alive.lock())
            return;
        deadline_ = 0;
        pastDeadline_ = true;
        // With a request out, its reply decides; waiting for the next one, there is none to wait for.
        if (polling_ && !inFlight_)
            fail();
    });
    sendNow();
}

void SimRegistrationPoll::sendNow()
{
    next_ = 0;
    if (!polling_)
        return;
    // An offline wait counts neither as a retry nor as a request; the deadline is what ends it.
    if (hooks_.online && !hooks_.online()) {
        std::weak_ptr<bool> alive = alive_;
        next_ = Scheduler::shared().after(kPollIntervalMs, [this, alive] {
            if (alive.lock())
                sendNow();
        });
        return;
    }
    // Set before the hook runs, so that a reply given from inside send is accepted by replied.
    inFlight_ = true;
    ++sent_;
    if (hooks_.send)
        hooks_.send();
}

void SimRegistrationPoll::replied(bool success)
{
    // Drops a reply that comes after a stop, and a second reply to the same request.
    if (!polling_ || !inFlight_)
        return;
    inFlight_ = false;
    if (success) {
        stop();
        return;
    }
    // Of the two limits the deadline bites first: at most 12 waits of 2500 ms fit into 30000 ms,
    // far fewer than 101 retries.
    if (pastDeadline_ || retries_ >= kMaxRetries) {
        fail();
        return;
    }
    ++retries_;
    std::weak_ptr<bool> alive = alive_;
    next_ = Scheduler::shared().after(kPollIntervalMs, [this, alive] {
        if (alive.lock())
            sendNow();
    });
}

void SimRegistrationPoll::stop()
{
    cancelTimers();
    polling_ = false;
    inFlight_ = false;
}

void SimRegistrationPoll::fail()
{
    // The poll is fully stopped before the hook is called, so the hook may call start again.
    stop();
    retries_ = 0;
    if (hooks_.failed)
        hooks_.failed();
}

namespace OtherLoginFlow {

QString simRegisterData(const QString& sid)
{
    return RequestForm::join(
        {{"sid", sid}, {"device_id", PublicFunction::getDeviceID()}, {"ptype", PublicFunction::getPlatformInfo()}});
}

QString brandName(const QString& softwareName) { return softwareName + QStringLiteral("电话"); }

QString tipText(const QString& softwareName)
{
    return QStringLiteral("主人,\n用%1打电话吧\n直拨0.04元/分钟\n回拨0.08元/分钟\n全国一个价哦").arg(brandName(softwareName));
}

} // namespace OtherLoginFlow
