/*
 * Turns the server's answer to a login or registration request into a signed-in account on this
 * client. One reply handler serves six entry points, and a table of rows plus a few switches over
 * the entry decide where they differ. A reply is checked first and the settings are written only
 * once it passes; the contact database, activities, balance and delegate requests follow, since
 * they build on the stored account. Closing the login screens is a separate step that goes through
 * the same installed delegate.
 */
#include "screens/account/SignInOutcome.h"

#include "contact/ContactManager.h"
#include "core/AccountRecord.h"
#include "core/ActivityEngnie.h"
#include "core/NotificationNames.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/common/OfferPeriod.h"

#include <QDebug>

namespace {

// The one delegate shared by the whole program. Being a function-local static it is built on first
// use, and the returned reference lets setDelegate replace the pointer in place.
std::shared_ptr<SignInDelegate>& installed()
{
    static std::shared_ptr<SignInDelegate> d;
    return d;
}

QString text(const QVariantMap& reply, const char* key) { return ReplyValue::text(reply.value(QLatin1String(key))); }

void setText(const QString& value, const char* key) { PublicFunction::setLocalDataString(value, QLatin1String(key)); }

void setDialMode(int mode) { settings::dialModeType.setValue(mode); }

// The account keys each entry point writes from a successful reply.
void writeAccountKeys(SignInEntry entry, const QVariantMap& reply, const SignInInput& input)
{
    // Runs only after carriesAccount has passed the reply, so uid is not empty here, nor is the
    // password that the QQ and SIM entries take from the reply. The mobile number has no such
    // check and may be stored empty.
    const QString uid = text(reply, "uid");
    const QString mobile = text(reply, "mobile");
    switch (entry) {
    case SignInEntry::AccountLogin:
        AccountRecord::setCountry(input.countryCode, input.countryName);
        setText(mobile, AccountRecord::kMobile);
        setText(uid, AccountRecord::kAccountId);
        setText(text(reply, "email"), AccountRecord::kEmail);
        setText(input.password, AccountRecord::kPassword);
        break;
    case SignInEntry::LoginScreenQQ:
    case SignInEntry::OtherLoginQQ:
        settings::qqLoginFlag.setValue(true);
        settings::qqBindFlag.setValue(true);
        setText(input.qqNickName, AccountRecord::kQQNickName);
        AccountRecord::setCountry(input.countryCode, input.countryName);
        setText(mobile, AccountRecord::kMobile);
        setText(uid, AccountRecord::kAccountId);
        setText(text(reply, "pwd"), AccountRecord::kPassword);
        // A QQ reply's e-mail is not read; the key is blanked so that an address stored for an
        // earlier account does not stay beside the new uid.
        setText(QString(), AccountRecord::kEmail);
        break;
    case SignInEntry::RegistrationSecondStep:
        // This entry stores China whatever country the input carries.
        AccountRecord::setCountry(QString::fromUtf8(AccountRecord::kChinaCode), QString::fromUtf8(AccountRecord::kChinaName));
        setText(mobile, AccountRecord::kMobile);
        setText(uid, AccountRecord::kAccountId);
        setText(input.password, AccountRecord::kPassword);
        setText(QString(), AccountRecord::kEmail);
        break;
    case SignInEntry::EmailRegistration:
        AccountRecord::setCountry(input.countryCode, input.countryName);
        setText(uid, AccountRecord::kAccountId);
        setText(input.email, AccountRecord::kEmail);
        setText(input.password, AccountRecord::kPassword);
        break;
    case SignInEntry::SimRegistration:
        AccountRecord::setCountry(input.countryCode, input.countryName);
        setText(mobile, AccountRecord::kMobile);
        setText(uid, AccountRecord::kAccountId);
        setText(QString(), AccountRecord::kEmail);
        // The SIM reply names its password "passwd", while the QQ reply names it "pwd";
        // carriesAccount tests the same two names, so the two functions must change together.
        setText(text(reply, "passwd"), AccountRecord::kPassword);
        break;
    }
    setDialMode(SignInOutcome::dialModeFor(entry, input.countryCode));
}

QVariantMap packageConfiguration(const QString& key)
{
    // A missing key, or a value that is not a map, yields an empty map, so callers read empty
    // values from it and need no check of their own.
    return Resources::propertyList(QStringLiteral("OEMConfigure")).toMap().value(key).toMap();
}

} // namespace

