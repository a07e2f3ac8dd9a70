// The call screen on virtual time, its engine events given as the engine gives them to the
// bridge (CallManager's event callback): the state texts and the duration clock, the end
// sequence that runs once, the registration wait's bound, late events, the keypad's flip,
// the boards, the handset requests, the contact chooser and the head image.
#include "CallingTestSupport.h"

#include "app/views/AdCarouselView.h"
#include "call/CallManager.h"
#include "core/AdListInfoCenter.h"
#include "contact/ContactRecordNode.h"
#include "core/SettingKeys.h"
#include "support/LooksAlike.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace calling_test;

namespace {

// The engine's events, as its event thread hands them to the bridge.
void engineEvent(int type, int code, const char* text = "")
{
    // The call state argument is fixed at ENGINE_CALL_IDLE, so the screen's reaction in these
    // tests depends on type, code and text alone. The effect is read after h.settle() or
    // h.advance(), once the main thread has taken the event.
    CallManager::CallManagerEventCallback(engine_event_type(type), ENGINE_CALL_IDLE, text, code);
}
// Type 3 carries the call's progress: 200 starts the talk and its clock, 180 changes nothing, and
// codes such as 486 end the call.
void connected() { engineEvent(3, 200, "Connected."); }

// The line under which the sound recorder counts the end tone. A count of exactly 1 is how the
// tests show that the end sequence did not run twice.
const QString kEndTone = QStringLiteral("long CallEnded.mp3 repeats 0 volume 1");

class CallScreenTest : public CallingTest {
protected:
    // Gives back a screen that is calling but not yet answered. Tests for the time after the
    // answer must send connected() themselves.
    std::shared_ptr<CallViewController> direct(const QString& number = QStringLiteral("13800138000"))
    {
        // The id 7 matters later: it comes back as the record's contactID, and the head image test
        // posts a picture for it.
        auto screen = call(number, QStringLiteral("张三"), 7);
        EXPECT_TRUE(screen);
        // The registration step hands over to the main thread; the wait begins.
        EXPECT_TRUE(until([&] { return screen->hasRunningTimers(); }));
        return screen;
    }
    // A direct call that connected and ran `seconds`, then ended by the engine's event: the
    // screen shows `state` and `why`, closes a second later and kept the talk time.
    void expectConnectedCallEndsWith(int seconds, int type, int code, const char* text, const QString& state,
                                     const QString& why)
    {
        // The callers loop over several cases, so the event text is added to each failure message
        // to name the case.
        SCOPED_TRACE(text);
        auto screen = direct();
        connected();
        h.advance(seconds * 1000);
        engineEvent(type, code, text);
        h.settle();
        EXPECT_EQ(screen->callStateLbl()->text(), state);
        EXPECT_EQ(screen->callFailedDesLbl()->text(), why);
        // The closing is delayed by a second so that the reason can be read. Running it here also
        // leaves no call up when the caller's loop starts its next one.
        h.advance(1000);
        EXPECT_TRUE(screen->isClosed());
        // The second spent waiting for the close must not count as talk: with seconds = 3, four
        // seconds have passed since the answer and the count is still 3.
        EXPECT_EQ(screen->callTimeCount(), seconds);
    }
    // Finds a button of the function board by its tag: 1 mutes, 2 is the loudspeaker, 3 opens the
    // keypad and 4 opens the contact chooser. The result is null if no button has the tag.
    ui::Button* boardButton(CallViewController& s, int tag)
    {
        for (QWidget* w : s.functionBoardView()->subviews())
            if (auto* b = dynamic_cast<ui::Button*>(w); b && b->tag() == tag)
                return b;
        return nullptr;
    }
    // Finds a keypad key by its tag. Tags 1 and 2 type their own digit, but 10 types "*", 11 types
    // "0" and 12 types "#".
    ui::Button* key(CallViewController& s, int tag)
    {
        for (QWidget* w : s.numberBoardView()->subviews())
            if (auto* b = dynamic_cast<ui::Button*>(w); b && b->tag() == tag)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(CallScreenTest, ADirectCallShowsItsStatesAndTheDuration)
{
    auto screen = direct();
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("张三"));
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫..."));
    EXPECT_EQ(screen->callTimeLbl()->text(), QStringLiteral(""));
    // The function board goes with the big hang-up button; the keypad goes with the small one and
    // the button that hides it. The two groups swap together, so just one of them is on show.
    EXPECT_FALSE(screen->functionBoardView()->isHidden());
    EXPECT_TRUE(screen->numberBoardView()->isHidden());
    EXPECT_FALSE(screen->bigHangUpBtn()->isHidden());
    EXPECT_TRUE(screen->smallHangUpBtn()->isHidden());
    EXPECT_TRUE(screen->hideKeyBoardBtn()->isHidden());

    engineEvent(3, 180, "first packet");
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫...")) << "ringing changes nothing";
    connected();
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("通话中"));

