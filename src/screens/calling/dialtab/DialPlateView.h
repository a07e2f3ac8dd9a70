#pragma once

#include "ui/LayoutLoader.h"
#include "ui/TypeName.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QString>

namespace ui {
class Button;
class GestureRecognizer;
class Label;
} // namespace ui

class DialPlateView;

// What the dial plate tells its owner. Every change of the number is a key code, a
// long-click (the number was cleared) or a pasted text.
class DialPlateViewDelegate : public ui::Referent {
public:
    virtual ~DialPlateViewDelegate() = default;
    // Codes 0-9 the digits, 10 the assistant key, 11 the balance key, 12 delete.
    virtual void dialPlateView(DialPlateView* plate, int key) = 0;
    virtual void dialPlateViewLongClicked(DialPlateView* plate) = 0;
    // A number pasted into the plate (kind 1); digits only.
    virtual void pasteCopyActionWithString(const QString& text, int actionType) = 0;
    // The desktop's Enter on the plate.
    virtual void dialPlateViewReturnPressed(DialPlateView* plate) { (void)plate; }
};

// The keypad of the dial tab: the digit keys, the assistant and delete keys, the balance key
// beside the number label, the label with its clear button, copy and paste of the number
// through the edit menu, and the key sound. Its controls come from the dial screen's layout,
// where a key's tag is 100 plus its code. The desktop's keyboard works on it while it has
// the focus: the digits, "*" and "#" press the keys at those places of a phone keypad (the
// assistant and delete keys), Backspace deletes, Shift+Backspace clears, Ctrl+C and Ctrl+V
// copy and paste, Enter calls.
class DialPlateView : public ui::View, public ui::LayoutOwner {
public:
    static constexpr int kKeyTagBase = 100;
    static constexpr int kAssistantKey = 10;
    static constexpr int kBalanceKey = 11;
    static constexpr int kDeleteKey = 12;
    static constexpr int kPasteAction = 1;

    explicit DialPlateView(QWidget* parent = nullptr);

    DialPlateViewDelegate* delegate() const { return delegate_; }
    void setDelegate(DialPlateViewDelegate* d) { delegate_ = d; }
    bool isInput() const { return isInput_; }

    ui::Label* phoneNumberLab() const { return phoneNumberLab_; }
    ui::Button* clearBtn() const { return clearBtn_; }
    ui::Button* deleteBtn() const { return deleteBtn_; }
    ui::Button* assistantBtn() const { return assistantBtn_; }
    ui::Button* balanceBtn() const { return balanceBtn_; }
    // The key of a code (0-12), or null when the plate has none.
    ui::Button* keyWithCode(int code) const;

    // Actions bound by the layout.
    void clickedKey(QWidget* key);
    void clearNumber(QWidget* control);
    void longclickedKey(ui::GestureRecognizer& recogniser);
    void longClickedToPaste(ui::GestureRecognizer& recogniser);
    void playDialSound(QWidget* key);

    // Called by the dial screen.
    void clearAllInput();   // clears and tells the delegate (as a long-click)
    void clearInputInfo();  // clears silently

    // Edit-menu actions.
    void copyNum();
    void pasteNumber();

    // Label styles.
    void showPlaceholder();
    void showInputStyle();

    // Only the digits, a mobile number's leading 0 and the Chinese country prefix removed.
    static QString dealWithPhoneNumber(const QString& text);
    // YES for a non-empty text of the digits 0-9 only.
    static bool isPhoneNum(const QString& text);

    // LayoutOwner
    void bindLayout(ui::LayoutBindings& bindings) override;
    QString layoutClassName() const override { return ui::typeName<DialPlateView>(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Presses a key as a tap does: the sound, then the key's action.
    void pressKey(int code);
    // The number's line as wide as its layout makes it, or, for the placeholder (longer than
    // that line), also over the place of the clear button, which is hidden then.
    void fitNumberLine(bool placeholder);

    ui::Weak<DialPlateViewDelegate> delegate_;
    bool isInput_ = false;
    double numberLineWidth_ = -1;  // the layout's width of the number's line
    ui::Label* phoneNumberLab_ = nullptr;
    ui::Button* numberKeyZeroBtn_ = nullptr;
    ui::Button* numberKeyOneBtn_ = nullptr;
    ui::Button* numberKeyTwoBtn_ = nullptr;
    ui::Button* numberKeyThreeBtn_ = nullptr;
    ui::Button* numberKeyFourBtn_ = nullptr;
    ui::Button* numberKeyFiveBtn_ = nullptr;
    ui::Button* numberKeySixBtn_ = nullptr;
    ui::Button* numberKeySevenBtn_ = nullptr;
    ui::Button* numberKeyEightBtn_ = nullptr;
    ui::Button* numberKeyNineBtn_ = nullptr;
    ui::Button* assistantBtn_ = nullptr;
    ui::Button* balanceBtn_ = nullptr;
    ui::Button* deleteBtn_ = nullptr;
    ui::Button* clearBtn_ = nullptr;
};
