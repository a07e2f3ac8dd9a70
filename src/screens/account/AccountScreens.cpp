#include "app/shell/SignInSession.h"
#include "app/shell/ScreenCatalogue.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/SignInOutcome.h"
#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/activating/ActivatingViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "screens/account/qq/QQSignInPageViewController.h"
#include "screens/account/qqbind/QQbindNumberViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/regist/ServiceTermsViewController.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "screens/common/ScreenLinks.h"
#include "screens/common/SignRecord.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <memory>

namespace {

// What signing in asks of the shell and the dial pad, through their links.
class ShellSignIn final : public SignInDelegate {
public:
    void getRecharegeListData() override { ScreenCatalogue::call(shell::getRecharegeListData); }
    void getTempletConfigure() override { ScreenCatalogue::call(shell::getTempletConfigure); }
    void getSysMessage() override { ScreenCatalogue::call(shell::getSysMessage); }
    void checkRechargeState() override { ScreenCatalogue::call(shell::checkRechargeState); }
    void clearLastAccountInfo() override { ScreenCatalogue::call(shellLinks::clearDialInput); }
    void getUserInfo() override { ScreenCatalogue::call(shell::getUserInfo); }
    void getAdInfoList() override { ScreenCatalogue::call(shell::getAdInfoList); }
    void renewSignReminder() override { SignRecord::reNotice(); }
    void removeLoginStack(ui::NavigationController* loginStack) override
    {
        // The shell keeps the stack while its view is on the window: taking the view off
        // lets the stack and its screens go.
        if (loginStack && loginStack->isViewLoaded())
            ui::viewOf(loginStack->view())->removeFromSuperview();
    }
    void makeMainWindowKeyAndVisible() override
    {
        if (ui::Window* window = ui::Window::mainWindow())
            window->makeKeyAndVisible();
    }
    void handleTokenReport() override { ScreenCatalogue::call(shell::handleTokenReport); }
    void setUserIsLogined(bool on) override { ScreenCatalogue::call(shell::setUserIsLogined, on); }
    QVariantMap clientConfigurationWithKey(const QString& key) const override
    {
        return SignInSession::clientConfigurationWithKey(key);
    }
};

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h).
void registerAccountScreens()
{
    SignInOutcome::setDelegate(std::make_shared<ShellSignIn>());
    // The login stack's screen, over the tab bar while no account is signed in.
    ScreenCatalogue::add<LoginViewController>({.linkedAs = shellScreens::login});
    // Pushed on the login stack: by the login screen's register button, after a phone
    // registration, after a card opened an account; none has a page code.
    ScreenCatalogue::add<RegistViewController>();
    ScreenCatalogue::add<RegistSecondStepViewController>();
    ScreenCatalogue::add<SelectCountryViewController>();
    // The registration's service terms: no control opens them; made by their class.
    ScreenCatalogue::add<ServiceTermsViewController>();
    // No control of the client opens it; a caller pushes it on a navigation stack.
    ScreenCatalogue::add<ActivatingViewController>();
    // The QQ login and the SIM registration: pushed on the login stack by the registration
    // screen's other-login button (kept hidden there).
    ScreenCatalogue::add<OtherLoginTypeViewController>();
    // A QQ account without a number binds one (unless it has recharged: then the bound-phone
    // steps take 507); presented with its own title bar.
    ScreenCatalogue::add<QQbindNumberViewController>(
        {.pageCodes = {507},
         .presentation = ScreenPresentation::Present,
         .conditions = {ScreenCondition::off(settings::isRechargedAccount), ScreenCondition::on(settings::qqLoginFlag),
                        ScreenCondition::empty(settings::mobile)}});
    ScreenCatalogue::add<BindSocialWebViewController>({.pageCodes = {520}, .conditions = {ScreenCondition::featureSwitch()}});
    // The account's own screens: the personal centre (the More tab's card), the bound phone's
    // two steps, the password's change and recovery (also from the login screen).
    ScreenCatalogue::add<PersonalCenterViewController>({.pageCodes = {525}, .linkedAs = links::personalCentre});
    ScreenCatalogue::add<BindPhoneStepOneViewController>(
        {.pageCodes = {507}, .conditions = {ScreenCondition::on(settings::isRechargedAccount)}});
    ScreenCatalogue::add<BindPhoneStepTwoViewController>();
    ScreenCatalogue::add<ModifyPWDViewController>({.pageCodes = {509}});
    ScreenCatalogue::add<FindPwdViewController>({.pageCodes = {510}});
    // The QQ sign-in on this desktop: the provider's page in the client's web view, for the
    // application id the client registered.
    QQSignInFlow::setAppId(SignInSession::clientConfigurationWithKey(QStringLiteral("ios_share_info"))
                               .value(QStringLiteral("ios_share_qq_app_id"))
                               .toString());
    QQSignIn::setAuthorizationPage(std::make_shared<QQWebSignInPage>());
}
