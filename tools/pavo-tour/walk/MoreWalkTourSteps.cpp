// The More group's entry in the tour's list (TourGroups.def); the steps are in the header,
// which the group's tests run over their harness. A step that failed does not stop the tour.
#include "screens/more/tab/MoreTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool moreTour(TourDriver& tour, const TourContext& context)
{
    moreTourSteps(tour, context);
    return true;
}
