#pragma once
// The settings steps of the tour of the real client, signed in on the demo operator: the dial
// settings (dial mode, area code, caller-number display), a logout, and the privacy lock with
// its code, refusals included. The dial plate's key that opens the dial settings and the
// sign-in after the logout are other groups' screens: they walk across the groups, with the
// group's table, in tools/pavo-tour/walk/SettingsWalkTourSteps.h.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "app/dialogs/CustomAlertView.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/MoreCellView.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "localplatform/api/ApiServer.h"
#include "screens/common/AssistantCell.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/secret/SecretPwdFlow.h"
#include "screens/more/secret/SecretPwdViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "screens/more/zone/DefaultZoneViewController.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/Button.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <string>

namespace settings_tour {

using tour_screens::fail;
using tour_screens::stack;
using tour_screens::topAlert;
using tour_screens::topScreen;

struct SettingsState {
    QString account, password;
    // The platform's API server: the caller-number display's requests are read there (null:
    // not checked).
    const localplatform::ApiServer* platform = nullptr;
    bool signedIn = false;  // signed in again after the logout
};

// The number of requests to a path whose data is `data`.
inline int requestsWith(const localplatform::ApiServer* platform, const std::string& path, const std::string& data)
{
    int n = 0;
    for (const auto& r : platform->requests()) {
        const auto it = r.form.find("data");
        n += r.path == path && it != r.form.end() && it->second == data;
    }
    return n;
}

inline const char* kModeNames[] = {"回拨", "直拨", "智能拨打", "每次询问"};

// Taps a view and lets what it starts run.
template <typename Tour>
void tapAndSettle(Tour& tour, QWidget* view)
{
    tour.tap(view);
    tour.finishAnimations();
}

// Back one screen with the navigation bar's back button.
template <typename Tour>
void goBack(Tour& tour)
{
    ui::NavigationController* nav = stack();
    if (!nav || !nav->topViewController())
        return;
    if (QWidget* back = nav->topViewController()->navigationItem().leftBarButtonItem())
        tapAndSettle(tour, back);
    else
        tour.key(Qt::Key_Escape);
    tour.finishAnimations();
}

template <typename Tour>
void backToTabs(Tour& tour)
{
    // An alert left up by a step that failed is closed first.
    for (int i = 0; i < 3 && topAlert(); ++i)
        tapAndSettle(tour, topAlert()->buttonAtIndex(0));
    for (int i = 0; i < 6 && stack() && stack()->viewControllers().size() > 1; ++i)
        goBack(tour);
}

// Selects all a field holds and types over it.
template <typename Tour>
void typeOver(Tour& tour, ui::TextField* field, const QString& text)
{
    tour_screens::focus(tour, field);
    tour.key(Qt::Key_A, Qt::ControlModifier);
    tour.key(Qt::Key_Backspace);
    tour_screens::typeInto(tour, field, text);
}

template <typename Tour>
void tapRow(Tour& tour, DialSetViewController* page, DialSetFlow::Row row)
{
    if (AssistantCell* cell = page->cellOf(row))
        tapAndSettle(tour, cell);
}

// A request's progress box covers the stack and takes the taps until its answer's text goes.
template <typename Tour>
void waitForTheBoxToGo(Tour& tour)
{
    tour.waitUntil([] { return !stack() || !ui::ProgressHUD::HUDForView(stack()->view()); }, 5000);
    tour.finishAnimations();
}

// The settings page, opened by its page code as a link to it does.
template <typename Tour>
SetupViewController* openSettings(Tour& tour)
{
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QStringLiteral("527"), 0, QString());
    tour.finishAnimations();
    return topScreen<SetupViewController>();
}

// The dial mode row, another mode chosen: stored and marked, the tip under the modes in its
// frame on its note.
template <typename Tour>
bool dialModeChosen(Tour& tour, SettingsState&, QString* why)
{
    DialSetViewController* page = topScreen<DialSetViewController>();
    if (!page)
        return fail(why, QStringLiteral("not on the dial settings"));
    tapRow(tour, page, DialSetFlow::Row::CallType);
    DialModeTypeViewController* modes = topScreen<DialModeTypeViewController>();
    if (!modes)
        return fail(why, QStringLiteral("the dial mode row opened nothing"));
    const int before = settings::dialModeType.value();
    const int chosen = before == 2 ? 1 : 2;
    tapAndSettle(tour, tour_screens::need(modes->tableView(), QStringLiteral("dial modes table"))->cellForRowAtIndexPath({chosen, 0}));
    const int stored = settings::dialModeType.value();
    if (stored != chosen || !modes->isMarked(chosen) || modes->isMarked(before))
        return fail(why, QStringLiteral("mode %1 stored after choosing %2").arg(stored).arg(chosen));
    *why = QStringLiteral("%1 → %2").arg(QString::fromUtf8(kModeNames[before & 3]), QString::fromUtf8(kModeNames[chosen]));
    // The tip under the modes stands at (50, 4), 180 by 41, on its note (the picture shows it).
    QWidget* note = modes->tableView()->tableFooterView();
    const QList<ui::Label*> labels = note ? note->findChildren<ui::Label*>() : QList<ui::Label*>();
    if (labels.size() != 1)
        return fail(why, QStringLiteral("no tip under the modes"));
    const QRectF tip = labels.front()->frame();
    if (tip != DialModeTypeViewController::kTipsFrame)
        return fail(why, QStringLiteral("the tip stands at %1,%2 %3×%4")
                             .arg(tip.left()).arg(tip.top()).arg(tip.width()).arg(tip.height()));
    return true;
}

