/*
 * Carries one call from its start to the closing of its screen, as a call-back or a direct call by
 * the type in `callInfo_`. A call-back sends a web request, and the reply writes the record and
 * sets a timer that closes the view. A direct call registers on a thread of its own, polls on the
 * main thread until registered, places the call and then follows the bridge's notifications. Its
 * end runs through `hangupCall`, and both kinds finish in `closeScreen`. Three flags keep late
 * events out: `beginEndCall_` once an end is decided, `isEndingCall_` once the hang-up runs,
 * `closed_` once the screen is gone.
 */
#include "screens/calling/call/CallViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "call/CallManager.h"
#include "contact/ContactManager.h"
#include "contact/ContactRecordNode.h"
#include "core/NetPhoneServerController.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "platform/Clock.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/call/CallWrapper.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <QLoggingCategory>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcCallScreen, "pavo.callscreen")

namespace {

using Resources::localized;


// Reached through a catalogue link, so this screen needs no include of the one that owns the
// input. `hangupCall` and `closeScreen` share it, and `isEndingCall_` keeps it to one run per
// ending.
void clearDialInput()
{
    ScreenCatalogue::call(shellLinks::clearDialInput);
}

// Two digits: "00" for zero, "0%i" below 10, "%i" from 10.
QString twoDigits(int n)
{
    return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

// The notification names the call's events arrive under. They are matched as text, so a changed
// letter here would silently cut the screen off from that event.
const QString kCallRegisterFailed = QStringLiteral("callRegisterFailed");
const QString kCallRing = QStringLiteral("callRing");
const QString kCallConnect = QStringLiteral("callConnect");
const QString kCallFailed = QStringLiteral("callFailed");
// How a call that was connected ends when its connection is lost (the voice proxy gone, the
// network lost): its state and why, never the texts of a number that could not be reached.
const QString kConnectionLostState = QStringLiteral("通话结束");
const QString kConnectionLostText = QStringLiteral("通话连接已中断，请检查网络后重新拨打");
// The reasons that say the connection itself was lost: no voice any more (the engine's own
// time-out, or the proxy's "RTP timeout" cause), no answer to a request of the call, the
// server unreachable.
constexpr int kEndVoiceTimeout = 2;
// Not one of the lost-connection reasons: `onCallFailed` gives it a branch and a text of its own.
constexpr int kEndNoBalance = 3;
// Asked only about a call that had connected. Reason 408 then reads as a broken connection, while
// the same 408 before the connection shows the text that came with the event.
bool connectionLost(int reason)
{
    return reason == kEndVoiceTimeout || reason == 408 || reason == 530;
}

} // namespace

CallViewController::CallViewController() = default;

// Undoes whatever a screen that was not closed properly still holds. After `closeScreen` the
// timers are 0 and both handset flags are false, so those steps do nothing.
CallViewController::~CallViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    cancelTimer(detectRegTimer_);
    cancelTimer(callingTimer_);
    cancelTimer(backDismissTimer_);
    cancelTimer(failurePause_);
    // A `std::thread` destroyed while joinable terminates the program. The join can hold the
    // destroying thread until the registration step has returned.
    if (registration_.joinable())
        registration_.join();
    dismissContactChooser(false);
    detachBoards();
    // Still true only when a direct call started and neither `hangupCall` nor `closeScreen` has
    // taken the requests back.
    if (handsetRequests_) {
        HandsetServices::shared().setProximityMonitoringEnabled(false);
        HandsetServices::shared().setIdleTimerDisabled(false);
    }
    if (remoteControl_)
        HandsetServices::shared().endReceivingRemoteControlEvents();
}

// Wraps work for a timer or another thread so that it does nothing once the screen has been
// destroyed. The weak pointer exists only while a `shared_ptr` owns the screen, so a callback made
// in the constructor would never run.
std::function<void()> CallViewController::guarded(std::function<void(CallViewController&)> fn)
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    return [weak, fn = std::move(fn)] {
        // The locked pointer is held while `fn` runs, so work that closes the screen cannot
        // destroy it halfway through.
        if (const auto self = weak.lock())
            fn(static_cast<CallViewController&>(*self));
    };
}

