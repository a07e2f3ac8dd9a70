// The tour's entry of the shell's steps (TourGroups.def): a push opening its page, the plate's
// balance key (ShellTourSteps.h).
#include "tools/pavo-tour/walk/ShellTourSteps.h"

#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool shellTour(TourDriver& tour, const TourContext& context)
{
    shellTourSteps(tour, context.sendPush, context.pushOpened);
    return true;
}
