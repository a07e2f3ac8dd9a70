/*
 * Keeps a four-character code per account and makes the account wait after repeated wrong ones.
 * Everything lives in PublicFunction's stores under per-account keys, so the functions hold
 * nothing between calls. verify asks waitMs first, then on a wrong code writes the failure count
 * and two deadlines, one per clock, which waitMs later reads back. A match or a new code erases
 * all three.
 */
#include "screens/more/secret/SecretPwdFlow.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

// An invalid QVariant stands for "none": it converts to a count of 0, an invalid date or an empty
// map.
void forgetFailures(const QString& accountId)
{
    PublicFunction::setLocalIdDataValue(QVariant(), SecretPwdFlow::key(accountId, SecretPwdFlow::kFailures));
    PublicFunction::setLocalIdDataValue(QVariant(), SecretPwdFlow::key(accountId, SecretPwdFlow::kWaitUntil));
    PublicFunction::setLocalIdDataValue(QVariant(), SecretPwdFlow::key(accountId, SecretPwdFlow::kWaitUntilMonotonic));
}

// What is left of a wait on the monotonic clock; 0 when none was kept in this boot.
qint64 monotonicLeft(const QString& accountId)
{
    const QVariantMap kept =
        PublicFunction::getLocalIdDataValue(SecretPwdFlow::key(accountId, SecretPwdFlow::kWaitUntilMonotonic)).toMap();
    const Clock& clock = Clock::shared();
    // Monotonic readings compare only within one epoch; an end kept under another was counted from
    // a different start.
    if (kept.value(QStringLiteral("epoch")).toString() != clock.monotonicEpoch())
        return 0;
    return std::max<qint64>(0, kept.value(QStringLiteral("until")).toLongLong() - clock.monotonicMs());
}

} // namespace

bool SecretPwdFlow::acceptsEditAt(int position) { return position >= 0 && position < kCodeLength; }

bool SecretPwdFlow::isComplete(const QString& entry) { return entry.size() == kCodeLength; }

QString SecretPwdFlow::accountId() { return settings::accountId.value(); }

QString SecretPwdFlow::key(const QString& accountId, const char* baseKey)
{
    return PublicFunction::userKey(accountId, QString::fromLatin1(baseKey));
}

bool SecretPwdFlow::setCode(const QString& accountId, const QString& code)
{
    if (accountId.isEmpty() || !isComplete(code))
        return false;
    PublicFunction::setLocalDataString(code, key(accountId, kSecretPwd));
    if (PublicFunction::getLocalStringDataValue(key(accountId, kSecretPwd)) != code)
        return false;  // the credential store refused it: the lock stays as it was
    // Locked only once the code has read back, since verify matches nothing while no code is
    // stored.
    setLocked(accountId, true);
    forgetFailures(accountId);
    return true;
}

SecretPwdFlow::Verdict SecretPwdFlow::verify(const QString& accountId, const QString& typed)
{
    if (accountId.isEmpty())
        return Verdict::Wrong;
    // Asked before comparing, so during a wait even the right code gets Waiting and the count
    // stays put.
    if (waitMs(accountId) > 0)
        return Verdict::Waiting;
    const QString stored = PublicFunction::getLocalStringDataValue(key(accountId, kSecretPwd));
    // Without the empty test, an empty entry would equal a missing code and match.
    if (!stored.isEmpty() && stored == typed) {
        forgetFailures(accountId);
        return Verdict::Matched;
    }
    // Sitting out a wait does not reset the count: after the fifth failure and its minute, the
    // next wrong code is the sixth and costs five minutes.
    const int count = failures(accountId) + 1;
    PublicFunction::setLocalIdDataValue(count, key(accountId, kFailures));
    const qint64 wait = waitAfterFailures(count);
    const Clock& clock = Clock::shared();
    PublicFunction::setLocalIdDataValue(wait > 0 ? QVariant(clock.now().addMSecs(wait)) : QVariant(),
                                        key(accountId, kWaitUntil));
    PublicFunction::setLocalIdDataValue(wait > 0 ? QVariant(QVariantMap{{QStringLiteral("epoch"), clock.monotonicEpoch()},
                                                                        {QStringLiteral("until"), clock.monotonicMs() + wait}})
                                                 : QVariant(),
                                        key(accountId, kWaitUntilMonotonic));
    return Verdict::Wrong;
}

// Also the cap waitMs puts on a stored deadline, so changing a step here changes waits already
// running.
qint64 SecretPwdFlow::waitAfterFailures(int failures)
{
    constexpr qint64 minute = 60 * 1000;
    if (failures < 5)
        return 0;
    switch (failures) {
    case 5: return 1 * minute;
    case 6: return 5 * minute;
    case 7: return 15 * minute;
    default: return 60 * minute;
    }
}

int SecretPwdFlow::failures(const QString& accountId)
{
    return std::max(0, PublicFunction::getLocalIdDataValue(key(accountId, kFailures)).toInt());
}

qint64 SecretPwdFlow::waitMs(const QString& accountId)
{
    const qint64 earned = waitAfterFailures(failures(accountId));
    const qint64 monotonic = std::min(monotonicLeft(accountId), earned);
    const QDateTime until = PublicFunction::getLocalIdDataValue(key(accountId, kWaitUntil)).toDateTime();
    if (!until.isValid())
        return monotonic;
    const QDateTime now = Clock::shared().now();
    // With 60,000 ms earned, a clock set forward may leave 20,000 here while the monotonic side
    // still has 45,000: 45,000 is returned. A past end gives a negative number, raised to 0.
    const qint64 left = now.msecsTo(until);
    // A clock set back never makes the wait longer than the failures earned: the wait
    // starts again from now.
    if (left > earned) {
        // Stored again so that later calls count down from the new end. The monotonic part was
        // capped at the same figure, so it cannot be longer.
        PublicFunction::setLocalIdDataValue(now.addMSecs(earned), key(accountId, kWaitUntil));
        return earned;
    }
    return std::max({left, monotonic, qint64(0)});
}

QString SecretPwdFlow::waitText(qint64 waitMs)
{
    constexpr qint64 minute = 60 * 1000;
    // Rounds up: 60,000 ms gives 1 and 60,001 gives 2; even 0 reads as one minute.
    const qint64 minutes = std::max<qint64>(1, (waitMs + minute - 1) / minute);
    return QStringLiteral("尝试次数过多，请%1分钟后再试").arg(minutes);
}

bool SecretPwdFlow::isLocked(const QString& accountId)
{
    return !accountId.isEmpty() && PublicFunction::getLocalDataBoolen(key(accountId, kSecretPwdFlag));
}

void SecretPwdFlow::setLocked(const QString& accountId, bool on)
{
    if (!accountId.isEmpty())
        PublicFunction::setLocalDataBoolen(on, key(accountId, kSecretPwdFlag));
}
