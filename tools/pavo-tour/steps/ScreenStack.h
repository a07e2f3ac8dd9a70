#pragma once
// What the steps files share: the screens on the tab bar's stack as the subscriber sees
// them, the alerts over them, typing into a field, a link of the client's scheme as the
// desktop hands it over, a step's failure, and what a step needs found or its failure with
// the reason (never a null pointer followed).
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/ShellLinks.h"
#include "app/shell/ShellStacks.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/TextField.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace tour_screens {

// The tab bar's stack, as the shell offers it to whoever finds screens on it (null while no
// client runs). The steps know the shell through its links alone, as the screens do.
inline ui::NavigationController* stack() { return ScreenCatalogue::call(shell::tabBarStack); }

// The screen on top of the stack when it is one of that class.
template <typename Screen>
Screen* topScreen()
{
    ui::NavigationController* nav = stack();
    return nav ? dynamic_cast<Screen*>(nav->topViewController()) : nullptr;
}

// The login stack over the tab bar while the client is signed out; null otherwise.
inline CustomNavigationController* loginStack() { return ScreenCatalogue::call(shell::loginStack); }

// The screen on top of the login stack when it is one of that class.
template <typename Screen>
Screen* topOfLoginStack()
{
    CustomNavigationController* nav = loginStack();
    return nav ? dynamic_cast<Screen*>(nav->topViewController()) : nullptr;
}

// The newest alert on show; null when none is.
inline ui::AlertView* topAlert()
{
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// A button of an alert, where a finger would tap it once the alert has come to rest; false
// when there is no alert or no such button.
template <typename TourDriver>
bool tapAlertButton(TourDriver& tour, ui::AlertView* alert, int index)
{
    ui::Button* button = alert ? alert->buttonAtIndex(index) : nullptr;
    if (!button)
        return false;
    tour.finishAnimations();
    tour.tap(button);
    tour.finishAnimations();
    return true;
}

// The first view of a class below a view.
template <typename T>
T* firstBelow(QWidget* root)
{
    if (!root)
        return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w))
            return t;
    return nullptr;
}

// The first field on show below a view (a screen's hidden forms left aside); null when none is.
inline ui::TextField* shownField(QWidget* root)
{
    if (!root)
        return nullptr;
    for (auto* field : root->findChildren<ui::TextField*>())
        if (field->isVisibleTo(root))
            return field;
    return nullptr;
}

// The first button shown under `root` that takes a tap (a form's one button, say).
inline ui::Button* shownButton(QWidget* root)
{
    if (!root)
        return nullptr;
    for (auto* button : root->findChildren<ui::Button*>())
        if (button->isVisibleTo(root) && button->isEnabled())
            return button;
    return nullptr;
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

// Back to the first screen of the tab bar's stack with the desktop's back key, a screen a
// press, at most `presses` of them.
template <typename TourDriver>
void backToFirstScreen(TourDriver& tour, int presses = 4)
{
    for (int i = 0; i < presses && stack() && stack()->viewControllers().size() > 1; ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
}

// The tab bar's button of a tab.
inline ui::Button* tabButton(PavoTabBarController* tabs, int index)
{
    need(tabs, QStringLiteral("tab bar"));
    if (index < 0 || index >= tabs->tabBarButtons().size() || !tabs->tabBarButtons().at(index))
        throw Missing(QStringLiteral("tab button %1").arg(index));
    return tabs->tabBarButtons().at(index);
}

// Taps a field until it holds the keys. A tap that comes while the screen is still settling
// on a loaded machine (a push that has not begun, a notice on its way out) may land beside
// the field and leave it without them: as a person would, tap it again.
template <typename TourDriver>
void focus(TourDriver& tour, ui::TextField* field)
{
    for (int taps = 0; taps < 2 && !field->isFirstResponder(); ++taps) {
        tour.finishAnimations();
        tour.tap(field);
        tour.finishAnimations();
    }
}

// Taps a field and types into it, after what it holds.
template <typename TourDriver>
void typeInto(TourDriver& tour, ui::TextField* field, const QString& text)
{
    focus(tour, field);
    tour.type(text);
    tour.settle();
}

// Whether the client is signed in; the steps that need it say so when it is not.
inline bool signedIn() { return ScreenCatalogue::call(shell::userIsLogined); }

inline void needSignedIn()
{
    if (!signedIn())
        throw Missing(QStringLiteral("signed-in client (the sign-in did not succeed)"));
}

// Signed in, and the login stack gone from the window.
inline bool signedInOnTheTabs() { return signedIn() && !loginStack(); }

} // namespace tour_screens
