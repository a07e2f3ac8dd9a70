#include "app/shell/ScreenCatalogue.h"
#include "platform/CardPaymentPlugin.h"
#include "core/SettingKeys.h"
#include "screens/ScreenRegistry.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/BalanceLinks.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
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
