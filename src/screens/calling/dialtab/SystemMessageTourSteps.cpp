// The dial tab's system message in the tour of the real client: signed in, the dial tab shows
// the day's system message over the window once the platform's message has arrived (the tab
// asks again whenever it comes into view, as it does here); the user reads it and closes it
// before going on.
//
//   1. "system-message": the message popped up and closed with its close area.
#include "app/dialogs/SystemAlertView.h"
#include "screens/calling/dialtab/DialViewController.h"

#include <QString>

template <typename TourDriver>
bool systemMessageTourSteps(TourDriver& tour)
{
    return tour.step(QStringLiteral("system-message"), [&](QString* why) {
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
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool systemMessageTour(TourDriver& tour, const TourContext&)
{
    systemMessageTourSteps(tour);
    return true;
}
#endif
