#include "ShellTourSteps.h"
#include "TourDriver.h"