// Back, the area code row, "0755" typed and set: the row shows it.
template <typename Tour>
bool areaCodeSet(Tour& tour, SettingsState&, QString* why)
{
    if (topScreen<DialModeTypeViewController>())
        goBack(tour);
    DialSetViewController* page = topScreen<DialSetViewController>();
    if (!page)
        return fail(why, QStringLiteral("not on the dial settings"));
    tapRow(tour, page, DialSetFlow::Row::DefaultZone);
    DefaultZoneViewController* zone = topScreen<DefaultZoneViewController>();
    if (!zone)
        return fail(why, QStringLiteral("the area code row opened nothing"));
    typeOver(tour, zone->zoneTextFiled(), QStringLiteral("0755"));
    tapAndSettle(tour, zone->confirmBtn());
    if (!tour.waitUntil([&] { return topScreen<DialSetViewController>() == page; }, 5000))
        return fail(why, QStringLiteral("the area code page did not go back"));
    tour.finishAnimations();
    const QString shown = tour_screens::need(page->cellOf(DialSetFlow::Row::DefaultZone), QStringLiteral("area code row"))
                              ->defaultValueLabel()->text();
    if (shown != QLatin1String("0755"))
        return fail(why, QStringLiteral("the row shows \"%1\"").arg(shown));
    *why = QStringLiteral("0755 set for the account");
    return true;
}

// The caller-number display's switch opens its page, which asks the platform; the service
// turned on after the confirmation, the platform received "operate=open".
template <typename Tour>
bool callerDisplayOn(Tour& tour, SettingsState& state, QString* why)
{
    DialSetViewController* page = topScreen<DialSetViewController>();
    if (!page || !page->cellOf(DialSetFlow::Row::DisplayPhone))
        return fail(why, QStringLiteral("no caller-number display row"));
    tapAndSettle(tour, tour_screens::need(page->cellOf(DialSetFlow::Row::DisplayPhone), QStringLiteral("caller display row"))->valueSwitch());
    DisplayPhoneViewController* display = topScreen<DisplayPhoneViewController>();
    if (!display)
        return fail(why, QStringLiteral("its switch opened no page"));
    if (!tour.waitUntil([&] { return display->state().has_value(); }, 10000))
        return fail(why, QStringLiteral("the platform did not answer the page's query"));
    waitForTheBoxToGo(tour);
    tour.finishAnimations();
    if (display->state()->status != 1) {
        const bool wasNew = display->state()->status == 0;
        tapAndSettle(tour, display->serviceSwitch());
        if (wasNew) {
            ui::AlertView* confirm = topAlert();
            if (!confirm)
                return fail(why, QStringLiteral("no confirmation before the first opening"));
            tapAndSettle(tour, confirm->buttonAtIndex(1));
        }
        if (!tour.waitUntil([&] { return display->state() && display->state()->status == 1; }, 10000))
            return fail(why, QStringLiteral("the service did not open"));
        waitForTheBoxToGo(tour);
        tour.finishAnimations();
    }
    if (state.platform && requestsWith(state.platform, "user/show_num", "operate=open") < 1)
        return fail(why, QStringLiteral("the platform received no \"operate=open\""));
    if (!display->serviceSwitch() || !display->serviceSwitch()->isOn())
        return fail(why, QStringLiteral("the service switch is off"));
    *why = QStringLiteral("on until %1, renewing itself").arg(display->state()->validTime);
    return true;
}

// Back on the dial settings: "显示本机号码" reads on, as the caller-number page now says callees
// see the bound number.
template <typename Tour>
bool callerDisplayRowAgrees(Tour& tour, SettingsState&, QString* why)
{
    if (topScreen<DisplayPhoneViewController>())
        goBack(tour);
    DialSetViewController* page = topScreen<DialSetViewController>();
    if (!page || !page->cellOf(DialSetFlow::Row::DisplayPhone))
        return fail(why, QStringLiteral("not back on the dial settings"));
    const bool on = page->cellOf(DialSetFlow::Row::DisplayPhone)->valueSwitch()->isOn();
    const bool shown = DisplayPhoneFlow::storedStatus() == 1;
    *why = QStringLiteral("the row %1, the number %2").arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                                          shown ? QStringLiteral("shown") : QStringLiteral("hidden"));
    return on && shown;
}

