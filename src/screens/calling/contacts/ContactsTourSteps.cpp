// The tour's entry (TourGroups.def) for the contact screens, on the demo operator's API server.
#include "screens/calling/contacts/ContactsTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool contactsTour(TourDriver& tour, const TourContext& context)
{
    contactsTourSteps(tour, context.platform);
    return true;
}