// Takes the id by reference and zeroes it, which makes a second cancel harmless. Everywhere in
// this class 0 means that no timer is pending.
void CallViewController::cancelTimer(TimerId& id)
{
    if (id != 0)
        Scheduler::shared().cancel(id);
    id = 0;
}

// Holds true only because the one-shot callbacks zero their own id when they fire. The
// registration thread is not counted.
bool CallViewController::hasRunningTimers() const
{
    return detectRegTimer_ != 0 || callingTimer_ != 0 || backDismissTimer_ != 0 || failurePause_ != 0;
}

// The names must match those in the layout. `viewDidLoad` and `startCall` take a null
// `callBackView_` as the sign that the layout did not load.
void CallViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet(QStringLiteral("callBackView"), callBackView_);
    b.outlet(QStringLiteral("callBackMidView"), callBackMidView_);
    b.outlet(QStringLiteral("callBackCallView"), callBackCallView_);
    b.outlet(QStringLiteral("callBackName"), callBackName_);
    b.outlet(QStringLiteral("callBackPhoneAttribute"), callBackPhoneAttribute_);
    b.outlet(QStringLiteral("callBackCallTitle"), callBackCallTitle_);
    b.outlet(QStringLiteral("callBackCallPhone"), callBackCallPhone_);
    b.outlet(QStringLiteral("callBackCallSubTitle"), callBackCallSubTitle_);
    b.outlet(QStringLiteral("directCallView"), directCallView_);
    b.outlet(QStringLiteral("directCallTopView"), directCallTopView_);
    b.outlet(QStringLiteral("headImage"), headImage_);
    b.outlet(QStringLiteral("callNameLbl"), callNameLbl_);
    b.outlet(QStringLiteral("callStateLbl"), callStateLbl_);
    b.outlet(QStringLiteral("callTimeLbl"), callTimeLbl_);
    b.outlet(QStringLiteral("midBoardView"), midBoardView_);
    b.outlet(QStringLiteral("functionBoardView"), functionBoardView_);
    b.outlet(QStringLiteral("numberBoardView"), numberBoardView_);
    b.outlet(QStringLiteral("bigHangUpBtn"), bigHangUpBtn_);
    b.outlet(QStringLiteral("smallHangUpBtn"), smallHangUpBtn_);
    b.outlet(QStringLiteral("hideKeyBoardBtn"), hideKeyBoardBtn_);
    b.outlet(QStringLiteral("callFailedDesLbl"), callFailedDesLbl_);
    b.outlet(QStringLiteral("adView"), adView_);
    b.action(QStringLiteral("clickHangupBtn"), [this](QWidget*) { clickHangupBtn(); });
    b.action(QStringLiteral("clickHideNumberBoard"), [this](QWidget*) { clickHideNumberBoard(); });
}

void CallViewController::viewDidLoad()
{
    // The bridge posts on the engine's event thread, the contact engine on its queue: each
    // handler moves its work to the main thread, where it finds the screen or nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The weak pointer is locked inside the main-thread task, not on the posting thread. Locked
    // there, it could become the last owner and destroy the widgets off the main thread.
    // `userInfo` is copied into the task because the task may run after the notification has been
    // delivered.
    auto observe = [this, weak](const QString& name, void (CallViewController::*handler)(const QVariantMap&)) {
        NotificationCenter::defaultCenter().addObserver(this, name, [weak, handler](const Notification& n) {
            Scheduler::shared().runOnMain([weak, handler, info = n.userInfo] {
                if (const auto self = weak.lock())
                    (static_cast<CallViewController&>(*self).*handler)(info);
            });
        });
    };
    observe(kCallRegisterFailed, &CallViewController::onRegisterFailed);
    observe(kCallRing, &CallViewController::onCallRing);
    observe(kCallConnect, &CallViewController::onCallConnected);
    observe(kCallFailed, &CallViewController::onCallFailed);
    observe(notificationNames::callFinish, &CallViewController::receiveCallBackData);
    observe(notificationNames::contactHeadChanged, &CallViewController::headDataChanged);
    callTimeCount_ = 0;
    isEndingCall_ = false;

    // The observers stay registered on this path, but `startCall` stops on the same test, so no
    // call begins on a screen without its widgets.
    if (!callBackView_)
        return;  // the layout failed to load (logged by the loader)
    for (ui::Label* l : {callBackName_, callBackPhoneAttribute_})
        l->setText(QStringLiteral(""));
    for (ui::Label* l : {callNameLbl_, callStateLbl_, callTimeLbl_, callFailedDesLbl_})
        l->setText(QStringLiteral(""));
    for (QWidget* board : {static_cast<QWidget*>(functionBoardView_), static_cast<QWidget*>(numberBoardView_)})
        if (ui::AbstractView* v = ui::viewOf(board))
            v->setBackgroundColor(Qt::transparent);
    // From here the boards call back into this screen, until `detachBoards` clears both delegates
    // at the call's end.
    functionBoardView_->setDelegate(this);
    numberBoardView_->setDelegate(this);
    // Esc puts the open keypad away, as its hide button does.
    ui::closeOnBack(numberBoardView_, [this] { clickHideNumberBoard(); });
    functionBoardView_->reset();
    functionBoardView_->setHidden(false);
    bigHangUpBtn_->setHidden(false);
    numberBoardView_->setHidden(true);
    smallHangUpBtn_->setHidden(true);
    hideKeyBoardBtn_->setHidden(true);
    // The direct call puts its carousel in; until then the holder stays hidden.
    adView_->setHidden(true);
}