    // The times are absolute seconds since the answer, chosen on both sides of the points where
    // the text changes shape: the first minute, the first hour and the tenth hour.
    struct Step {
        qint64 at;
        const char* shown;
    } steps[] = {{59, "00:59"}, {60, "01:00"}, {61, "01:01"}, {3599, "59:59"},
                 {3600, "01:00:00"}, {35999, "09:59:59"}, {36000, "10:00:00"}};
    qint64 now = 0;
    for (const Step& s : steps) {
        // Only the difference to the last step is advanced. From 61 to 3599, for example, the
        // clock moves 3538 seconds, so one call runs through all the rows.
        h.advance((s.at - now) * 1000);
        now = s.at;
        EXPECT_EQ(screen->callTimeLbl()->text(), QString::fromLatin1(s.shown)) << s.at;
    }
    EXPECT_EQ(screen->callTimeCount(), 36000);

    // The listener has to stand before the hang-up, because the hang-up is what posts the refresh.
    Posted refresh("CallRecordRefresh");
    // The record is dated by the start of the talk, not its end. The end is noted here so that the
    // expected date can be counted back from it: 36000 seconds, or ten hours, earlier.
    const QDateTime end = h.clock().now();
    screen->clickHangupBtn();
    h.settle();
    ASSERT_EQ(refresh.count(), 1);
    const auto record = refresh.last().value("Record").value<ContactRecordNodePtr>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordTotalTime(), 36000);
    EXPECT_EQ(record->recordType(), 1);
    EXPECT_EQ(record->contactID(), 7);
    EXPECT_EQ(record->phoneNum(), QStringLiteral("13800138000"));
    EXPECT_EQ(record->recordDateString(), end.addSecs(-36000).toString(ContactRecordNode::kDateFormat));
}

// The hour part appears from 3600 seconds on, and each part is padded to two digits: 3661 is 1
// hour, 1 minute and 1 second, so "01:01:01". Hours may grow wider than two digits, as 360000
// seconds give "100:00:00".
TEST_F(CallScreenTest, DurationTexts)
{
    struct Row {
        int seconds;
        const char* text;
    } rows[] = {{0, "00:00"}, {9, "00:09"}, {59, "00:59"}, {60, "01:00"}, {600, "10:00"}, {3599, "59:59"},
                {3600, "01:00:00"}, {3661, "01:01:01"}, {35999, "09:59:59"}, {36000, "10:00:00"}, {360000, "100:00:00"}};
    for (const Row& r : rows)
        EXPECT_EQ(CallViewController::durationText(r.seconds), QString::fromLatin1(r.text)) << r.seconds;
}

// Both conditions must hold, eleven digits and a leading 1. "1380013800" has only ten digits and
// "23800138000" starts with 2, so both stay as they are, as does a number that already has its 0.
// Empty input stays empty.
TEST_F(CallScreenTest, AnElevenDigitMobileGetsAZeroInFront)
{
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {{"13800138000", "013800138000"}, {"1380013800", "1380013800"}, {"23800138000", "23800138000"},
                {"075583456789", "075583456789"}, {"", ""}};
    for (const Row& r : rows)
        EXPECT_EQ(CallViewController::checkNumber(QString::fromLatin1(r.in)), QString::fromLatin1(r.out)) << r.in;
}

