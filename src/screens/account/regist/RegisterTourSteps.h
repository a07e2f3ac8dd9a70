#pragma once
// The registration steps of the tour of the real client, on a fresh start (a data folder of
// its own, so that nobody is signed in): the country choice, the registration screen and its
// service terms, a new number registered with the password of the demo operator's SMS, the
// new account's first sign-in and the card-opening screen. What the new account meets on the
// calling group's screens (its 30-minute offer over the dial tab's notices, its first direct
// call) walks across the groups, with the group's table, in
// tools/pavo-tour/walk/RegisterWalkTourSteps.h.
//
// `context` is the tour's TourContext (relaunchFresh, smsPasswordTo, fasterVoiceProxy,
// calledNumber).
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PageScrollView.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/activating/ActivatingViewController.h"
#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/regist/ServiceTermsViewController.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace tour_register {

using tour_screens::need;
using tour_screens::topOfLoginStack;
using tour_screens::typeInto;

using tour_screens::loginStack;

// The progress box over the login stack; null when there is none.
inline ui::ProgressHUD* loginStackBox()
{
    return ui::ProgressHUD::HUDForView(loginStack() ? loginStack()->view() : nullptr);
}

// How long a step waits for what the demo operator's answers bring (a registration, a
// sign-in, the probes): on a loaded machine of two cores its processes answer slowly;
// only a fault waits it out.
constexpr int kAnswerMs = 30000;

template <typename Context>
struct RegisterState {
    explicit RegisterState(const Context& context) : context(context) {}

    const Context& context;
    // The new subscriber's number.
    const QString number = QStringLiteral("13911112222");
    // The stack the card-opening screen is pushed on, and the new subscriber's call.
    ui::NavigationController* cardStack = nullptr;
    std::shared_ptr<ui::ViewController> call;
};

// The first-run pages of a new installation, swiped past as a person would.
template <typename Tour>
void swipePastFirstRunPages(Tour& tour)
{
    for (int swipes = 0; swipes < 10; ++swipes) {
        bool pages = false;
        for (QWidget* w : tour.window().template findChildren<QWidget*>())
            pages = pages || dynamic_cast<PageScrollView*>(w);
        if (!pages)
            break;
        tour.swipe(QPointF(280, 240), QPointF(30, 240));
        tour.wait(400);
        tour.finishAnimations();
    }
}

// The client started anew: the first-run pages swiped away, the login screen over the tab
// bar.
template <typename Tour, typename Context>
bool freshStart(Tour& tour, RegisterState<Context>& s, QString* why)
{
    if (!s.context.relaunchFresh(why))
        return false;
    tour.finishAnimations();
    swipePastFirstRunPages(tour);
    if (!tour.waitUntil([] { return topOfLoginStack<LoginViewController>() != nullptr; }, 5000)) {
        *why = QStringLiteral("no login screen over the tab bar");
        return false;
    }
    *why = QStringLiteral("a new start: the login screen, nobody signed in");
    return true;
}

// The country choice, opened directly (no control of the client opens it), "常用" first
// with China checked.
template <typename Tour, typename Context>
bool countryList(Tour& tour, RegisterState<Context>&, QString* why)
{
    LoginViewController* login = need(topOfLoginStack<LoginViewController>(), QStringLiteral("login screen"));
    login->chooseCountryAction();
    tour.finishAnimations();
    auto* list = topOfLoginStack<SelectCountryViewController>();
    if (!list) {
        *why = QStringLiteral("the country list did not open");
        return false;
    }
    ui::TableViewCell* china = need(list->listView(), QStringLiteral("country table"))->cellForRowAtIndexPath({0, 0});
    if (list->realTitleArray().value(0) != QStringLiteral("常用") || !china ||
        china->accessoryType() != ui::CellAccessory::Checkmark) {
        *why = QStringLiteral("no checked China on top of the common countries");
        return false;
    }
    *why = QStringLiteral("%1 sections, China checked").arg(list->realTitleArray().size());
    return true;
}