// Needs the view loaded first. Without info or a layout nothing starts, and neither does a call of
// a type other than the two handled here.
void CallViewController::startCall(const CallInfoNodePtr& info)
{
    callInfo_ = info;
    if (!info || !view() || !callBackView_)
        return;
    // The flag pairs each begin with one end: a repeated start does not begin twice, and
    // `closeScreen` or the destructor ends it once.
    if (!remoteControl_) {
        HandsetServices::shared().beginReceivingRemoteControlEvents();
        remoteControl_ = true;
    }
    if (info->calltype() == CallInfoNode::CallBack)
        startCallBack();
    else if (info->calltype() == CallInfoNode::DirectCall)
        startDirectCall();
}

// Empty or undecodable bytes leave the picture already shown in place.
void CallViewController::showHeadImage(const QByteArray& bytes)
{
    QPixmap pixmap;
    if (bytes.isEmpty() || !pixmap.loadFromData(bytes))
        return;
    headImage_->setImage(ui::Image(pixmap));
}

// ---- call-back ----

void CallViewController::startCallBack()
{
    callBackView_->setHidden(false);
    directCallView_->setHidden(true);
    const QString countryCode = settings::currentCountryCode.value();
    callBackName_->setText(callInfo_->calleeName());
    QString region = ContactManager::shareInstance().phoneAttributionWithPhoneNumber(callInfo_->calleePhone(), countryCode);
    // A number whose region is not known gets a fixed text, so the line is not left blank.
    if (region.isEmpty())
        region = localized("contact_detail_unknow_att");
    callBackPhoneAttribute_->setText(region);
    callBackCallTitle_->setText(localized("call_state_calltitle"));
    // The subscriber's own number, not the one being called.
    callBackCallPhone_->setText(settings::mobile.value());
    callBackCallSubTitle_->setText(localized("call_state_callsubtitle"));
    if (callInfo_->calleeRecordID() != CallInfoNode::kNoContactID)
        showHeadImage(ContactManager::shareInstance().contactHeadWithContactID(callInfo_->calleeRecordID()));

    // Nothing waits here: the answer comes back as the `callFinish` notification and is handled in
    // `receiveCallBackData`.
    WebServerController::sharedInstance().requestHttpServer(
        0, 8,
        {{QStringLiteral("data"), NetPhoneServerController::requestData({{"callee", dealPhoneNumbe(callInfo_->calleePhone())}})}});
}

