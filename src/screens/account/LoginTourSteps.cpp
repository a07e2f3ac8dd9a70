// The login steps of the tour of the real client, started logged out:
//
//   1. "login-screen":   the login stack lies over the tab bar with the login screen on it,
//                        the country "+86" shown, the register and find-password buttons;
//   2. "login-typed":    the demo account and password typed into the two fields as a
//                        subscriber would, the password shown masked;
//   3. "login-signed-in": the login button clicked: the server's success text, and after
//                        the 2 s completion the login stack gone, the user logged in;
//   4. "login-dial-tab": the dial tab shown under the root navigation stack.
//
// The tour's list runs it right after the first-run pages, since the login stack covers the
// tab bar until it succeeds; the steps that need an account come after it.
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/navigation/PavoTabBarController.h"
#include "screens/account/LoginViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QPointer>
#include <QString>

template <typename TourDriver>
bool loginTourSteps(TourDriver& tour, const QString& account, const QString& password)
{
    QPointer<QWidget> loginView;
    LoginViewController* login = nullptr;
    auto findLogin = [&]() -> LoginViewController* {
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        if (!app || !app->loginNavigation())
            return nullptr;
        return dynamic_cast<LoginViewController*>(app->loginNavigation()->topViewController());
    };

    bool ok = tour.step(QStringLiteral("login-screen"), [&](QString* why) {
        tour.finishAnimations();
        if (!tour.waitUntil([&] { return findLogin() != nullptr; }, 5000)) {
            *why = QStringLiteral("no login screen over the tab bar (is an account stored?)");
            return false;
        }
        login = findLogin();
        loginView = login->view();
        if (!login->view()->isVisible()) {
            *why = QStringLiteral("the login screen is not visible");
            return false;
        }
        if (login->countryTextLabel()->text() != QLatin1String("+86")) {
            *why = QStringLiteral("country %1 instead of +86").arg(login->countryTextLabel()->text());
            return false;
        }
        if (!login->accountLoginButton()->isVisible() || !login->findPwdButton()->isVisible()) {
            *why = QStringLiteral("the login or find-password button is not shown");
            return false;
        }
        *why = QStringLiteral("login screen over the tab bar, country +86");
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("login-typed"), [&](QString* why) {
        // A click on each field, then its text typed.
        tour.tap(login->accountTextField());
        tour.type(account);
        tour.tap(login->pwdTextField());
        tour.type(password);
        tour.settle();
        if (login->accountTextField()->text() != account || login->pwdTextField()->text() != password) {
            *why = QStringLiteral("the fields hold \"%1\" and %2 characters")
                       .arg(login->accountTextField()->text())
                       .arg(login->pwdTextField()->text().size());
            return false;
        }
        if (!login->pwdTextField()->isSecureTextEntry()) {
            *why = QStringLiteral("the password is not masked");
            return false;
        }
        *why = QStringLiteral("account %1 and a masked password typed").arg(account);
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("login-signed-in"), [&](QString* why) {
        // A click on the login button signs in.
        tour.finishAnimations();
        tour.tap(login->accountLoginButton());
        tour.finishAnimations();
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        // The server answers, the success text shows for 2 s, then the stack leaves.
        if (!tour.waitUntil([&] { return app && app->userIsLogined(); }, 10000)) {
            ui::ProgressHUD* hud = loginView ? ui::ProgressHUD::HUDForView(loginView->parentWidget()) : nullptr;
            *why = QStringLiteral("not logged in 10 s after the tap%1")
                       .arg(hud ? QStringLiteral(" (indicator: %1)").arg(hud->labelText()) : QString());
            return false;
        }
        tour.finishAnimations();
        if (app->loginNavigation() || (loginView && loginView->isVisible())) {
            *why = QStringLiteral("the login stack is still on the window");
            return false;
        }
        *why = QStringLiteral("signed in as %1, the login stack gone").arg(account);
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("login-dial-tab"), [&](QString* why) {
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
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool loginTour(TourDriver& tour, const TourContext& context)
{
    loginTourSteps(tour, context.account, context.password);
    return true;
}
#endif
