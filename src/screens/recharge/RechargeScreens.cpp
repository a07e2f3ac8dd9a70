#include "app/shell/ScreenCatalogue.h"
#include "platform/CardPaymentPlugin.h"
#include "core/SettingKeys.h"
#include "screens/ScreenRegistry.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/BalanceLinks.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/payment/WebGatewayCardPlugin.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"

#include <memory>

namespace {

template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}

// The hub keeps the dial tab's explain items: those of accounts that recharged while the
// feature switch is on, else those of new accounts.
std::shared_ptr<ui::ViewController> makeAssistant()
{
    auto hub = std::make_shared<AssistantViewController>();
    const bool recharged = settings::showHiddenFunction.value() && settings::isRechargedAccount.value();
    hub->setDataList((recharged ? settings::dialTipsInfo : settings::dialNewUserTipsInfo).value().toList());
    return hub;
}

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h).
void registerRechargeScreens()
{
    ScreenCatalogue::add({
        // The balance and the account's pages.
        {.className = QStringLiteral("QueryBalanceViewController"), .pageCodes = {504}, .factory = makeNew<QueryBalanceViewController>},
        {.className = QStringLiteral("MonthBagViewController"), .factory = makeNew<MonthBagViewController>},
        // The packaged tariff, when the server names no tariff page.
        {.className = QStringLiteral("TariffInfoViewController"),
         .pageCodes = {512},
         .conditions = {ScreenCondition::featureSwitch(), ScreenCondition::empty(settings::tariffWebUrl)},
         .factory = makeNew<TariffInfoViewController>},
        // The dial-assistant hub.
        {.className = QStringLiteral("AssistantViewController"), .pageCodes = {101}, .factory = makeAssistant},
        // The earn-credit list.
        {.className = QStringLiteral("MakeTelePhoneFareViewController"),
         .pageCodes = {519},
         .conditions = {ScreenCondition::featureSwitch()},
         .factory = makeNew<MakeTelePhoneFareViewController>},
    });
    BalanceLinks::bind();
    // The card network's plug-in on this desktop: its web gateway in the client's web view.
    CardPaymentPlugin::install(std::make_shared<WebGatewayCardPlugin>());
}
