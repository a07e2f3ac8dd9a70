#pragma once

#include "app/shell/ScreenCatalogue.h"
#include "app/views/AdCarouselView.h"
#include "platform/Scheduler.h"
#include "screens/calling/call/CallInfoNode.h"
#include "screens/calling/call/FunctionBoardView.h"
#include "screens/calling/call/NumberBoardView.h"
#include "ui/ViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <thread>

namespace ui {
class Button;
class ImageView;
class Label;
class NavigationController;
} // namespace ui

// The call screen, laid over the whole window by the call starter from the moment a call
// starts until it ends. A call-back sends request type 8 and shows the server's answer; a
// direct call registers through CallManager if needed, is placed once the registration
// holds, shows its progress and duration, offers mute, loudspeaker, a DTMF keypad and the
// contact list, and hangs up. It writes one call record for each direct call when it ends
// and for each call-back the server accepts, and announces it with "CallRecordRefresh".
//
// Everything runs on the main thread: the bridge's notifications arrive on the engine's
// thread and are moved there. The end sequence runs once; the screen closes once.
class CallViewController final : public ui::ViewController,
                                 public FunctionBoardViewDelegate,
                                 public NumberBoardViewDelegate,
                                 public AdCarouselViewDelegate {
public:
    // The ad slot of the direct call's carousel and its display mode (pages scrolled on).
    static constexpr const char* kAdType = "000301";
    static constexpr int kAdShowType = 2;
    static constexpr qint64 kDetectRegIntervalMs = 200;
    // The registration wait gives up after this long with the failure texts.
    static constexpr qint64 kRegistrationWaitMs = 30000;
    static constexpr qint64 kCallingIntervalMs = 1000;
    static constexpr qint64 kFailurePauseMs = 1000;
    static constexpr qint64 kCallBackAcceptedCloseMs = 10000;
    static constexpr qint64 kCallBackRefusedCloseMs = 1000;
    static constexpr double kCallBackIndicatorSeconds = 3.5;

    CallViewController();
    ~CallViewController() override;

    // Keeps the request and starts its call: 0 call-back, 1 direct, anything else nothing.
    void startCall(const CallInfoNodePtr& info);

    // Button actions.
    void clickHangupBtn();
    void clickHideNumberBoard();
    // The single entry of the end sequence of a direct call.
    void hangupCall();

    // Notification handlers (on the main thread).
    void onRegisterFailed(const QVariantMap& info);
    void onCallRing(const QVariantMap& info);
    void onCallConnected(const QVariantMap& info);
    void onCallFailed(const QVariantMap& info);
    void receiveCallBackData(const QVariantMap& info);
    void headDataChanged(const QVariantMap& info);

    // FunctionBoardViewDelegate, NumberBoardViewDelegate
    void functionBoardViewDidFinish() override;
    void functionBoradViewClickFunctionAtIndex(int index) override;
    void numberBoardViewDidFinish(const QString& text) override;
    // The contact chooser reported back.
    void contactChooserDidFinish();
    // AdCarouselViewDelegate: the holder shows exactly while the carousel does.
    void AdCarouselViewDataChanged(AdCarouselView* carousel) override;

    // The number as dialled: the call starter's rules for a number of no contact.
    QString dealPhoneNumbe(const QString& number) const;
    // An 11-character number starting with "1" gets a "0" in front; others are unchanged.
    static QString checkNumber(const QString& number);
    // "mm:ss" below an hour, "hh:mm:ss" from then on.
    static QString durationText(int seconds);

    // The contacts button opens the chooser offered under callingLinks::contactChooserDuringCall;
    // after a call the dial pad's input is cleared through shellLinks::clearDialInput.

    // State, for the starter and for tests.
    CallInfoNodePtr callInfo() const { return callInfo_; }
    int callTimeCount() const { return callTimeCount_; }
    bool isEndingCall() const { return isEndingCall_; }
    bool beginEndCall() const { return beginEndCall_; }
    bool isClosed() const { return closed_; }
    bool hasRunningTimers() const;

    // Outlets.
    QWidget* callBackView() const { return callBackView_; }
    ui::Label* callBackName() const { return callBackName_; }
    ui::Label* callBackPhoneAttribute() const { return callBackPhoneAttribute_; }
    ui::Label* callBackCallTitle() const { return callBackCallTitle_; }
    ui::Label* callBackCallPhone() const { return callBackCallPhone_; }
    ui::Label* callBackCallSubTitle() const { return callBackCallSubTitle_; }
    QWidget* directCallView() const { return directCallView_; }
    ui::ImageView* headImage() const { return headImage_; }
    ui::Label* callNameLbl() const { return callNameLbl_; }
    ui::Label* callStateLbl() const { return callStateLbl_; }
    ui::Label* callTimeLbl() const { return callTimeLbl_; }
    ui::Label* callFailedDesLbl() const { return callFailedDesLbl_; }
    QWidget* midBoardView() const { return midBoardView_; }
    FunctionBoardView* functionBoardView() const { return functionBoardView_; }
    NumberBoardView* numberBoardView() const { return numberBoardView_; }
    ui::Button* bigHangUpBtn() const { return bigHangUpBtn_; }
    ui::Button* smallHangUpBtn() const { return smallHangUpBtn_; }
    ui::Button* hideKeyBoardBtn() const { return hideKeyBoardBtn_; }
    QWidget* adView() const { return adView_; }
    // The direct call's ad carousel (null for a call-back, and before the call starts).
    AdCarouselView* adCarouselView() const { return adCarouselView_; }
    ui::ViewController* showContactNav() const { return showContactNav_.get(); }

    void viewDidLoad() override;
    void bindLayout(ui::LayoutBindings& bindings) override;

private:
    void startCallBack();
    void startDirectCall();
    void continueAfterRegistration();
    void detectRegTick();
    void failAndEnd(const QString& state, const QString& description);
    void closeCallBackView();
    void closeScreen();
    void writeCallRecord();
    void showHeadImage(const QByteArray& bytes);
    void showAdCarousel();
    void detachBoards();
    void dismissContactChooser(bool animated);
    void cancelTimer(TimerId& id);
    void flipBoards(bool showKeypad);
    // Work for later that does nothing once the screen is gone.
    std::function<void()> guarded(std::function<void(CallViewController&)> fn);

    CallInfoNodePtr callInfo_;
    int callTimeCount_ = 0;
    bool isEndingCall_ = false;
    bool beginEndCall_ = false;
    bool connected_ = false;  // the far end answered
    bool placed_ = false;     // the call went out: from then on its own answers decide
    bool bNumberViewFlag_ = false;
    bool closed_ = false;
    bool remoteControl_ = false;
    bool handsetRequests_ = false;  // proximity on and idle timer off, to be undone
    TimerId detectRegTimer_ = 0;
    TimerId callingTimer_ = 0;
    TimerId backDismissTimer_ = 0;
    TimerId failurePause_ = 0;
    int registrationTicks_ = 0;
    QString preparedNumber_;
    std::thread registration_;
    std::shared_ptr<ui::ViewController> showContactNav_;

    QWidget* callBackView_ = nullptr;
    QWidget* callBackMidView_ = nullptr;
    QWidget* callBackCallView_ = nullptr;
    ui::Label* callBackName_ = nullptr;
    ui::Label* callBackPhoneAttribute_ = nullptr;
    ui::Label* callBackCallTitle_ = nullptr;
    ui::Label* callBackCallPhone_ = nullptr;
    ui::Label* callBackCallSubTitle_ = nullptr;
    QWidget* directCallView_ = nullptr;
    QWidget* directCallTopView_ = nullptr;
    ui::ImageView* headImage_ = nullptr;
    ui::Label* callNameLbl_ = nullptr;
    ui::Label* callStateLbl_ = nullptr;
    ui::Label* callTimeLbl_ = nullptr;
    QWidget* midBoardView_ = nullptr;
    FunctionBoardView* functionBoardView_ = nullptr;
    NumberBoardView* numberBoardView_ = nullptr;
    ui::Button* bigHangUpBtn_ = nullptr;
    ui::Button* smallHangUpBtn_ = nullptr;
    ui::Button* hideKeyBoardBtn_ = nullptr;
    ui::Label* callFailedDesLbl_ = nullptr;
    QWidget* adView_ = nullptr;
    QPointer<AdCarouselView> adCarouselView_;
};
