// A benchmark drives the client through the tour's driver.
#include "tools/pavo-tour/TourDriver.h"
#include "screens/calling/dial/Dial.h"
// Breaks the layering on purpose: a benchmark links no picture code.
#include "paint-images/Picture.h"
