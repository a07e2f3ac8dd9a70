// The calling group's registration with the shell: the dial tab's one screen by its key, with the hooks the application delegate calls, and the links the dial tab uses.
#include "DialTabTestSupport.h"

#include "app/shell/ScreenCatalogue.h"
#include "app/shell/ScreenHooks.h"
#include "screens/calling/CallingLinks.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/common/ScreenLinks.h"

using namespace dialtest;

TEST_F(DialTabTest, TheCallingGroupRegistersTheOneDialScreenAndItsLinks)
{
    ScreenCatalogue::clear();
    registerCallingScreens();
    ASSERT_TRUE(ScreenCatalogue::has(shellScreens::dialTab));
    const auto first = ScreenCatalogue::make(shellScreens::dialTab);
    const auto again = ScreenCatalogue::make(shellScreens::dialTab);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);  // the tab keeps one dial screen for the process
    EXPECT_EQ(first.get(), &DialViewController::shareInstance());

    // The delegate sets the plate's place through the hooks.
    auto* hooks = dynamic_cast<DialScreenHooks*>(first.get());
    ASSERT_TRUE(hooks);
    hooks->setDialPlateRect(QRectF(0, 179, 320, 252));
    EXPECT_EQ(DialViewController::shareInstance().dialPlateRect(), QRectF(0, 179, 320, 252));

    // The links reach the catalogue and the delegate; with neither there, nothing opens.
    const CallingLinks& calling = CallingLinks::shared();
    ASSERT_TRUE(calling.userIsLogined && calling.handleCommonJumpProtocol && calling.localPageJumpWithUrl);
    EXPECT_FALSE(calling.userIsLogined());  // no application delegate in this test
    calling.localPageJumpWithUrl(QStringLiteral("505"), 0, QString());
    ASSERT_TRUE(calling.makeDialSettings && calling.makeQueryBalance);
    EXPECT_FALSE(calling.makeDialSettings());
    auto settings = std::make_shared<ui::ViewController>();
    ScreenCatalogue::offer(links::dialSettings, [&] { return settings; });
    EXPECT_EQ(calling.makeDialSettings(), settings);
    // The contact screens the results and the call log open.
    EXPECT_TRUE(calling.makeContactDetail);
    EXPECT_TRUE(calling.makeContactChooser);

    ScreenCatalogue::clear();
    ScreenCatalogue::offer(callingLinks::clearDialInput, nullptr);
}
