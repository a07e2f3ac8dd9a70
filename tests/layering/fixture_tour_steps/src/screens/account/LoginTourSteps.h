#pragma once
// Nor another group's steps.
#include "screens/account/Login.h"
#include "screens/calling/dial/DialTourSteps.h"
