#pragma once
// The tour reaches any screen group, the shell and the demo operator.
#include "app/shell/Shell.h"
#include "screens/calling/dial/Dial.h"
#include "localplatform/demo/DemoOperator.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
