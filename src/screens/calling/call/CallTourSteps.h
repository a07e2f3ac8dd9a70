#pragma once
// The tour's steps for the call screen, on the real client and the demo operator: a direct
// call placed, connected, its voice echoed back and hung up, then a call-back request the
// API server accepts. The demo operator is kamailio behind the relay with the far end
// answering and echoing the voice, and the API server answering the call-back request. The
// client is logged in with the demo account, and the stored voice proxy is the demo
// operator's relay. For voice to flow the client's voice engine needs an audio device: on a
// desktop without a sound card the tour gives it the file device (a tone in, the returned
// voice recorded).
#include "app/dialogs/SystemAlertView.h"
#include "app/views/AdCarouselView.h"
#include "call/CallManager.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "engine/api/linphonec.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "tools/pavo-tour/steps/StepTable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <string_view>

namespace call_tour {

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

// The voice engine watched on a connected call for as long as it lives.
struct WatchingTheVoice {
    WatchingTheVoice()
    {
        VoiceWatch::install();
        VoiceWatch::connected = true;
    }
    ~WatchingTheVoice()
    {
        VoiceWatch::connected = false;
        VoiceWatch::remove();
    }
    WatchingTheVoice(const WatchingTheVoice&) = delete;
    WatchingTheVoice& operator=(const WatchingTheVoice&) = delete;
};

struct CallState {
    // The call records written ("CallRecordRefresh") and the call-back's answers
    // ("kNotificationCallFinish") as the client posts them, observed under `observer`.
    std::atomic<int> records{0}, answers{0};
    QVariantMap answer;
    int observer = 0;
    // The calls asked for and the call screen of the one under way.
    std::shared_ptr<CallInfoNode> request, callBack;
    std::shared_ptr<CallViewController> screen;
    bool placed = false, connected = false;

