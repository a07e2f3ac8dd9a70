#include "TourSteps.h"

#include "TourDriver.h"

#include "app/dialogs/SystemAlertView.h"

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
#ifdef PAVO_TOUR_STRIP
#include "steps/strip.cpp"
#endif
#ifdef PAVO_TOUR_CONTACTS
#include "steps/contacts.cpp"
#endif
#ifdef PAVO_TOUR_REGISTER
#include "steps/register.cpp"
#endif

void runTourSteps(TourDriver& tour, const TourContext& context)
{
    if (!launchTourSteps(tour, context.launch))
        return;
#ifdef PAVO_TOUR_LOGIN
    loginTourSteps(tour, context.account, context.password);
#endif
#if defined(PAVO_TOUR_LOGIN) && defined(PAVO_TOUR_DIALTAB)
    // Signed in, the dial tab shows the day's system message over the window once the
    // platform's message has arrived (the tab asks again whenever it comes into view, as
    // it does here); the user reads it and closes it before going on.
    tour.step(QStringLiteral("system-message"), [&](QString* why) {
        DialViewController& dial = DialViewController::shareInstance();
        const bool shown = tour.waitUntil(
            [&] {
                if (!dial.messageAlertView())
                    dial.displaySystemMessageAlert();
                return dial.messageAlertView() != nullptr;
            },
            15000);
        if (!shown) {
            *why = QStringLiteral("no system message popped up after the sign-in");
            return false;
        }
        tour.finishAnimations();
        tour.tap(dial.messageAlertView()->closeArea());
        tour.finishAnimations();
        if (!tour.waitUntil([&] { return dial.messageAlertView() == nullptr; }, 3000)) {
            *why = QStringLiteral("the system message did not close");
            return false;
        }
        *why = QStringLiteral("the day's system message shown and closed");
        return true;
    });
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
    dialTabTourSteps(tour, QStringLiteral(PAVO_SOURCE_DIR "/tests/screens/calling/dialtab/contacts.vcf"), context.calledNumber);
#endif
#ifdef PAVO_TOUR_STRIP
    stripTourSteps(tour);
#endif
#ifdef PAVO_TOUR_CONTACTS
    contactsTourSteps(tour, context.platform);
#endif
#ifdef PAVO_TOUR_REGISTER
    // Last: it starts the client anew, logged out, on a data folder of its own.
    registerTourSteps(tour, context);
#endif
}
