/*
 * Registers the screen groups one after another, calling screens first.
 */
#include "screens/ScreenRegistry.h"

void registerScreens()
{
    registerCallingScreens();
    registerAccountScreens();
    registerRechargeScreens();
    registerPromotionScreens();
    registerMoreScreens();
}
