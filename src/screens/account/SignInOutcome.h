#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
class ProgressHUD;
} // namespace ui

// The ways a login-type reply signs the client in. Each is the reply handler of one screen.
enum class SignInEntry {
    AccountLogin,            // the login screen, request 7
    LoginScreenQQ,           // the login screen's QQ login, request 31
    RegistrationSecondStep,  // the second registration step, request 7
    EmailRegistration,       // the registration screen, request 3
    OtherLoginQQ,            // the other-login screen's QQ login, request 31
    SimRegistration,         // the other-login screen's SIM auto-registration, request 5
};

// What the screen of an entry point contributes: its country, what was typed, the QQ
// nickname fetched before the request.
struct SignInInput {
    QString countryCode;
    QString countryName;
    QString password;
    QString email;
    QString qqNickName;
};

// What signing in asks of the rest of the client: the application delegate's refreshes and
// completion steps, the daily sign-in reminder, the operator configuration. The account
// screens install one adapter (AccountScreens.cpp); tests install a recording one.
class SignInDelegate {
public:
    virtual ~SignInDelegate() = default;
    virtual void getRecharegeListData() = 0;
    virtual void getTempletConfigure() = 0;
    virtual void getSysMessage() = 0;
    virtual void checkRechargeState() = 0;
    virtual void clearLastAccountInfo() = 0;
    virtual void getUserInfo() = 0;
    virtual void getAdInfoList() = 0;
    // Cancels and reschedules the daily sign-in reminder for the stored account.
    virtual void renewSignReminder() = 0;
    // Takes the login stack's view off the window and lets the stack and its screens go.
    virtual void removeLoginStack(ui::NavigationController* loginStack) = 0;
    // The main window becomes key and visible.
    virtual void makeMainWindowKeyAndVisible() = 0;
    virtual void handleTokenReport() = 0;
    virtual void setUserIsLogined(bool on) = 0;
    // A section of the operator configuration ("ios_function_call").
    virtual QVariantMap clientConfigurationWithKey(const QString& key) const;
};

// The one sequence by which a successful login-type reply becomes a signed-in client, with
// what each entry point does differently. Main thread only.
class SignInOutcome {
public:
    SignInOutcome() = delete;

    static constexpr qint64 kCompletionDelayMs = 2000;
    static constexpr double kSuccessSeconds = 2.0;
    static constexpr double kFailureSeconds = 1.0;

    // How an entry point differs (the rows of the sign-in table).
    struct Row {
        const char* notification;
        bool marksQQ;                 // activity 1002
        bool marksPhone;              // activity 1001, when a mobile number is stored
        bool balanceKeys;             // "kLoginBalance", "kNewAccountFirstLoginFlag"
        bool refreshSysMessage;       // system messages among the refreshes
        bool renewsReminder;
        const char* successKey;       // string-table key; null: the reply's "reason"
        bool sysMessageAtCompletion;  // the login screen asks for them at completion
    };
    static const Row& row(SignInEntry entry);

    // NoAccount: a success that names no account to sign in (no id, or no password where
    // the reply is to carry it); nothing is written and the box shows kNoAccountText.
    enum class Result { NoResult, Failed, NoAccount, SignedIn };

    // Steps after the screen's guard: a reply without "result" does nothing; a failure
    // turns the indicator into an error with the reply's text for 1 s; a success writes the
    // account, opens its database, marks its tasks, asks for the refreshes, shows the
    // success text for 2 s and runs `completion` 2 s later (the caller guards it against
    // its own end). `hud` may be null.
    static Result handleReply(SignInEntry entry, const QVariantMap& reply, const SignInInput& input,
                              ui::ProgressHUD* hud, std::function<void()> completion);
    // How the progress box ends for a reply handled with `result`: the success text for
    // 2 s, the reply's "reason" (or "login_failed") for 1 s; a reply without "result" ends
    // as a failure too, so that no box stays up.
    struct Notice {
        bool success;
        QString text;
        double seconds;
    };
    static Notice notice(SignInEntry entry, const QVariantMap& reply, Result result);
    // The completion: the login stack leaves, the main window shows, the push token is
    // reported and the user counts as logged in (and, from the login screen, the system
    // messages are asked for).
    static void complete(SignInEntry entry, ui::NavigationController* loginStack);

    // The dial mode an entry point stores for a country code.
    static int dialModeFor(SignInEntry entry, const QString& countryCode);
    // "ios_call_default_type" of the operator configuration as a dial mode.
    static int packagedDialMode();

    static void setDelegate(std::shared_ptr<SignInDelegate> delegate);
    static SignInDelegate* delegate();

    // The string-table key shown when a failed reply carries no reason of its own.
    static constexpr char kFailureTextKey[] = "login_failed";
    // Shown for a success reply without the account it should carry.
    static constexpr char kNoAccountText[] = "服务器未返回账号信息，登录失败，请稍后重试";
    // Whether a success reply carries the account an entry point signs in with: the id,
    // and the password where the reply brings it (a QQ login's "pwd", a SIM
    // registration's "passwd").
    static bool carriesAccount(SignInEntry entry, const QVariantMap& reply);

private:
    // Ends the indicator with a success or an error text (SignInOutcomeViews.cpp: this file
    // and SignInOutcome.cpp include no view).
    static void endProgress(ui::ProgressHUD* hud, bool success, const QString& text, double seconds);
};
