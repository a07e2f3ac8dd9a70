#include "app/shell/ScreenCatalogue.h"
#include "platform/CardPaymentPlugin.h"
#include "screens/ScreenRegistry.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/WebGatewayCardPlugin.h"

#include <memory>

namespace {
template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}
} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), and the card
// network's plug-in of this desktop.
void registerRechargeScreens()
{
    ScreenCatalogue::add({
        // The recharge tab (tab 2), one for the process.
        {.className = QStringLiteral("RechargeListViewController"),
         .factory = [] { return std::shared_ptr<ui::ViewController>(RechargeListViewController::sharedInstance()); }},
        // The pay types of a goods (the recharge tab keeps its own).
        {.className = QStringLiteral("RechargeSelectPayTypeViewController"),
         .factory = makeNew<RechargeSelectPayTypeViewController>},
        // The operator-card form (from the pay types).
        {.className = QStringLiteral("RechargeInPutViewController"), .factory = makeNew<RechargeInPutViewController>},
        // The brand's prepaid card (the recharge tab's first row).
        {.className = QStringLiteral("SSCardRechargeViewController"), .factory = makeNew<SSCardRechargeViewController>},
    });
    // The card network's plug-in on this desktop: its web gateway in the client's web view.
    CardPaymentPlugin::install(std::make_shared<WebGatewayCardPlugin>());
}
