#include "app/shell/ScreenCatalogue.h"
#include "platform/CardPaymentPlugin.h"
#include "core/SettingKeys.h"
#include "screens/recharge/assistant/AssistantViewController.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"
#include "screens/recharge/list/RechargeListViewController.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "screens/recharge/payment/WebGatewayCardPlugin.h"
#include "screens/common/ScreenLinks.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"

#include <memory>

namespace {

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
    // The recharge tab (tab 2), one for the process.
    ScreenCatalogue::add<RechargeListViewController>(
        {.linkedAs = shellScreens::rechargeTab,
         .factory = [] { return std::shared_ptr<ui::ViewController>(RechargeListViewController::sharedInstance()); }});
    // A new goods list was stored; an ad link of type "1" recharges its goods.
    ScreenCatalogue::offer(shellLinks::reloadRechargeList, [] { RechargeListViewController::sharedInstance()->ReloadView(); });
    ScreenCatalogue::offer(shellLinks::rechargeAdvertisedGoods, [](const QVariantMap& goods) {
        RechargeListViewController::sharedInstance()->buildAndRunAdViewRecharge(goods);
    });
    // The pay types of a goods (the recharge tab keeps its own).
    ScreenCatalogue::add<RechargeSelectPayTypeViewController>();
    // The operator-card form (from the pay types).
    ScreenCatalogue::add<RechargeInPutViewController>();
    // The brand's prepaid card (the recharge tab's first row).
    ScreenCatalogue::add<SSCardRechargeViewController>();
    // The balance and the account's pages.
    ScreenCatalogue::add<QueryBalanceViewController>({.pageCodes = {504}, .linkedAs = links::balance});
    ScreenCatalogue::add<MonthBagViewController>();
    // The packaged tariff, when the server names no tariff page.
    ScreenCatalogue::add<TariffInfoViewController>(
        {.pageCodes = {512}, .conditions = {ScreenCondition::featureSwitch(), ScreenCondition::empty(settings::tariffWebUrl)}});
    // The dial-assistant hub.
    ScreenCatalogue::add<AssistantViewController>({.pageCodes = {101}, .factory = makeAssistant});
    // The earn-credit list.
    ScreenCatalogue::add<MakeTelePhoneFareViewController>({.pageCodes = {519}, .conditions = {ScreenCondition::featureSwitch()}});
    // The card network's plug-in on this desktop: its web gateway in the client's web view.
    CardPaymentPlugin::install(std::make_shared<WebGatewayCardPlugin>());
}
