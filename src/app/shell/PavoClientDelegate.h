#pragma once

#include "app/shell/LinkKey.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PageRouter.h"
#include "app/shell/PushMessages.h"
#include "app/shell/ServerMessages.h"
#include "app/shell/SignInSession.h"
#include "core/MutilPointDetectControllerDelegate.h"
#include "ui/AlertView.h"

#include <QDate>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <type_traits>

class CustomNavigationController;
class PavoTabBarController;

namespace ui {
class ViewController;
class Window;
} // namespace ui

// The services the application delegate drives at start-up and on activation, as calls
// that tests can replace. real() binds them to the client's singletons.
struct PavoClientServices {
    // The request road (WebServerController): method, request type, info dictionary.
    std::function<void(int method, int type, const QVariantMap& info)> request;
    // CallManager: platform, brand and version, then the engine's start; and its stop.
    std::function<void(const QString& platform, const QString& name, const QString& version)> startCallEngine;
    std::function<void()> stopCallEngine;
    // A call is on: a call screen is shown (a call-back's too) or the call engine holds a call.
    std::function<bool()> isCalling;
    std::function<void()> selectOptimalVPS;
    // The contact engine: the region file, the per-user database, the address book.
    std::function<void(const QString& path)> loadRegionData;
    std::function<void(const QString& userId)> createUserDatabase;
    std::function<void()> loadAllContact;
    std::function<void()> stopContacts;
    // The global database "gloab.db" in the documents folder (null: none can be found).
    std::function<void(const QString& path)> createGloabDatabase;
    std::function<void()> closeDatabases;
    // API-server detection (MutilPointDetectController).
    std::function<void(MutilPointDetectControllerDelegate* delegate)> setDetectorDelegate;
    std::function<void()> findValidHttpServer;
    std::function<void()> stopTestHttpServer;
    // Push registration: the desktop's push channel to the platform (PushChannel), which
    // hands its token and its pushes to the delegate; and its end at shutdown.
    std::function<void()> registerForRemoteNotifications;
    std::function<void()> unregisterForRemoteNotifications;
    // Opens a contact's detail over the contacts tab (its shortcut was opened); false when
    // the address book has no such contact.
    std::function<bool(int recordId)> openContactShortcut;
    // The package's "CFBundleShortVersionString" and "CFBundleVersion".
    QString shortVersion;
    QString bundleVersion;
    // The window to build in (tests give theirs); null: a new 320 x 480 window.
    ui::Window* window = nullptr;

    static PavoClientServices real();
    // Every call does nothing (tests fill in what they watch).
    static PavoClientServices inert();
};

