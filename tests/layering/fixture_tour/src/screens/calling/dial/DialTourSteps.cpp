// A group's tour steps reach its own screens (another group's: fixture_tour_steps).
#include "screens/calling/dial/Dial.h"
