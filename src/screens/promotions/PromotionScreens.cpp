#include "app/shell/PavoScreenRegistry.h"
#include "screens/ScreenRegistry.h"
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
}