// The application delegate: the launch sequence, the window and the tabs, the application's
// lifecycle and the server detection's callbacks. It owns four roles, each of which knows it
// only through the role's own Shell interface: the page router (PageRouter), the session
// (SignInSession), the platform's server (ServerMessages) and the pushes (PushMessages). One
// per process, reachable through sharePavoClientDelegate() once its launch has begun; the
// screens reach what it offers through the shell's link keys (ShellLinks.h). Main thread only.
class PavoClientDelegate : public PavoApplicationDelegate,
                           public MutilPointDetectControllerDelegate,
                           public ui::AlertViewDelegate,
                           private PageRouter::Shell,
                           private SignInSession::Shell,
                           private ServerMessages::Shell,
                           private PushMessages::Shell {
public:
    static constexpr qint64 kActivationDelayMs = 3000;
    static constexpr qint64 kBackgroundDelayMs = 2500;
    static constexpr qint64 kBackgroundHoldMs = 4000;

    explicit PavoClientDelegate(PavoClientServices services = PavoClientServices::real());
    ~PavoClientDelegate() override;
    PavoClientDelegate(const PavoClientDelegate&) = delete;
    PavoClientDelegate& operator=(const PavoClientDelegate&) = delete;

    // The delegate whose launch has begun; null before.
    static PavoClientDelegate* sharePavoClientDelegate();

    // ---- properties ----
    ui::Window* window() const override { return window_; }
    std::shared_ptr<CustomNavigationController> tabBarNavigation() const override { return tabBarNavigation_; }
    std::shared_ptr<PavoTabBarController> pavoTabBarController() const override { return pavoTabBarController_; }
    const QVariantMap& appConfiguration() const { return session_.appConfiguration(); }
    bool hasAppConfiguration() const { return session_.hasAppConfiguration(); }
    QString softwareName() const override { return softwareName_; }
    bool userIsLogined() const { return session_.userIsLogined(); }
    // A sign-in after the launch (by hand, or the login screen's) also brings the push
    // channel up afresh for the account, rather than after whatever wait it was in.
    void setUserIsLogined(bool on);
    bool bShowUpdateView() const { return server_.bShowUpdateView(); }
    QString mutilPointLblStr() const { return mutilPointLblStr_; }

    // The session's face (each forwards to session()): the operator's configuration file
    // and the sections of "OEMConfigure" (see SignInSession).
    SignInSession& session() { return session_; }
    static QString operatorFilePath();
    static QVariantMap withOperatorFile(QVariantMap packaged);
    // A section of "OEMConfigure"; empty for an empty key or without a configuration.
    QVariantMap getClientConfigurationWithKey(const QString& key) const;
    // The same through the launched delegate, or read from the package when none is.
    static QVariantMap clientConfigurationWithKey(const QString& key);

    // ---- the application's calls ----
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions) override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override {}
    void applicationWillTerminate() override {}
    // Opened from a notification (the application inactive): clears the badge. Its page
    // code ("kLocalNotificationJumpPage", the sign reminder's) is not read.
    void didReceiveLocalNotification(const QVariantMap& userInfo) override;
    bool openURL(const QUrl& url, const QString& sourceApplication) override;
    void shutdown() override;

    // ---- push: the desktop's push channel hands its token and pushes to push() ----
    PushMessages& push() { return push_; }
    // The URL schemes the client answers: "adspace", the stored brand id (the wallet's
    // return), the client's registered QQ scheme (the QQ sign-in's return) and the scheme of
    // a contact's shortcut ("pavossShortcut://contact?id=<record id>", a desktop launcher).
    static QStringList urlSchemes();
    static constexpr char kShortcutScheme[] = "pavossShortcut";
    // The record id a shortcut's URL names: "contact" as its host, one "id" of 1 to 9 digits
    // and nothing else; -1 for any other URL.
    static int shortcutContactID(const QUrl& url);
    // "tencent" and the packaged QQ application id; empty without one.
    static QString qqUrlScheme();

    // ---- the platform's server: requests, replies, the update and expiry alerts ----
    ServerMessages& serverMessages() { return server_; }
    void clearLastAccountInfo();

    // ---- the page router: page keys, addresses, "adspace" links and the tabs ----
    PageRouter& router() { return router_; }

    // ---- MutilPointDetectControllerDelegate ----
    void startDetectPoint(int index) override;
    void endDetectPoint(int index, int state) override;
    void failedDetectPoint() override;
    void netDidNormal() override;
    void appDidCloseWeb() override;

    // The dial plate's rectangle in a navigation view of this size.
    static QRectF dialPlateRect(const QSizeF& navigationViewSize, bool tallScreen);

    // The screens the shell made for the four tabs (placeholders where a screen is missing).
    std::shared_ptr<ui::ViewController> tabScreen(int index) const override;
    // The login stack laid over the tab bar at launch, while it is on the window.
    std::shared_ptr<CustomNavigationController> loginNavigation() const;
    // Lays a new login screen in its own stack over the tab bar (launch and logout);
    // false when the build has no login screen.
    bool presentLoginScreen();

    const PavoClientServices& services() const { return services_; }

private:
    // The launch, step by step.
    void resetLaunchState();
    void seedSettings();
    void seedFirstLaunchSettings();
    void readOperatorConfiguration();
    void makeSessionId();
    void startContactServices();
    void buildMainWindow();
    void adoptWindow();
    void placeTabScreens();
    void buildTabBar();
    void placeDialPlate();
    void showTabBar();
    void decideLogin();
    void showFirstRunPages();
    void startCallEngineAndShare();
    void followLaunchPush();
    void startServerDetection();
    // ---- what the roles ask of the delegate (their Shell interfaces) ----
    bool accountStored() const override;
    void sendRequest(int type, const QVariantMap& info) override;
    void selectOptimalVPS() override { services_.selectOptimalVPS(); }
    void showLoginScreen() override;
    bool loginScreenShown() const override { return session_.loginNavigation() != nullptr; }
    void reportPushToken() override { server_.handleTokenReport(); }
    bool isCalling() const override { return services_.isCalling && services_.isCalling(); }
    // The shell's services under their link keys (ShellLinks.h, `shell::`), from the start
    // of the launch to the delegate's end.
    void offerShellLinks();
    template <typename Signature>
    void offerLink(const LinkKey<Signature>& key, std::type_identity_t<std::function<Signature>> fn);
    void withdrawShellLinks();

    PavoClientServices services_;
    ui::Window* window_ = nullptr;
    std::unique_ptr<ui::Window> ownWindow_;
    std::shared_ptr<CustomNavigationController> tabBarNavigation_;
    std::shared_ptr<PavoTabBarController> pavoTabBarController_;
    QList<std::shared_ptr<ui::ViewController>> tabScreens_;
    QString softwareName_;
    QString mutilPointLblStr_;
    bool launched_ = false;
    PageRouter router_{*this};
    SignInSession session_{*this, router_};
    ServerMessages server_{*this};
    PushMessages push_{*this, router_};
    QList<std::function<void()>> withdrawals_;
    // Work scheduled by this delegate checks that it is still alive.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
