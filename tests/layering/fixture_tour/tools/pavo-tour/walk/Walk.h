#pragma once
// The tour's walk across the groups reaches any screen group, the shell and the demo operator.
#include "screens/account/Login.h"
#include "screens/calling/dial/Dial.h"
#include "localplatform/demo/DemoOperator.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