// A country tapped: the login screen shows its code.
template <typename Tour, typename Context>
bool countryChosen(Tour& tour, RegisterState<Context>&, QString* why)
{
    auto* list = topOfLoginStack<SelectCountryViewController>();
    ui::TableViewCell* hongKong = list && list->listView() ? list->listView()->cellForRowAtIndexPath({0, 1}) : nullptr;
    if (!hongKong) {
        *why = QStringLiteral("no country list");
        return false;
    }
    tour.tap(hongKong);
    tour.finishAnimations();
    LoginViewController* login = topOfLoginStack<LoginViewController>();
    if (!login || login->countryTextLabel()->text() != QLatin1String("+852")) {
        *why = QStringLiteral("the login screen shows %1").arg(login ? login->countryTextLabel()->text() : QString());
        return false;
    }
    *why = QStringLiteral("%1 chosen: the login screen shows +852").arg(login->chooseCountryName());
    return true;
}

// The login screen's register button: the registration screen in phone mode.
template <typename Tour, typename Context>
bool registrationOpened(Tour& tour, RegisterState<Context>&, QString* why)
{
    LoginViewController* login = topOfLoginStack<LoginViewController>();
    if (!login || !login->registBuuton()->isVisible()) {
        *why = QStringLiteral("no register button on the login screen");
        return false;
    }
    tour.tap(login->registBuuton());
    tour.finishAnimations();
    auto* regist = topOfLoginStack<RegistViewController>();
    if (!regist || !regist->isPhoneMode() || !regist->phoneRegistButton()->isVisible()) {
        *why = QStringLiteral("no registration in phone mode");
        return false;
    }
    *why = QStringLiteral("the registration screen, phone mode");
    return true;
}

// The registration's service terms, made by their class (no control of the client opens
// them), their text on show.
template <typename Tour, typename Context>
bool serviceTerms(Tour& tour, RegisterState<Context>&, QString* why)
{
    CustomNavigationController* stack = loginStack();
    auto terms = std::dynamic_pointer_cast<ServiceTermsViewController>(ScreenCatalogue::make<ServiceTermsViewController>());
    if (!stack || !terms) {
        *why = QStringLiteral("no service terms in this build");
        return false;
    }
    stack->pushViewController(terms, true);
    tour.finishAnimations();
    const QString text = terms->textView()->text();
    *why = QStringLiteral("\"%1\": %2 characters, first line \"%3\"")
               .arg(terms->title())
               .arg(text.size())
               .arg(text.section(QLatin1Char('\n'), 0, 0));
    tour.wait(300);  // the text drawn for the picture
    return topOfLoginStack<ServiceTermsViewController>() && !text.isEmpty() && !terms->textView()->isEditable();
}

template <typename Tour, typename Context>
bool serviceTermsLeft(Tour& tour, RegisterState<Context>&, QString* why)
{
    auto* terms = topOfLoginStack<ServiceTermsViewController>();
    if (!terms) {
        *why = QStringLiteral("the service terms are not on top");
        return false;
    }
    // Back by the bar's button, as a person does.
    if (QWidget* back = terms->navigationItem().leftBarButtonItem(); back && back->isVisible())
        tour.tap(back);
    else
        tour.key(Qt::Key_Escape);  // the desktop's way back
    tour.finishAnimations();
    *why = QStringLiteral("back on the registration screen");
    return topOfLoginStack<RegistViewController>() != nullptr;
}

// A new number typed and "免费注册" tapped: the demo operator texts a password, and its
// success text shows whole in the progress box, on as many lines as it needs.
template <typename Tour, typename Context>
bool successText(Tour& tour, RegisterState<Context>& s, QString* why)
{
    auto* regist = need(topOfLoginStack<RegistViewController>(), QStringLiteral("registration screen"));
    typeInto(tour, regist->accountTextField(), s.number);
    tour.tap(regist->phoneRegistButton());
    // The demo operator answers and its success text shows for 2 s before the second step.
    ui::ProgressHUD* hud = nullptr;
    if (!tour.waitUntil(
            [&] {
                hud = loginStackBox();
                return hud && hud->showsOutcome() && !hud->isHiding();
            },
            kAnswerMs)) {
        *why = QStringLiteral("no success text 30 s after the tap");
        return false;
    }
    tour.finishAnimations();
    const QRectF box = hud->boxFrame();
    *why = QStringLiteral("\"%1\" in a box of %2 x %3").arg(hud->labelText()).arg(box.width()).arg(box.height());
    // Whole: the box, sized to the wrapped text, stands inside the window.
    return hud->labelText().startsWith(QStringLiteral("注册成功")) && QRectF(hud->rect()).contains(box);
}

