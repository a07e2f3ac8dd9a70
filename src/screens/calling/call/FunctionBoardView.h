#pragma once

#include "ui/LayoutLoader.h"
#include "ui/TypeName.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

class FunctionBoardViewDelegate : public ui::Referent {
public:
    virtual ~FunctionBoardViewDelegate() = default;
    // The keypad button: open the keypad.
    virtual void functionBoardViewDidFinish() = 0;
    // Another function of the board (4: the contact list).
    virtual void functionBoradViewClickFunctionAtIndex(int index) = 0;
};

// The call screen's four in-call buttons, told apart by tag: 1 mute, 2 loudspeaker, 3 the
// keypad, 4 the contact list. Mute and loudspeaker go to the call bridge at once; the other
// two go to the delegate. Its buttons come from the call screen's layout.
class FunctionBoardView : public ui::View, public ui::LayoutOwner {
public:
    enum Function { Mute = 1, LoudSpeaker = 2, Keypad = 3, Contacts = 4 };

    explicit FunctionBoardView(QWidget* parent = nullptr);

    bool bSilented() const { return bSilented_; }
    bool bLoudSpeaker() const { return bLoudSpeaker_; }
    FunctionBoardViewDelegate* delegate() const { return delegate_; }
    void setDelegate(FunctionBoardViewDelegate* d) { delegate_ = d; }

    // Microphone on and loudspeaker off, both told to the call bridge.
    void reset();
    // The action of every button of the board.
    void clickFunction(int tag);

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<FunctionBoardView>(); }

private:
    void showState(int tag, bool down);

    bool bSilented_ = false;
    bool bLoudSpeaker_ = false;
    ui::Weak<FunctionBoardViewDelegate> delegate_;
};