// The settings page, logout confirmed: the login screen over tab 0.
template <typename Tour>
bool loggedOut(Tour& tour, SettingsState&, QString* why)
{
    backToTabs(tour);
    SetupViewController* setup = openSettings(tour);
    if (!setup)
        return fail(why, QStringLiteral("page 527 opened no settings page"));
    tapAndSettle(tour, setup->logoutBtn());
    ui::AlertView* confirm = topAlert();
    if (!confirm || confirm->tag() != SetupViewController::kLogoutAlertTag || topScreen<SetupViewController>() != setup)
        return fail(why, QStringLiteral("no logout confirmation"));
    tapAndSettle(tour, confirm->buttonAtIndex(1));
    if (!tour.waitUntil([] { return tour_screens::loginStack() != nullptr; }, 5000))
        return fail(why, QStringLiteral("no login screen after the logout"));
    tour.finishAnimations();
    if (tour_screens::signedIn() || !settings::accountId.value().isEmpty())
        return fail(why, QStringLiteral("still signed in"));
    if (tour.tabs() && tour.tabs()->currentSelectedIndex() != 0)
        return fail(why, QStringLiteral("tab %1 under the login screen").arg(tour.tabs()->currentSelectedIndex()));
    *why = QStringLiteral("the login screen over tab 0");
    return true;
}

// The privacy lock turned on behind the account password, a code of four digits set. An
// account that has never recharged is asked to recharge first instead and the lock stays off
// (the demo account until a recharge of the tour makes it one that has).
template <typename Tour>
bool privacyCodeSet(Tour& tour, SettingsState& state, QString* why)
{
    SetupViewController* setup = openSettings(tour);
    if (!setup || !setup->secretSwitch())
        return fail(why, QStringLiteral("no privacy lock on the settings page"));
    // The sign-in asked whether the account has recharged; the answer may come late.
    tour.waitUntil([] { return settings::isRechargedAccount.value(); }, 3000);
    const bool recharged = settings::isRechargedAccount.value();
    tapAndSettle(tour, setup->secretSwitch());
    ui::AlertView* refusal = topAlert();
    if (refusal && refusal->tag() != SetupViewController::kRechargeAlertTag)
        refusal = nullptr;
    if (!recharged) {
        if (!refusal)
            return fail(why, QStringLiteral("an account that has not recharged was not asked to recharge first"));
        // The step's picture shows the request; the tour's end closes it.
        if (setup->secretSwitch()->isOn() || setup->passwordDialog())
            return fail(why, QStringLiteral("the lock went on without a recharge"));
        *why = QStringLiteral("the account has not recharged: the lock asks for a recharge first and stays off");
        return true;
    }
    if (refusal) {
        tapAndSettle(tour, refusal->buttonAtIndex(0));
        return fail(why, QStringLiteral("a recharged account was asked to recharge first"));
    }
    CustomAlertView* dialog = setup->passwordDialog();
    if (!dialog)
        return fail(why, QStringLiteral("no account-password dialog"));
    typeOver(tour, dialog->textField(), state.password);
    tapAndSettle(tour, dialog->rightButton());
    SecretPwdViewController* code = topScreen<SecretPwdViewController>();
    if (!code || code->viewType() != SecretPwdViewController::SetMode)
        return fail(why, QStringLiteral("the set mode did not open"));
    // The dialog keeps the keys and taps until it has left the window.
    if (!tour.waitUntil([&] { return !setup->passwordDialog() || !setup->passwordDialog()->isVisible(); }, 5000))
        return fail(why, QStringLiteral("the account-password dialog stayed over the set mode"));
    tour.tap(code->setSecretPwdTextField());
    tour.type(QStringLiteral("2580"));
    tour.settle();
    tapAndSettle(tour, code->setSecretPwdBtn());
    if (!tour.waitUntil([&] { return topScreen<SetupViewController>() == setup; }, 5000))
        return fail(why, QStringLiteral("the privacy screen did not go back"));
    tour.finishAnimations();
    if (!SecretPwdFlow::isLocked(SecretPwdFlow::accountId()) || !setup->secretSwitch() || !setup->secretSwitch()->isOn())
        return fail(why, QStringLiteral("the lock is off"));
    *why = QStringLiteral("the lock is on with a code of four digits");
    return true;
}

