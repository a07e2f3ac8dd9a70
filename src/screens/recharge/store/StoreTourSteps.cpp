// The store purchase's entry in the tour's list (TourGroups.def); the steps are in the header.
// A purchase that failed does not stop the tour.
#include "screens/recharge/store/StoreTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool storeTour(TourDriver& tour, const TourContext&)
{
    storeTourSteps(tour);
    return true;
}