// Three causes compete to end one call: two failures from the engine and the user's hang-up. The
// first one starts the end sequence, and the others must not add a second record, tone or clearing
// of the dial input.
TEST_F(CallScreenTest, TwoFailuresAndAHangUpWriteOneRecordAndPlayOneTone)
{
    Posted refresh("CallRecordRefresh");
    bool cleared = false;
    int clears = 0;
    // The end sequence reaches the dial input through this link, so offering it here lets the test
    // count how often it is called.
    ScreenCatalogue::offer(shellLinks::clearDialInput, [&] {
        cleared = true;
        ++clears;
    });
    auto screen = direct();
    engineEvent(3, 486, "Busy here");
    engineEvent(3, 480, "Temporarily unavailable");
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("您拨的号码暂时未能接通，请稍后重新拨打。"));
    // Two flags split the end in two. beginEndCall is set as soon as a failure is accepted and
    // shuts out further causes, while isEndingCall stays false until the delayed part runs.
    EXPECT_TRUE(screen->beginEndCall());
    EXPECT_FALSE(screen->isEndingCall()) << "the end waits one second";
    EXPECT_EQ(screen->functionBoardView()->delegate(), nullptr) << "the boards are let go";
    // The hang-up falls inside the one-second wait, when an end is already on its way. The 2000 ms
    // that follow are longer than that wait, so a second end sequence would show in the counts
    // below.
    screen->clickHangupBtn();
    h.advance(2000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sound->count(kEndTone), 1);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(CallWrapper::shareCallWrapper().isCalling());
    EXPECT_EQ(screen->view()->parentWidget(), nullptr) << "off the window";
}

TEST_F(CallScreenTest, AFailureEndsTheCallAfterOneSecond)
{
    auto screen = direct();
    // Type 1 is a registration event. While the call is unanswered its failure ends the call; the
    // next test sends the same type after the answer, where it must not.
    engineEvent(1, 403, "Registration failed");
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("注册失败"));
    // 999 ms and then 1 ms pin the delay to exactly one second: the screen must still be open just
    // before it and closed right on it.
    h.advance(999);
    EXPECT_FALSE(screen->isClosed());
    h.advance(1);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sound->count(kEndTone), 1);
}

TEST_F(CallScreenTest, ARegistrationFailureDuringAConnectedCallLeavesItUp)
{
    // A refresh or a re-registration that fails while the call is up (the registrar is
    // gone for a while, the network changed): the engine retries in the background, and
    // the call goes on.
    for (int code : {408, 503, 403}) {
        SCOPED_TRACE(code);
        auto screen = direct();
        connected();
        h.advance(2000);
        // The only thing that makes this failure harmless is the connected() above. Code 403 is in
        // the list because it also ends an unanswered call in the test before this one.
        engineEvent(1, code, "Registration on sip:127.0.0.1:5060 failed: no response timeout");
        h.settle();
        h.advance(3000);
        EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("通话中"));
        EXPECT_EQ(screen->callFailedDesLbl()->text(), QString());
        EXPECT_FALSE(screen->isClosed());
        // Two seconds passed before the failure and three after it. A clock that was stopped or
        // restarted by the event would show 2 or 3 instead of 5.
        EXPECT_EQ(screen->callTimeCount(), 5) << "the clock runs on";
        // The user's own hang-up closes the screen at once, with no time advanced. The one-second
        // delay belongs to ends that come from a failure or from the far end.
        screen->clickHangupBtn();
        EXPECT_TRUE(screen->isClosed());
    }
    // One record for each of the three codes, written by the hang-up and not by the registration
    // failure.
    EXPECT_EQ(recordCount(), 3);
}

TEST_F(CallScreenTest, TheFarEndsHangUpEndsTheScreenWithItsText)
{
    auto screen = direct();
    connected();
    h.advance(5000);
    // Type 5 reports that the call has ended. Code 1 with this plain text is an ordinary hang-up,
    // so the state is "通话结束" and not "呼叫失败".
    engineEvent(5, 1, "Call terminated.");
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("通话结束"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("您拨打的用户已关断！"));
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(screen->callTimeCount(), 5) << "the clock stopped with the end";
    // Read from the record engine itself, which shows that the record was stored with its talk
    // time and not merely announced.
    const auto records = ContactManager::shareInstance().myRecordEngine().allRecord();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->recordTotalTime(), 5);
}

