// The tour's entry (TourGroups.def) for the check-in and share steps.
#include "screens/promotions/checkin/CheckInTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool checkInTour(TourDriver& tour, const TourContext& context)
{
    checkInTourSteps(tour, context.platform);
    return true;
}
