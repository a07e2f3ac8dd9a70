#pragma once
// The login steps of the tour of the real client, started logged out: the login screen over
// the tab bar, the demo account typed as a subscriber would, the sign-in, and the dial tab
// under it. The tour's list runs them right after the first-run pages, since the login stack
// covers the tab bar until it succeeds; the steps that need an account come after them, and
// each of these needs the one before.
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "screens/account/LoginViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QPointer>
#include <QString>

namespace login_tour {

using tour_screens::topOfLoginStack;

struct LoginState {
    LoginState(const QString& account, const QString& password) : account(account), password(password) {}

    QString account, password;
    LoginViewController* login = nullptr;
    QPointer<QWidget> loginView;
};

// The login stack lies over the tab bar with the login screen on it, the country "+86"
// shown, the register and find-password buttons.
template <typename Tour>
bool loginScreen(Tour& tour, LoginState& s, QString* why)
{
    tour.finishAnimations();
    if (!tour.waitUntil([&] { return topOfLoginStack<LoginViewController>() != nullptr; }, 5000)) {
        *why = QStringLiteral("no login screen over the tab bar (is an account stored?)");
        return false;
    }
    s.login = topOfLoginStack<LoginViewController>();
    s.loginView = s.login->view();
    if (!s.login->view()->isVisible()) {
        *why = QStringLiteral("the login screen is not visible");
        return false;
    }
    if (s.login->countryTextLabel()->text() != QLatin1String("+86")) {
        *why = QStringLiteral("country %1 instead of +86").arg(s.login->countryTextLabel()->text());
        return false;
    }
    if (!s.login->accountLoginButton()->isVisible() || !s.login->findPwdButton()->isVisible()) {
        *why = QStringLiteral("the login or find-password button is not shown");
        return false;
    }
    *why = QStringLiteral("login screen over the tab bar, country +86");
    return true;
}

// The demo account and password typed into the two fields, the password shown masked.
template <typename Tour>
bool accountTyped(Tour& tour, LoginState& s, QString* why)
{
    LoginViewController* login = s.login;
    // A click on each field, then its text typed.
    tour.tap(login->accountTextField());
    tour.type(s.account);
    tour.tap(login->pwdTextField());
    tour.type(s.password);
    tour.settle();
    if (login->accountTextField()->text() != s.account || login->pwdTextField()->text() != s.password) {
        *why = QStringLiteral("the fields hold \"%1\" and %2 characters")
                   .arg(login->accountTextField()->text())
                   .arg(login->pwdTextField()->text().size());
        return false;
    }
    if (!login->pwdTextField()->isSecureTextEntry()) {
        *why = QStringLiteral("the password is not masked");
        return false;
    }
    *why = QStringLiteral("account %1 and a masked password typed").arg(s.account);
    return true;
}

// The login button clicked: the server's success text, and after the 2 s completion the
// login stack gone, the user logged in.
template <typename Tour>
bool signsIn(Tour& tour, LoginState& s, QString* why)
{
    // A click on the login button signs in.
    tour.finishAnimations();
    tour.tap(s.login->accountLoginButton());
    tour.finishAnimations();
    // The server answers, the success text shows for 2 s, then the stack leaves.
    if (!tour.waitUntil([] { return tour_screens::signedIn(); }, 10000)) {
        ui::ProgressHUD* hud = s.loginView ? ui::ProgressHUD::HUDForView(s.loginView->parentWidget()) : nullptr;
        *why = QStringLiteral("not logged in 10 s after the tap%1")
                   .arg(hud ? QStringLiteral(" (indicator: %1)").arg(hud->labelText()) : QString());
        return false;
    }
    tour.finishAnimations();
    if (tour_screens::loginStack() || (s.loginView && s.loginView->isVisible())) {
        *why = QStringLiteral("the login stack is still on the window");
        return false;
    }
    *why = QStringLiteral("signed in as %1, the login stack gone").arg(s.account);
    return true;
}

// The dial tab shown under the root navigation stack.
template <typename Tour>
bool dialTabShown(Tour& tour, LoginState&, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs) {
        *why = QStringLiteral("no tab bar");
        return false;
    }
    if (tabs->selectedIndex() != 0) {
        *why = QStringLiteral("tab %1 selected instead of the dial tab").arg(tabs->selectedIndex());
        return false;
    }
    *why = QStringLiteral("the dial tab is shown");
    return true;
}

} // namespace login_tour

template <typename Tour>
bool loginTourSteps(Tour& tour, const QString& account, const QString& password)
{
    using namespace login_tour;
    static constexpr TourStep<Tour, LoginState> steps[] = {
        {"login-screen", &loginScreen<Tour>, OnFailure::StopsGroup},
        {"login-typed", &accountTyped<Tour>, OnFailure::StopsGroup},
        {"login-signed-in", &signsIn<Tour>, OnFailure::StopsGroup},
        {"login-dial-tab", &dialTabShown<Tour>},
    };
    LoginState state(account, password);
    return runTourSteps(tour, state, steps);
}
