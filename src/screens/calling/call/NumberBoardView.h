#pragma once

#include "ui/LayoutLoader.h"
#include "ui/ViewBase.h"

class NumberBoardViewDelegate {
public:
    virtual ~NumberBoardViewDelegate() = default;
    // The text of the key just pressed.
    virtual void numberBoardViewDidFinish(const QString& text) = 0;
};

// The call screen's DTMF keypad: twelve buttons from the call screen's layout, told apart
// by tag (1-9 the digits, 10 "*", 11 "0", 12 "#"). A key goes first to the delegate, then
// to the call as a DTMF digit.
class NumberBoardView : public ui::View, public ui::LayoutOwner {
public:
    explicit NumberBoardView(QWidget* parent = nullptr);

    NumberBoardViewDelegate* delegate() const { return delegate_; }
    void setDelegate(NumberBoardViewDelegate* d) { delegate_ = d; }

    // The text of a key by its tag; empty for a tag that is no key.
    static QString keyText(int tag);
    // The action of every key.
    void clickKey(int tag);

    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return QStringLiteral("NumberBoardView"); }

private:
    NumberBoardViewDelegate* delegate_ = nullptr;
};
