#pragma once

#include "app/shell/PasswordChangeCheck.h"
#include "app/shell/ReLoginGate.h"
#include "ui/AlertView.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The client's side of the platform's server as the shell keeps it: the requests sent on
// activation and at other moments, their replies (stored, and the tabs told through the
// groups' links), the re-login a rejected signature asks for, the check of a password change
// whose answer never came, and the update and expiry alerts. It knows the shell around it only
// through ServerMessages::Shell. Main thread only.
class ServerMessages : private ui::AlertViewDelegate {
public:
    static constexpr int kUpdateAlertTag = 10000;
    static constexpr int kExpiryAlertTag = 10009;
    static constexpr qint64 kExpiryNoticeSeconds = 1296000;  // 15 days

    // What the server messages ask of the shell around them.
    class Shell {
    public:
        virtual ~Shell() = default;
        // Sends a request of the platform's API by its type (the request road).
        virtual void sendRequest(int type, const QVariantMap& info) = 0;
        // An account id and its password are stored.
        virtual bool accountStored() const = 0;
        // The voice proxies changed: the best one is picked again.
        virtual void selectOptimalVPS() = 0;
        // The server refused the stored and the new password: the subscriber is signed out
        // and the login screen lies over the tabs.
        virtual void showLoginScreen() = 0;
        // A login screen lies on the window (it answers its own requests).
        virtual bool loginScreenShown() const = 0;
        // The software's name the operator's configuration gives.
        virtual QString softwareName() const = 0;
    };

    explicit ServerMessages(Shell& shell);
    ~ServerMessages() override;
    ServerMessages(const ServerMessages&) = delete;
    ServerMessages& operator=(const ServerMessages&) = delete;

    // The reply handlers listen from here on (again: the launch calls it once more) until
    // stopObserving.
    void observeReplies();
    void stopObserving();

    // ---- requests ----
    // The requests of an activation: the default configuration, for a stored account its
    // template configuration, goods, recharge state, system messages, user info and ads, and
    // the installation's report.
    void runActivationRequests();
    void getDefaultConfige();
    void getTempletConfigure();
    void getRecharegeListData();
    void checkRechargeState();
    void getSysMessage();
    void getUserInfo();
    void getAdInfoList();
    void handleTokenReport();
    void recordInstall();
    // The update alert, when the server announced a newer version.
    void displayUpdateView();
    // The installation flag's key for the stored account.
    static QString installationKey();
    // A password change whose answer never came: the server is asked which password holds;
    // false when no change is in doubt.
    bool checkInterruptedPasswordChange();

    // ---- reply handlers ----
    void saveDefaultServerInfo(const QVariantMap& reply);
    void saveMessageInfo(const QVariantMap& reply);
    void saveCheckRechargeInfo(const QVariantMap& reply);
    void saveRechargeList();
    void receiveTokenReportData(const QVariantMap& reply);
    void receiveUserInfoData(const QVariantMap& reply);
    void receiveRecordInstallNumber(const QVariantMap& reply);
    void handleSignError(const QVariantMap& reply);
    void handleUpdateVPS();

    // Whether the update alert was answered (a second, unforced one is not shown).
    bool bShowUpdateView() const { return bShowUpdateView_; }
    void setBShowUpdateView(bool shown) { bShowUpdateView_ = shown; }

    // ---- the expiry reminder ----
    // Whether "kCerExpirationDate" asks for the update reminder today.
    static bool expiryReminderDue(const QString& expirationDate, const QDateTime& now, const QString& lastTipDay);
    // The reminder, when it is due (the launch asks).
    void showUpdateReminder();

private:
    void request(int type, const QString& data);
    void request(int type, const QVariantMap& info);
    void passwordChangeChecked(PasswordChangeCheck::Outcome outcome);
    // The reply of the re-login after a rejected signature: a refusal of the stored account
    // takes the client to the login screen with the platform's reason.
    void reLoginReplied(const QVariantMap& reply);
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    Shell& shell_;
    bool bShowUpdateView_ = false;
    ReLoginGate reLoginGate_;
    PasswordChangeCheck passwordCheck_;
};
