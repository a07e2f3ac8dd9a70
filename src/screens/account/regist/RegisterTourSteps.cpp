// The registration steps of the tour of the real client, on a fresh start (a data folder of
// its own, so that nobody is signed in):
//
//   1. "register-fresh-start":   the client started anew: the first-run pages swiped away,
//                                the login screen over the tab bar;
//   2. "register-country-list":  the country choice, opened directly (no control of the
//                                client opens it), "常用" first with China checked;
//   3. "register-country-chosen": a country tapped: the login screen shows its code;
//   4. "register-open":          the login screen's register button: the registration
//                                screen in phone mode;
//      "register-service-terms": the registration's service terms, made by their class (no
//                                control of the client opens them), their text on show;
//      "register-service-terms-left": back to the registration screen;
//   5. "register-success-text":  a new number typed and "免费注册" tapped: the demo operator
//                                texts a password, and its success text shows whole in the
//                                progress box, on as many lines as it needs;
//      "register-phone-sent":    the second step shows with the number filled in;
//   6. "register-sms-password":  the password taken from the demo operator's SMS and typed;
//   7. "register-signed-in":     the login button: signed in, the login stack gone;
//   8. "register-dial-tab":      the dial tab shown;
//      "register-thirty-minutes": the new account's first sign-in opened its offer: the
//                                dial tab's notices start with the 30-minute banner, its
//                                counter running down;
//   9. "register-card-screen":   the card-opening screen, opened directly (no control of
//                                the client opens it either), the stored number filled in;
//  10. "register-card-left":     Esc leaves it again;
//  11. "register-call":          the new subscriber types the demo's number on the dial plate
//                                and calls it directly (Enter): connected through the voice
//                                proxy the client's probes chose, kamailio knowing the new
//                                account and its password;
//      "register-call-hung-up":  hung up.
//
// The tour's list (TourGroups.def) runs them last, through registerTour below: they start
// the client anew. `context` is the tour's TourContext (relaunchFresh, smsPasswordTo).
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PageScrollView.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/SettingKeys.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/activating/ActivatingViewController.h"
#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/regist/ServiceTermsViewController.h"
#include "app/shell/ScreenCatalogue.h"
#include "ui/TextView.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/common/ThirtyMinutesTimerView.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QPointer>
#include <QString>

namespace tour_register {

inline CustomNavigationController* loginStack()
{
    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    return app ? app->loginNavigation().get() : nullptr;
}

template <typename T>
T* topOfLoginStack()
{
    CustomNavigationController* stack = loginStack();
    return stack ? dynamic_cast<T*>(stack->topViewController()) : nullptr;
}

// How long a step waits for what the demo operator's answers bring (a registration, a
// sign-in, the probes): on a loaded machine of two cores its processes answer slowly;
// only a fault waits it out.
constexpr int kAnswerMs = 30000;

} // namespace tour_register

