#include "screens/recharge/balance/BalanceLinks.h"

#include "app/shell/ScreenCatalogue.h"

BalanceLinks& BalanceLinks::shared()
{
    static BalanceLinks links;
    return links;
}

void BalanceLinks::bind()
{
    BalanceLinks& links = shared();
    ScreenCatalogue::link(QStringLiteral("SecretPwdLockOn"), links.secretPwdLockOn);
    ScreenCatalogue::link(QStringLiteral("VerifySecretPwd"), links.verifySecretPwd);
    ScreenCatalogue::link(QStringLiteral("CityCodeZoneScreen"), links.makeCityCodeZone);
}
