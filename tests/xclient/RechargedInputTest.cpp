// A recharge counts at once: the demo account, never recharged when it signs in, redeems the
// brand's card by mouse and keyboard and may then turn the privacy code on in Settings, without
// signing in again.
#include "XClient.h"

#include "app/dialogs/CustomAlertView.h"
#include "app/navigation/PavoTabBarController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TextField.h"

using namespace xclient;

namespace {

class RechargedInput : public XClientTest {};

} // namespace

TEST_F(RechargedInput, ThePrivacyCodeIsOfferedRightAfterARecharge)
{
    launchSignedIn();
    SSCardRechargeViewController* card = openBrandCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(click(card->pwdTextField()));
    ASSERT_TRUE(type("812345678901234567"));
    ASSERT_TRUE(click(card->rechangeBtn()));
    ui::ProgressHUD* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = ui::ProgressHUD::HUDForView(tabStack()->view());
        return box && box->mode() == ui::HUDMode::Success;
    }, 8000)) << "the card was not redeemed";
    // The success box goes by itself; then back to the tabs with Esc.
    ASSERT_TRUE(waitUntil([&] { return !ui::ProgressHUD::HUDForView(tabStack()->view()); }, 6000));
    ASSERT_TRUE(key(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == &tabs() && !tabStack()->isTransitioning(); }));
    settle();

    ASSERT_TRUE(selectTab(3));
    auto* settingsPage = openMoreRow<SetupViewController>(MoreMenuFlow::kSetupRow);
    ASSERT_NE(settingsPage, nullptr);
    ASSERT_NE(menuRowInSight(settingsPage->menu(), SetupFlow::kSecretPwdRow), nullptr);
    ui::Switch* lock = settingsPage->secretSwitch();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(click(lock));
    settle();
    // Asked for the account's password to set the code, not sent to recharge first.
    EXPECT_NE(settingsPage->passwordDialog(), nullptr);
    for (ui::AlertView* a : ui::AlertView::visibleAlerts())
        EXPECT_NE(a->tag(), SetupViewController::kRechargeAlertTag) << a->message().toStdString();
}
