#include "app/PavoScreenRegistry.h"
#include "screens/ScreenRegistry.h"
#include "screens/calling/ContactListViewController.h"
#include "screens/calling/ContactScreens.h"

#include <memory>

// The screens of this group, by the class names the shell asks for (see ScreenRegistry.h).
void registerCallingScreens()
{
    // The contact detail and chooser for the other screens of the group (dial tab, call log).
    registerContactScreens();
    // The contacts tab (tab 1): one instance while the tab bar holds it.
    PavoScreenRegistry::registerScreen(QStringLiteral("ContactListViewController"),
                                       []() -> std::shared_ptr<ui::ViewController> {
                                           static std::weak_ptr<ContactListViewController> tab;
                                           auto screen = tab.lock();
                                           if (!screen) {
                                               screen = std::make_shared<ContactListViewController>();
                                               tab = screen;
                                           }
                                           return screen;
                                       });
}
