// The tour's entries of the router walk (TourGroups.def; ReachTourSteps.h): every page code's
// screen reached from the demo's ads and rows, and the packaged pages on the fresh start.
#include "tools/pavo-tour/walk/ReachTourSteps.h"

#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool reachTour(TourDriver& tour, const TourContext& context)
{
    reachTourSteps(tour, context);
    return true;
}

bool reachPackagedTour(TourDriver& tour, const TourContext& context)
{
    reachPackagedTourSteps(tour, context);
    return true;
}
