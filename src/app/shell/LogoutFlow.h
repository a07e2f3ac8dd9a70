#pragma once

#include <memory>

// What logging out asks of the rest of the client: the call bridge, the services that hold
// the account's work, and the application shell's window and tabs. The client's own is its
// session (SignInSession); tests give a recording one.
class LogoutShell {
public:
    virtual ~LogoutShell() = default;
    // Ends a call in progress (its screen closes as after a hang-up); nothing without one.
    virtual void endCallInProgress() = 0;
    virtual bool sipIsRegistered() = 0;
    virtual void unregisterSip() = 0;
    // The old account's requests to the platform, its share accounts and its daily reminder.
    virtual void stopOutstandingRequests() = 0;
    virtual void clearShareAccount() = 0;
    virtual void cancelSignReminder() = 0;
    // The number typed on the dial pad.
    virtual void clearLastAccountInfo() = 0;
    // A new login screen in its own stack over the tab bar.
    virtual void presentLoginScreen() = 0;
    // The tab bar's stack back to the tabs, without animation (the settings page goes).
    virtual void popTabBarNavigationToRoot() = 0;
    virtual int selectedTab() const = 0;
    virtual void selectTab(int index) = 0;
    virtual void setUserIsLogined(bool on) = 0;
};

// Logout: undoes a login. In this order: the analytics event; a call in progress ended;
// the SIP account unregistered when it is registered; the old account's requests stopped
// and its daily reminder cancelled; the account keys removed, the QQ sign-in and what the
// server said of the account forgotten, the country back to China; the share accounts
// cleared; the dial pad cleared; a new login stack over the tab bar, the tab bar's stack
// back to the tabs, tab 0, logged out. The dial mode, the per-account settings (privacy
// code, area code, check-in records) and the head photo stay. Main thread only.
class LogoutFlow {
public:
    LogoutFlow() = delete;

    static constexpr char kLogoutEvent[] = "Setup_click_logout";

    static void onLogOut(LogoutShell& shell);
};
