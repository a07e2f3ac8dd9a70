// The tour's entry (TourGroups.def) for the registration, on a fresh start of its own.
#include "screens/account/regist/RegisterTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool registerTour(TourDriver& tour, const TourContext& context)
{
    registerTourSteps(tour, context);
    return true;
}
