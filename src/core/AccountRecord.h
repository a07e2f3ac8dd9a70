#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The signed-in account as the settings store keeps it, and the login request's data.
// Every key here is read by other parts of the client under exactly this name.
class AccountRecord {
public:
    AccountRecord() = delete;

    static constexpr char kAccountId[] = "xvid";
    // The password in plain text; the settings store keeps it in the credential store.
    static constexpr char kPassword[] = "xvpsw";
    static constexpr char kMobile[] = "mobile";
    static constexpr char kEmail[] = "email";
    static constexpr char kCountryCode[] = "kCurrentCountryCode";
    static constexpr char kCountryName[] = "kCurrentCountryName";
    static constexpr char kIsChinaAccount[] = "kIsChinaAcount";
    static constexpr char kDialModeType[] = "kDialModeType";
    static constexpr char kLoginBalance[] = "kLoginBalance";
    static constexpr char kFirstLoginFlag[] = "kNewAccountFirstLoginFlag";
    static constexpr char kQQLoginFlag[] = "qqLoginFlag";
    static constexpr char kQQBindFlag[] = "qqBindFlag";
    static constexpr char kQQNickName[] = "kQQNickName";
    static constexpr char kQQOpenId[] = "qqLoginOpenId";
    static constexpr char kQQToken[] = "qqLoginToken";
    static constexpr char kQQExpireDate[] = "qqLoginExpireDate";
    // YES while a QQ-login account without a bound mobile is due the tip to bind one.
    static constexpr char kQQBindTipNeedShow[] = "kQQbindTipNeedShow";
    // What the server said of the signed-in account.
    static constexpr char kIsRechargedAccount[] = "kIsRechargedAccount";
    static constexpr char kIsVipFlag[] = "kIsVipFlag";
    static constexpr char kOpenPhoneDisplayType[] = "kUserOpenPhoneDisplayType";

    static constexpr char kChinaCode[] = "+86";
    static constexpr char kChinaName[] = "中国";

    // Activities marked when an account is signed in: a bound phone, a bound QQ account.
    static constexpr int kActivityBoundPhone = 1001;
    static constexpr int kActivityBoundQQ = 1002;
    static constexpr int kActivityRecharged = 1003;
    static constexpr int kActivityFinished = 2;

    // Both the account id and the password are stored.
    static bool isSignedIn();
    // Forgets "mobile", "email", "xvid" and "xvpsw" (a login button pressed, logout).
    static void removeSignInKeys();
    // Forgets the QQ sign-in of the account that leaves: both QQ flags NO, the bind tip
    // armed again for the next QQ login, the nickname, open id, token and expiry removed
    // (wherever the store keeps them).
    static void removeQQKeys();
    // Forgets what the server said of the account that leaves: whether it has recharged,
    // is a VIP, its balance at login and its caller-number display state.
    static void removeAccountBoundKeys();
    // The account has recharged: "kIsRechargedAccount" YES and its recharge activity done.
    // From the recharge-state reply, and at once from any recharge the platform accepted
    // (what it depends on, the privacy code for one, must not wait for the next sign-in).
    static void markRecharged();
    // An account id stored without its password (a card opened the account and the process
    // ended before the second step logged in) signs nobody in: the id goes, so that nothing
    // reads the client as half signed in; "mobile" stays for the second step. True when an
    // id was dropped.
    static bool dropUnfinishedSignIn();
    // The platform answered a sign-in with the stored account and refused it (its password
    // changed elsewhere, say): the id and the password go, so that the login screen asks
    // for them and nothing signs with them any more; "mobile" stays.
    static void dropRefusedSignIn();

    // A password change whose outcome is not known yet: the account id stands here from
    // before the change request goes out until its reply says what the server did, and the
    // password being changed to beside it, in the credential store. Both are on disk when
    // they are written, like every setting.
    static constexpr char kPasswordChangePending[] = "kPasswordChangePending";
    static constexpr char kPasswordChangeTo[] = "kPasswordChangeTo";
    static void beginPasswordChange(const QString& newPassword);
    // The server took the new password (or, after an interruption, accepted a sign-in with
    // it or with the stored one): it becomes the stored one, then the mark goes.
    static void finishPasswordChange(const QString& newPassword);
    // The server refused the change: the stored password still holds.
    static void abandonPasswordChange();
    static bool isPasswordChangePending();
    // At start-up, a change of the signed-in account whose reply never came (or was never
    // acted on): the stored password may no longer be the server's, the new one may be.
    // Null when none is in doubt (a mark of another account, one that logged out meanwhile,
    // is let go here).
    struct InterruptedPasswordChange {
        QString accountId, storedPassword, newPassword;
    };
    static std::optional<InterruptedPasswordChange> interruptedPasswordChange();
    // The server refused both: the id and the password go with the mark, so that the login
    // screen asks for the password rather than the client signing with a wrong one.
    static void dropInterruptedPasswordChange();
    // The country code and name, and whether the account is a Chinese one.
    static void setCountry(const QString& code, const QString& name);
    // "kLoginBalance" from "basicbalance" (else "balance"); "kNewAccountFirstLoginFlag"
    // only when the reply has "first".
    static void writeBalanceKeys(const QVariantMap& reply);

    // The packaged dial mode from the operator's "ios_call_default_type": "back" 0,
    // "direct" 1, "auto" 2, anything else (none included) 3.
    static int packagedDialMode(const QString& configured);
    // The server's default when it is a dial mode (0 to 3), else the packaged one.
    static int serverFirstDialMode(int serverDefault, int packaged);

    // Request type 7's data: "account=%@&passwd=%@&ptype=%@&netmode=%@" with the password's
    // MD5, the platform info and the network mode, each value escaped on its own (an e-mail
    // address's "@" and "+", a typed "&" or "=" stay inside the account).
    static QString loginRequestData(const QString& account, const QString& password);
};
