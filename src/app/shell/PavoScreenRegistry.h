#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// The shell never includes a screen. Screens reach it the other way round: the program's
// main calls the screens library's registerScreens() before the launch, and each screen
// group adds its screens to the screen catalogue (ScreenCatalogue.h): class, page codes,
// presentation, conditions, factory. This registry is the catalogue seen by class name, as
// the shell asks for the screens it shows without a page code:
//
//   tab screens      "DialViewController" (tab 0), "ContactListViewController" (tab 1),
//                    "RechargeListViewController" (tab 2), "MoreViewController" (tab 3)
//   the login stack  "LoginViewController"
//
// registerScreen gives a class a factory (keeping what the catalogue knows of the class:
// a screen of the "not built yet" list keeps its page codes and conditions). A factory
// returns a new screen, or the one instance for the screens that live for the process (the
// dial, recharge and More tabs). Until a class is built, the shell does without it: a tab
// shows its title only, a page code opens nothing (and the code is logged), and no login
// screen covers the tab bar.
//
// Screens that the shell calls besides showing them implement the hook interfaces below
// (the shell finds them with dynamic_cast); every hook has an empty default, so a screen
// answers only what it does.
class PavoScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>()>;

    // A null factory takes the class's factory away.
    static void registerScreen(const QString& className, Factory factory);
    static bool hasScreen(const QString& className);
    // A new screen of the class, or null (and a line in the log) when none is registered.
    static std::shared_ptr<ui::ViewController> makeScreen(const QString& className);
    static QStringList registeredScreens();
    // Forgets every registration and link: the catalogue's not-built-yet entries only (tests).
    static void clear();
};

// The dial tab's screen (tab 0), besides PavoDialTabScreen of the tab bar.
class DialScreenHooks {
public:
    virtual ~DialScreenHooks() = default;
    // The dial plate's place in the window, given once at start-up.
    virtual void setDialPlateRect(const QRectF& rect) { (void)rect; }
    // Forgets the number typed on the pad (after login, logout and password changes).
    virtual void clearInputInfo() {}
    // A new system message was stored: show it.
    virtual void displaySystemMessageAlert() {}
};

// The recharge tab's screen (tab 2).
class RechargeScreenHooks {
public:
    virtual ~RechargeScreenHooks() = default;
    // A new goods list was stored.
    virtual void ReloadView() {}
    // An ad link of type "1": recharge the advertised goods.
    virtual void buildAndRunAdViewRecharge(const QVariantMap& goods) { (void)goods; }
};

// The More tab's screen (tab 3).
class MoreScreenHooks {
public:
    virtual ~MoreScreenHooks() = default;
    virtual void displayQueryBalanceViewController() {}
};

// The share service (the share panel with SMS, the social platforms' application ids).
// One per process, installed by the promotions screens; none until then.
class PavoShareService {
public:
    virtual ~PavoShareService() = default;
    virtual void initShare() {}
    virtual void becomeActive() {}
    virtual void shareWithShowType(int showType, ui::ViewController* viewController)
    {
        (void)showType, (void)viewController;
    }
    virtual void setSmsShareText(const QString& text) { (void)text; }
    virtual void clearShareAccount() {}

    static PavoShareService* shared();
    static void install(std::shared_ptr<PavoShareService> service);  // null: none
};
