#pragma once

#include "ui/AlertView.h"

#include <QString>
#include <QUrl>

#include <memory>

class CustomNavigationController;
class PavoTabBarController;

namespace ui {
class ViewController;
}

// The page router: page keys of the packaged table "LocalPageInfo", addresses opened outside
// the client or in the web screen, the client's own "adspace" links, and the tab bar's tabs.
// One for the application delegate, which builds the tab bar it routes on; it knows the
// delegate only through PageRouter::Shell, and asks its own questions (bind a phone, activate
// the account) in alerts of its own. Main thread only.
class PageRouter : private ui::AlertViewDelegate {
public:
    static constexpr int kBindPhoneAlertTag = 10007;
    static constexpr int kActivateAlertTag = 10008;

    // What the router asks of the shell around it: the tab bar it routes on and whether an
    // account is stored.
    class Shell {
    public:
        virtual ~Shell() = default;
        virtual std::shared_ptr<PavoTabBarController> pavoTabBarController() const = 0;
        // The tab bar's navigation stack, where routed screens are pushed.
        virtual std::shared_ptr<CustomNavigationController> tabBarNavigation() const = 0;
        // The screens the shell made for the four tabs.
        virtual std::shared_ptr<ui::ViewController> tabScreen(int index) const = 0;
        // An account id and its password are stored.
        virtual bool accountStored() const = 0;
    };

    explicit PageRouter(Shell& shell) : shell_(shell) {}
    PageRouter(const PageRouter&) = delete;
    PageRouter& operator=(const PageRouter&) = delete;

    // Jump type 0: a page key of "LocalPageInfo"; 1: an address opened outside the client
    // (http, https and tel only); any other: an address shown in the web screen (http and
    // https only).
    void localPageJumpWithUrl(const QString& target, int jumpType, const QString& title = QString());
    // Follows an "adspace" link ("adspace://ad?param=..." or "adspace://inline?param=...").
    void handleCommonJumpProtocol(const QString& link);
    // The same, for a link handed over from outside (any local program may hand the client
    // links, again and again): one screen of a kind at most.
    void handleHandedOverLink(const QString& link);
    // The page code of a page key; -1 for a key missing from the table (or an empty entry).
    static int pageCodeForKey(const QString& key);
    // Opens an address outside the client when it is a web address (http, https) or a
    // telephone number ("tel:" and digits, "+" and "-" only).
    static bool openOutside(const QUrl& url);
    // Opens the screen of a page code (a tab, a screen of the catalogue, an alert).
    void routePageCode(int code);

    // 0 dial, 1 contacts, 2 recharge, 3 more; another index is ignored.
    void selectTab(int index);
    // The selected tab's index; 0 without a tab bar.
    int selectedTab() const;
    // The screens the shell made for the four tabs, and the tab bar's navigation stack.
    std::shared_ptr<ui::ViewController> tabScreen(int index) const;
    std::shared_ptr<CustomNavigationController> tabBarNavigation() const;

private:
    void openWebScreen(const QString& title, const QString& address);
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // Pushes or presents a routed screen; a link handed over from outside opens it in place
    // of one of its kind that is open already.
    void openScreen(const std::shared_ptr<ui::ViewController>& screen, bool present);
    // "Bind now" routes page 507, "activate now" page 400.
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    Shell& shell_;
    bool routingHandedOverLink_ = false;
};
