/*
 * Keeps the number typed on the dial tab's keypad and reports each change to the delegate. The
 * label itself holds the number, and isInput_ tells whether its text is a number or the
 * placeholder hint, so both must change together. Taps come in through the actions bound in
 * bindLayout; keyboard digits are turned into presses of the same buttons and take the same path.
 * The label is updated before the delegate is called, so the delegate can read the new number from
 * it.
 */
#include "screens/calling/dialtab/DialPlateView.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Gesture.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>

using namespace ui;

UI_REGISTER_VIEW_CLASS(DialPlateView);

namespace {
const QColor kPlaceholderColour = rgb(156, 156, 156);
} // namespace

DialPlateView::DialPlateView(QWidget* parent) : View(parent)
{
    // The desktop's keys reach the plate once it has the focus (the dial screen gives it).
    setFocusPolicy(Qt::StrongFocus);
}

// The names must match those in the layout. Outlets start as null, which is why the methods test
// the label and the clear button before using them.
void DialPlateView::bindLayout(LayoutBindings& b)
{
    b.outlet("phoneNumberLab", phoneNumberLab_);
    b.outlet("numberKeyZeroBtn", numberKeyZeroBtn_);
    b.outlet("numberKeyOneBtn", numberKeyOneBtn_);
    b.outlet("numberKeyTwoBtn", numberKeyTwoBtn_);
    b.outlet("numberKeyThreeBtn", numberKeyThreeBtn_);
    b.outlet("numberKeyFourBtn", numberKeyFourBtn_);
    b.outlet("numberKeyFiveBtn", numberKeyFiveBtn_);
    b.outlet("numberKeySixBtn", numberKeySixBtn_);
    b.outlet("numberKeySevenBtn", numberKeySevenBtn_);
    b.outlet("numberKeyEightBtn", numberKeyEightBtn_);
    b.outlet("numberKeyNineBtn", numberKeyNineBtn_);
    b.outlet("assistantBtn", assistantBtn_);
    b.outlet("balanceBtn", balanceBtn_);
    b.outlet("deleteBtn", deleteBtn_);
    b.outlet("clearBtn", clearBtn_);
    b.action("clickedKey", [this](QWidget* sender) { clickedKey(sender); });
    b.action("clearNumber", [this](QWidget* sender) { clearNumber(sender); });
    b.action("playDialSound", [this](QWidget* sender) { playDialSound(sender); });
    b.gestureAction("longclickedKey", [this](GestureRecognizer& g) { longclickedKey(g); });
    b.gestureAction("longClickedToPaste", [this](GestureRecognizer& g) { longClickedToPaste(g); });
}

// A negative code would turn into a tag below the key range and could find some other view. Code
// 12 looks for tag 112, and a view with that tag that is no button gives null.
Button* DialPlateView::keyWithCode(int code) const
{
    if (code < 0)
        return nullptr;
    return dynamic_cast<Button*>(viewWithTag(kKeyTagBase + code));
}

void DialPlateView::fitNumberLine(bool placeholder)
{
    if (!phoneNumberLab_ || !clearBtn_)
        return;
    QRectF frame = phoneNumberLab_->frame();
    // The first call records the width before anything here has changed it; later calls may find
    // the widened frame and must not measure again.
    if (numberLineWidth_ < 0)
        numberLineWidth_ = frame.width();
    // With the label at x 20, a layout width of 200 and the clear button ending at 260, the
    // placeholder gets 240 and a number gets 200 again.
    frame.setWidth(placeholder ? std::max(numberLineWidth_, clearBtn_->frame().right() - frame.x()) : numberLineWidth_);
    phoneNumberLab_->setFrame(frame);
}

// Changes only the look and the text; the caller must also reset isInput_ and hide the clear
// button.
void DialPlateView::showPlaceholder()
{
    if (!phoneNumberLab_)
        return;
    fitNumberLine(true);
    phoneNumberLab_->setText(Resources::localizedString(QStringLiteral("dialplate_no_input")));
    phoneNumberLab_->setFont(Font::named(QStringLiteral("STHeitiSC-Light"), 18));
    phoneNumberLab_->setTextColor(kPlaceholderColour);
    phoneNumberLab_->setTextAlignment(TextAlignment::Left);
}

