#pragma once
// The settings group's walk across the groups, and the group's table: the dial plate's
// assistant key (the calling group's) opens the dial settings, and the login screen (the
// account group's) signs in again after the logout. The settings' own steps are beside their
// screens (screens/more/setup/SettingsTourSteps.h); the table runs both in the order a person
// meets them.
#include "screens/more/setup/SettingsTourSteps.h"

#include "screens/account/LoginViewController.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"

namespace settings_tour {

// The dial plate's assistant key opens the dial settings: caller-number display, dial mode,
// area code, key sound.
template <typename Tour>
bool dialSettingsOpened(Tour& tour, SettingsState&, QString* why)
{
    backToTabs(tour);
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs || tabs->tabBarButtons().isEmpty())
        return fail(why, QStringLiteral("no tab bar"));
    DialViewController& dial = DialViewController::shareInstance();
    if (tabs->currentSelectedIndex() != 0 || !dial.isDialPlateShown())
        tapAndSettle(tour, tour_screens::tabButton(tabs, 0));
    if (!dial.isDialPlateShown())
        tapAndSettle(tour, tour_screens::tabButton(tabs, 0));
    if (!dial.isDialPlateShown() || !dial.myDialPlateView())
        return fail(why, QStringLiteral("the dial plate is not up"));
    tapAndSettle(tour, dial.myDialPlateView()->keyWithCode(DialPlateView::kAssistantKey));
    DialSetViewController* page = topScreen<DialSetViewController>();
    if (!page)
        return fail(why, QStringLiteral("the assistant key opened no dial settings"));
    if (page->rows().size() != 4)
        return fail(why, QStringLiteral("%1 rows instead of 4").arg(page->rows().size()));
    AssistantCell* mode = tour_screens::need(page->cellOf(DialSetFlow::Row::CallType), QStringLiteral("dial mode row"));
    *why = QStringLiteral("4 rows; the dial mode: %1").arg(mode->defaultValueLabel()->text());
    return true;
}

// The account typed and signed in, so that later steps go on.
template <typename Tour>
bool signedInAgain(Tour& tour, SettingsState& state, QString* why)
{
    auto* login = tour_screens::topOfLoginStack<LoginViewController>();
    if (!login)
        return fail(why, QStringLiteral("no login screen"));
    typeOver(tour, login->accountTextField(), state.account);
    typeOver(tour, login->pwdTextField(), state.password);
    tapAndSettle(tour, login->accountLoginButton());
    if (!tour.waitUntil([] { return tour_screens::signedInOnTheTabs(); }, 15000))
        return fail(why, QStringLiteral("not signed in again"));
    tour.finishAnimations();
    *why = QStringLiteral("signed in as %1").arg(settings::accountId.value());
    state.signedIn = true;
    return true;
}

} // namespace settings_tour

template <typename Tour>
bool settingsTourSteps(Tour& tour, const QString& account, const QString& password,
                       const localplatform::ApiServer* platform)
{
    using namespace settings_tour;
    // The group goes on past the logout only when every step up to it passed.
    static constexpr TourStep<Tour, SettingsState> dialSettingsAndLogout[] = {
        {"settings-dial-settings", &dialSettingsOpened<Tour>, OnFailure::StopsGroup},
        {"settings-dial-mode", &dialModeChosen<Tour>},
        {"settings-area-code", &areaCodeSet<Tour>},
        {"settings-caller-display", &callerDisplayOn<Tour>},
        {"settings-caller-display-row", &callerDisplayRowAgrees<Tour>},
        {"settings-logout", &loggedOut<Tour>},
    };
    static constexpr TourStep<Tour, SettingsState> signInAndPrivacyLock[] = {
        {"settings-signed-in-again", &signedInAgain<Tour>, OnFailure::StopsGroup},
        {"settings-privacy-code", &privacyCodeSet<Tour>, OnFailure::StopsGroup},
        {"settings-privacy-wrong-code", &wrongCodeRefused<Tour>, OnFailure::StopsGroup, &locked},
        {"settings-privacy-code-paste", &codePasted<Tour>, OnFailure::GoOn, &onCodeScreen},
        {"settings-privacy-code-back", &codeScreenLeft<Tour>, OnFailure::GoOn, &onCodeScreen},
    };
    SettingsState state{account, password, platform};
    if (!runTourSteps(tour, state, dialSettingsAndLogout))
        return false;
    const bool ok = runTourSteps(tour, state, signInAndPrivacyLock);
    // Back to the tabs once signed in again (a failed sign-in leaves the login screen up).
    if (state.signedIn)
        backToTabs(tour);
    return ok;
}
