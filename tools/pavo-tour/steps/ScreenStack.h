#pragma once
// What the steps files share: the screens on the tab bar's stack as the subscriber sees
// them, a link of the client's scheme as the desktop hands it over, a step's failure, and
// what a step needs found or its failure with the reason (never a null pointer followed).
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "ui/Button.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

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

// What a step cannot go on without: a step whose body meets none ends there, failed with
// "no <what>" (the tour's driver and the tests' harness turn the exception into the step's
// failure).
struct Missing : std::runtime_error {
    explicit Missing(const QString& what) : std::runtime_error(("no " + what).toStdString()) {}
};

template <typename T>
T* need(T* found, const QString& what)
{
    if (!found)
        throw Missing(what);
    return found;
}

template <typename T>
const std::shared_ptr<T>& need(const std::shared_ptr<T>& found, const QString& what)
{
    if (!found)
        throw Missing(what);
    return found;
}

// The tab bar's button of a tab.
inline ui::Button* tabButton(PavoTabBarController* tabs, int index)
{
    need(tabs, QStringLiteral("tab bar"));
    if (index < 0 || index >= tabs->tabBarButtons().size() || !tabs->tabBarButtons().at(index))
        throw Missing(QStringLiteral("tab button %1").arg(index));
    return tabs->tabBarButtons().at(index);
}

// Whether the client is signed in; the steps that need it say so when it is not.
inline bool signedIn()
{
    PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
    return d && d->userIsLogined();
}

inline void needSignedIn()
{
    if (!signedIn())
        throw Missing(QStringLiteral("signed-in client (the sign-in did not succeed)"));
}

} // namespace tour_screens
