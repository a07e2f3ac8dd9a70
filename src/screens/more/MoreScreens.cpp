#include "app/shell/ScreenCatalogue.h"
#include "screens/ScreenRegistry.h"

#include <memory>

// The screens of this group in the screen catalogue (see ScreenCatalogue.h).
void registerMoreScreens()
{
}