// Replies are ignored after the close and on a direct call, since the notification is not
// addressed to one screen.
void CallViewController::receiveCallBackData(const QVariantMap& info)
{
    if (closed_ || !callInfo_ || callInfo_->calltype() != CallInfoNode::CallBack)
        return;
    // A further reply replaces the pending close, so one timer at most is left running.
    cancelTimer(backDismissTimer_);
    // Only an explicit result 0 is an acceptance; a reply without one is a refusal.
    if (ReplyValue::resultIs(info, 0)) {
        const QString reason = ReplyValue::text(info.value(QStringLiteral("reason")));
        ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(view(), true, reason, true);
        // Written at acceptance because closing this view writes none, so a refused call-back
        // leaves no record. The clock has not run, which gives the record a duration of 0.
        writeCallRecord();
        hud->showSuccess(reason, kCallBackIndicatorSeconds, ui::ProgressHUD::Stay::Named);
        backDismissTimer_ = Scheduler::shared().after(kCallBackAcceptedCloseMs, guarded([](CallViewController& s) {
            // The timer has already fired, so its id is cleared before the close; otherwise
            // `cancelTimer` would be handed a spent id.
            s.backDismissTimer_ = 0;
            s.closeCallBackView();
        }));
    } else {
        backDismissTimer_ = Scheduler::shared().after(kCallBackRefusedCloseMs, guarded([](CallViewController& s) {
            s.backDismissTimer_ = 0;
            s.closeCallBackView();
        }));
    }
}

// Reached from the close timer and from the view's button. The cancel matters for the button,
// which can come while the timer is still pending.
void CallViewController::closeCallBackView()
{
    cancelTimer(backDismissTimer_);
    closeScreen();
}

// ---- direct call ----

void CallViewController::startDirectCall()
{
    // To be run once per screen: `registration_` is joined only in the destructor, and assigning
    // to a thread that is still joinable terminates the program.
    HandsetServices::shared().setProximityMonitoringEnabled(true);
    HandsetServices::shared().setIdleTimerDisabled(true);
    // Remembers that both requests were made, so that the ending gives back only what this screen
    // asked for.
    handsetRequests_ = true;
    callNameLbl_->setText(callInfo_->calleeName());
    callStateLbl_->setText(localized("call_state_startcall"));
    callBackView_->setHidden(true);
    directCallView_->setHidden(false);
    if (callInfo_->calleeRecordID() != CallInfoNode::kNoContactID)
        showHeadImage(ContactManager::shareInstance().contactHeadWithContactID(callInfo_->calleeRecordID()));
    showAdCarousel();

    // The registration step runs on a thread of its own; it touches only the settings
    // store and the bridge, then hands over to the main thread.
    registration_ = std::thread([continuation = guarded([](CallViewController& s) { s.continueAfterRegistration(); })] {
        CallManager& cm = CallManager::shareInstance();
        // An existing registration is reused, and control goes straight to the hand-over below.
        if (!cm.sp_is_registered()) {
            cm.setServer_addr(QStringLiteral("%1:%2").arg(settings::directCallVoip.value(), settings::directCallPort.value()));
            cm.setUserId(settings::accountId.value());
            cm.setUserPwd(pavo_md5::shareUtility().md5(settings::accountPassword.value()));
            cm.setUserDisplay(QStringLiteral(""));
            cm.setBRegisterFlag(1);
            // Takes no arguments, so the server address, the account and the password must have
            // been set on the bridge before it.
            cm.sp_register_login();
        }
        // Handed over whether or not the registration is complete; `detectRegTick` does the
        // waiting.
        Scheduler::shared().runOnMain(continuation);
    });
}

void CallViewController::showAdCarousel()
{
    // One carousel per screen: a second call finds the first and leaves it alone.
    if (adCarouselView_ || !adView_)
        return;
    auto* carousel = new AdCarouselView(QString::fromLatin1(kAdType), QRectF(0, 0, style::windowWidth, 60), kAdShowType, this);
    adCarouselView_ = carousel;
    if (ui::AbstractView* holder = ui::viewOf(adView_))
        holder->addSubview(carousel);
    else
        carousel->setParent(adView_);
    // The holder follows the carousel's own visibility, now and again in
    // `AdCarouselViewDataChanged`, so a carousel without something to show leaves no empty strip.
    adView_->setHidden(carousel->isHidden());
}

void CallViewController::AdCarouselViewDataChanged(AdCarouselView* carousel)
{
    if (adView_ && carousel == adCarouselView_)
        adView_->setHidden(carousel->isHidden());
}