// The lock's switch again: a wrong account password in its dialog, then the right one typed
// with the keys alone (the dialog's field kept them); in the code screen a wrong code sent by
// Enter: "密码错误" for its half second, the field emptied and still with the keys. After a
// refusal the keys stay where a person types, and the refusal can be read.
template <typename Tour>
bool wrongCodeRefused(Tour& tour, SettingsState& state, QString* why)
{
    SetupViewController* setup = openSettings(tour);
    if (!setup || !setup->secretSwitch() || !setup->secretSwitch()->isOn())
        return fail(why, QStringLiteral("no privacy lock that is on"));
    tapAndSettle(tour, setup->secretSwitch());
    CustomAlertView* dialog = setup->passwordDialog();
    if (!dialog || !dialog->textField())
        return fail(why, QStringLiteral("no account-password dialog"));
    typeOver(tour, dialog->textField(), state.password + QStringLiteral("9"));
    tapAndSettle(tour, dialog->rightButton());
    if (setup->passwordDialog() != dialog || !dialog->textField()->hasFocus())
        return fail(why, QStringLiteral("a wrong account password took the keys from the dialog's field"));
    tour.type(state.password);
    tour.settle();
    // "密码错误" holds the dialog for its half second, as its box did; then the right button.
    tour.waitUntil([&] {
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (dynamic_cast<ui::ProgressHUD*>(w) && w->isVisible())
                return false;
        return true;
    }, 3000);
    tapAndSettle(tour, dialog->rightButton());
    SecretPwdViewController* code = topScreen<SecretPwdViewController>();
    if (!code || code->viewType() != SecretPwdViewController::VerifyMode)
        return fail(why, QStringLiteral("the right account password did not open the code screen"));
    tour.waitUntil([&] { return !setup->passwordDialog() || !setup->passwordDialog()->isVisible(); }, 5000);
    tour.tap(code->trueTextField());
    tour.settle();
    tour.type(QStringLiteral("0000"));
    tour.tap(code->verifySecretPwdBtn());
    tour.settle();
    ui::ProgressHUD* box = ui::ProgressHUD::HUDForView(code->view());
    const bool told = box && box->labelText() == QString::fromUtf8(SecretPwdFlow::kWrongText);
    // The screen resets half a second after the tap, as the notice goes.
    tour.waitUntil([&] { return code->trueTextField()->text().isEmpty() && !ui::ProgressHUD::HUDForView(code->view()); }, 3000);
    tour.settle();
    const bool keys = code->trueTextField()->hasFocus();
    // The next digit goes into the field without a click.
    tour.type(QStringLiteral("1"));
    tour.settle();
    const bool typed = code->trueTextField()->text() == QStringLiteral("1");
    if (!told)
        return fail(why, QStringLiteral("no “密码错误” after a wrong code"));
    if (!keys || !typed)
        return fail(why, QStringLiteral("the code's field lost the keys after the refusal"));
    *why = QStringLiteral("wrong account password and wrong code refused; the fields kept the keys: "
                          "the next digit typed is in the field");
    return true;
}

// Three digits pasted after the one typed: the paste is taken at the second place, whose box
// shows all it brought, and the four characters enable the button.
template <typename Tour>
bool codePasted(Tour& tour, SettingsState&, QString* why)
{
    SecretPwdViewController* code = topScreen<SecretPwdViewController>();
    if (!code || code->viewType() != SecretPwdViewController::VerifyMode)
        return fail(why, QStringLiteral("not on the code screen"));
    const QString before = code->trueTextField()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("234"));
    tour.key(Qt::Key_V, Qt::ControlModifier);
    tour.settle();
    QStringList boxes;
    for (ui::Label* box : code->boxes())
        boxes << (box ? box->text() : QStringLiteral("?"));
    *why = QStringLiteral("\"%1\" then the paste: \"%2\", the boxes [%3]")
               .arg(before, code->trueTextField()->text(), boxes.join(QStringLiteral("|")));
    const QString dot = QStringLiteral("●");
    return before.size() == 1 && code->trueTextField()->text() == before + QStringLiteral("234") &&
           boxes == QStringList{dot, dot.repeated(3), QString(), QString()} && code->verifySecretPwdBtn()->isEnabled();
}

// The code screen left by its back button, the lock still on.
template <typename Tour>
bool codeScreenLeft(Tour& tour, SettingsState&, QString* why)
{
    goBack(tour);
    if (topScreen<SecretPwdViewController>() || !SecretPwdFlow::isLocked(SecretPwdFlow::accountId()))
        return fail(why, QStringLiteral("the code screen's back button did not leave it with the lock on"));
    *why = QStringLiteral("left by its back button: the lock stays on");
    return true;
}

inline bool locked(const SettingsState&)
{
    return SecretPwdFlow::isLocked(SecretPwdFlow::accountId());
}

inline bool onCodeScreen(const SettingsState&)
{
    return topScreen<SecretPwdViewController>() != nullptr;
}

} // namespace settings_tour
