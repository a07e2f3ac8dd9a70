#pragma once

#include "platform/AlertPresenter.h"
#include "screens/calling/call/CallInfoNode.h"

#include <QList>
#include <QString>

#include <memory>

class CallViewController;
namespace ui {
class ActionSheet;
class Window;
}

// The call starter: every outgoing call passes through it. It refuses a call without a
// network, stops silently for a QQ subscriber who still has to bind a mobile number,
// normalises the number for the subscriber's country, finds the name to show, fixes the
// call type from the dial mode (or asks), and lays the call screen over the window. It
// also owns the flag that says a call screen is showing. Main thread only.
//
// This file and CallWrapper.cpp hold its decisions and include no view; what it shows (the
// call screen, the tip overlay, the call-type sheet) is in CallWrapperViews.cpp.
class CallWrapper final : public AlertDelegate {
public:
    // The tag of the daily direct-call tip on the window.
    static constexpr int kCallTipViewTag = 18999;

    static CallWrapper& shareCallWrapper();

    // Starts a call for the request. The caller may drop its reference at once; the number,
    // name, record id and type of the request are rewritten here.
    void initiatingCall(const CallInfoNodePtr& node);

    bool isCalling() const { return isCalling_; }
    void setIsCalling(bool on) { isCalling_ = on; }
    CallInfoNodePtr myCallInfoNode() const { return myCallInfoNode_; }
    void setMyCallInfoNode(const CallInfoNodePtr& node) { myCallInfoNode_ = node; }
    // The call screen last shown (null once it has closed).
    std::shared_ptr<CallViewController> callViewController() const { return callViewController_.lock(); }

    // Shows the call screen for the current request (the daily direct-call tip first).
    void showCallView();
    // Lays the daily direct-call tip over the window.
    void showCallTipView();
    // Asks call-back or direct.
    void showSetUpCallModel();
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet* sheet, int buttonIndex);
    // The tip overlay's button closed it: the call goes on.
    void dismissCustomPointView();
    // The no-network alert: nothing to do on its button.
    void alertClickedButtonAtIndex(int tag, int buttonIndex) override;

    // The display text of a number of no contact (also how the call screen prepares the
    // number it dials): digits only, a 12-digit "01…" (not "010") loses its leading 0, the
    // Chinese prefixes "86", "086" and "0086" go from numbers longer than 11 digits, and a
    // Chinese account's local fixed-line number gets the default area code in front.
    static QString dealZoneWithPhoneNumbe(const QString& number);

    // The call screen tells its presenter that it has closed; it is let go here.
    void callViewDidClose(CallViewController* screen);

    CallWrapper(const CallWrapper&) = delete;
    CallWrapper& operator=(const CallWrapper&) = delete;

private:
    CallWrapper();
    ~CallWrapper() override;

    static ui::Window* window();
    // Lays a new call screen over the window and starts the request's call on it; false
    // when there is no window.
    bool presentCallScreen(const CallInfoNodePtr& node);
    // The call type chosen on the sheet (0 call-back, 1 direct): the call goes on.
    void callTypeChosen(int buttonIndex);

    // The delegate of the views it shows (CallWrapperViews.cpp).
    struct Views;
    std::unique_ptr<Views> views_;

    bool isCalling_ = false;
    CallInfoNodePtr myCallInfoNode_;
    std::weak_ptr<CallViewController> callViewController_;
    // The call screens on the window; each is released when it closes.
    QList<std::shared_ptr<CallViewController>> shown_;
};
