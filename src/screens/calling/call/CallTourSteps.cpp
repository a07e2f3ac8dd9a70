// The tour's steps for the call screen, run by the tour's driver (TourDriver: step, tap,
// waitUntil, finishAnimations, settle) on the real client and the demo operator: kamailio behind the relay with the
// far end answering and echoing the voice, and the API server answering the call-back
// request. The client is logged in with the demo account, and the stored voice proxy
// ("kDirectCallVoip", "kDirectCallPort") is the demo operator's relay. For voice to flow
// the client's voice engine needs an audio device: on a desktop without a sound card the
// tour gives it the file device (a tone in, the returned voice recorded).
#include "call/CallManager.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "engine/api/linphonec.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "app/dialogs/SystemAlertView.h"
#include "app/views/AdCarouselView.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"

#include <atomic>
#include <memory>
#include <string_view>

namespace tour {

// What the voice engine says about the call's two directions while the tour watches: a
// direction whose packet count stands still between two of its 3 s checks is reported
// ("uplink singlepass" as an event, "dnlink singlepass" as a diagnostic). The taps pass
// every event on to the call bridge unchanged.
struct VoiceWatch {
    static inline std::atomic<int> uplinkStalls{0}, downlinkStalls{0};
    static inline std::atomic<bool> connected{false};

    static void onEvent(engine_event_type type, engine_call_state state, const char* text, int code)
    {
        if (type == ENGINE_EVENT_UPLINK_FAILURE && connected)
            ++uplinkStalls;
        CallManager::CallManagerEventCallback(type, state, text, code);
    }
    static void onDiagnostic(const char* text, const char*, int)
    {
        if (connected && text && std::string_view(text).starts_with("dnlink singlepass"))
            ++downlinkStalls;
    }
    static void install()
    {
        uplinkStalls = 0;
        downlinkStalls = 0;
        connected = false;
        linphonec_set_event_callback(&VoiceWatch::onEvent);
        linphonec_set_error_hook(&VoiceWatch::onDiagnostic);
    }
    static void remove()
    {
        linphonec_set_error_hook(nullptr);
        linphonec_set_event_callback(&CallManager::CallManagerEventCallback);
    }
};

template <typename Harness>
bool callingSteps(Harness& t)
{
    bool ok = true;
    auto state = [](const std::shared_ptr<CallViewController>& s) {
        return s ? s->callStateLbl()->text() : QString();
    };

    // The call records go to the account's own database, open once the account is logged in.
    if (!FMDataBaseManager::shareInstance().userDatabaseHandle())
        ContactManager::shareInstance().createUserDataBaseWithUserID(settings::accountId.value());

    // ---- a direct call placed from the call screen, connected, voice echoed back, hung up ----
    settings::dialModeType.setValue(1);
    // Today's direct-call tip is shown by its own step; here the call screen opens at once.
    settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
    std::atomic<int> records{0};
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, "CallRecordRefresh", [&](const Notification&) { ++records; });
    // However the steps end, nothing observes with this frame's variables after it.
    const std::unique_ptr<int, void (*)(int*)> unobserve(&observer, [](int* o) {
        NotificationCenter::defaultCenter().removeObserver(o);
    });

    auto request = std::make_shared<CallInfoNode>();
    request->setCalleePhone("13800138000");
    request->setCalleeName(QStringLiteral("回声测试"));
    CallWrapper::shareCallWrapper().initiatingCall(request);
    auto screen = CallWrapper::shareCallWrapper().callViewController();
    const bool shown = screen && t.waitUntil([&] { return state(screen) == QStringLiteral("正在呼叫..."); }, 3000);
    t.step("call-direct-placed", shown, shown ? "the call screen is calling 13800138000" : "no call screen");
    ok &= shown;
    if (!shown)
        return false;

    const bool connected = t.waitUntil([&] { return state(screen) == QStringLiteral("通话中"); }, 20000);
    t.step("call-direct-connected", connected,
           connected ? "connected: \"通话中\"" : "not connected: " + screen->callFailedDesLbl()->text());
    ok &= connected;

    // The demo's two ads of the call screen's slot page by in the carousel under the name.
    const bool carousel = t.waitUntil([&] {
        return screen->adCarouselView() && !screen->adView()->isHidden() &&
               screen->adCarouselView()->adCarouselList().size() == 2;
    }, 10000);
    t.finishAnimations();
    t.step("call-carousel", carousel,
           carousel ? QStringLiteral("the carousel of slot %1 shows its 2 ads").arg(screen->adCarouselView()->adType())
                    : QStringLiteral("no carousel of the demo's ads (%1 shown)")
                          .arg(screen->adCarouselView() ? screen->adCarouselView()->adCarouselList().size() : 0));
    ok &= carousel;

