// The settings steps' entry in the tour's list (TourGroups.def); the steps are in the header,
// which the group's tests run over their harness.
#include "screens/more/setup/SettingsTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool settingsTour(TourDriver& tour, const TourContext& context)
{
    return settingsTourSteps(tour, context.account, context.password, context.platform);
}