QVariantMap SignInDelegate::clientConfigurationWithKey(const QString& key) const { return packageConfiguration(key); }

const SignInOutcome::Row& SignInOutcome::row(SignInEntry entry)
{
    // Indexed by the numeric value of the entry, with no bounds check: the rows must stand in the
    // order of the SignInEntry enumerators, and a new enumerator needs its row at the same
    // position.
    static const Row rows[] = {
        // notification, QQ, phone, balance, sys messages, reminder, success text, sys at completion
        {notificationNames::phoneLoginFinish, false, true, true, false, true, nullptr, true},
        {notificationNames::thirdLoginFinish, true, true, true, false, true, "login_successed", true},
        {notificationNames::phoneLoginFinish, false, true, true, false, true, nullptr, false},
        {notificationNames::emailRegisterFinish, false, false, false, true, false, "auto_login", false},
        {notificationNames::thirdLoginFinish, true, true, true, true, true, "login_successed", false},
        {notificationNames::simRegisterMoRegFinish, false, false, true, true, false, "auto_login", false},
    };
    return rows[static_cast<int>(entry)];
}

int SignInOutcome::packagedDialMode()
{
    // An installed delegate answers for the configuration; without one the packaged property list
    // is read directly, so a mode can be worked out before setDelegate is called.
    SignInDelegate* d = delegate();
    const QVariantMap section = d ? d->clientConfigurationWithKey(QStringLiteral("ios_function_call"))
                                  : packageConfiguration(QStringLiteral("ios_function_call"));
    return AccountRecord::packagedDialMode(ReplyValue::text(section.value(QStringLiteral("ios_call_default_type"))));
}

int SignInOutcome::dialModeFor(SignInEntry entry, const QString& countryCode)
{
    switch (entry) {
    case SignInEntry::AccountLogin:
        // Only a Chinese account looks at the server's and the package's default modes. Any other
        // country code, an empty one included, gets 1 at once.
        if (countryCode != QLatin1String(AccountRecord::kChinaCode))
            return 1;
        return AccountRecord::serverFirstDialMode(PavoCommonFun::getDefaultDialMode(), packagedDialMode());
    case SignInEntry::RegistrationSecondStep:
        return AccountRecord::serverFirstDialMode(PavoCommonFun::getDefaultDialMode(), packagedDialMode());
    case SignInEntry::LoginScreenQQ:
    case SignInEntry::OtherLoginQQ:
        return 1;
    case SignInEntry::EmailRegistration:
        return 0;
    case SignInEntry::SimRegistration:
        return 2;
    }
    return 3;
}

SignInOutcome::Result SignInOutcome::handleReply(SignInEntry entry, const QVariantMap& reply, const SignInInput& input,
                                                 ui::ProgressHUD* hud, std::function<void()> completion)
{
    // Without a "result" key nothing is stored and the progress display is left as it was, so the
    // caller has to deal with it on NoResult.
    if (!reply.contains(QStringLiteral("result")))
        return Result::NoResult;
    const Row& r = row(entry);
    // Only a readable 0 passes. A "result" of 5 or of "abc" both end as Failed, with the reply's
    // own reason shown if it has one.
    qint64 result = -1;
    // A "result" that is not a whole number is no success.
    if (!ReplyValue::resultCode(reply, &result) || result != 0) {
        if (hud)
            endProgress(hud, false, notice(entry, reply, Result::Failed).text, kFailureSeconds);
        return Result::Failed;
    }

    if (!carriesAccount(entry, reply)) {
        // Signing in an empty account would leave a client that counts as nobody's.
        qWarning() << "a sign-in reply of success without its account: refused";
        if (hud)
            endProgress(hud, false, notice(entry, reply, Result::NoAccount).text, kFailureSeconds);
        return Result::NoAccount;
    }
    writeAccountKeys(entry, reply, input);
    // Read back from the settings, so writeAccountKeys has to come before this line; the mobile
    // number tested below is read the same way.
    const QString uid = settings::accountId.value();
    ContactManager::shareInstance().createUserDataBaseWithUserID(uid);
    // The call log reads this account's records now: after a sign-out it still showed the
    // calls of the account signed in before.
    NotificationCenter::defaultCenter().post(notificationNames::callRecordRefresh);
    if (r.marksQQ)
        ActivityEngnie::modifyActivityWithID(AccountRecord::kActivityBoundQQ, AccountRecord::kActivityFinished, uid);
    if (r.marksPhone && !settings::mobile.value().isEmpty())
        ActivityEngnie::modifyActivityWithID(AccountRecord::kActivityBoundPhone, AccountRecord::kActivityFinished, uid);
    if (r.balanceKeys)
        AccountRecord::writeBalanceKeys(reply);
    // A new account's first sign-in opens its offer period, which the dial tab's banner
    // counts down.
    if (text(reply, "first") == QLatin1String("1"))
        OfferPeriod::startAtFirstSignIn();

    // The account is already stored at this point. Without a delegate these requests are skipped,
    // yet the sign-in still counts and the result is SignedIn.
    if (SignInDelegate* d = delegate()) {
        d->getRecharegeListData();
        d->getTempletConfigure();
        if (r.refreshSysMessage)
            d->getSysMessage();
        d->checkRechargeState();
        d->clearLastAccountInfo();
        d->getUserInfo();
        d->getAdInfoList();
        if (r.renewsReminder)
            d->renewSignReminder();
    } else {
        qWarning() << "signed in without an application delegate: nothing refreshed";
    }

    if (hud)
        endProgress(hud, true, notice(entry, reply, Result::SignedIn).text, kSuccessSeconds);
    // The completion runs only on success and after this function has returned, so whatever it
    // captures must still be alive then or be checked by it.
    if (completion)
        Scheduler::shared().after(kCompletionDelayMs, std::move(completion));
    return Result::SignedIn;
}

