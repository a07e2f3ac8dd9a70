#pragma once
// What crosses the groups walks from here: any group's screens and steps.
#include "screens/account/Login.h"
#include "screens/calling/dial/Dial.h"
#include "screens/calling/dial/DialTourSteps.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
