#pragma once
// A group's steps reach their own group's screens, the common folders, the toolkit, the shared
// steps and the tour's driver...
#include "screens/calling/dial/Dial.h"
#include "screens/common/Links.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "ui/Button.h"
// ...but not another group's screen.
#include "screens/account/Login.h"
