/*
 * Handles taps on the call screen's function buttons. The layout's single action passes the
 * sender's tag to clickFunction, which switches mute and loudspeaker itself through CallManager
 * and hands keypad and contacts to the delegate. The two flags, the bridge and the button images
 * must change together, both on a tap and in reset.
 */
#include "screens/calling/call/FunctionBoardView.h"

#include "call/CallManager.h"
#include "ui/Button.h"
#include "ui/LayoutLoader.h"

UI_REGISTER_VIEW_CLASS(FunctionBoardView);

FunctionBoardView::FunctionBoardView(QWidget* parent) : View(parent) {}

void FunctionBoardView::bindLayout(ui::LayoutBindings& b)
{
    b.action(QStringLiteral("clickFunction"), [this](QWidget* sender) {
        // A sender that is not one of the toolkit's views has no tag to read and is ignored.
        if (ui::AbstractView* v = ui::viewOf(sender))
            clickFunction(v->tag());
    });
}

void FunctionBoardView::reset()
{
    bSilented_ = false;
    bLoudSpeaker_ = false;
    CallManager::shareInstance().sp_set_mute(false);
    CallManager::shareInstance().sp_set_handsfree(false);
    showState(Mute, false);
    showState(LoudSpeaker, false);
}

void FunctionBoardView::showState(int tag, bool down)
{
    // The two names differ in form: tag 1 gives "Call_Function_1_Down.png" when down, but
    // "Call_Function_1_Normal" without an ending.
    const QString name = down ? QStringLiteral("Call_Function_%1_Down.png").arg(tag)
                              : QStringLiteral("Call_Function_%1_Normal").arg(tag);
    for (QWidget* w : subviews())
        if (auto* button = dynamic_cast<ui::Button*>(w); button && button->tag() == tag)
            button->setImage(ui::Image::named(name), ui::StateNormal);
}

void FunctionBoardView::clickFunction(int tag)
{
    switch (tag) {
    case Mute:
        // The flag flips first, so the bridge and the image both receive the new state.
        bSilented_ = !bSilented_;
        CallManager::shareInstance().sp_set_mute(bSilented_);
        showState(Mute, bSilented_);
        break;
    case LoudSpeaker:
        bLoudSpeaker_ = !bLoudSpeaker_;
        showState(LoudSpeaker, bLoudSpeaker_);
        CallManager::shareInstance().sp_set_handsfree(bLoudSpeaker_);
        break;
    case Keypad:
        // The delegate is held weakly and may be null; the tap then does nothing.
        if (delegate_)
            delegate_->functionBoardViewDidFinish();
        break;
    case Contacts:
        if (delegate_)
            delegate_->functionBoradViewClickFunctionAtIndex(Contacts);
        break;
    default:
        break;
    }
}
