// The feedback steps' entry in the tour's list (TourGroups.def); the steps are in the header,
// which the group's tests run over their harness.
#include "screens/more/feedback/FeedbackTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool feedbackTour(TourDriver& tour, const TourContext&)
{
    return feedbackTourSteps(tour);
}
