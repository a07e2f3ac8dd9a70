#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/common/ScreenLinks.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "screens/more/display/DisplayNumberViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/help/RaidersViewController.h"
#include "screens/more/secret/SecretPwdFlow.h"
#include "screens/more/secret/SecretPwdViewController.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/zone/DefaultZoneViewController.h"

#include <memory>

namespace {

// A verification of the privacy code for a screen of another group: it hears the verdict
// through a function (the screen tells YES, NO after a wrong code, NO when left).
class VerdictForwarder final : public SecretPwdVidwControllerDelegate {
public:
    explicit VerdictForwarder(std::function<void(bool, ui::ViewController*)> verdict) : verdict_(std::move(verdict)) {}
    void verifyPwdDidFinish(bool success, SecretPwdViewController* view) override
    {
        if (verdict_)
            verdict_(success, view);
    }

private:
    std::function<void(bool, ui::ViewController*)> verdict_;
};

// A verify-mode privacy screen that owns its forwarder.
class VerifySecretPwdScreen final : public SecretPwdViewController {
public:
    explicit VerifySecretPwdScreen(std::function<void(bool, ui::ViewController*)> verdict)
        : forwarder_(std::move(verdict))
    {
        setViewType(VerifyMode);
        setDelegate(&forwarder_);
    }

private:
    VerdictForwarder forwarder_;
};

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), and what the
// group offers the others.
void registerMoreScreens()
{
    // The settings page with the logout button.
    ScreenCatalogue::add<SetupViewController>({.pageCodes = {527}});
    ScreenCatalogue::add<DialModeTypeViewController>({.pageCodes = {506}, .conditions = {ScreenCondition::on(settings::isChinaAccount)}});
    ScreenCatalogue::add<DisplayPhoneViewController>({.pageCodes = {511}, .conditions = {ScreenCondition::featureSwitch()}});
    // The caller-number display's summary (the More tab's row).
    ScreenCatalogue::add<DisplayNumberViewController>();
    // The dial plate's assistant key.
    ScreenCatalogue::add<DialSetViewController>({.linkedAs = links::dialSettings});
    // The area code by default (the dial settings); the hub sets it to the international code.
    ScreenCatalogue::add<DefaultZoneViewController>();
    // The privacy code, in set mode unless the opener says otherwise.
    ScreenCatalogue::add<SecretPwdViewController>();
    // The More tab (tab 3), one for the process.
    ScreenCatalogue::add<MoreViewController>(
        {.linkedAs = shellScreens::moreTab,
         .factory = [] { return std::shared_ptr<ui::ViewController>(MoreViewController::sharedPointer()); }});
    // The balance pushed on the More tab's stack (the VIP page's button).
    ScreenCatalogue::offer(shellLinks::showBalanceOnMoreTab,
                           [] { MoreViewController::sharedPointer()->displayQueryBalanceViewController(); });
    // The packaged help, while the server's feature switch is off (else the router shows the
    // help page).
    ScreenCatalogue::add<HelpCenterViewController>({.pageCodes = {513}, .conditions = {ScreenCondition::off(settings::showHiddenFunction)}});
    ScreenCatalogue::add<AboutUSViewController>({.pageCodes = {530}});
    // The guides: no row or page code opens them; one instance once made.
    ScreenCatalogue::add<RaidersViewController>(
        {.factory = [] { return std::shared_ptr<ui::ViewController>(RaidersViewController::sharedPointer()); }});
    // The conversation with the support (the help centre's suggestions, the delegate's
    // feedback-reply alert).
    ScreenCatalogue::add<FeedbackViewController>({.pageCodes = {537}});
    ScreenCatalogue::add<FeedbackContactViewController>();
    ScreenCatalogue::offer(links::isSecretPwdScreen, [](const ui::ViewController* screen) {
        return dynamic_cast<const SecretPwdViewController*>(screen) != nullptr;
    });
    // Whether the signed-in account's privacy lock is on.
    ScreenCatalogue::offer(links::secretPwdLockOn, [] { return SecretPwdFlow::isLocked(SecretPwdFlow::accountId()); });
    // A verify-mode privacy screen whose verdict goes to `verdict` (YES: the code matched; the
    // screen stays until the caller removes it).
    ScreenCatalogue::offer(links::verifySecretPwd, [](links::Verdict verdict) {
        return std::shared_ptr<ui::ViewController>(std::make_shared<VerifySecretPwdScreen>(std::move(verdict)));
    });
    // The default-code page set to the international code (the dial-assistant hub's row).
    ScreenCatalogue::offer(links::cityCodeZone, [] {
        auto zone = std::make_shared<DefaultZoneViewController>();
        zone->setIsSetCityCode(true);
        return std::shared_ptr<ui::ViewController>(zone);
    });
}
