// Breaks the layering on purpose: a screen includes the tour's and the picture generator's code.
#include "screens/calling/dial/Dial.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "paint-images/Picture.h"
