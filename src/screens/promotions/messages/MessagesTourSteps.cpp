// The tour's entry (TourGroups.def) for the message centre's steps.
#include "screens/promotions/messages/MessagesTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool messagesTour(TourDriver& tour, const TourContext&)
{
    messagesTourSteps(tour);
    return true;
}
