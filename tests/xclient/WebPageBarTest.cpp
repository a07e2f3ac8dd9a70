// A web page leaves the stack's bar as it found it: after help, the official website, the
// account details, the call costs and the tariff, the screen underneath has its bar again
// (the More tab its notice and service buttons, Settings and Balance their back button),
// each left by a click on the web page's own back button.
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/views/WebsiteViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <functional>

using namespace xclient;

namespace {

class WebPageBar : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(selectTab(3));
    }

    // A click on `opener` shows a web page; once it has loaded (its progress box takes
    // every click until then), a click on its back button goes back to `under`.
    void visitWebPage(QWidget* opener, ui::ViewController* under)
    {
        ASSERT_NE(opener, nullptr);
        ASSERT_TRUE(click(opener));
        auto* web = waitForTop<WebsiteViewController>();
        ASSERT_NE(web, nullptr) << "no web page";
        ASSERT_TRUE(waitUntil([&] { return !web->loadingIndicator(); }, WebsiteViewController::kLoadLimitMs + 5000));
        settle();
        ui::Button* back = shownBackButton();
        ASSERT_NE(back, nullptr) << "the web page shows no back button";
        ASSERT_TRUE(click(back));
        ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == under && !tabStack()->isTransitioning(); }));
        settle();
    }

    // The More tab as a person sees it: its bar with the notice and service buttons.
    void expectTheMoreTabsBar()
    {
        EXPECT_EQ(topOfTabStack(), static_cast<ui::ViewController*>(&tabs()));
        EXPECT_FALSE(tabStack()->isNavigationBarHidden());
        EXPECT_EQ(shownButtons(QStringLiteral("公告")).size(), 1);
        EXPECT_EQ(shownButtons(QStringLiteral("客服")).size(), 1);
    }

    // A pushed screen's back button is there and takes the person back to the More tab.
    void expectBackToTheMoreTab()
    {
        ui::Button* back = shownBackButton();
        ASSERT_NE(back, nullptr) << "no back button";
        ASSERT_TRUE(click(back));
        ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == &tabs() && !tabStack()->isTransitioning(); }));
        settle();
        expectTheMoreTabsBar();
    }
};

} // namespace

TEST_F(WebPageBar, TheMoreTabKeepsItsButtonsAfterTheHelpPage)
{
    expectTheMoreTabsBar();
    QWidget* help = menuRowInSight(moreMenu(), MoreMenuFlow::kHelpRow);
    ASSERT_NO_FATAL_FAILURE(visitWebPage(help, &tabs()));
    expectTheMoreTabsBar();
}

TEST_F(WebPageBar, SettingsKeepsItsBackButtonAfterTheOfficialWebsite)
{
    auto* settingsPage = openMoreRow<SetupViewController>(MoreMenuFlow::kSetupRow);
    ASSERT_NE(settingsPage, nullptr);
    ASSERT_NE(shownBackButton(), nullptr);
    QWidget* website = menuRowInSight(settingsPage->menu(), SetupFlow::kWebsiteRow);
    ASSERT_NO_FATAL_FAILURE(visitWebPage(website, settingsPage));
    expectBackToTheMoreTab();
}

TEST_F(WebPageBar, BalanceKeepsItsBackButtonAfterEachOfItsPages)
{
    auto* balance = openMoreRow<QueryBalanceViewController>(MoreMenuFlow::kBalanceRow);
    ASSERT_NE(balance, nullptr);
    const std::pair<const char*, std::function<QWidget*()>> pages[] = {
        {"account details", [&] { return balance->accountDetailButton(); }},
        {"call costs", [&] { return balance->checkCostButton(); }},
        {"tariff", [&] { return balance->tariffButton(); }},
    };
    for (const auto& [name, opener] : pages) {
        SCOPED_TRACE(name);
        ASSERT_NE(shownBackButton(), nullptr);
        ASSERT_NO_FATAL_FAILURE(visitWebPage(opener(), balance));
        EXPECT_FALSE(tabStack()->isNavigationBarHidden());
    }
    expectBackToTheMoreTab();
}
