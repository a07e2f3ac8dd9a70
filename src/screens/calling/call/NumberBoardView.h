#pragma once

#include "ui/LayoutLoader.h"
#include "ui/TypeName.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

class NumberBoardViewDelegate : public ui::Referent {
public:
    virtual ~NumberBoardViewDelegate() = default;
    // The text of the key just pressed.
    virtual void numberBoardViewDidFinish(const QString& text) = 0;
};

// The call screen's DTMF keypad: twelve buttons from the call screen's layout, told apart
// by tag (1-9 the digits, 10 "*", 11 "0", 12 "#"). A key goes first to the delegate, then
// to the call as a DTMF digit. While it is open it has the keyboard: the digits, "*" and "#"
// typed press their keys (Backspace and the like go on to the call screen).
class NumberBoardView : public ui::View, public ui::LayoutOwner {
public:
    explicit NumberBoardView(QWidget* parent = nullptr);

    NumberBoardViewDelegate* delegate() const { return delegate_; }
    void setDelegate(NumberBoardViewDelegate* d) { delegate_ = d; }

    // The text of a key by its tag; empty for a tag that is no key.
    static QString keyText(int tag);
    // The action of every key.
    void clickKey(int tag);
    // The tag of the key a typed character presses; 0 for none.
    static int tagOfCharacter(QChar c);

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<NumberBoardView>(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    ui::Weak<NumberBoardViewDelegate> delegate_;
};
