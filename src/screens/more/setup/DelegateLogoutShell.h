#pragma once

#include "screens/more/setup/LogoutFlow.h"

// Logout as the client runs it: the call bridge (CallManager), the API client's outstanding
// requests, the share service, the daily reminder, and the application delegate's window
// and tabs. The call in progress is ended by whoever offers to end it (the call screens,
// through the link shellLinks::endCallInProgress: its record and its screen go as after a
// hang-up), else by the bridge itself.
class DelegateLogoutShell final : public LogoutShell {
public:

    void endCallInProgress() override;
    bool sipIsRegistered() override;
    void unregisterSip() override;
    void stopOutstandingRequests() override;
    void clearShareAccount() override;
    void cancelSignReminder() override;
    void clearLastAccountInfo() override;
    void presentLoginScreen() override;
    void popTabBarNavigationToRoot() override;
    int selectedTab() const override;
    void selectTab(int index) override;
    void setUserIsLogined(bool on) override;
};
