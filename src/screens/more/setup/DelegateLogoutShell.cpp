/*
 * Carries out the steps of a logout by handing each to the object that owns it, such as the call
 * bridge, the request controller or the application delegate. It keeps no state and looks its
 * targets up at each call; their order is up to the caller. Without a delegate or share service,
 * the steps that need one do nothing.
 */
#include "screens/more/setup/DelegateLogoutShell.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "call/CallManager.h"
#include "core/WebServerController.h"
#include "screens/common/ScreenLinks.h"
#include "screens/common/SignRecord.h"

namespace {

// Drops what f returns, which is why selectedTab does its own lookup.
template <typename F>
void withDelegate(F f)
{
    if (PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate())
        f(*d);
}

} // namespace

void DelegateLogoutShell::endCallInProgress()
{
    if (const auto endCall = ScreenCatalogue::linked(shellLinks::endCallInProgress))
        endCall();
    // Asked after the linked handler has run, so the bridge hangs up only a call that is still
    // there, or when no handler is linked.
    CallManager& bridge = CallManager::shareInstance();
    if (bridge.isCalling())
        bridge.sp_hangup_call();
}

bool DelegateLogoutShell::sipIsRegistered() { return CallManager::shareInstance().sp_is_registered(); }

void DelegateLogoutShell::unregisterSip() { CallManager::shareInstance().sp_unregister(); }

void DelegateLogoutShell::stopOutstandingRequests() { WebServerController::sharedInstance().stopAllRequests(); }

void DelegateLogoutShell::clearShareAccount()
{
    if (PavoShareService* share = PavoShareService::shared())
        share->clearShareAccount();
}

void DelegateLogoutShell::cancelSignReminder() { SignRecord::cancelNotice(); }

void DelegateLogoutShell::clearLastAccountInfo()
{
    withDelegate([](PavoClientDelegate& d) { d.clearLastAccountInfo(); });
}

void DelegateLogoutShell::presentLoginScreen()
{
    withDelegate([](PavoClientDelegate& d) { d.presentLoginScreen(); });
}

void DelegateLogoutShell::popTabBarNavigationToRoot()
{
    withDelegate([](PavoClientDelegate& d) {
        // The tab navigation is tested separately, as the delegate can exist without one.
        if (auto nav = d.tabBarNavigation())
            nav->popToRootViewControllerAnimated(false);
    });
}

int DelegateLogoutShell::selectedTab() const
{
    const PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
    // Without a delegate or tab controller this gives 0, the same answer as for the tab at index
    // 0.
    return d && d->pavoTabBarController() ? d->pavoTabBarController()->currentSelectedIndex() : 0;
}

void DelegateLogoutShell::selectTab(int index)
{
    withDelegate([index](PavoClientDelegate& d) { d.router().selectTab(index); });
}

void DelegateLogoutShell::setUserIsLogined(bool on)
{
    withDelegate([on](PavoClientDelegate& d) { d.setUserIsLogined(on); });
}
