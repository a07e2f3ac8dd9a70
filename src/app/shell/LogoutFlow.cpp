#include "app/shell/LogoutFlow.h"

#include "core/AccountRecord.h"
#include "platform/Analytics.h"
#include "platform/SettingsStore.h"

void LogoutFlow::onLogOut(LogoutShell& shell)
{
    Analytics::event(QString::fromLatin1(kLogoutEvent));
    shell.endCallInProgress();
    if (shell.sipIsRegistered())
        shell.unregisterSip();
    // Nothing the old account asked for may land after it has gone (a recharge state, a
    // re-login), and its reminder must not ring for the next one.
    shell.stopOutstandingRequests();
    shell.cancelSignReminder();
    AccountRecord::removeSignInKeys();
    AccountRecord::removeQQKeys();
    AccountRecord::removeAccountBoundKeys();
    AccountRecord::setCountry(QString::fromUtf8(AccountRecord::kChinaCode), QString::fromUtf8(AccountRecord::kChinaName));
    shell.clearShareAccount();
    shell.clearLastAccountInfo();
    shell.presentLoginScreen();
    shell.popTabBarNavigationToRoot();
    if (shell.selectedTab() != 0)
        shell.selectTab(0);
    shell.setUserIsLogined(false);
}
