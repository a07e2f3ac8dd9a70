// The tour's entry (TourGroups.def) for the other-login screen and the QQ binding.
#include "screens/account/qq/QQTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool qqTour(TourDriver& tour, const TourContext&)
{
    return qqTourSteps(tour);
}
