// The More group's entry in the tour's list (TourGroups.def): its table runs the More tab's
// own steps and its walk into the account group's screens (MoreWalkTourSteps.h), which the
// group's tests run over their harness. A step that failed does not stop the tour.
#include "tools/pavo-tour/walk/MoreWalkTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool moreTour(TourDriver& tour, const TourContext& context)
{
    moreTourSteps(tour, context);
    return true;
}
