// The tour's entry (TourGroups.def) for the sign-in with the demo account.
#include "screens/account/LoginTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool loginTour(TourDriver& tour, const TourContext& context)
{
    loginTourSteps(tour, context.account, context.password);
    return true;
}
