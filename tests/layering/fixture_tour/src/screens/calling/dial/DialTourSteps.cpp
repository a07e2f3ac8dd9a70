// A group's tour steps may reach another group's screens.
#include "screens/account/Login.h"
#include "screens/calling/dial/Dial.h"
