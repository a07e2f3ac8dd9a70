// The tour's entry (TourGroups.def) for the dial tab, on the vCard the group's tests import.
#include "screens/calling/dialtab/DialTabTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool dialTabTour(TourDriver& tour, const TourContext& context)
{
    dialTabTourSteps(tour, QStringLiteral(PAVO_SOURCE_DIR "/tests/screens/calling/dialtab/contacts.vcf"),
                     context.calledNumber);
    return true;
}