// Back on the main thread, where the hang-up may have come first.
void CallViewController::continueAfterRegistration()
{
    if (isEndingCall_ || beginEndCall_ || closed_)
        return;  // hung up during the registration step: no call is placed
    // Worked out once, before the polling, so changes to the settings during the wait do not alter
    // the number dialled.
    preparedNumber_ = checkNumber(dealPhoneNumbe(callInfo_->calleePhone()));
    registrationTicks_ = 0;
    detectRegTimer_ = Scheduler::shared().every(kDetectRegIntervalMs, guarded([](CallViewController& s) { s.detectRegTick(); }));
}

void CallViewController::detectRegTick()
{
    // A tick that was already queued when the timer was cancelled stops here, so it cannot place a
    // second call.
    if (detectRegTimer_ == 0)
        return;
    CallManager& cm = CallManager::shareInstance();
    // Elapsed time is counted in ticks: the nth unregistered tick stands for n times
    // `kDetectRegIntervalMs`, and the wait ends when that reaches `kRegistrationWaitMs`.
    if (!cm.sp_is_registered()) {
        // A registration that never completes (and is never refused) ends the wait.
        if (++registrationTicks_ * kDetectRegIntervalMs >= kRegistrationWaitMs) {
            cancelTimer(detectRegTimer_);
            qCWarning(lcCallScreen) << "the registration did not complete in" << kRegistrationWaitMs / 1000 << "s";
            failAndEnd(localized("call_state_failed"), QStringLiteral("注册失败"));
        }
        return;
    }
    // The polling stops before the call goes out, so one registration places one call.
    cancelTimer(detectRegTimer_);
    // A "+" can only come from the stored area code.
    QString number = preparedNumber_;
    // For example "+8613800138000" is dialled as "008613800138000".
    number.replace(QLatin1Char('+'), QLatin1String("00"));
    // From here on `onRegisterFailed` only logs and no longer ends the call.
    placed_ = true;
    cm.sp_call_phone(number);
}

void CallViewController::onCallRing(const QVariantMap&)
{
    // The ring tone belongs to the call bridge; nothing changes here.
}

void CallViewController::onCallConnected(const QVariantMap&)
{
    // A connection reported after the hang-up was decided starts no clock.
    if (beginEndCall_ || isEndingCall_ || closed_ || callingTimer_ != 0 || !callInfo_
        || callInfo_->calltype() != CallInfoNode::DirectCall)
        return;
    // A connected call was placed: the registration wait is over.
    cancelTimer(detectRegTimer_);
    // Stays true to the end of the screen, and decides whether `onCallFailed` may speak of a lost
    // connection.
    connected_ = true;
    callStateLbl_->setText(localized("call_state_calling"));
    // A second connect event is turned away above while this timer runs, so the clock is not
    // doubled. The count of ticks is read as seconds by `durationText` and by the call record.
    callingTimer_ = Scheduler::shared().every(kCallingIntervalMs, guarded([](CallViewController& s) {
        ++s.callTimeCount_;
        s.callTimeLbl_->setText(durationText(s.callTimeCount_));
    }));
}

// Hours appear from 3600 seconds on: 3599 gives "59:59", while 3725 leaves 125 after the hour, so
// 2 minutes and 5 seconds, and gives "01:02:05".
QString CallViewController::durationText(int seconds)
{
    const int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(twoDigits(m), twoDigits(s));
    return QStringLiteral("%1:%2:%3").arg(twoDigits(h), twoDigits(m), twoDigits(s));
}

void CallViewController::onRegisterFailed(const QVariantMap& info)
{
    // Only the registration that a call waits for decides it. Once the call went out, a
    // registration that fails (a refresh, with the registrar unreachable for a while) says
    // nothing about the call: it goes on.
    if (placed_ || connected_) {
        qCInfo(lcCallScreen) << "registration failed during the call (" << info.value(QStringLiteral("reason")).toInt()
                             << "); the call goes on";
        return;
    }
    // The call had not gone out, so there is nothing to keep: the wait ends with the event's own
    // text.
    failAndEnd(localized("call_state_failed"), info.value(QStringLiteral("desc")).toString());
}

