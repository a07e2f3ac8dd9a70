#pragma once
// The More group's walk into the account group's screens, and the group's table: the card
// opens the personal centre (a new bound phone confirmed with the code the demo operator
// texts, a new password), the client started again signs in with what it kept as far as the
// balance, and the login screen signs in with the new number and password. The More tab's
// own steps are beside its screens (screens/more/tab/MoreTourSteps.h); the table runs both in
// the order a person meets them.
#include "screens/more/tab/MoreTourSteps.h"

#include "screens/account/LoginViewController.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "screens/account/personal/PersonalCenterViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"

namespace more_tour {

// The card: the personal centre with the bound number.
template <typename Tour, typename Context>
bool personalCentreShown(Tour& tour, MoreState<Context>& state, QString* why)
{
    MoreViewController* more = tour_screens::need(moreTab(tour.tabs()), QStringLiteral("More tab"));
    tour.tap(tour_screens::need(more->headerCell(), QStringLiteral("account card"))->accountLab());
    tour.finishAnimations();
    auto* centre = topScreen<PersonalCenterViewController>();
    MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
    if (!bound)
        return fail(why, QStringLiteral("no personal centre with the bound phone"));
    *why = QStringLiteral("%1 %2").arg(bound->textLable()->text(), bound->subTextLable()->text());
    return bound->subTextLable()->text() == state.context.account;
}

// "绑定手机", a new number and the password typed, "获取验证码": the demo operator's answer in
// its box, whole, in even lines.
template <typename Tour, typename Context>
bool bindCodeSent(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* centre = tour_screens::need(topScreen<PersonalCenterViewController>(), QStringLiteral("personal centre"));
    tour.tap(tour_screens::need(centre->menu(), QStringLiteral("personal centre's menu"))->cellOfTag(PersonalCenterFlow::kBindPhoneRow));
    tour.finishAnimations();
    auto* one = topScreen<BindPhoneStepOneViewController>();
    if (!one)
        return fail(why, QStringLiteral("the bound phone's first step did not open"));
    typeInto(tour, one->newBindPhoneTextField(), kNewNumber);
    typeInto(tour, one->passwordTextField(), state.context.password);
    tour.tap(one->getVerifyNOBtn());
    // The operator's answer in the box over the stack, its lines alike: none holds a
    // character or two alone.
    ui::ProgressHUD* box = nullptr;
    auto answered = [&] {
        ui::NavigationController* nav = tour_screens::stack();
        box = nav ? ui::ProgressHUD::HUDForView(nav->view()) : nullptr;
        return box && box->showsOutcome();
    };
    if (!tour.waitUntil(answered, 10000))
        return fail(why, QStringLiteral("no answer 10 s after the tap"));
    tour.finishAnimations();  // the box wholly in for the picture
    const QStringList lines = box->textLines();
    *why = QStringLiteral("\"%1\"").arg(lines.join(QStringLiteral(" / ")));
    return !lines.isEmpty() && lines.last().trimmed().size() > 2;
}

// The demo operator texts a code, the second step follows.
template <typename Tour, typename Context>
bool bindCodeTexted(Tour& tour, MoreState<Context>& state, QString* why)
{
    if (!tour.waitUntil([] { return topScreen<BindPhoneStepTwoViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("no second step 10 s after the tap"));
    tour.finishAnimations();
    const QString code = state.context.smsCodeTo ? state.context.smsCodeTo(kNewNumber) : QString();
    *why = QStringLiteral("the demo operator texted %1 to %2").arg(code, kNewNumber);
    return code.size() == 6;
}

// The texted code typed, "确认绑定": back on the personal centre, which shows the new number.
template <typename Tour, typename Context>
bool phoneBound(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* two = topScreen<BindPhoneStepTwoViewController>();
    typeInto(tour, two->verifyNOTextField(), state.context.smsCodeTo(kNewNumber));
    tour.tap(two->bindNewPhoneBtn());
    if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("not back on the personal centre 10 s after the tap"));
    tour.finishAnimations();
    auto* centre = topScreen<PersonalCenterViewController>();
    MoreCellView* bound = centre && centre->menu() ? centre->menu()->cellOfTag(PersonalCenterFlow::kBindPhoneRow) : nullptr;
    *why = QStringLiteral("bound: %1").arg(bound ? bound->subTextLable()->text() : QString());
    return bound && bound->subTextLable()->text() == kNewNumber && settings::mobile.value() == kNewNumber;
}

// "修改密码", the old and the new password typed, "确认修改": the demo operator took it, the
// client stores it, the screen leaves.
template <typename Tour, typename Context>
bool passwordChanged(Tour& tour, MoreState<Context>& state, QString* why)
{
    auto* centre = topScreen<PersonalCenterViewController>();
    if (!centre)
        return fail(why, QStringLiteral("not on the personal centre"));
    // The binding's success box takes the taps while it shows (longer on a loaded
    // machine): gone first, as a person waits for it.
    tour.waitUntil([] {
        ui::NavigationController* nav = tour_screens::stack();
        return !nav || !ui::ProgressHUD::HUDForView(nav->view());
    }, 10000);
    tour.finishAnimations();
    tour.tap(tour_screens::need(centre->menu(), QStringLiteral("personal centre's menu"))->cellOfTag(PersonalCenterFlow::kModifyPwdRow));
    tour.finishAnimations();
    auto* change = topScreen<ModifyPWDViewController>();
    if (!change)
        return fail(why, QStringLiteral("the password change did not open"));
    typeInto(tour, change->oldPwdField(), state.context.password);
    typeInto(tour, change->newPwdField(), kNewPassword);
    typeInto(tour, change->confirmPwdField(), kNewPassword);
    tour.tap(change->modifyPwdBtn());
    if (!tour.waitUntil([] { return topScreen<PersonalCenterViewController>() != nullptr; }, 10000))
        return fail(why, QStringLiteral("the screen did not leave 10 s after the tap"));
    tour.finishAnimations();
    *why = QStringLiteral("the demo operator took the new password; the client keeps it");
    return settings::accountPassword.value() == kNewPassword;
}

// The client started again on the same demo operator, as a person quits it and starts it
// again: the new password it kept signs it in (no login screen, no outage alert), and the
// More tab's balance row shows the operator's balance.
template <typename Tour, typename Context>
bool startedAgainWithTheNewPassword(Tour& tour, MoreState<Context>& state, QString* why)
{
    // The More tab's screen lives for the process: the client started again, a new process
    // of its own, has a new one.
    const std::weak_ptr<MoreViewController> before = MoreViewController::sharedPointer();
    if (!state.context.relaunch(why))
        return false;
    tour.finishAnimations();
    if (!before.expired())
        return fail(why, QStringLiteral("the client started again kept the More tab's screen of the one before"));
    if (!tour_screens::signedInOnTheTabs())
        return fail(why, QStringLiteral("not signed in at the start"));
    tour.tap(tour_screens::tabButton(tour.tabs(), 3));
    tour.finishAnimations();
    MoreViewController* more = moreTab(tour.tabs());
    if (!tapRow(tour, more ? more->menu() : nullptr, MoreMenuFlow::kBalanceRow, QStringLiteral("balance"),
                QStringLiteral("the More tab"), why))
        return false;
    auto* balance = topScreen<QueryBalanceViewController>();
    if (!balance)
        return fail(why, QStringLiteral("the row opened no balance"));
    const auto shown = [&] {
        const auto rows = balance->rows();
        return rows.size() > 2 && rows[2].text.endsWith(QStringLiteral("元"));
    };
    if (!tour.waitUntil(shown, 10000))
        return fail(why, QStringLiteral("no balance 10 s after the start: %1").arg(balance->rows().value(2).text));
    if (const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts(); !alerts.isEmpty())
        return fail(why, QStringLiteral("an alert over the balance: %1").arg(alerts.first()->message()));
    *why = QStringLiteral("signed in with the kept password; %1").arg(balance->rows().value(2).text);
    tour.key(Qt::Key_Escape);  // back to the More tab
    tour.finishAnimations();
    return true;
}

// Settings, logout confirmed, and the login screen with the new number and the new
// password: signed in again.
template <typename Tour, typename Context>
bool signedInAgain(Tour& tour, MoreState<Context>&, QString* why)
{
    tour.key(Qt::Key_Escape);  // back to the More tab
    tour.finishAnimations();
    auto* settingsPage = openSettings(tour, why);
    if (!settingsPage)
        return false;
    tour.tap(settingsPage->logoutBtn());
    tour.finishAnimations();
    ui::AlertView* confirm = topAlert();
    if (!confirm)
        return fail(why, QStringLiteral("logout asks nothing"));
    tour.tap(confirm->buttonAtIndex(1));
    tour.finishAnimations();
    auto* login = tour_screens::topOfLoginStack<LoginViewController>();
    if (!login)
        return fail(why, QStringLiteral("no login screen after logout"));
    typeInto(tour, login->accountTextField(), kNewNumber);
    typeInto(tour, login->pwdTextField(), kNewPassword);
    if (login->accountTextField()->text() != kNewNumber || login->pwdTextField()->text() != kNewPassword)
        return fail(why, QStringLiteral("the fields hold \"%1\" and %2 characters")
                             .arg(login->accountTextField()->text())
                             .arg(login->pwdTextField()->text().size()));
    tour.finishAnimations();
    tour.tap(login->accountLoginButton());
    if (!tour.waitUntil([] { return tour_screens::signedInOnTheTabs(); }, 10000)) {
        // What the person sees instead: an alert's text, or whether the login is still up.
        const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
        return fail(why, QStringLiteral("not signed in 10 s after the tap (%1)")
                             .arg(!alerts.isEmpty() ? QStringLiteral("an alert: %1").arg(alerts.first()->message())
                                  : tour_screens::topOfLoginStack<LoginViewController>() ? QStringLiteral("the login screen is up")
                                                                                         : QStringLiteral("no login screen")));
    }
    tour.finishAnimations();
    *why = QStringLiteral("signed in as %1 with the new password").arg(kNewNumber);
    return true;
}

} // namespace more_tour

template <typename Tour, typename Context>
bool moreTourSteps(Tour& tour, const Context& context)
{
    using namespace more_tour;
    using Step = TourStep<Tour, MoreState<Context>>;
    // A step that fails ends the group at the end of its table: the next table goes on from
    // where the steps before it leave the client (the personal centre, the new password).
    static constexpr Step cardAndCentre[] = {
        {"more-tab", &tabShown<Tour, Context>, OnFailure::StopsGroup},
        {"more-head-photo", &headPhotoChosen<Tour, Context>},
        {"more-personal-centre", &personalCentreShown<Tour, Context>},
    };
    static constexpr Step phoneAndPassword[] = {
        {"more-bind-code-sent", &bindCodeSent<Tour, Context>, OnFailure::StopsGroup},
        {"more-bind-code", &bindCodeTexted<Tour, Context>, OnFailure::StopsGroup},
        {"more-bound-phone", &phoneBound<Tour, Context>},
        {"more-password-changed", &passwordChanged<Tour, Context>},
    };
    static constexpr Step settingsPages[] = {
        {"more-signed-in-again", &signedInAgain<Tour, Context>, OnFailure::StopsGroup},
        {"more-about", &aboutShown<Tour, Context>},
        {"more-help", &helpShown<Tour, Context>},
        {"more-help-left", &helpLeft<Tour, Context>},
        {"more-website", &websiteShown<Tour, Context>},
        {"more-website-left", &websiteLeft<Tour, Context>},
    };
    MoreState<Context> state(context);
    bool ok = runTourSteps(tour, state, cardAndCentre) && runTourSteps(tour, state, phoneAndPassword);
    // Where the tour can start the client again (the harness of the group's tests cannot).
    if constexpr (requires { context.relaunch; }) {
        static constexpr Step startedAgain[] = {
            {"more-started-again", &startedAgainWithTheNewPassword<Tour, Context>},
        };
        if (ok && context.relaunch)
            ok = runTourSteps(tour, state, startedAgain);
    }
    return ok && runTourSteps(tour, state, settingsPages);
}
