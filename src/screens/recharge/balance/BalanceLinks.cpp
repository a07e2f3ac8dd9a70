/*
 * Holds one shared set of links to other groups' screens; bind fills its members from the screen
 * catalogue, so it must run before they are used.
 */
#include "screens/recharge/balance/BalanceLinks.h"

#include "app/shell/ScreenCatalogue.h"
#include "screens/common/ScreenLinks.h"

BalanceLinks& BalanceLinks::shared()
{
    static BalanceLinks links;
    return links;
}

void BalanceLinks::bind()
{
    BalanceLinks& balance = shared();
    ScreenCatalogue::link(links::secretPwdLockOn, balance.secretPwdLockOn);
    ScreenCatalogue::link(links::verifySecretPwd, balance.verifySecretPwd);
    ScreenCatalogue::link(links::cityCodeZone, balance.makeCityCodeZone);
}
