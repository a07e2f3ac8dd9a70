// The tour's entry (TourGroups.def) for the recharge tab's steps.
#include "screens/recharge/list/RechargeTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool rechargeTour(TourDriver& tour, const TourContext&)
{
    rechargeTourSteps(tour);
    return true;
}