// Picks the texts by reason, and the order counts: reason 1 is taken first, connected or not, and
// a lost connection needs `connected_`. A missing or unreadable reason becomes 0 and falls to the
// last branch, which shows the event's "desc".
void CallViewController::onCallFailed(const QVariantMap& info)
{
    const int reason = info.value(QStringLiteral("reason")).toInt();
    if (reason == 1)
        failAndEnd(QStringLiteral("通话结束"), QStringLiteral("您拨打的用户已关断！"));
    else if (connected_ && connectionLost(reason))
        failAndEnd(kConnectionLostState, kConnectionLostText);
    else if (reason == kEndNoBalance)
        // The proxy ended the call for want of balance: the bridge's text for that reason
        // (its own text for the end's code is the one of a number never reached).
        failAndEnd(localized("call_state_failed"), CallManager::errMsgWithErrorCode(402));
    else
        failAndEnd(localized("call_state_failed"), info.value(QStringLiteral("desc")).toString());
}

// Shows why the call ended, then hangs up after a pause that leaves the texts readable. Ignored on
// a call-back, and once the hang-up is running.
void CallViewController::failAndEnd(const QString& state, const QString& description)
{
    if (closed_ || isEndingCall_ || !callInfo_ || callInfo_->calltype() != CallInfoNode::DirectCall)
        return;
    // Set before the test of `beginEndCall_`, so a later failure during the pause replaces the
    // texts without restarting the pause.
    callStateLbl_->setText(state);
    callFailedDesLbl_->setText(description);
    detachBoards();
    // The call is over: the clock (and the record's duration) stops here, not a second later.
    cancelTimer(callingTimer_);
    // One pause and one end, however many failures arrive.
    if (beginEndCall_)
        return;
    // Also stops a registration step still under way from placing the call, and a late connection
    // from starting the clock.
    beginEndCall_ = true;
    failurePause_ = Scheduler::shared().after(kFailurePauseMs, guarded([](CallViewController& s) {
        s.failurePause_ = 0;
        s.hangupCall();
    }));
}

void CallViewController::clickHangupBtn()
{
    // The call-back view's own button only closes it: its record was written when the
    // server accepted, and there is no call to end.
    if (callInfo_ && callInfo_->calltype() == CallInfoNode::CallBack) {
        // This button may be pressed before the reply; closing then leaves no record, and
        // `closed_` makes the screen ignore the reply when it comes.
        closeCallBackView();
        return;
    }
    detachBoards();
    // The subscriber's own hang-up has no pause. Pressed during a failure's pause, it ends the
    // call at once, and `hangupCall` cancels the pending timer.
    beginEndCall_ = true;
    hangupCall();
}

// The single way out of a direct call, for the button and for a failure. It stops the timers, ends
// the call, writes the record and closes the screen, in that order.
void CallViewController::hangupCall()
{
    detachBoards();
    if (isEndingCall_ || closed_)
        return;
    // Set before the rest so that events caused by the hang-up itself are ignored, and so that
    // `closeScreen` does not clear the dial input a second time.
    isEndingCall_ = true;
    cancelTimer(detectRegTimer_);
    cancelTimer(callingTimer_);
    cancelTimer(failurePause_);
    dismissContactChooser(false);

    CallManager& cm = CallManager::shareInstance();
    cm.sp_hangup_call();
    // Waits for the ring tone to be off before going on, so it does not sound over the end tone
    // played below.
    Scheduler::shared().runOnMainAndWait([&cm] { cm.openOrCloseRing(false); });

    // The clock was stopped above, so the duration is final. A call that did not connect is
    // recorded too, with 0 seconds.
    writeCallRecord();

    HandsetServices::shared().setProximityMonitoringEnabled(false);
    HandsetServices::shared().setIdleTimerDisabled(false);
    handsetRequests_ = false;
    CallWrapper::shareCallWrapper().setIsCalling(false);
    clearDialInput();

    PublicFunction::playBigResourceSound(QStringLiteral("CallEnded"), QStringLiteral("mp3"), 0, false, 1.0);

    // Kept in a local: after `closeScreen` the wrapper has been told that the screen is done, and
    // no member is touched any more.
    ui::Window* main = ui::Window::mainWindow();
    closeScreen();
    if (main && !main->isKeyWindow())
        main->makeKeyAndVisible();
}

