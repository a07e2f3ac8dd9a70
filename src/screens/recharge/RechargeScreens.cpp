#include "app/shell/ScreenCatalogue.h"
#include "platform/CardPaymentPlugin.h"
#include "screens/ScreenRegistry.h"
#include "screens/recharge/payment/WebGatewayCardPlugin.h"

#include <memory>

// The screens of this group in the screen catalogue (see ScreenCatalogue.h).
void registerRechargeScreens()
{
    // The card network's plug-in on this desktop: its web gateway in the client's web view.
    CardPaymentPlugin::install(std::make_shared<WebGatewayCardPlugin>());
}
