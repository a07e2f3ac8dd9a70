#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/ScreenRegistry.h"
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
#include "screens/more/service/CustomerService.h"
#include "screens/more/setup/DelegateLogoutShell.h"
#include "screens/more/setup/LogoutFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/zone/DefaultZoneViewController.h"

#include <memory>

namespace {

template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}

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
    LogoutFlow::setShell(std::make_shared<DelegateLogoutShell>());
    ScreenCatalogue::add({
        // The settings page with the logout button.
        {.className = QStringLiteral("SetupViewController"), .pageCodes = {527}, .factory = makeNew<SetupViewController>},
        {.className = QStringLiteral("DialModeTypeViewController"),
         .pageCodes = {506},
         .conditions = {ScreenCondition::on(settings::isChinaAccount)},
         .factory = makeNew<DialModeTypeViewController>},
        {.className = QStringLiteral("DisplayPhoneViewController"),
         .pageCodes = {511},
         .conditions = {ScreenCondition::featureSwitch()},
         .factory = makeNew<DisplayPhoneViewController>},
        // The caller-number display's summary (the More tab's row).
        {.className = QStringLiteral("DisplayNumberViewController"), .factory = makeNew<DisplayNumberViewController>},
        // The dial plate's assistant key.
        {.className = QStringLiteral("DialSetViewController"), .factory = makeNew<DialSetViewController>},
        // The area code by default (the dial settings); the hub sets it to the international code.
        {.className = QStringLiteral("DefaultZoneViewController"), .factory = makeNew<DefaultZoneViewController>},
        // The privacy code, in set mode unless the opener says otherwise.
        {.className = QStringLiteral("SecretPwdViewController"), .factory = makeNew<SecretPwdViewController>},
        // The More tab (tab 3), one for the process.
        {.className = QStringLiteral("MoreViewController"),
         .factory = [] { return std::shared_ptr<ui::ViewController>(MoreViewController::sharedPointer()); }},
        // The packaged help, while the server's feature switch is off (else the router shows
        // the help page).
        {.className = QStringLiteral("HelpCenterViewController"),
         .pageCodes = {513},
         .conditions = {ScreenCondition::off(settings::showHiddenFunction)},
         .factory = makeNew<HelpCenterViewController>},
        {.className = QStringLiteral("AboutUSViewController"), .pageCodes = {530}, .factory = makeNew<AboutUSViewController>},
        // The guides: no row or page code opens them; one instance once made.
        {.className = QStringLiteral("RaidersViewController"),
         .factory = [] { return std::shared_ptr<ui::ViewController>(RaidersViewController::sharedPointer()); }},
        // The conversation with the support (the help centre's suggestions, the delegate's
        // feedback-reply alert).
        {.className = QStringLiteral("FeedbackViewController"), .pageCodes = {537}, .factory = makeNew<FeedbackViewController>},
        {.className = QStringLiteral("FeedbackContactViewController"), .factory = makeNew<FeedbackContactViewController>},
    });
    for (const QString& screen : MoreViewController::linkedScreens())
        ScreenCatalogue::screenLink(screen);
    // The customer-service calls go through the calling screens' call starter.
    ScreenCatalogue::link<void(const QString&, const QString&, int)>(QStringLiteral("StartCall"),
                                                                     CustomerService::startCall());
    ScreenCatalogue::offer<bool(const ui::ViewController*)>(QStringLiteral("IsSecretPwdScreen"),
                                                            [](const ui::ViewController* screen) {
                                                                return dynamic_cast<const SecretPwdViewController*>(screen) != nullptr;
                                                            });
    // Whether the signed-in account's privacy lock is on.
    ScreenCatalogue::offer<bool()>(QStringLiteral("SecretPwdLockOn"),
                                   [] { return SecretPwdFlow::isLocked(SecretPwdFlow::accountId()); });
    // A verify-mode privacy screen whose verdict goes to `verdict` (YES: the code matched; the
    // screen stays until the caller removes it).
    ScreenCatalogue::offer<std::shared_ptr<ui::ViewController>(std::function<void(bool, ui::ViewController*)>)>(
        QStringLiteral("VerifySecretPwd"), [](std::function<void(bool, ui::ViewController*)> verdict) {
            return std::shared_ptr<ui::ViewController>(std::make_shared<VerifySecretPwdScreen>(std::move(verdict)));
        });
    // The default-code page set to the international code (the dial-assistant hub's row).
    ScreenCatalogue::offer<std::shared_ptr<ui::ViewController>()>(QStringLiteral("CityCodeZoneScreen"), [] {
        auto zone = std::make_shared<DefaultZoneViewController>();
        zone->setIsSetCityCode(true);
        return std::shared_ptr<ui::ViewController>(zone);
    });
}