// The last step of both kinds of call. It repeats what `hangupCall` may have done already, because
// a call-back comes here directly; the flags and zeroed ids make the repetition harmless.
void CallViewController::closeScreen()
{
    if (closed_)
        return;
    // Set first, so that a notification or callback set off by the steps below finds the screen
    // closed.
    closed_ = true;
    cancelTimer(detectRegTimer_);
    cancelTimer(callingTimer_);
    cancelTimer(backDismissTimer_);
    cancelTimer(failurePause_);
    dismissContactChooser(false);
    detachBoards();
    // The carousel may still report new data, which must not reach a screen that is closed.
    if (adCarouselView_)
        adCarouselView_->setDelegate(nullptr);
    if (handsetRequests_) {
        HandsetServices::shared().setProximityMonitoringEnabled(false);
        HandsetServices::shared().setIdleTimerDisabled(false);
        handsetRequests_ = false;
    }
    if (remoteControl_) {
        HandsetServices::shared().endReceivingRemoteControlEvents();
        remoteControl_ = false;
    }
    CallWrapper::shareCallWrapper().setIsCalling(false);
    if (!isEndingCall_)
        clearDialInput();
    if (ui::AbstractView* v = ui::viewOf(view()))
        v->removeFromSuperview();
    // Kept last, since the wrapper may react by letting this screen go.
    CallWrapper::shareCallWrapper().callViewDidClose(this);
}

// Needs `callInfo_`. Called on a call-back's acceptance and on a direct call's hang-up, after the
// clock has stopped.
void CallViewController::writeCallRecord()
{
    ContactRecordNode record;
    record.setContactID(callInfo_->calleeRecordID());
    record.setPhoneNum(
        ContactManager::deleteCountryCodeFromPhoneNumber(callInfo_->calleePhone(), settings::currentCountryCode.value()));
    record.setRecordTotalTime(callTimeCount_);
    // The date is the start of the talk, not its end: with a count of 90 at 12:01:30 the record
    // says 12:00:00.
    record.dateStringFromDate(Clock::shared().now().addSecs(-callTimeCount_));
    record.setRecordType(callInfo_->calltype());
    RecordEngine& records = ContactManager::shareInstance().myRecordEngine();
    // A failed write is logged and posts nothing, but the call's ending goes on.
    if (!records.insertOneRecord(&record)) {
        qCWarning(lcCallScreen) << "the call record could not be written";
        return;
    }
    // The refresh carries the list's first entry as the record engine returns it, not the local
    // `record`, which goes away with this method.
    const QList<ContactRecordNodePtr> all = records.allRecord();
    if (all.isEmpty() || !all.first())
        return;
    NotificationCenter::defaultCenter().post(notificationNames::callRecordRefresh, nullptr,
                                             {{QStringLiteral("Record"), QVariant::fromValue(all.first())}});
}

// Cuts the boards' calls back to this screen. Several steps of the ending call it, and repeating
// it changes nothing.
void CallViewController::detachBoards()
{
    if (functionBoardView_)
        functionBoardView_->setDelegate(nullptr);
    if (numberBoardView_)
        numberBoardView_->setDelegate(nullptr);
}

// ---- keypad, function board, contacts ----

void CallViewController::functionBoardViewDidFinish()
{
    bigHangUpBtn_->setHidden(true);
    hideKeyBoardBtn_->setHidden(false);
    smallHangUpBtn_->setHidden(false);
    flipBoards(true);
    // Makes the first key after each opening replace the name, where later keys are appended.
    bNumberViewFlag_ = true;
}

void CallViewController::clickHideNumberBoard()
{
    bigHangUpBtn_->setHidden(false);
    hideKeyBoardBtn_->setHidden(true);
    smallHangUpBtn_->setHidden(true);
    flipBoards(false);
    // The keys typed were shown in the name's label, so the name has to be put back.
    if (callInfo_)
        callNameLbl_->setText(callInfo_->calleeName());
}

