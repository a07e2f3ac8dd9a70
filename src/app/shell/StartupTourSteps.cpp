// The tour's entries of the start-up steps (TourGroups.def; StartupTourSteps.h): the launch and
// the first-run pages, whose failure stops the tour, and the four tabs.
#include "app/shell/StartupTourSteps.h"

#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool launchTour(TourDriver& tour, const TourContext& context) { return launchTourSteps(tour, context.launch); }

bool tabBarTour(TourDriver& tour, const TourContext&)
{
    tabBarTourSteps(tour);
    return true;
}
