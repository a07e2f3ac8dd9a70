/*
 * Holds a purchase back until the balance query has an outcome, and maps store error codes to
 * alert texts. A reply, the time limit and a purchase that comes after the outcome all end in
 * settle(), which runs one callback of the pair.
 */
#include "screens/recharge/store/StorePurchaseFlow.h"

#include "core/ReplyValue.h"
#include "platform/StorePurchase.h"

namespace StorePurchaseFlow {

BalanceGate::~BalanceGate()
{
    if (bound_)
        Scheduler::shared().cancel(bound_);
}

void BalanceGate::begin()
{
    state_ = Waiting;
}

void BalanceGate::answer(const std::optional<QVariantMap>& reply)
{
    // No reply and a reply without "result" both count as a failure.
    const bool ok = reply && reply->contains(QStringLiteral("result")) &&
                    ReplyValue::integerValue(reply->value(QStringLiteral("result"))) == 0;
    state_ = ok ? Answered : Failed;
    settle();
}

void BalanceGate::whenOpen(std::function<void()> go, std::function<void()> fail)
{
    // A waiting purchase replaced here gets neither of its callbacks.
    go_ = std::move(go);
    fail_ = std::move(fail);
    if (bound_)
        Scheduler::shared().cancel(bound_);
    bound_ = 0;
    if (state_ != Waiting) {
        settle();
        return;
    }
    bound_ = Scheduler::shared().after(kWaitBoundMs, [this] {
        bound_ = 0;
        if (state_ == Waiting)
            state_ = Failed;  // no answer will come: ask again at the next appearance
        settle();
    });
}

void BalanceGate::settle()
{
    if (state_ == Waiting || !go_)
        return;
    if (bound_)
        Scheduler::shared().cancel(bound_);
    bound_ = 0;
    // Moved out and cleared before either runs, so that a callback may call whenOpen() again
    // without losing its new pair.
    auto go = std::move(go_);
    auto fail = std::move(fail_);
    go_ = fail_ = nullptr;
    if (state_ == Answered)
        go();
    else
        fail();
}

FailureText failureTextOf(int code, const QString& localizedDescription)
{
    if (code == StoreErrorCode::kPaymentNotAllowed)
        return {QStringLiteral("buy"), QStringLiteral("device_cannot_buy"), {}, true};
    if (code == StoreErrorCode::kPaymentCancelled)
        return {QStringLiteral("buy"), QStringLiteral("user_canner_buy"), {}, true};
    return {QStringLiteral("buy_error"), {}, localizedDescription, code != -5000};
}

} // namespace StorePurchaseFlow
