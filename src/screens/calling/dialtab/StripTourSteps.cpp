// The tour's entry (TourGroups.def) for the dial tab's notices and strip.
#include "screens/calling/dialtab/StripTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool stripTour(TourDriver& tour, const TourContext&)
{
    stripTourSteps(tour);
    return true;
}
