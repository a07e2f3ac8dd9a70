#pragma once

#include "platform/Analytics.h"

#include <QString>

// What a tap on a screen's row does, as a table by the row's tag: the analytics event the
// tap logs (none when null) and the screen's function that opens what the row names.
//
//   static const RowAction<SetupViewController> actions[] = {
//       {SetupFlow::kAboutRow, "Setup_click_aboutUS", &SetupViewController::showAboutView},
//       {SetupFlow::kWebsiteRow, nullptr, &SetupViewController::openWebsite},
//   };
//   runRowAction(*this, actions, row.tag());
template <class Screen>
struct RowAction {
    int tag;
    const char* event;
    void (Screen::*open)();
};

// Runs the action of `tag` on `screen`; false when no row of the table has the tag.
template <class Screen, class Actions>
bool runRowAction(Screen& screen, const Actions& actions, int tag)
{
    for (const RowAction<Screen>& action : actions) {
        if (action.tag != tag)
            continue;
        if (action.event)
            Analytics::event(QString::fromLatin1(action.event));
        (screen.*action.open)();
        return true;
    }
    return false;
}
