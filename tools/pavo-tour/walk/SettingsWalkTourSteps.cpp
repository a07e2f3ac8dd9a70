// The settings steps' entry in the tour's list (TourGroups.def): its table runs the settings'
// own steps and their walk across the groups (SettingsWalkTourSteps.h), which the group's
// tests run over their harness.
#include "tools/pavo-tour/walk/SettingsWalkTourSteps.h"
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool settingsTour(TourDriver& tour, const TourContext& context)
{
    return settingsTourSteps(tour, context.account, context.password, context.platform);
}
