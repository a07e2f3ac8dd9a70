#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class CustomNavigationController;
class PageRouter;
class QObject;

namespace ui {
class Window;
}

// The subscriber's session as the application delegate keeps it: whether an account is
// signed in, the login stack laid over the tabs, the operator's configuration the client
// runs with, what a change of account clears, and logging out (the shell's side of the
// logout's sequence, LogoutFlow). One for the application delegate, which it knows only
// through SignInSession::Shell; the tabs under the login stack through the page router. The
// screens reach it through the shell's link keys. Main thread only.
class SignInSession {
public:
    // What the session asks of the shell around it.
    class Shell {
    public:
        virtual ~Shell() = default;
        // The client's window, where the login stack lies over the tabs (null before the
        // launch built it).
        virtual ui::Window* window() const = 0;
    };

    SignInSession(Shell& shell, PageRouter& router) : shell_(shell), router_(router) {}
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    bool userIsLogined() const { return userIsLogined_; }
    void setUserIsLogined(bool on) { userIsLogined_ = on; }
    // An account id and its password are stored.
    bool accountStored() const;
    // Lays a new login screen in its own stack over the tab bar (launch and logout);
    // false when the build has no login screen.
    bool presentLoginScreen();
    // The login stack laid over the tab bar, while it is on the window.
    std::shared_ptr<CustomNavigationController> loginNavigation() const;
    // The number typed on the dial pad goes with the account.
    void clearLastAccountInfo();
    // Undoes a login (the settings page's logout button): see LogoutFlow.
    void logOut();

    // The operator's own configuration file ("operator.plist" beside the settings): sections
    // of "OEMConfigure" whose entries replace or add to the packaged ones. Values that must
    // not travel in the package (the wallet signer's private key "ios_alipay_private_key"
    // in "ios_alipay_info") come from there.
    static QString operatorFilePath();
    static QVariantMap withOperatorFile(QVariantMap packaged);
    // The packaged "OEMConfigure" as read at launch (with the operator's file), when it is a
    // dictionary.
    void setConfiguration(const QVariant& packaged);
    const QVariantMap& appConfiguration() const { return appConfiguration_; }
    bool hasAppConfiguration() const { return hasConfiguration_; }
    // A section of "OEMConfigure"; empty for an empty key or without a configuration.
    QVariantMap getClientConfigurationWithKey(const QString& key) const;
    // The same of the launched client (its `shell::clientConfigurationWithKey`), or read from
    // the package when none runs.
    static QVariantMap clientConfigurationWithKey(const QString& key);

private:
    // The session's side of the logout's sequence (a LogoutShell).
    class Logout;

    Shell& shell_;
    PageRouter& router_;
    bool userIsLogined_ = false;
    QVariantMap appConfiguration_;
    bool hasConfiguration_ = false;
    QPointer<QObject> loginResident_;
};
