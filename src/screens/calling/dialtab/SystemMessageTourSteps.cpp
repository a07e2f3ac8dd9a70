// The tour's entry (TourGroups.def) for the dial tab's system message.
#include "screens/calling/dialtab/SystemMessageTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool systemMessageTour(TourDriver& tour, const TourContext&)
{
    systemMessageTourSteps(tour);
    return true;
}