SignInOutcome::Notice SignInOutcome::notice(SignInEntry entry, const QVariantMap& reply, Result result)
{
    if (result == Result::SignedIn) {
        const char* key = row(entry).successKey;
        // An entry without a success key shows the server's words: AccountLogin displays the
        // reply's "reason", while SimRegistration displays the localized "auto_login".
        return {true, key ? Resources::localizedString(QString::fromLatin1(key)) : text(reply, "reason"), kSuccessSeconds};
    }
    if (result == Result::NoAccount)
        return {false, QString::fromUtf8(kNoAccountText), kFailureSeconds};
    // The server's reason is used only for Failed. A NoResult, or a failure with an empty reason,
    // falls back to the general localized failure text.
    QString reason = result == Result::Failed ? text(reply, "reason") : QString();
    if (reason.isEmpty())
        reason = Resources::localizedString(QString::fromLatin1(kFailureTextKey));
    return {false, reason, kFailureSeconds};
}

bool SignInOutcome::carriesAccount(SignInEntry entry, const QVariantMap& reply)
{
    // The uid is required of every entry, because the contact database and the activity records
    // are keyed by it.
    if (text(reply, "uid").isEmpty())
        return false;
    switch (entry) {
    case SignInEntry::LoginScreenQQ:
    case SignInEntry::OtherLoginQQ:
        return !text(reply, "pwd").isEmpty();
    case SignInEntry::SimRegistration:
        return !text(reply, "passwd").isEmpty();
    case SignInEntry::AccountLogin:
    case SignInEntry::RegistrationSecondStep:
    case SignInEntry::EmailRegistration:
        break;  // the password is the one typed
    }
    return true;
}

// Not called by handleReply; it takes down the login stack and marks the user as signed in.
// Without a delegate it does nothing.
void SignInOutcome::complete(SignInEntry entry, ui::NavigationController* loginStack)
{
    SignInDelegate* d = delegate();
    if (!d)
        return;
    d->removeLoginStack(loginStack);
    d->makeMainWindowKeyAndVisible();
    d->handleTokenReport();
    d->setUserIsLogined(true);
    // The system messages are asked for here or in handleReply, as the row says; no row sets both
    // flags, and RegistrationSecondStep sets neither.
    if (row(entry).sysMessageAtCompletion)
        d->getSysMessage();
}

void SignInOutcome::setDelegate(std::shared_ptr<SignInDelegate> delegate) { installed() = std::move(delegate); }

// A borrowed pointer, null until a delegate is set. Ownership stays with the shared pointer, so do
// not keep the result across a call to setDelegate.
SignInDelegate* SignInOutcome::delegate() { return installed().get(); }
