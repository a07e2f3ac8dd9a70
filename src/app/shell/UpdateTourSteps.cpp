// The tour's entry of the steps about new versions and the certificate's end (TourGroups.def;
// UpdateTourSteps.h).
#include "app/shell/UpdateTourSteps.h"

#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool updateTour(TourDriver& tour, const TourContext& context)
{
    updateTourSteps(tour, context.announceUpdate, context.expireCertificate, context.relaunch, context.clientTermination);
    return true;
}