void DialPlateView::showInputStyle()
{
    if (!phoneNumberLab_)
        return;
    fitNumberLine(false);
    phoneNumberLab_->setFont(Font::named(QStringLiteral("STHeitiSC-Light"), 25));
    phoneNumberLab_->setTextColor(Qt::black);
    phoneNumberLab_->setTextAlignment(TextAlignment::Left);
}

void DialPlateView::clickedKey(QWidget* key)
{
    const AbstractView* v = viewOf(key);
    if (!v)
        return;
    const int code = v->tag() - kKeyTagBase;
    // Only digits change the label; the other keys are just passed on to the delegate.
    if (code >= 0 && code <= 9 && phoneNumberLab_) {
        // The first digit replaces the placeholder, later ones are appended: 1 and then 0 give "1"
        // and "10".
        if (!isInput_) {
            showInputStyle();
            phoneNumberLab_->setText(QString::number(code));
        } else {
            phoneNumberLab_->setText(phoneNumberLab_->text() + QString::number(code));
        }
        isInput_ = true;
        if (clearBtn_)
            clearBtn_->setHidden(false);
    }
    if (delegate_)
        delegate_->dialPlateView(this, code);
}

// Removes the last digit: "138" becomes "13", and "1" brings the placeholder back. The delegate
// hears the delete key even when there was nothing to remove.
void DialPlateView::clearNumber(QWidget*)
{
    if (isInput_ && phoneNumberLab_) {
        const QString text = phoneNumberLab_->text();
        if (text.size() < 2) {
            showPlaceholder();
            isInput_ = false;
            if (clearBtn_)
                clearBtn_->setHidden(true);
        } else {
            phoneNumberLab_->setText(text.left(text.size() - 1));
        }
    }
    if (delegate_)
        delegate_->dialPlateView(this, kDeleteKey);
}

void DialPlateView::longclickedKey(GestureRecognizer& recogniser)
{
    // A long press passes through several states; acting only on its start clears the number once.
    if (recogniser.state() != GestureRecognizer::State::Began)
        return;
    clearAllInput();
}

void DialPlateView::clearAllInput()
{
    // Without a number nothing changes and the delegate is not called.
    if (!isInput_)
        return;
    showPlaceholder();
    isInput_ = false;
    if (clearBtn_)
        clearBtn_->setHidden(true);
    if (delegate_)
        delegate_->dialPlateViewLongClicked(this);
}

// Has no test for existing input, so it can also set up the placeholder on a plate where nothing
// was typed yet.
void DialPlateView::clearInputInfo()
{
    showPlaceholder();
    isInput_ = false;
    if (clearBtn_)
        clearBtn_->setHidden(true);
}

void DialPlateView::playDialSound(QWidget*)
{
    // A setting that reads as 0, or not as a number, keeps the keys silent.
    if (settings::dialSoundFlag.value().toInt() != 0)
        PublicFunction::playSystemSound();
}

void DialPlateView::longClickedToPaste(GestureRecognizer& recogniser)
{
    if (recogniser.state() != GestureRecognizer::State::Began)
        return;
    EditMenu& menu = EditMenu::shared();
    // An open menu is left as it is, so a second long press does not set it up again.
    if (menu.isMenuVisible() || !phoneNumberLab_)
        return;
    setFocus();  // the label's first-responder role: the plate keeps the keys
    menu.setMenuItems({{Resources::localizedString(QStringLiteral("dialplate_copy")), [this] { copyNum(); }},
                       {Resources::localizedString(QStringLiteral("dialplate_paste")), [this] { pasteNumber(); }}});
    menu.setArrowDirection(MenuArrowDirection::Down);
    menu.setTargetRect(phoneNumberLab_->frame(), this);
    menu.setMenuVisible(true, true);
}