template <typename TourDriver, typename Context>
bool registerTourSteps(TourDriver& tour, const Context& context)
{
    using namespace tour_register;
    using tour_screens::typeInto;
    const QString number = QStringLiteral("13911112222");
    if (!context.relaunchFresh || !context.smsPasswordTo)
        return tour.step(QStringLiteral("register-fresh-start"), false, QStringLiteral("the tour cannot start anew"));

    bool ok = tour.step(QStringLiteral("register-fresh-start"), [&](QString* why) {
        if (!context.relaunchFresh(why))
            return false;
        tour.finishAnimations();
        // The first-run pages of a new installation, swiped past as a person would.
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
        if (!tour.waitUntil([] { return topOfLoginStack<LoginViewController>() != nullptr; }, 5000)) {
            *why = QStringLiteral("no login screen over the tab bar");
            return false;
        }
        *why = QStringLiteral("a new start: the login screen, nobody signed in");
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("register-country-list"), [&](QString* why) {
        LoginViewController* login = tour_screens::need(topOfLoginStack<LoginViewController>(), QStringLiteral("login screen"));
        login->chooseCountryAction();
        tour.finishAnimations();
        auto* list = topOfLoginStack<SelectCountryViewController>();
        if (!list) {
            *why = QStringLiteral("the country list did not open");
            return false;
        }
        ui::TableViewCell* china = tour_screens::need(list->listView(), QStringLiteral("country table"))->cellForRowAtIndexPath({0, 0});
        if (list->realTitleArray().value(0) != QStringLiteral("常用") || !china ||
            china->accessoryType() != ui::CellAccessory::Checkmark) {
            *why = QStringLiteral("no checked China on top of the common countries");
            return false;
        }
        *why = QStringLiteral("%1 sections, China checked").arg(list->realTitleArray().size());
        return true;
    });

    ok &= tour.step(QStringLiteral("register-country-chosen"), [&](QString* why) {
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
    });

    ok &= tour.step(QStringLiteral("register-open"), [&](QString* why) {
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
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("register-service-terms"), [&](QString* why) {
        CustomNavigationController* stack = loginStack();
        auto terms = std::dynamic_pointer_cast<ServiceTermsViewController>(
            ScreenCatalogue::make<ServiceTermsViewController>());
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
    });

    ok &= tour.step(QStringLiteral("register-service-terms-left"), [&](QString* why) {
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
    });

    ok &= tour.step(QStringLiteral("register-success-text"), [&](QString* why) {
        auto* regist = tour_screens::need(topOfLoginStack<RegistViewController>(), QStringLiteral("registration screen"));
        typeInto(tour, regist->accountTextField(), number);
        tour.tap(regist->phoneRegistButton());
        // The demo operator answers and its success text shows for 2 s before the second step.
        ui::ProgressHUD* hud = nullptr;
        if (!tour.waitUntil(
                [&] {
                    hud = ui::ProgressHUD::HUDForView(loginStack() ? loginStack()->view() : nullptr);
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
    });

    ok &= tour.step(QStringLiteral("register-phone-sent"), [&](QString* why) {
        // The second step follows the success text.
        if (!tour.waitUntil([] { return topOfLoginStack<RegistSecondStepViewController>() != nullptr; }, kAnswerMs)) {
            ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack() ? loginStack()->view() : nullptr);
            *why = QStringLiteral("no second step 30 s after the tap%1")
                       .arg(hud ? QStringLiteral(" (indicator: %1)").arg(hud->labelText()) : QString());
            return false;
        }
        // The success text and the second step are both due 2 s after the answer: the step
        // may come a moment before the text goes, and until it goes the text takes the taps.
        if (!tour.waitUntil([] { return !ui::ProgressHUD::HUDForView(loginStack() ? loginStack()->view() : nullptr); },
                            5000)) {
            *why = QStringLiteral("the success text still covers the second step 5 s after it came");
            return false;
        }
        tour.finishAnimations();
        auto* second = tour_screens::need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
        if (second->accountTextField()->text() != number) {
            *why = QStringLiteral("the second step shows \"%1\"").arg(second->accountTextField()->text());
            return false;
        }
        *why = QStringLiteral("%1 registered; the second step shows it").arg(number);
        return true;
    });
    if (!ok)
        return false;

    QString password;
    ok &= tour.step(QStringLiteral("register-sms-password"), [&](QString* why) {
        password = context.smsPasswordTo(number);
        if (password.size() != 6) {
            *why = QStringLiteral("no SMS with a password to %1").arg(number);
            return false;
        }
        auto* second = tour_screens::need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
        typeInto(tour, second->pwdTextField(), password);
        if (second->pwdTextField()->text() != password || !second->pwdTextField()->isSecureTextEntry()) {
            *why = QStringLiteral("the password field holds %1 characters").arg(second->pwdTextField()->text().size());
            return false;
        }
        *why = QStringLiteral("the password of the demo operator's SMS typed, masked");
        return true;
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("register-signed-in"), [&](QString* why) {
        auto* second = tour_screens::need(topOfLoginStack<RegistSecondStepViewController>(), QStringLiteral("second step"));
        QPointer<QWidget> secondView = second->view();
        tour.tap(second->accountLoginButton());
        tour.finishAnimations();
        PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
        if (!tour.waitUntil([&] { return app && app->userIsLogined(); }, kAnswerMs)) {
            *why = QStringLiteral("not logged in 30 s after the tap");
            return false;
        }
        tour.finishAnimations();
        if (app->loginNavigation() || (secondView && secondView->isVisible())) {
            *why = QStringLiteral("the login stack is still on the window");
            return false;
        }
        *why = QStringLiteral("signed in as the new subscriber %1").arg(number);
        return true;
    });

    ok &= tour.step(QStringLiteral("register-dial-tab"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        if (!tabs || tabs->selectedIndex() != 0) {
            *why = QStringLiteral("not on the dial tab");
            return false;
        }
        *why = QStringLiteral("the dial tab is shown");
        return true;
    });

    ok &= tour.step(QStringLiteral("register-thirty-minutes"), [&](QString* why) {
        DialViewController& dial = DialViewController::shareInstance();
        tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        tour.finishAnimations();
        dial.changeViewShow();
        dial.showDialPlate(false);  // the whole banner and the cards under it in the picture
        tour.finishAnimations();
        // The pop-up may be rebuilt meanwhile (its banner with it): the banner is asked for anew.
        QPointer<ThirtyMinutesTimerView> banner;
        const bool counting = tour.waitUntil(
            [&] {
                DialExplainView* popup = dial.notices() && dial.notices()->isShown() ? dial.notices()->explainView() : nullptr;
                banner = popup ? popup->banner() : nullptr;
                return banner && banner->isCounting();
            },
            kAnswerMs);
        if (!counting) {
            *why = QStringLiteral("no 30-minute banner counting on the dial tab's notices");
            return false;
        }
        const QString before = banner->timerLab()->text();
        const qint64 left = banner->leftSeconds();
        // The counter moves on once a second.
        tour.waitUntil([&] { return banner && banner->leftSeconds() <= left - 2; }, 4000);
        tour.finishAnimations();
        if (!banner || banner->leftSeconds() > left - 2 || !banner->isShow30Tips()) {
            *why = QStringLiteral("the banner's counter stands at %1").arg(banner ? banner->timerLab()->text() : before);
            return false;
        }
        *why = QStringLiteral("\"%1\" %2: %3 then %4")
                   .arg(banner->titlelab()->text(), banner->infoLab()->text(), before, banner->timerLab()->text());
        // The offer's 30 minutes and the counter's 15 more, less the seconds since the sign-in.
        return left <= OfferPeriod::kSeconds + ThirtyMinutesTimerView::kExtraSeconds && left > OfferPeriod::kSeconds;
    });

    ui::NavigationController* cardStack = nullptr;
    ok &= tour.step(QStringLiteral("register-card-screen"), [&](QString* why) {
        PavoTabBarController* tabs = tour.tabs();
        cardStack = tabs ? tabs->navigationController() : nullptr;
        if (!cardStack) {
            *why = QStringLiteral("no navigation stack under the tab bar");
            return false;
        }
        auto card = std::make_shared<ActivatingViewController>();
        cardStack->pushViewController(card, true);
        tour.finishAnimations();
        if (!card->registBtn() || !card->registBtn()->isVisible() || !card->phoneTextField() || card->phoneTextField()->text() != number) {
            *why = QStringLiteral("the card-opening screen is not shown with the stored number");
            return false;
        }
        *why = QStringLiteral("the card-opening screen, the number filled in");
        return true;
    });

    ok &= tour.step(QStringLiteral("register-card-left"), [&](QString* why) {
        if (!cardStack || !dynamic_cast<ActivatingViewController*>(cardStack->topViewController())) {
            *why = QStringLiteral("no card-opening screen to leave");
            return false;
        }
        tour.key(Qt::Key_Escape);  // the desktop's way back
        tour.finishAnimations();
        if (dynamic_cast<ActivatingViewController*>(cardStack->topViewController())) {
            *why = QStringLiteral("Esc did not leave the card-opening screen");
            return false;
        }
        *why = QStringLiteral("back on the tab bar");
        return true;
    });

    std::shared_ptr<CallViewController> call;
    const QString called = context.calledNumber;
    ok &= tour.step(QStringLiteral("register-call"), [&](QString* why) {
        DialViewController& dial = DialViewController::shareInstance();
        tour_screens::need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
        tour.finishAnimations();
        // A direct call, whatever the new account's dial mode; the day's direct-call tip has
        // steps of its own.
        settings::dialModeType.setValue(1);
        settings::directCallDate.setValue(Clock::shared().now().toString(QStringLiteral("yyyy-MM-dd")));
        // The proxy is the probes' choice, made once the operator's configuration named its
        // proxies.
        const QString expected = context.fasterVoiceProxy ? context.fasterVoiceProxy() : QString();
        auto chosen = [] {
            return settings::directCallVoip.value() + QLatin1Char(':') +
                   settings::directCallPort.value();
        };
        if (expected.isEmpty() || !tour.waitUntil([&] { return chosen() == expected; }, kAnswerMs)) {
            *why = QStringLiteral("the probes did not choose the faster proxy %1 (stored: %2)").arg(expected, chosen());
            return false;
        }
        if (!dial.isDialPlateShown())
            dial.showDialPlate(true);
        tour.finishAnimations();
        DialPlateView* plate = tour_screens::need(dial.myDialPlateView(), QStringLiteral("dial plate"));
        plate->clearAllInput();
        plate->setFocus();
        tour.type(called);
        tour.key(Qt::Key_Return);
        if (!tour.waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000)) {
            *why = QStringLiteral("Enter on the plate holding \"%1\" opened no call screen").arg(dial.t9pushKeyStr());
            return false;
        }
        const bool connected =
            tour.waitUntil([&] { return call->isClosed() || call->callStateLbl()->text() == QStringLiteral("通话中"); }, 20000);
        tour.finishAnimations();
        if (!connected || call->isClosed()) {
            *why = QStringLiteral("not connected: \"%1\" %2").arg(call->callStateLbl()->text(), call->callFailedDesLbl()->text());
            return false;
        }
        *why = QStringLiteral("%1 calls %2 through %3: \"%4\"")
                   .arg(settings::accountId.value(), called, chosen(),
                        call->callStateLbl()->text());
        return true;
    });

    ok &= tour.step(QStringLiteral("register-call-hung-up"), [&](QString* why) {
        if (!call || call->isClosed()) {
            *why = QStringLiteral("no call to hang up");
            return false;
        }
        tour.tap(call->bigHangUpBtn());
        const bool closed = tour.waitUntil([&] { return call->isClosed(); }, 5000);
        tour.finishAnimations();
        *why = closed ? QStringLiteral("hung up after %1 s").arg(call->callTimeCount()) : QStringLiteral("still on the call");
        call.reset();
        tour.settle();
        return closed && !CallWrapper::shareCallWrapper().isCalling();
    });
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool registerTour(TourDriver& tour, const TourContext& context)
{
    registerTourSteps(tour, context);
    return true;
}
#endif
