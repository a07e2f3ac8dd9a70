// The tour's entry (TourGroups.def) for the balance's steps.
#include "screens/recharge/balance/BalanceTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool balanceTour(TourDriver& tour, const TourContext&)
{
    // No step of the tour sets a privacy code: the call costs open at once.
    balanceTourSteps(tour, QString());
    return true;
}