void DialPlateView::copyNum()
{
    // Without this test the placeholder hint would be copied as if it were a number.
    if (!isInput_ || !phoneNumberLab_)
        return;
    EditMenu::shared().setMenuVisible(false, true);
    Pasteboard::setString(phoneNumberLab_->text());
}

// The pasted number replaces the typed one instead of being appended. Text without digits, such as
// "abc", is empty after cleaning and changes nothing.
void DialPlateView::pasteNumber()
{
    EditMenu::shared().setMenuVisible(false, true);
    QString text = Pasteboard::string();
    if (text.isEmpty() || !phoneNumberLab_)
        return;
    text.remove(QLatin1Char(' '));
    text = dealWithPhoneNumber(text);
    if (!isPhoneNum(text))
        return;
    if (!isInput_) {
        showInputStyle();
        isInput_ = true;
        if (clearBtn_)
            clearBtn_->setHidden(false);
    }
    phoneNumberLab_->setText(text);
    if (delegate_)
        delegate_->pasteCopyActionWithString(text, kPasteAction);
}

// Works on digits alone, so "+86" has already become "86" when the prefixes are tested. 86
// followed by eleven digits, 13 in all, is cut to the eleven.
QString DialPlateView::dealWithPhoneNumber(const QString& input)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    QString text = input;
    text.remove(nonDigits);
    // Twelve digits starting with 01 lose the 0 and become eleven; those starting with 010 keep
    // it, since that is Beijing's area code.
    if (text.startsWith(QLatin1String("01")) && !text.startsWith(QLatin1String("010")) && text.size() == 12)
        text.remove(0, 1);
    const bool prefixed = text.startsWith(QLatin1String("86")) || text.startsWith(QLatin1String("+86")) ||
                          text.startsWith(QLatin1String("086")) || text.startsWith(QLatin1String("0086"));
    // A text of eleven digits or fewer is kept whole, so a number that merely begins with 86 is
    // not shortened.
    if (!prefixed || text.size() <= 11)
        return text;
    // Each test works on what the one before left.
    if (text.startsWith(QLatin1String("86")))
        text.remove(0, 2);
    if (text.startsWith(QLatin1String("+86")) || text.startsWith(QLatin1String("086")))
        text.remove(0, 3);
    if (text.startsWith(QLatin1String("0086")))
        text.remove(0, 4);
    return text;
}

bool DialPlateView::isPhoneNum(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Compares with the ASCII digits, so digits of other scripts and full-width ones are refused.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Goes through the button's own events, so a keyboard press runs whatever the layout bound to the
// key. A hidden or disabled key does not react, as with a tap.
void DialPlateView::pressKey(int code)
{
    Button* key = keyWithCode(code);
    if (!key || key->isHidden() || !key->isEnabled())
        return;
    key->sendActions(ControlEvent::TouchDown);
    key->sendActions(ControlEvent::TouchUpInside);
}

void DialPlateView::keyPressEvent(QKeyEvent* e)
{
    // An alert or a menu over the window answers the keys, not the plate below it.
    if (Window* w = Window::of(this); w && !w->overlays().isEmpty()) {
        // An ignored key event is passed on by Qt to the parent widget.
        e->ignore();
        return;
    }
    // Copy and paste are tested first, before the key codes alone are looked at.
    if (e->matches(QKeySequence::Copy)) {
        copyNum();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        pasteNumber();
        return;
    }
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        pressKey(k - Qt::Key_0);
        return;
    }
    switch (k) {
    case Qt::Key_Asterisk:
        pressKey(kAssistantKey);
        return;
    case Qt::Key_NumberSign:
        pressKey(kDeleteKey);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // With Shift or Ctrl the whole number goes; otherwise one digit, through the delete key if
        // the layout has one and directly if not.
        if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            clearAllInput();
        else if (deleteBtn_)
            pressKey(kDeleteKey);
        else
            clearNumber(nullptr);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (delegate_)
            delegate_->dialPlateViewReturnPressed(this);
        return;
    default:
        View::keyPressEvent(e);
    }
}
