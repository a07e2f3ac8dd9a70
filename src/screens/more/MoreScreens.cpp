#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/ScreenRegistry.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/help/HelpCenterViewController.h"
#include "screens/more/help/RaidersViewController.h"
#include "screens/more/service/CustomerService.h"
#include "screens/more/tab/MoreViewController.h"

#include <memory>

namespace {

template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h).
void registerMoreScreens()
{
    ScreenCatalogue::add({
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
    });
    for (const QString& screen : MoreViewController::linkedScreens())
        ScreenCatalogue::screenLink(screen);
    // The customer-service calls go through the calling screens' call starter.
    ScreenCatalogue::link<void(const QString&, const QString&, int)>(QStringLiteral("StartCall"),
                                                                     CustomerService::startCall());
}
