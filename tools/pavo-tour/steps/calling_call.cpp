// The tour's steps for the call screen (not built yet: the tour of ./run comes with the
// client's start-up; hook these steps into it). They run the real client on the local
// platform: kamailio behind the relay with sipp answering and echoing the voice, and the
// API server answering the call-back request.
//
// What they need of the tour (names to adapt to the tour's own):
//   struct TourHarness {
//       ui::Window& window();
//       void tap(QWidget* view);
//       // Runs the client (its event loop, its timers) until `done` or `realMs` pass.
//       bool waitUntil(const std::function<bool()>& done, int realMs);
//       void wait(int ms);                                   // runs the client for `ms`
//       void step(const QString& name, bool ok, const QString& outcome);  // PNG + outcome
//   };
// The client is logged in with the demo account, and the stored voice proxy
// ("kDirectCallVoip", "kDirectCallPort") is the local platform's relay.
#include "call/CallManager.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "screens/calling/CallViewController.h"
#include "screens/calling/CallWrapper.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"

#include <atomic>
#include <memory>

namespace tour {

template <typename Harness>
bool callingSteps(Harness& t)
{
    bool ok = true;
    auto state = [](const std::shared_ptr<CallViewController>& s) {
        return s ? s->callStateLbl()->text() : QString();
    };

    // ---- a direct call placed from the call screen, connected, voice echoed back, hung up ----
    PublicFunction::setLocalIdDataValue(1, "kDialModeType");
    // Today's direct-call tip is shown by its own step; here the call screen opens at once.
    PublicFunction::setLocalDataString(Clock::shared().now().toString("yyyy-MM-dd"), "kDirectCallDate");
    std::atomic<int> voicePackets{0}, records{0};
    int observer = 0;
    // "callRing" is the bridge's word for the first voice packet of the call: with the far
    // end echoing, it is our own voice coming back.
    NotificationCenter::defaultCenter().addObserver(&observer, "callRing", [&](const Notification&) { ++voicePackets; });
    NotificationCenter::defaultCenter().addObserver(&observer, "CallRecordRefresh", [&](const Notification&) { ++records; });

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

    if (connected) {
        const bool talking = t.waitUntil([&] { return voicePackets > 0 && screen->callTimeCount() >= 3; }, 15000);
        t.step("call-direct-voice", talking,
               talking ? "voice came back from the echoing far end; the clock shows " + screen->callTimeLbl()->text()
                       : "no voice came back");
        ok &= talking;
    }

    t.tap(screen->bigHangUpBtn());
    const bool ended = t.waitUntil([&] { return screen->isClosed() && records > 0; }, 5000);
    t.step("call-direct-hung-up", ended && !CallWrapper::shareCallWrapper().isCalling(),
           ended ? "hung up; one call record of " + QString::number(screen->callTimeCount()) + " s" : "still on the call");
    ok &= ended;
    screen.reset();

    // ---- a call-back request accepted by the local API server ----
    PublicFunction::setLocalIdDataValue(0, "kDialModeType");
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
    const bool accepted = screen && t.waitUntil([&] { return answers > 0 && records > 0; }, 10000);
    t.step("call-back-accepted", accepted && ui::ProgressHUD::HUDForView(screen->view()) != nullptr,
           accepted ? "the server accepted: " + answer.value("reason").toString() + "; a call-back record is written"
                    : "no answer from the API server");
    ok &= accepted;
    if (screen) {
        const bool closed = t.waitUntil([&] { return screen->isClosed(); }, 15000);
        t.step("call-back-closed", closed, closed ? "the call-back view closed by itself" : "still open");
        ok &= closed;
    }
    NotificationCenter::defaultCenter().removeObserver(&observer);
    return ok;
}

} // namespace tour
