#include "app/shell/PavoScreenRegistry.h"
#include "screens/ScreenRegistry.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/share/PavoShareManager.h"

#include <memory>

// The screens of this group, by the class names the shell asks for (see ScreenRegistry.h).
void registerPromotionScreens()
{
    PavoShareManager::installAsShareService();
    PavoScreenRegistry::registerScreen(QStringLiteral("MessageViewController"),
                                       [] { return std::make_shared<MessageViewController>(); });
    PavoScreenRegistry::registerScreen(QStringLiteral("FavoriableViewController"),
                                       [] { return std::make_shared<FavoriableViewController>(); });
    // No page code or menu opens the latest activities; the screen stands ready by its name.
    PavoScreenRegistry::registerScreen(QStringLiteral("LastedActivityViewController"),
                                       [] { return std::make_shared<LastedActivityViewController>(); });
}