TEST_F(CallScreenTest, AConnectedCallThatLosesItsConnectionSaysSo)
{
    // The voice proxy dies during a live call: no voice comes any more (the media time-out,
    // or the proxy's RTP time-out cause), or the signalling gets no answer, or the server is
    // unreachable; either way the call was connected, and the number was reached.
    struct Case {
        // The first two rows share type and code and differ only in their text, yet must give the
        // same message. The last two arrive as type 3, the type that also reports the answer.
        int type, code;
        const char* text;
    } cases[] = {{5, 2, "RTP recv timeout"},
                 {5, 2, "Call terminated.(Rtp timeout)"},
                 {3, 408, "No response."},
                 {3, 530, "Server unreachable"}};
    for (const Case& c : cases)
        expectConnectedCallEndsWith(3, c.type, c.code, c.text, QStringLiteral("通话结束"),
                                    QStringLiteral("通话连接已中断，请检查网络后重新拨打"));
    // Before the answer, the same failure still means the number was not reached.
    auto screen = direct();
    // No connected() was sent to this screen. The event is the same as in the first row, so the
    // different texts below depend only on whether the call had been answered.
    engineEvent(5, 2, "RTP recv timeout");
    h.settle();
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。"));
    h.advance(1000);
}

TEST_F(CallScreenTest, AConnectedCallEndedForANamedReasonShowsThatReasonsText)
{
    // The proxy ends a live call for a reason of its own: no balance (a BYE with cause 550),
    // the account frozen or expired. The connection was not lost: the text is the reason's.
    struct Case {
        // Type and code cannot be judged loosely here. In the test above, type 3 with 408 or 530
        // after the answer means a lost connection, while 402, 502 and 503 keep texts of their
        // own. Treating every late type 3 failure as a lost connection would break these rows.
        int type, code;
        const char* text;
        QString shown;
    } cases[] = {
        {5, 3, "Call terminated.(No balance)", QStringLiteral("您当前账户余额不足.")},
        {3, 402, "Field's balance is not enough", QStringLiteral("您当前账户余额不足.")},
        {3, 502, "Account has frozen", QStringLiteral("您的账户已被冻结，请联系客服。")},
        {3, 503, "Account has expired", QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。")},
    };
    // The state reads "呼叫失败" even though the call was connected, and the two seconds of talk are
    // still kept.
    for (const Case& c : cases)
        expectConnectedCallEndsWith(2, c.type, c.code, c.text, QStringLiteral("呼叫失败"), c.shown);
}

TEST_F(CallScreenTest, EventsAfterTheHangUpKeepNothingAlive)
{
    auto screen = direct();
    screen->clickHangupBtn();
    // The engine's answer and a failure that crossed the hang-up.
    connected();
    // The late answer just above could start the duration clock, and this failure could start a
    // second end sequence. Both must find the call already over.
    engineEvent(3, 486, "Busy here");
    h.settle();
    EXPECT_TRUE(screen->isClosed());
    EXPECT_FALSE(screen->hasRunningTimers()) << "no clock after the hang-up";
    // Five seconds give a clock started by the late answer time to tick. The count of 0 and the
    // empty label show that none was.
    h.advance(5000);
    EXPECT_EQ(screen->callTimeCount(), 0);
    EXPECT_EQ(screen->callTimeLbl()->text(), QStringLiteral(""));
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sound->count(kEndTone), 1);
}

TEST_F(CallScreenTest, ClosingStopsEveryTimer)
{
    auto screen = direct();
    connected();
    h.advance(3000);
    EXPECT_TRUE(screen->hasRunningTimers());
    engineEvent(5, 2, "Call terminated.(Rtp timeout)");
    // No settle is needed first: this one advance delivers the event and also runs the delayed
    // close. Tests that read the texts in between have to settle before advancing.
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_FALSE(screen->hasRunningTimers());
    // The count is taken after the close and compared ten seconds later, so the check is about the
    // clock standing still and not about its value.
    const int seconds = screen->callTimeCount();
    h.advance(10000);
    EXPECT_EQ(screen->callTimeCount(), seconds);
    // The test gives up its own pointer before looking. If the weak pointer has expired after
    // that, neither a timer nor the starter still holds the screen.
    std::weak_ptr<CallViewController> gone = screen;
    screen.reset();
    h.settle();
    EXPECT_TRUE(gone.expired()) << "the starter let the screen go";
}

