// The tour's entry (TourGroups.def) for the call screen: the calls need an account; the login
// steps left one.
#include "screens/calling/call/CallTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool callingCallTour(TourDriver& tour, const TourContext&)
{
    callTourSteps(tour);
    return true;
}
