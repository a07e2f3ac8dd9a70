// The tour's entry (TourGroups.def) for the registration, on a fresh start of its own: its
// table runs the registration's own steps and their walk onto the calling group's screens
// (RegisterWalkTourSteps.h).
#include "tools/pavo-tour/walk/RegisterWalkTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool registerTour(TourDriver& tour, const TourContext& context)
{
    registerTourSteps(tour, context);
    return true;
}
