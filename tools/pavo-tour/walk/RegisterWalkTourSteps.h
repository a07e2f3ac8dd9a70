#pragma once
// The registration group's walk onto the calling group's screens, and the group's table: the
// new account's 30-minute offer counting down over the dial tab's notices, and its first
// direct call through the voice proxy the client's probes chose. The registration's own steps
// are beside its screens (screens/account/regist/RegisterTourSteps.h); the table runs both in
// the order a new subscriber meets them.
#include "screens/account/regist/RegisterTourSteps.h"

#include "platform/Clock.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "screens/calling/dialtab/DialNotices.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/common/ThirtyMinutesTimerView.h"

namespace tour_register {

// The new account's first sign-in opened its offer: the dial tab's notices start with the
// 30-minute banner, its counter running down.
template <typename Tour, typename Context>
bool thirtyMinutes(Tour& tour, RegisterState<Context>&, QString* why)
{
    DialViewController& dial = DialViewController::shareInstance();
    need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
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
}

// The voice proxy the client stored, "HOST:PORT".
inline QString chosenProxy()
{
    return settings::directCallVoip.value() + QLatin1Char(':') + settings::directCallPort.value();
}

// The new subscriber types the demo's number on the dial plate and calls it directly
// (Enter): connected through the voice proxy the client's probes chose, kamailio knowing
// the new account and its password.
template <typename Tour, typename Context>
bool newSubscriberCalls(Tour& tour, RegisterState<Context>& s, QString* why)
{
    const QString called = s.context.calledNumber;
    DialViewController& dial = DialViewController::shareInstance();
    need(tour.tabs(), QStringLiteral("tab bar"))->selectTabBarIndex(0);
    tour.finishAnimations();
    // A direct call, whatever the new account's dial mode; the day's direct-call tip has
    // steps of its own.
    settings::dialModeType.setValue(1);
    settings::directCallDate.setValue(Clock::shared().now().toString(QStringLiteral("yyyy-MM-dd")));
    // The proxy is the probes' choice, made once the operator's configuration named its
    // proxies.
    const QString expected = s.context.fasterVoiceProxy ? s.context.fasterVoiceProxy() : QString();
    if (expected.isEmpty() || !tour.waitUntil([&] { return chosenProxy() == expected; }, kAnswerMs)) {
        *why = QStringLiteral("the probes did not choose the faster proxy %1 (stored: %2)").arg(expected, chosenProxy());
        return false;
    }
    if (!dial.isDialPlateShown())
        dial.showDialPlate(true);
    tour.finishAnimations();
    DialPlateView* plate = need(dial.myDialPlateView(), QStringLiteral("dial plate"));
    plate->clearAllInput();
    plate->setFocus();
    tour.type(called);
    tour.key(Qt::Key_Return);
    std::shared_ptr<CallViewController> call;
    if (!tour.waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000)) {
        *why = QStringLiteral("Enter on the plate holding \"%1\" opened no call screen").arg(dial.t9pushKeyStr());
        return false;
    }
    s.call = call;
    const bool connected =
        tour.waitUntil([&] { return call->isClosed() || call->callStateLbl()->text() == QStringLiteral("通话中"); }, 20000);
    tour.finishAnimations();
    if (!connected || call->isClosed()) {
        *why = QStringLiteral("not connected: \"%1\" %2").arg(call->callStateLbl()->text(), call->callFailedDesLbl()->text());
        return false;
    }
    *why = QStringLiteral("%1 calls %2 through %3: \"%4\"")
               .arg(settings::accountId.value(), called, chosenProxy(), call->callStateLbl()->text());
    return true;
}

template <typename Tour, typename Context>
bool newSubscriberHungUp(Tour& tour, RegisterState<Context>& s, QString* why)
{
    const auto call = std::dynamic_pointer_cast<CallViewController>(s.call);
    if (!call || call->isClosed()) {
        *why = QStringLiteral("no call to hang up");
        return false;
    }
    tour.tap(call->bigHangUpBtn());
    const bool closed = tour.waitUntil([&] { return call->isClosed(); }, 5000);
    tour.finishAnimations();
    *why = closed ? QStringLiteral("hung up after %1 s").arg(call->callTimeCount()) : QStringLiteral("still on the call");
    s.call.reset();
    tour.settle();
    return closed && !CallWrapper::shareCallWrapper().isCalling();
}

} // namespace tour_register

// The tour's list (TourGroups.def) runs these last: they start the client anew. Each table
// needs what the one before did: a table with a failed step ends the group.
template <typename Tour, typename Context>
bool registerTourSteps(Tour& tour, const Context& context)
{
    using namespace tour_register;
    using State = RegisterState<Context>;
    if (!context.relaunchFresh || !context.smsPasswordTo)
        return tour.step(QStringLiteral("register-fresh-start"), false, QStringLiteral("the tour cannot start anew"));
    static constexpr TourStep<Tour, State> toTheRegistration[] = {
        {"register-fresh-start", &freshStart<Tour, Context>, OnFailure::StopsGroup},
        {"register-country-list", &countryList<Tour, Context>},
        {"register-country-chosen", &countryChosen<Tour, Context>},
        {"register-open", &registrationOpened<Tour, Context>},
    };
    static constexpr TourStep<Tour, State> registering[] = {
        {"register-service-terms", &serviceTerms<Tour, Context>},
        {"register-service-terms-left", &serviceTermsLeft<Tour, Context>},
        {"register-success-text", &successText<Tour, Context>},
        {"register-phone-sent", &phoneSent<Tour, Context>},
    };
    static constexpr TourStep<Tour, State> newSubscriber[] = {
        {"register-sms-password", &smsPasswordTyped<Tour, Context>, OnFailure::StopsGroup},
        {"register-signed-in", &newSubscriberSignedIn<Tour, Context>},
        {"register-dial-tab", &dialTabShown<Tour, Context>},
        {"register-thirty-minutes", &thirtyMinutes<Tour, Context>},
        {"register-card-screen", &cardScreen<Tour, Context>},
        {"register-card-left", &cardScreenLeft<Tour, Context>},
        {"register-call", &newSubscriberCalls<Tour, Context>},
        {"register-call-hung-up", &newSubscriberHungUp<Tour, Context>},
    };
    State state(context);
    return runTourSteps(tour, state, toTheRegistration) && runTourSteps(tour, state, registering) &&
           runTourSteps(tour, state, newSubscriber);
}
