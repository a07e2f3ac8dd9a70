// The calling group's registration with the shell: the dial tab's one screen by its class
// name, with the hooks the application delegate calls, and the links the dial tab uses.
#include "DialTabTestSupport.h"

#include "app/shell/PavoScreenRegistry.h"
#include "screens/ScreenRegistry.h"
#include "screens/calling/call/CallViewController.h"

using namespace dialtest;

TEST_F(DialTabTest, TheCallingGroupRegistersTheOneDialScreenAndItsLinks)
{
    PavoScreenRegistry::clear();
    registerCallingScreens();
    ASSERT_TRUE(PavoScreenRegistry::hasScreen(QStringLiteral("DialViewController")));
    const auto first = PavoScreenRegistry::makeScreen(QStringLiteral("DialViewController"));
    const auto again = PavoScreenRegistry::makeScreen(QStringLiteral("DialViewController"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);  // the tab keeps one dial screen for the process
    EXPECT_EQ(first.get(), &DialViewController::shareInstance());

    // The delegate sets the plate's place through the hooks.
    auto* hooks = dynamic_cast<DialScreenHooks*>(first.get());
    ASSERT_TRUE(hooks);
    hooks->setDialPlateRect(QRectF(0, 179, 320, 252));
    EXPECT_EQ(DialViewController::shareInstance().dialPlateRect(), QRectF(0, 179, 320, 252));

    // The links reach the registry and the delegate; with neither there, nothing opens.
    const CallingLinks& links = CallingLinks::shared();
    ASSERT_TRUE(links.userIsLogined && links.handleCommonJumpProtocol && links.localPageJumpWithUrl);
    EXPECT_FALSE(links.userIsLogined());  // no application delegate in this test
    links.localPageJumpWithUrl(QStringLiteral("505"), 0, QString());
    ASSERT_TRUE(links.makeDialSettings && links.makeQueryBalance);
    EXPECT_FALSE(links.makeDialSettings());
    auto settings = std::make_shared<ui::ViewController>();
    PavoScreenRegistry::registerScreen(QStringLiteral("DialSetViewController"), [&] { return settings; });
    EXPECT_EQ(links.makeDialSettings(), settings);
    // The contact screens the results and the call log open.
    EXPECT_TRUE(links.makeContactDetail);
    EXPECT_TRUE(links.makeContactChooser);

    PavoScreenRegistry::clear();
    CallViewController::setClearDialInput(nullptr);
}
