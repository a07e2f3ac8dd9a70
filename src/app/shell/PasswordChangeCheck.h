#pragma once

#include "core/AccountRecord.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// After a password change whose answer never came, the client does not know which password
// the server holds: the stored one (the change never arrived) or the new one (it arrived,
// its answer did not). At the next start it signs in with the stored one, then with the new
// one, keeps whichever the server accepts, and drops both only when the server refuses
// both. An answer that says nothing of the password (none readable, the network's failure,
// a rejected signature) leaves everything as it is, the change still in doubt for the
// next start. Main thread.
class PasswordChangeCheck {
public:
    enum class Outcome {
        KeptStored,   // the change never reached the server
        KeptNew,      // the server took it: the new password is the stored one now
        BothRefused,  // the id and both passwords are gone
        Undecided,    // no verdict this time: the mark stays
    };
    // Sends a login (request 7) for the account with a password.
    using Send = std::function<void(const QString& account, const QString& password)>;

    // Starts when a change of the signed-in account is in doubt; false otherwise.
    bool start(Send send);
    bool running() const { return change_.has_value(); }
    // The login's reply while running; the outcome once the check ended.
    std::optional<Outcome> replied(const QVariantMap& reply);

private:
    void tryNext();
    std::optional<Outcome> finish(Outcome outcome);

    Send send_;
    std::optional<AccountRecord::InterruptedPasswordChange> change_;
    QStringList candidates_;
    QString trying_;
};
