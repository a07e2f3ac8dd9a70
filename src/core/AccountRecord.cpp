/*
 * Keeps the account as separate keys in the settings store and holds no state of its own, so each
 * function reads or writes the store directly. The account id and password together make a
 * sign-in; an id alone is a half-finished one. A password change runs as begin, then finish or
 * abandon, and the pending mark tells the steps apart. If the process stops in between,
 * interruptedPasswordChange finds the mark at the next start and its caller settles the matter
 * through the finish or drop function.
 */
#include "core/AccountRecord.h"

#include "core/ActivityEngnie.h"
#include "core/PublicFunction.h"
#include "core/RequestForm.h"
#include "core/pavo_md5.h"


bool AccountRecord::isSignedIn()
{
    return !PublicFunction::getLocalStringDataValue(kAccountId).isEmpty() &&
           !PublicFunction::getLocalStringDataValue(kPassword).isEmpty();
}

void AccountRecord::removeSignInKeys()
{
    // The password-change keys are not touched here. While no id is stored, a mark left behind
    // matches no account, and interruptedPasswordChange clears it.
    for (const char* key : {kMobile, kEmail, kAccountId, kPassword})
        PublicFunction::setLocalDataString(QString(), key);
}

void AccountRecord::removeQQKeys()
{
    PublicFunction::setLocalDataBoolen(false, kQQLoginFlag);
    PublicFunction::setLocalDataBoolen(false, kQQBindFlag);
    PublicFunction::setLocalDataBoolen(true, kQQBindTipNeedShow);
    for (const char* key : {kQQNickName, kQQOpenId, kQQToken, kQQExpireDate})
        PublicFunction::setLocalIdDataValue(QVariant(), key);
}

void AccountRecord::markRecharged()
{
    PublicFunction::setLocalDataBoolen(true, kIsRechargedAccount);
    // Activity states are kept per user: with no account id stored, this call returns false and
    // only the flag above is set.
    ActivityEngnie::modifyActivityWithID(kActivityRecharged, kActivityFinished,
                                         PublicFunction::getLocalStringDataValue(kAccountId));
}

void AccountRecord::removeAccountBoundKeys()
{
    for (const char* key : {kIsRechargedAccount, kIsVipFlag, kLoginBalance, kOpenPhoneDisplayType})
        PublicFunction::setLocalIdDataValue(QVariant(), key);
}

bool AccountRecord::dropUnfinishedSignIn()
{
    // Only an id without a password goes on from here. No id means there is nothing to drop, and
    // an id with a password is a full sign-in.
    if (PublicFunction::getLocalStringDataValue(kAccountId).isEmpty() ||
        !PublicFunction::getLocalStringDataValue(kPassword).isEmpty())
        return false;
    PublicFunction::setLocalDataString(QString(), kAccountId);
    return true;
}

void AccountRecord::dropRefusedSignIn()
{
    // The password goes first: a stop between the two lines leaves an id alone, which
    // dropUnfinishedSignIn clears.
    PublicFunction::setLocalDataString(QString(), kPassword);
    PublicFunction::setLocalDataString(QString(), kAccountId);
}

void AccountRecord::beginPasswordChange(const QString& newPassword)
{
    // The new password is written before the mark, so that a mark never stands without the
    // password it refers to. The mark is the current account id; with no id stored it is empty,
    // and no change counts as pending.
    PublicFunction::setLocalDataString(newPassword, kPasswordChangeTo);
    PublicFunction::setLocalDataString(PublicFunction::getLocalStringDataValue(kAccountId), kPasswordChangePending);
}

namespace {
void clearPasswordChange()
{
    // The mark first: a stop between the two leaves a new password without a mark, which
    // nothing reads.
    PublicFunction::setLocalDataString(QString(), AccountRecord::kPasswordChangePending);
    PublicFunction::setLocalDataString(QString(), AccountRecord::kPasswordChangeTo);
}
} // namespace

void AccountRecord::finishPasswordChange(const QString& newPassword)
{
    // In this order: a stop between the two leaves the mark, and the next start asks the
    // server which password holds.
    PublicFunction::setLocalDataString(newPassword, kPassword);
    clearPasswordChange();
}

void AccountRecord::abandonPasswordChange() { clearPasswordChange(); }

bool AccountRecord::isPasswordChangePending()
{
    return !PublicFunction::getLocalStringDataValue(kPasswordChangePending).isEmpty();
}

// A change still in doubt is returned with its mark left in place, so a second call gives the same
// answer until the change is finished, abandoned or dropped.
std::optional<AccountRecord::InterruptedPasswordChange> AccountRecord::interruptedPasswordChange()
{
    const QString pending = PublicFunction::getLocalStringDataValue(kPasswordChangePending);
    if (pending.isEmpty())
        return std::nullopt;
    InterruptedPasswordChange change{PublicFunction::getLocalStringDataValue(kAccountId),
                                     PublicFunction::getLocalStringDataValue(kPassword),
                                     PublicFunction::getLocalStringDataValue(kPasswordChangeTo)};
    // A mark of another account (one that logged out meanwhile) concerns nobody signed in.
    if (pending != change.accountId || change.storedPassword.isEmpty()) {
        clearPasswordChange();
        return std::nullopt;
    }
    return change;
}

void AccountRecord::dropInterruptedPasswordChange()
{
    clearPasswordChange();
    PublicFunction::setLocalDataString(QString(), kPassword);
    PublicFunction::setLocalDataString(QString(), kAccountId);
}

void AccountRecord::setCountry(const QString& code, const QString& name)
{
    PublicFunction::setLocalDataString(code, kCountryCode);
    PublicFunction::setLocalDataString(name, kCountryName);
    // The comparison is exact: "+86" sets the flag, while "86" without the plus sign clears it.
    PublicFunction::setLocalDataBoolen(code == QLatin1String(kChinaCode), kIsChinaAccount);
}

void AccountRecord::writeBalanceKeys(const QVariantMap& reply)
{
    if (reply.contains(QStringLiteral("first")))
        PublicFunction::setLocalIdDataValue(reply.value(QStringLiteral("first")), kFirstLoginFlag);
    // With neither key in the reply, balance is an invalid QVariant, the same value
    // removeAccountBoundKeys writes to clear this key.
    const QVariant balance = reply.contains(QStringLiteral("basicbalance")) ? reply.value(QStringLiteral("basicbalance"))
                                                                             : reply.value(QStringLiteral("balance"));
    PublicFunction::setLocalIdDataValue(balance, kLoginBalance);
}

int AccountRecord::packagedDialMode(const QString& configured)
{
    // The match is case-sensitive, so "Back" falls through to 3.
    if (configured == QLatin1String("back"))
        return 0;
    if (configured == QLatin1String("direct"))
        return 1;
    if (configured == QLatin1String("auto"))
        return 2;
    return 3;
}

int AccountRecord::serverFirstDialMode(int serverDefault, int packaged)
{
    // 0 is a real mode and wins over the packaged one. With packaged 3, a server default of 0
    // gives 0, while -1 or 4 gives 3.
    return serverDefault >= 0 && serverDefault <= 3 ? serverDefault : packaged;
}

QString AccountRecord::loginRequestData(const QString& account, const QString& password)
{
    // The password is hashed here, so callers pass it in plain text; a value already hashed would
    // be hashed twice.
    return RequestForm::join({{"account", account},
                              {"passwd", pavo_md5::shareUtility().md5(password)},
                              {"ptype", PublicFunction::getPlatformInfo()},
                              {"netmode", PublicFunction::getCurrentPhoneNetMode()}});
}
