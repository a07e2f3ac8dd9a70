#include "TourSteps.h"

#include "TourDriver.h"

// The entries of the steps files, as the list names them.
#define TOUR_GROUP(entry) bool entry(TourDriver& tour, const TourContext& context);
#include "TourGroups.def"
#undef TOUR_GROUP

void runTourSteps(TourDriver& tour, const TourContext& context)
{
#define TOUR_GROUP(entry)          \
    if (!entry(tour, context))     \
        return;
#include "TourGroups.def"
#undef TOUR_GROUP
}