TEST_F(CallScreenTest, TheRegistrationWaitGivesUpAfterThirtySeconds)
{
    // No registrar answers (the engine is not even started here): the wait is bounded.
    auto screen = direct();
    // The wait started inside direct(), so 29800 ms is still within the limit and the further 200
    // ms reach exactly 30000.
    h.advance(29800);
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("正在呼叫..."));
    h.advance(200);
    EXPECT_EQ(screen->callStateLbl()->text(), QStringLiteral("呼叫失败"));
    EXPECT_EQ(screen->callFailedDesLbl()->text(), QStringLiteral("注册失败"));
    // Giving up takes the same path as a failure sent by the engine: the reason stays on show for
    // a second, then the screen closes with one record and one tone.
    h.advance(1000);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(sound->count(kEndTone), 1);
    EXPECT_TRUE(CallManager::shareInstance().callNumber().isEmpty()) << "no call was placed";
}

TEST_F(CallScreenTest, HangingUpBeforeTheRegistrationStepHandsOverPlacesNoCall)
{
    // direct() cannot be used here, because it returns only after the registration step has handed
    // over, and the hang-up has to come before that.
    auto screen = call("13800138000");
    ASSERT_TRUE(screen);
    screen->clickHangupBtn();  // the registration thread has not handed over yet
    // The condition is never true, so the pump runs to its limit of 300. This gives the
    // registration thread time to hand over to a screen that has already ended.
    h.scheduler().pumpUntil([] { return false; }, 300);
    h.advance(1000);
    // A late hand-over must not begin the registration wait, since that wait could later time out
    // or place a call for a closed screen.
    EXPECT_FALSE(screen->hasRunningTimers());
    EXPECT_TRUE(CallManager::shareInstance().callNumber().isEmpty());
    EXPECT_EQ(recordCount(), 1);
}

TEST_F(CallScreenTest, TheHandsetIsAskedForProximityAndNoIdleDuringADirectCall)
{
    auto screen = direct();
    EXPECT_TRUE(handset->isProximityMonitoringEnabled());
    EXPECT_TRUE(handset->isIdleTimerDisabled());
    EXPECT_TRUE(handset->isReceivingRemoteControlEvents());
    screen->clickHangupBtn();
    h.settle();
    EXPECT_FALSE(handset->isProximityMonitoringEnabled());
    EXPECT_FALSE(handset->isIdleTimerDisabled());
    EXPECT_FALSE(handset->isReceivingRemoteControlEvents());
    // The getters show only the present state. The counts add that each request was made once in
    // the whole call, not repeated by a later step.
    EXPECT_EQ(handset->calls.count("proximity on"), 1);
    EXPECT_EQ(handset->calls.count("idleTimer off"), 1);
}

TEST_F(CallScreenTest, TheKeypadFlipsInAndTypesIntoTheNameLabel)
{
    auto screen = direct();
    connected();
    h.settle();
    h.tap(boardButton(*screen, 3));
    // The flip is still running at this point, so the visibility of the boards is checked only
    // after finishAnimations().
    EXPECT_TRUE(ui::Animator::shared().runningNames().contains(QStringLiteral("View Flip")));
    h.finishAnimations();
    EXPECT_TRUE(screen->functionBoardView()->isHidden());
    EXPECT_FALSE(screen->numberBoardView()->isHidden());
    EXPECT_TRUE(screen->bigHangUpBtn()->isHidden());
    EXPECT_FALSE(screen->smallHangUpBtn()->isHidden());
    EXPECT_FALSE(screen->hideKeyBoardBtn()->isHidden());
    // The first key replaces the name and the later ones are appended: "张三" becomes "1", then
    // "12", then "12#".
    for (int tag : {1, 2, 12})
        h.tap(key(*screen, tag));
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("12#"));
    // Hiding the keypad brings the name back, so the typed digits are never mistaken for the
    // callee.
    h.tap(screen->hideKeyBoardBtn());
    h.finishAnimations();
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("张三"));
    EXPECT_FALSE(screen->functionBoardView()->isHidden());
    EXPECT_TRUE(screen->numberBoardView()->isHidden());
    // Opened again, the first key clears the name once more.
    h.tap(boardButton(*screen, 3));
    h.finishAnimations();
    // The result must be "0*" and not "12#0*" or "张三0*": opening the keypad again starts a fresh
    // entry.
    h.tap(key(*screen, 11));
    h.tap(key(*screen, 10));
    EXPECT_EQ(screen->callNameLbl()->text(), QStringLiteral("0*"));
    // The small hang-up button ends the call too.
    h.tap(screen->smallHangUpBtn());
    EXPECT_TRUE(screen->isClosed());
}