// The second step shows with the number filled in.
template <typename Tour, typename Context>
bool phoneSent(Tour& tour, RegisterState<Context>& s, QString* why)
{
    // The second step follows the success text.
    if (!tour.waitUntil([] { return topOfLoginStack<RegistSecondStepViewController>() != nullptr; }, kAnswerMs)) {
        ui::ProgressHUD* hud = loginStackBox();
        *why = QStringLiteral("no second step 30 s after the tap%1")
                   .arg(hud ? QStringLiteral(" (indicator: %1)").arg(hud->labelText()) : QString());
        return false;
    }
    // The success text and the second step are both due 2 s after the answer: the step
    // may come a moment before the text goes, and until it goes the text takes the taps.
    if (!tour.waitUntil([] { return !loginStackBox(); }, 5000)) {
        *why = QStringLiteral("the success text still covers the second step 5 s after it came");
        return false;
    }
    tour.finishAnimations();
    auto* second = need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
    if (second->accountTextField()->text() != s.number) {
        *why = QStringLiteral("the second step shows \"%1\"").arg(second->accountTextField()->text());
        return false;
    }
    *why = QStringLiteral("%1 registered; the second step shows it").arg(s.number);
    return true;
}

// The password taken from the demo operator's SMS and typed.
template <typename Tour, typename Context>
bool smsPasswordTyped(Tour& tour, RegisterState<Context>& s, QString* why)
{
    const QString password = s.context.smsPasswordTo(s.number);
    if (password.size() != 6) {
        *why = QStringLiteral("no SMS with a password to %1").arg(s.number);
        return false;
    }
    auto* second = need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
    typeInto(tour, second->pwdTextField(), password);
    if (second->pwdTextField()->text() != password || !second->pwdTextField()->isSecureTextEntry()) {
        *why = QStringLiteral("the password field holds %1 characters").arg(second->pwdTextField()->text().size());
        return false;
    }
    *why = QStringLiteral("the password of the demo operator's SMS typed, masked");
    return true;
}

// The login button: signed in, the login stack gone.
template <typename Tour, typename Context>
bool newSubscriberSignedIn(Tour& tour, RegisterState<Context>& s, QString* why)
{
    auto* second = need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
    QPointer<QWidget> secondView = second->view();
    tour.tap(second->accountLoginButton());
    tour.finishAnimations();
    if (!tour.waitUntil([] { return tour_screens::signedIn(); }, kAnswerMs)) {
        *why = QStringLiteral("not logged in 30 s after the tap");
        return false;
    }
    tour.finishAnimations();
    if (loginStack() || (secondView && secondView->isVisible())) {
        *why = QStringLiteral("the login stack is still on the window");
        return false;
    }
    *why = QStringLiteral("signed in as the new subscriber %1").arg(s.number);
    return true;
}

template <typename Tour, typename Context>
bool dialTabShown(Tour& tour, RegisterState<Context>&, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs || tabs->selectedIndex() != 0) {
        *why = QStringLiteral("not on the dial tab");
        return false;
    }
    *why = QStringLiteral("the dial tab is shown");
    return true;
}

// The card-opening screen, opened directly (no control of the client opens it either), the
// stored number filled in.
template <typename Tour, typename Context>
bool cardScreen(Tour& tour, RegisterState<Context>& s, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    s.cardStack = tabs ? tabs->navigationController() : nullptr;
    if (!s.cardStack) {
        *why = QStringLiteral("no navigation stack under the tab bar");
        return false;
    }
    auto card = std::make_shared<ActivatingViewController>();
    s.cardStack->pushViewController(card, true);
    tour.finishAnimations();
    if (!card->registBtn() || !card->registBtn()->isVisible() || !card->phoneTextField() ||
        card->phoneTextField()->text() != s.number) {
        *why = QStringLiteral("the card-opening screen is not shown with the stored number");
        return false;
    }
    *why = QStringLiteral("the card-opening screen, the number filled in");
    return true;
}

template <typename Tour, typename Context>
bool cardScreenLeft(Tour& tour, RegisterState<Context>& s, QString* why)
{
    if (!s.cardStack || !dynamic_cast<ActivatingViewController*>(s.cardStack->topViewController())) {
        *why = QStringLiteral("no card-opening screen to leave");
        return false;
    }
    tour.key(Qt::Key_Escape);  // the desktop's way back
    tour.finishAnimations();
    if (dynamic_cast<ActivatingViewController*>(s.cardStack->topViewController())) {
        *why = QStringLiteral("Esc did not leave the card-opening screen");
        return false;
    }
    *why = QStringLiteral("back on the tab bar");
    return true;
}

} // namespace tour_register