    if (connected) {
        // Two of the engine's 3 s checks with packets going out and the echo coming back.
        VoiceWatch::install();
        VoiceWatch::connected = true;
        const bool counted = t.waitUntil([&] { return screen->isClosed() || screen->callTimeCount() >= 8; }, 15000);
        const bool talking = counted && !screen->isClosed() && VoiceWatch::uplinkStalls == 0 && VoiceWatch::downlinkStalls == 0;
        QString outcome = QStringLiteral("voice went out and came back from the echoing far end; the clock shows %1")
                              .arg(screen->callTimeLbl()->text());
        if (!talking)
            outcome = QStringLiteral("the voice did not flow both ways (outgoing stalls %1, incoming stalls %2, clock %3, %4)")
                          .arg(int(VoiceWatch::uplinkStalls))
                          .arg(int(VoiceWatch::downlinkStalls))
                          .arg(screen->callTimeLbl()->text(), screen->callStateLbl()->text());
        t.step("call-direct-voice", talking, outcome);
        ok &= talking;
        VoiceWatch::connected = false;
        VoiceWatch::remove();
    }

    // The day's system message may have dropped over the call screen meanwhile (the sign-in
    // fetched it): the user closes it first.
    if (SystemAlertView* pop = DialViewController::shareInstance().messageAlertView()) {
        t.tap(pop->closeArea());
        t.waitUntil([] { return !DialViewController::shareInstance().messageAlertView(); }, 3000);
    }
    if (!screen->isClosed())
        t.tap(screen->bigHangUpBtn());
    const bool closed = t.waitUntil([&] { return screen->isClosed(); }, 5000);
    const bool recorded = closed && t.waitUntil([&] { return records > 0; }, 2000);
    const bool hungUp = closed && recorded && !CallWrapper::shareCallWrapper().isCalling();
    t.step("call-direct-hung-up", hungUp,
           !closed     ? QStringLiteral("still on the call")
           : !recorded ? QStringLiteral("closed, but no call record was written")
                       : QStringLiteral("hung up; one call record of %1 s").arg(screen->callTimeCount()));
    ok &= hungUp;
    screen.reset();

    // ---- a call-back request accepted by the local API server ----
    settings::dialModeType.setValue(0);
    records = 0;
    std::atomic<int> answers{0};
    QVariantMap answer;
    NotificationCenter::defaultCenter().addObserver(&observer, "kNotificationCallFinish", [&](const Notification& n) {
        answer = n.userInfo;
        ++answers;
    });
    auto callBack = std::make_shared<CallInfoNode>();
    callBack->setCalleePhone("13800138000");
    CallWrapper::shareCallWrapper().initiatingCall(callBack);
    screen = CallWrapper::shareCallWrapper().callViewController();
    const bool answered = screen && t.waitUntil([&] { return answers > 0; }, 10000);
    const bool accepted = answered && ReplyValue::resultIs(answer, 0)
                          && t.waitUntil([&] { return records > 0; }, 2000)
                          && ui::ProgressHUD::HUDForView(screen->view()) != nullptr;
    t.finishAnimations();  // the indicator's fade-in, for the picture
    t.step("call-back-accepted", accepted,
           !answered  ? QStringLiteral("no answer from the API server")
           : accepted ? "the server accepted: " + answer.value("reason").toString() + "; a call-back record is written"
                      : QStringLiteral("answered %1 \"%2\", %3 record(s)")
                            .arg(answer.value("result").toString(), answer.value("reason").toString())
                            .arg(int(records)));
    ok &= accepted;
    if (screen) {
        const bool closed = t.waitUntil([&] { return screen->isClosed(); }, 15000);
        t.step("call-back-closed", closed, closed ? "the call-back view closed by itself" : "still open");
        ok &= closed;
    }
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // The closed screens are let go on the main queue: let that run before the next steps.
    screen.reset();
    t.settle();
    return ok;
}

} // namespace tour

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def): the calls need an account; the login steps left one.
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool callingCallTour(TourDriver& tour, const TourContext&)
{
    tour::callingSteps(tour);
    return true;
}
#endif