    CallState() = default;
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;
    // However the steps end, nothing observes with this state after it.
    ~CallState() { NotificationCenter::defaultCenter().removeObserver(&observer); }
};

inline QString callStateText(const std::shared_ptr<CallViewController>& screen)
{
    return screen ? screen->callStateLbl()->text() : QString();
}

// The account's database open, the calls direct, and the call records counted.
inline void prepareDirectCall(CallState& s)
{
    // The call records go to the account's own database, open once the account is logged in.
    if (!FMDataBaseManager::shareInstance().userDatabaseHandle())
        ContactManager::shareInstance().createUserDataBaseWithUserID(settings::accountId.value());
    settings::dialModeType.setValue(1);
    // Today's direct-call tip is shown by its own step; here the call screen opens at once.
    settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
    NotificationCenter::defaultCenter().addObserver(&s.observer, notificationNames::callRecordRefresh,
                                                    [&s](const Notification&) { ++s.records; });
}

template <typename Tour>
bool directCallPlaced(Tour& tour, CallState& s, QString* why)
{
    s.request = std::make_shared<CallInfoNode>();
    s.request->setCalleePhone("13800138000");
    s.request->setCalleeName(QStringLiteral("回声测试"));
    CallWrapper::shareCallWrapper().initiatingCall(s.request);
    s.screen = CallWrapper::shareCallWrapper().callViewController();
    s.placed = s.screen && tour.waitUntil([&] { return callStateText(s.screen) == QStringLiteral("正在呼叫..."); }, 3000);
    *why = s.placed ? QStringLiteral("the call screen is calling 13800138000") : QStringLiteral("no call screen");
    return s.placed;
}

template <typename Tour>
bool directCallConnected(Tour& tour, CallState& s, QString* why)
{
    s.connected = tour.waitUntil([&] { return callStateText(s.screen) == QStringLiteral("通话中"); }, 20000);
    *why = s.connected ? QStringLiteral("connected: \"通话中\"") : "not connected: " + s.screen->callFailedDesLbl()->text();
    return s.connected;
}

// The demo's two ads of the call screen's slot page by in the carousel under the name.
template <typename Tour>
bool carouselShowsTheAds(Tour& tour, CallState& s, QString* why)
{
    const std::shared_ptr<CallViewController>& screen = s.screen;
    const bool carousel = tour.waitUntil([&] {
        return screen->adCarouselView() && !screen->adView()->isHidden() &&
               screen->adCarouselView()->adCarouselList().size() == 2;
    }, 10000);
    tour.finishAnimations();
    *why = carousel ? QStringLiteral("the carousel of slot %1 shows its 2 ads").arg(screen->adCarouselView()->adType())
                    : QStringLiteral("no carousel of the demo's ads (%1 shown)")
                          .arg(screen->adCarouselView() ? screen->adCarouselView()->adCarouselList().size() : 0);
    return carousel;
}

// Two of the engine's 3 s checks with packets going out and the echo coming back.
template <typename Tour>
bool voiceFlowsBothWays(Tour& tour, CallState& s, QString* why)
{
    const std::shared_ptr<CallViewController>& screen = s.screen;
    const WatchingTheVoice watching;
    const bool counted = tour.waitUntil([&] { return screen->isClosed() || screen->callTimeCount() >= 8; }, 15000);
    const bool talking = counted && !screen->isClosed() && VoiceWatch::uplinkStalls == 0 && VoiceWatch::downlinkStalls == 0;
    *why = QStringLiteral("voice went out and came back from the echoing far end; the clock shows %1")
               .arg(screen->callTimeLbl()->text());
    if (!talking)
        *why = QStringLiteral("the voice did not flow both ways (outgoing stalls %1, incoming stalls %2, clock %3, %4)")
                   .arg(int(VoiceWatch::uplinkStalls))
                   .arg(int(VoiceWatch::downlinkStalls))
                   .arg(screen->callTimeLbl()->text(), screen->callStateLbl()->text());
    return talking;
}

template <typename Tour>
bool directCallHungUp(Tour& tour, CallState& s, QString* why)
{
    const std::shared_ptr<CallViewController>& screen = s.screen;
    // The day's system message may have dropped over the call screen meanwhile (the sign-in
    // fetched it): the user closes it first.
    if (SystemAlertView* pop = DialViewController::shareInstance().messageAlertView()) {
        tour.tap(pop->closeArea());
        tour.waitUntil([] { return !DialViewController::shareInstance().messageAlertView(); }, 3000);
    }
    if (!screen->isClosed())
        tour.tap(screen->bigHangUpBtn());
    const bool closed = tour.waitUntil([&] { return screen->isClosed(); }, 5000);
    const bool recorded = closed && tour.waitUntil([&] { return s.records > 0; }, 2000);
    const bool hungUp = closed && recorded && !CallWrapper::shareCallWrapper().isCalling();
    *why = !closed     ? QStringLiteral("still on the call")
           : !recorded ? QStringLiteral("closed, but no call record was written")
                       : QStringLiteral("hung up; one call record of %1 s").arg(screen->callTimeCount());
    return hungUp;
}

// The direct call's screen let go, the call-back asked for and its answer observed.
inline void requestCallBack(CallState& s)
{
    s.screen.reset();
    settings::dialModeType.setValue(0);
    s.records = 0;
    NotificationCenter::defaultCenter().addObserver(&s.observer, notificationNames::callFinish,
                                                    [&s](const Notification& n) {
                                                        s.answer = n.userInfo;
                                                        ++s.answers;
                                                    });
    s.callBack = std::make_shared<CallInfoNode>();
    s.callBack->setCalleePhone("13800138000");
    CallWrapper::shareCallWrapper().initiatingCall(s.callBack);
    s.screen = CallWrapper::shareCallWrapper().callViewController();
}

template <typename Tour>
bool callBackAccepted(Tour& tour, CallState& s, QString* why)
{
    requestCallBack(s);
    const bool answered = s.screen && tour.waitUntil([&] { return s.answers > 0; }, 10000);
    const bool accepted = answered && ReplyValue::resultIs(s.answer, 0)
                          && tour.waitUntil([&] { return s.records > 0; }, 2000)
                          && ui::ProgressHUD::HUDForView(s.screen->view()) != nullptr;
    tour.finishAnimations();  // the indicator's fade-in, for the picture
    *why = !answered  ? QStringLiteral("no answer from the API server")
           : accepted ? "the server accepted: " + s.answer.value("reason").toString() + "; a call-back record is written"
                      : QStringLiteral("answered %1 \"%2\", %3 record(s)")
                            .arg(s.answer.value("result").toString(), s.answer.value("reason").toString())
                            .arg(int(s.records));
    return accepted;
}

template <typename Tour>
bool callBackClosed(Tour& tour, CallState& s, QString* why)
{
    const bool closed = tour.waitUntil([&] { return s.screen->isClosed(); }, 15000);
    *why = closed ? QStringLiteral("the call-back view closed by itself") : QStringLiteral("still open");
    return closed;
}

inline bool directCallConnects(const CallState& s)
{
    return s.connected;
}

inline bool callBackScreenOpened(const CallState& s)
{
    return s.screen != nullptr;
}

} // namespace call_tour

template <typename Tour>
bool callTourSteps(Tour& tour)
{
    using namespace call_tour;
    static constexpr TourStep<Tour, CallState> steps[] = {
        {"call-direct-placed", &directCallPlaced<Tour>, OnFailure::StopsGroup},
        {"call-direct-connected", &directCallConnected<Tour>},
        {"call-carousel", &carouselShowsTheAds<Tour>},
        {"call-direct-voice", &voiceFlowsBothWays<Tour>, OnFailure::GoOn, &directCallConnects},
        {"call-direct-hung-up", &directCallHungUp<Tour>},
        {"call-back-accepted", &callBackAccepted<Tour>},
        {"call-back-closed", &callBackClosed<Tour>, OnFailure::GoOn, &callBackScreenOpened},
    };
    CallState state;
    prepareDirectCall(state);
    const bool ok = runTourSteps(tour, state, steps);
    // The observer goes with the state, whether the call was placed or not.
    NotificationCenter::defaultCenter().removeObserver(&state.observer);
    if (!state.placed)
        return false;
    // The closed screens are let go on the main queue: let that run before the next steps.
    state.screen.reset();
    tour.settle();
    return ok;
}
