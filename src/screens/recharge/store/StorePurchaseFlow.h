#pragma once

#include "platform/Scheduler.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The purchase start of the recharge tab apart from its views.
namespace StorePurchaseFlow {

// The balance gate: a store purchase goes on only once the balance query the tab sends at
// each appearance has been answered with result 0. A purchase started before the answer
// waits for it (on the main thread, no polling) and ends with a failure when the answer is a
// failure or when none comes within kWaitBoundMs. After a failed answer every purchase fails
// at once until the tab asks again.
class BalanceGate {
public:
    enum State { Answered = 0, Failed = 1, Waiting = 2 };
    static constexpr qint64 kWaitBoundMs = 20000;

    BalanceGate() = default;
    ~BalanceGate();
    BalanceGate(const BalanceGate&) = delete;
    BalanceGate& operator=(const BalanceGate&) = delete;

    State state() const { return state_; }
    // The query was sent: waiting.
    void begin();
    // Its reply (nullopt: it was stopped or replaced and will not come).
    void answer(const std::optional<QVariantMap>& reply);
    // Runs `go` once the gate is open, `fail` once it is not (now or later); a newer purchase
    // replaces a waiting one.
    void whenOpen(std::function<void()> go, std::function<void()> fail);
    bool hasWaitingPurchase() const { return bool(go_); }

private:
    void settle();

    State state_ = Waiting;
    std::function<void()> go_, fail_;
    TimerId bound_ = 0;
};

// The text of a failed payment, by the store's error code: title and message; no alert for
// -5000.
struct FailureText {
    QString titleKey;    // a string-table key
    QString messageKey;  // a string-table key, or empty when `message` is the text
    QString message;
    bool show = true;
};
FailureText failureTextOf(int code, const QString& localizedDescription);

} // namespace StorePurchaseFlow
