/*
 * Finds out which of two passwords the server accepts by trying one login at a time: start()
 * queues the candidates, tryNext() sends one, and replied() either ends the check with an outcome
 * or sends the next. change_ doubles as the running flag, so a reply that comes after finish()
 * gets nullopt and changes nothing.
 */
#include "app/shell/PasswordChangeCheck.h"

#include "core/ReplyValue.h"

namespace {

constexpr qint64 kTransportFailure = 9999;
constexpr qint64 kSignatureRejected = 403;

} // namespace

bool PasswordChangeCheck::start(Send send)
{
    change_ = AccountRecord::interruptedPasswordChange();
    if (!change_)
        return false;
    send_ = std::move(send);
    candidates_ = {change_->storedPassword};
    // A mark left by a client that did not keep the new password tries the stored one alone.
    if (!change_->newPassword.isEmpty() && change_->newPassword != change_->storedPassword)
        candidates_ << change_->newPassword;
    tryNext();
    return true;
}

void PasswordChangeCheck::tryNext()
{
    // takeFirst() needs a list that is not empty: start() puts in at least the stored password,
    // and replied() tests the list before it comes here.
    trying_ = candidates_.takeFirst();
    send_(change_->accountId, trying_);
}

std::optional<PasswordChangeCheck::Outcome> PasswordChangeCheck::replied(const QVariantMap& reply)
{
    if (!change_)
        return std::nullopt;
    qint64 result = -1;
    if (!ReplyValue::resultCode(reply, &result) || result == kTransportFailure || result == kSignatureRejected)
        return finish(Outcome::Undecided);
    if (result == 0) {
        const bool stored = trying_ == change_->storedPassword;
        AccountRecord::finishPasswordChange(trying_);
        return finish(stored ? Outcome::KeptStored : Outcome::KeptNew);
    }
    if (!candidates_.isEmpty()) {
        tryNext();
        return std::nullopt;
    }
    AccountRecord::dropInterruptedPasswordChange();
    return finish(Outcome::BothRefused);
}

std::optional<PasswordChangeCheck::Outcome> PasswordChangeCheck::finish(Outcome outcome)
{
    change_.reset();
    candidates_.clear();
    trying_.clear();
    send_ = nullptr;
    return outcome;
}
