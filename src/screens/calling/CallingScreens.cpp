#include "app/PavoClientDelegate.h"
#include "app/PavoScreenRegistry.h"
#include "screens/ScreenRegistry.h"
#include "screens/calling/CallViewController.h"
#include "screens/calling/CallingLinks.h"
#include "screens/calling/ContactScreens.h"
#include "screens/calling/DialViewController.h"

#include <memory>

// The screens of this group, by the class names the shell asks for (see ScreenRegistry.h).
void registerCallingScreens()
{
    // The dial tab (tab 0): the one dial screen of the process.
    PavoScreenRegistry::registerScreen(QStringLiteral("DialViewController"), []() -> std::shared_ptr<ui::ViewController> {
        return DialViewController::sharedPointer();
    });

    // What the dial tab and the call log ask of the application delegate and of the screens
    // of other groups; a screen not registered opens nothing.
    CallingLinks& links = CallingLinks::shared();
    links.userIsLogined = [] {
        const PavoClientDelegate* delegate = PavoClientDelegate::sharePavoClientDelegate();
        return delegate && delegate->userIsLogined();
    };
    links.handleCommonJumpProtocol = [](const QString& target) {
        if (PavoClientDelegate* delegate = PavoClientDelegate::sharePavoClientDelegate())
            delegate->handleCommonJumpProtocol(target);
    };
    links.localPageJumpWithUrl = [](const QString& url, int jumpType, const QString& title) {
        if (PavoClientDelegate* delegate = PavoClientDelegate::sharePavoClientDelegate())
            delegate->localPageJumpWithUrl(url, jumpType, title);
    };
    links.makeDialSettings = [] { return PavoScreenRegistry::makeScreen(QStringLiteral("DialSetViewController")); };
    links.makeQueryBalance = [] { return PavoScreenRegistry::makeScreen(QStringLiteral("QueryBalanceViewController")); };
    // The contact detail screen and the chooser the results and the call log open.
    registerContactScreens();

    // A closing call screen leaves no number on the dial pad.
    CallViewController::setClearDialInput([] { DialViewController::shareInstance().clearInputInfo(); });
}
