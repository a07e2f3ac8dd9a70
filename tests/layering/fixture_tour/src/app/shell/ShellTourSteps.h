#pragma once
// The tour's steps beside the shell reach the shell and the demo operator.
#include "app/shell/Shell.h"
#include "localplatform/demo/DemoOperator.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
// Breaks the layering on purpose: no file under app/ includes a screen group, the tour's
// neither (what crosses the groups walks from tools/pavo-tour).
#include "screens/calling/dial/Dial.h"