TEST_F(CallScreenTest, EscPutsTheKeypadAwayAndNeverReachesTheScreensUnderTheCall)
{
    // The tabs' stack under the call, a screen pushed on it.
    auto home = std::make_shared<ui::ViewController>();
    auto stack = std::make_shared<ui::NavigationController>(home);
    h.window().setRootViewController(stack);
    // With two controllers on the stack, an Esc that got through would take the top one off and
    // leave 1. A stack holding only its root could not show that.
    stack->pushViewController(std::make_shared<ui::ViewController>(), false);
    h.finishAnimations();
    auto screen = direct();
    connected();
    h.settle();
    h.tap(boardButton(*screen, 3));
    h.finishAnimations();
    ASSERT_FALSE(screen->numberBoardView()->isHidden());
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    EXPECT_TRUE(screen->numberBoardView()->isHidden()) << "Esc left the keypad open";
    EXPECT_FALSE(screen->functionBoardView()->isHidden());
    EXPECT_FALSE(screen->isClosed());
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "Esc went back in the screens under the call";
    // The keypad is already away, so the call screen has nothing left to close. It must still keep
    // the key from the stack below.
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    EXPECT_FALSE(screen->isClosed()) << "Esc is no hang-up";
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "Esc went back in the screens under the call";
}

TEST_F(CallScreenTest, MuteAndLoudspeakerToggleAndShowTheirState)
{
    auto screen = direct();
    ui::Button* mute = boardButton(*screen, 1);
    ui::Button* speaker = boardButton(*screen, 2);
    // The toggle is shown by swapping the picture for the normal state, so the name's ending tells
    // on from off: "_Normal" is off and "_Down" is on.
    EXPECT_EQ(mute->imageForState(ui::StateNormal).name(), QStringLiteral("Call_Function_1_Normal"));
    h.tap(mute);
    EXPECT_TRUE(screen->functionBoardView()->bSilented());
    EXPECT_EQ(mute->imageForState(ui::StateNormal).name(), QStringLiteral("Call_Function_1_Down"));
    h.tap(mute);
    EXPECT_FALSE(screen->functionBoardView()->bSilented());
    EXPECT_EQ(mute->imageForState(ui::StateNormal).name(), QStringLiteral("Call_Function_1_Normal"));
    // The count before the tap is the base, so any switching to the loudspeaker while the call was
    // set up does not disturb the check for exactly one more.
    const int before = sound->count("loudspeaker on");
    h.tap(speaker);
    EXPECT_TRUE(screen->functionBoardView()->bLoudSpeaker());
    EXPECT_EQ(speaker->imageForState(ui::StateNormal).name(), QStringLiteral("Call_Function_2_Down"));
    EXPECT_EQ(sound->count("loudspeaker on"), before + 1);
    EXPECT_TRUE(CallManager::shareInstance().isLoudSpeak());
    h.tap(speaker);
    EXPECT_FALSE(CallManager::shareInstance().isLoudSpeak());
}

TEST_F(CallScreenTest, TheContactChooserOpensAndClosesWithoutUsingTheChoice)
{
    std::function<void()> reportBack;
    std::weak_ptr<ui::ViewController> chooser;
    // The call screen hands the chooser a function to call when it is finished. It takes no
    // arguments, so no chosen contact can come back to the call through it.
    ScreenCatalogue::offer(callingLinks::contactChooserDuringCall, [&](std::function<void()> back) {
        reportBack = std::move(back);
        auto vc = std::make_shared<ui::ViewController>();
        chooser = vc;
        return vc;
    });
    auto screen = direct();
    h.tap(boardButton(*screen, 4));
    h.finishAnimations();
    ASSERT_TRUE(screen->showContactNav());
    EXPECT_EQ(screen->presentedViewController(), screen->showContactNav());
    ASSERT_TRUE(reportBack);
    reportBack();
    h.finishAnimations();
    h.settle();
    EXPECT_FALSE(screen->showContactNav());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->isClosed()) << "the call goes on";

    // Still shown at the hang-up: it goes with the call screen.
    h.tap(boardButton(*screen, 4));
    h.finishAnimations();
    ASSERT_TRUE(screen->showContactNav());
    // The chooser is still presented here. Hanging up has to dismiss it and clear showContactNav,
    // or it would be left without its call screen.
    screen->clickHangupBtn();
    h.settle();
    EXPECT_FALSE(screen->showContactNav());
    EXPECT_FALSE(screen->presentedViewController());
    // And no chooser once the call is ending.
    screen->functionBoradViewClickFunctionAtIndex(4);
    EXPECT_FALSE(screen->showContactNav());
}

