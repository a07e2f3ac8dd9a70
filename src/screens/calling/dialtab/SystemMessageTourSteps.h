#pragma once
// The dial tab's system message in the tour of the real client: signed in, the dial tab shows
// the day's system message over the window once the platform's message has arrived (the tab
// asks again whenever it comes into view, as it does here); the user reads it and closes it
// before going on.
#include "app/dialogs/SystemAlertView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "tools/pavo-tour/steps/StepTable.h"

#include <QString>

namespace system_message_tour {

struct SystemMessageState {};

template <typename Tour>
bool shownAndClosed(Tour& tour, SystemMessageState&, QString* why)
{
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
}

} // namespace system_message_tour

template <typename Tour>
bool systemMessageTourSteps(Tour& tour)
{
    using namespace system_message_tour;
    static constexpr TourStep<Tour, SystemMessageState> steps[] = {
        {"system-message", &shownAndClosed<Tour>},
    };
    SystemMessageState state;
    return runTourSteps(tour, state, steps);
}
