#pragma once
// What the steps files share: the screens on the tab bar's stack as the subscriber sees
// them, a link of the client's scheme as the desktop hands it over, a step's failure.
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"

#include <QString>
#include <QUrl>

namespace tour_screens {

inline ui::NavigationController* stack()
{
    PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
    return d ? d->tabBarNavigation().get() : nullptr;
}

// The screen on top of the stack when it is one of that class.
template <typename Screen>
Screen* topScreen()
{
    ui::NavigationController* nav = stack();
    return nav ? dynamic_cast<Screen*>(nav->topViewController()) : nullptr;
}

// A link of the client's scheme to a page, as the desktop hands it to the running client.
inline void openLink(int page)
{
    PavoApplication::shared().handleOpenURL(QUrl(QStringLiteral("adspace://inline?param={\"page\":\"%1\"}").arg(page)),
                                             QStringLiteral("desktop"));
}

// Ends a step's body with why it failed.
inline bool fail(QString* why, const QString& text)
{
    *why = text;
    return false;
}

} // namespace tour_screens
