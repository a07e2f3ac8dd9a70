#pragma once

#include <QDateTime>
#include <QString>

// The privacy code of an account without a view: where the entry takes edits, the code kept
// in the credential store, the lock flag, and a wait after wrong codes that grows with each
// failure, so that trying the 10,000 codes one by one takes months, not an hour. The
// failures and the wait are the account's and survive leaving the screen and restarting.
// Main thread only.
class SecretPwdFlow {
public:
    SecretPwdFlow() = delete;

    static constexpr int kCodeLength = 4;
    // Per-account base keys ("%@_%@" of the account id and the base key). The code is a
    // secret of the settings store: it lives in the credential store.
    static constexpr char kSecretPwd[] = "kSecretPwd";
    static constexpr char kSecretPwdFlag[] = "kSecretPwdFlag";
    static constexpr char kFailures[] = "kSecretPwdFailures";
    static constexpr char kWaitUntil[] = "kSecretPwdWaitUntil";
    // The same end on the monotonic clock: {"epoch": the clock's epoch, "until": ms}.
    static constexpr char kWaitUntilMonotonic[] = "kSecretPwdWaitUntilMonotonic";

    static constexpr char kWrongText[] = "密码错误";
    static constexpr char kSetText[] = "设置成功";
    static constexpr char kOkEvent[] = "SecretPwd_click_OK";

    // Whether an edit of the entry at `position` is taken (typed, deleted or pasted, whatever
    // it brings): only within the four places of the code, so a fifth character typed is
    // refused while a paste at the start is taken whole.
    static bool acceptsEditAt(int position);
    // The entry holds four characters: the button is enabled exactly then.
    static bool isComplete(const QString& entry);

    // The signed-in account ("xvid"); empty when none.
    static QString accountId();
    // Stores the code and turns the lock on; false (nothing stored) without an account or
    // for anything but four characters. A new code starts without failures.
    static bool setCode(const QString& accountId, const QString& code);

    enum class Verdict { Matched, Wrong, Waiting };
    // Compares a typed code with the stored one, unless the account is still waiting after
    // wrong codes (then nothing is compared or counted). A match clears the failures; a
    // wrong code counts one and may start a wait. A missing stored code never matches.
    static Verdict verify(const QString& accountId, const QString& typed);
    // How long the account must still wait before the next try; 0 when it may try now. The
    // wait is counted on the wall clock and, within one boot of the machine, on the monotonic
    // clock as well, the longer counting: setting the clock forward skips nothing.
    static qint64 waitMs(const QString& accountId);
    // The wait after the n-th wrong code in a row: none for the first four, then 1, 5, 15
    // and from the eighth on 60 minutes.
    static qint64 waitAfterFailures(int failures);
    static int failures(const QString& accountId);
    // The text shown while the account waits, in whole minutes rounded up.
    static QString waitText(qint64 waitMs);

    // The per-account lock flag.
    static bool isLocked(const QString& accountId);
    static void setLocked(const QString& accountId, bool on);

    static QString key(const QString& accountId, const char* baseKey);
};