TEST_F(CallScreenTest, TheHeadImageFollowsTheContactEngine)
{
    auto screen = direct();
    // The notification carries the picture as encoded PNG bytes, so a plain red image is written
    // to memory first. One colour all over makes a single pixel enough to recognise it.
    QImage face(40, 40, QImage::Format_ARGB32);
    face.fill(QColor(200, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    const QString before = screen->headImage()->image().name();
    // Id 8 is not the callee's, so the picture must be ignored. The same bytes posted for id 7 are
    // then taken, which shows that the id alone decides.
    NotificationCenter::defaultCenter().post("KNotifyContactHeadChanged", nullptr, {{"ContactID", "8"}, {"Image", png}});
    h.settle();
    EXPECT_EQ(screen->headImage()->image().name(), before) << "another contact's image";
    NotificationCenter::defaultCenter().post("KNotifyContactHeadChanged", nullptr, {{"ContactID", "7"}, {"Image", png}});
    h.settle();
    EXPECT_FALSE(screen->headImage()->image().isNull());
    EXPECT_TRUE(pavo::test::looksAlike(screen->headImage()->image().pixmap().toImage().pixelColor(20, 20), QColor(200, 30, 30)));
}

namespace {

// The ad list of an ad reply, a number of ads per slot, with their pictures stored as the
// ad store keeps them after a download.
void storeAds(const QMap<QString, int>& adsPerSlot)
{
    // Maps each slot to its list of ads. Ids count from 1, so two ads in "000301" get the picture
    // keys "000301_1" and "000301_2".
    QVariantMap data;
    for (auto slot = adsPerSlot.cbegin(); slot != adsPerSlot.cend(); ++slot) {
        QVariantList ads;
        for (int id = 1; id <= slot.value(); ++id)
            ads << QVariantMap{{"adpid", slot.key()}, {"adid", id}, {"name", QStringLiteral("广告%1").arg(id)},
                               {"img", QStringLiteral("http://127.0.0.1/%1_%2.png").arg(slot.key()).arg(id)},
                               {"url", QStringLiteral("adspace://inline?param={\"page\":\"2000\"}")}, {"adtype", "in"}};
        data.insert(slot.key(), ads);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so that test would go
    // on with an incomplete ad store.
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo(data));
    QDir().mkpath(AdListInfoCenter::adInfoFolder());
    for (auto slot = adsPerSlot.cbegin(); slot != adsPerSlot.cend(); ++slot)
        for (int id = 1; id <= slot.value(); ++id) {
            QImage picture(320, 60, QImage::Format_RGB32);
            picture.fill(id == 1 ? Qt::darkCyan : Qt::darkMagenta);
            // The same key names the file and registers the picture. It has no file extension, so
            // save() must be told the format.
            const QString key = QStringLiteral("%1_%2").arg(slot.key()).arg(id);
            const QString path = AdListInfoCenter::adInfoFolder() + "/" + key;
            ASSERT_TRUE(picture.save(path, "PNG"));
            AdListInfoCenter::recordImage(key, path);
        }
}

} // namespace

TEST_F(CallScreenTest, ADirectCallShowsTheCarouselOfItsSlotWhileThereAreAds)
{
    settings::showHiddenFunction.setValue(true);
    storeAds({{QStringLiteral("000301"), 2}, {QStringLiteral("000001"), 1}});  // another slot's ad stays out
    auto screen = direct();
    AdCarouselView* carousel = screen->adCarouselView();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->adType(), QStringLiteral("000301"));
    EXPECT_EQ(carousel->adShowType(), 2);
    EXPECT_EQ(carousel->frame(), QRectF(0, 0, 320, 60));
    EXPECT_EQ(carousel->parentWidget(), screen->adView());
    // Three ads are stored in all, but only the two of slot "000301" belong here.
    EXPECT_EQ(carousel->adCarouselList().size(), 2);
    EXPECT_FALSE(screen->adView()->isHidden());
    EXPECT_TRUE(carousel->isTimerRunning());
    ASSERT_TRUE(carousel->pageAt(1));

    // The ads withdrawn by the next ad list: the holder goes with the carousel.
    ASSERT_TRUE(AdListInfoCenter::deleteAllAdInfo());
    // Changing the store does not reach the open screen by itself. It reads the list again on this
    // notification, so the store must be changed first.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"), nullptr, {});
    h.settle();
    EXPECT_TRUE(carousel->isHidden());
    EXPECT_TRUE(screen->adView()->isHidden());

    // And back with the next.
    storeAds({{QStringLiteral("000301"), 2}});
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"), nullptr, {});
    h.settle();
    EXPECT_FALSE(screen->adView()->isHidden());
    screen->clickHangupBtn();
    // The ad list belongs to the ad store and not to the screen, so closing the call leaves it in
    // place. It is removed here.
    AdListInfoCenter::deleteAllAdInfo();
}

TEST_F(CallScreenTest, TheBoardsStandBetweenTheCarouselAndTheHangUpButtons)
{
    settings::showHiddenFunction.setValue(true);
    storeAds({{QStringLiteral("000301"), 2}});
    auto screen = direct();
    ASSERT_FALSE(screen->adView()->isHidden());
    h.finishAnimations();
    // Puts every view in the window's coordinates, so that views with different parents can be
    // compared.
    auto inWindow = [&](QWidget* v) { return QRectF(v->mapTo(&h.window(), QPoint(0, 0)), QSizeF(v->size())); };
    // The board and each of its keys clear the carousel above and the buttons below.
    auto clear = [&](QWidget* board, std::vector<QWidget*> below) {
        std::vector<QWidget*> parts{board};
        for (auto* key : board->findChildren<ui::Button*>(Qt::FindDirectChildrenOnly))
            parts.push_back(key);
        for (QWidget* part : parts) {
            const QRectF r = inWindow(part);
            // Rectangles that only touch do not intersect: a board that starts exactly where the
            // carousel ends passes, and any real overlap fails.
            EXPECT_FALSE(r.intersects(inWindow(screen->adView())))
                << "over the carousel: " << r.top() << " above " << inWindow(screen->adView()).bottom();
            for (QWidget* b : below)
                EXPECT_FALSE(r.intersects(inWindow(b))) << "over the buttons below";
        }
    };
    // The position of a hidden board would prove nothing, so the board must really be on show
    // before it is measured.
    ASSERT_TRUE(screen->functionBoardView()->isVisible());
    clear(screen->functionBoardView(), {screen->bigHangUpBtn()});

    screen->functionBoardViewDidFinish();  // the keypad opens
    h.finishAnimations();
    ASSERT_TRUE(screen->numberBoardView()->isVisible());
    clear(screen->numberBoardView(), {screen->smallHangUpBtn(), screen->hideKeyBoardBtn()});
    screen->clickHangupBtn();
    AdListInfoCenter::deleteAllAdInfo();
}

TEST_F(CallScreenTest, NoAdsOrACallBackShowNoCarousel)
{
    settings::showHiddenFunction.setValue(true);
    AdListInfoCenter::deleteAllAdInfo();
    auto screen = direct();
    // A direct call without ads still has its carousel, and only the holder is hidden. That is
    // what lets ads appear later during the same call. A call-back has no carousel at all.
    ASSERT_TRUE(screen->adCarouselView());
    EXPECT_TRUE(screen->adView()->isHidden());
    screen->clickHangupBtn();
    h.advance(2000);
    h.settle();

    // The ads are stored before the call-back starts, so it is the kind of call, not an empty
    // list, that keeps the carousel away.
    storeAds({{QStringLiteral("000301"), 2}});
    settings::dialModeType.setValue(0);
    auto callBack = call(QStringLiteral("13800138000"));
    ASSERT_TRUE(callBack);
    EXPECT_FALSE(callBack->adCarouselView());
    EXPECT_TRUE(callBack->adView()->isHidden());
    AdListInfoCenter::deleteAllAdInfo();
}
