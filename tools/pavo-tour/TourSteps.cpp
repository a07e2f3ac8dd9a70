#include "TourSteps.h"

#include "TourDriver.h"

#include "steps/startup.cpp"
#ifdef PAVO_TOUR_LOGIN
#include "steps/login.cpp"
#endif
#ifdef PAVO_TOUR_CALLING_CALL
#include "steps/calling_call.cpp"
#endif
#ifdef PAVO_TOUR_DIALTAB
#include "steps/dialtab.cpp"
#endif

void runTourSteps(TourDriver& tour, const TourContext& context)
{
    if (!launchTourSteps(tour, context.launch))
        return;
#ifdef PAVO_TOUR_LOGIN
    loginTourSteps(tour, context.account, context.password);
#endif
    tabBarTourSteps(tour);
#if defined(PAVO_TOUR_CALLING_CALL) || defined(PAVO_TOUR_DIALTAB)
    if (context.logInDirectly)
        context.logInDirectly();
#endif
#ifdef PAVO_TOUR_CALLING_CALL
    tour::callingSteps(tour);
#endif
#ifdef PAVO_TOUR_DIALTAB
    dialTabTourSteps(tour, QStringLiteral(PAVO_SOURCE_DIR "/tests/dialtab/contacts.vcf"), context.calledNumber);
#endif
}