void CallViewController::flipBoards(bool showKeypad)
{
    // A flip from the right: the board folds to its edge, the other face unfolds. The
    // boards change at once; the animation shows the change.
    constexpr double half = 0.35 / 2;
    // The fold's completion can run after the view has been destroyed; the guarded pointer is then
    // null and the unfold is skipped.
    QPointer<QWidget> mid = midBoardView_;
    const QVariantList fold{QVariant::fromValue(ui::Transform::identity()), QVariant::fromValue(ui::Transform::scale(0.02, 1))};
    ui::Animator::keyframes(midBoardView_, ui::AbstractView::Property::Transform, fold, half, [mid](bool) {
        if (!mid)
            return;
        const QVariantList unfold{QVariant::fromValue(ui::Transform::scale(0.02, 1)),
                                  QVariant::fromValue(ui::Transform::identity())};
        ui::Animator::keyframes(mid, ui::AbstractView::Property::Transform, unfold, half, {}, {},
                                QStringLiteral("View Flip"));
    }, {}, QStringLiteral("View Flip"));
    functionBoardView_->setHidden(showKeypad);
    numberBoardView_->setHidden(!showKeypad);
    // The open keypad takes the digits typed on the keyboard.
    if (showKeypad)
        numberBoardView_->setFocus(Qt::OtherFocusReason);
}

// With the keypad just opened, the keys 1 and 2 first clear the name and then show "1" and "12".
// Opening it again starts from an empty label.
void CallViewController::numberBoardViewDidFinish(const QString& key)
{
    if (bNumberViewFlag_) {
        callNameLbl_->setText(QStringLiteral(""));
        bNumberViewFlag_ = false;
    }
    callNameLbl_->setText(QStringLiteral("%1%2").arg(callNameLbl_->text(), key));
}

void CallViewController::functionBoradViewClickFunctionAtIndex(int index)
{
    // The board's other buttons are not handled here. While a chooser is open `showContactNav_` is
    // set, so a second tap does not stack another.
    if (index != FunctionBoardView::Contacts || isEndingCall_ || showContactNav_)
        return;
    // The chooser comes through a link that may have nothing behind it; the button then does no
    // more than log.
    const auto makeChooser = ScreenCatalogue::linked(callingLinks::contactChooserDuringCall);
    if (!makeChooser) {
        qCInfo(lcCallScreen) << "no contact chooser in this build";
        return;
    }
    std::shared_ptr<ui::ViewController> chooser =
        makeChooser(guarded([](CallViewController& s) { s.contactChooserDidFinish(); }));
    if (!chooser)
        return;
    auto nav = std::make_shared<CustomNavigationController>(chooser);
    nav->navigationBar()->setTintColor(style::cellBackground.color());
    nav->navigationBar()->setBarTintColor(style::accent.color());
    showContactNav_ = nav;
    presentViewController(nav, true);
}

// Once an end is decided the chooser is left alone here: `hangupCall` takes it down itself,
// without animation.
void CallViewController::contactChooserDidFinish()
{
    // The chosen contact is not used: the chooser only lets the subscriber look.
    if (!beginEndCall_)
        dismissContactChooser(true);
}

void CallViewController::dismissContactChooser(bool animated)
{
    if (!showContactNav_)
        return;
    // Dismisses only the chooser's own controller, so something else presented meanwhile stays.
    // The reset below lets the button open a chooser again.
    if (presentedViewController() == showContactNav_.get())
        dismissViewController(animated);
    showContactNav_.reset();
}

void CallViewController::headDataChanged(const QVariantMap& info)
{
    if (!callInfo_ || !headImage_)
        return;
    // Compared as text, so the id may arrive as a number or as a string. Changes to other contacts
    // are ignored.
    if (info.value(QStringLiteral("ContactID")).toString() != QString::number(callInfo_->calleeRecordID()))
        return;
    const QVariant image = info.value(QStringLiteral("Image"));
    // The picture may come ready-made or as encoded bytes. The type test keeps bytes on the
    // decoding path, even if a conversion to a pixmap were on offer.
    if (image.canConvert<QPixmap>() && image.typeId() != QMetaType::QByteArray)
        headImage_->setImage(ui::Image(image.value<QPixmap>()));
    else
        showHeadImage(image.toByteArray());
}

// ---- numbers ----

QString CallViewController::dealPhoneNumbe(const QString& number) const
{
    return CallWrapper::dealZoneWithPhoneNumbe(number);
}

// Puts a "0" before a number of exactly 11 characters that starts with "1": "13800138000" becomes
// "013800138000". One with a country code in front, such as "+8613800138000", is longer and passes
// unchanged.
QString CallViewController::checkNumber(const QString& number)
{
    if (number.size() == 11 && number.startsWith(QLatin1Char('1')))
        return QStringLiteral("0") + number;
    return number;
}
