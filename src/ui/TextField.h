#pragma once

#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QLineEdit>

#include <functional>
#include <vector>

namespace ui {

class TextField;

// Told of a field's editing. shouldChangeCharactersInRange sees every user edit — typed,
// pasted, cut, deleted or committed by an input method — as a range of the old text and
// its replacement, and may refuse it (the text then stays as it was).
class TextFieldDelegate : public Referent {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField* field) { (void)field; return true; }
    virtual void textFieldDidBeginEditing(TextField* field) { (void)field; }
    virtual bool textFieldShouldEndEditing(TextField* field) { (void)field; return true; }
    virtual void textFieldDidEndEditing(TextField* field) { (void)field; }
    virtual bool shouldChangeCharactersInRange(TextField* field, int location, int length, const QString& replacement)
    {
        (void)field, (void)location, (void)length, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField* field) { (void)field; return true; }
    virtual bool textFieldShouldReturn(TextField* field) { (void)field; return true; }
};

enum class BorderStyle { None, Line, Bezel, RoundedRect };
enum class ClearButtonMode { Never, WhileEditing, UnlessEditing, Always };
enum class KeyboardType { Default, NumberPad, PhonePad, NumbersAndPunctuation, EmailAddress, URL };
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

// A one-line text field over QLineEdit: Qt's own editing, selection, clipboard and input
// methods, with the handset field's delegate, border styles and actions.
class TextField : public ViewBase<QLineEdit> {
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const QRectF& frame, QWidget* parent = nullptr);
    ~TextField() override;

    // The frame in points (QLineEdit's own frame flag is not used).
    using AbstractView::setFrame;

    // The text. While the delegate is asked about a change it answers the text before the
    // change, as on the handset.
    QString text() const { return asking_ ? accepted_ : QLineEdit::text(); }

    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }
    TextFieldDelegate* delegate() const { return delegate_; }

    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString& text) { setPlaceholderText(text); }
    QColor textColor() const { return textColour_; }
    void setTextColor(const QColor& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle s);
    ClearButtonMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(ClearButtonMode m);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType k);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    // The field that had the keys last (it may have them still), or null once it is gone.
    static TextField* lastFocused();
    bool isFirstResponder() const { return hasFocus(); }
    bool isEditing() const { return editing_; }

    // EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit (Return).
    bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler) override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

    // For the validator: may the text become `proposed`?
    bool allowsChange(const QString& proposed);

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void send(ControlEvent e);
    void applyPalette();
    void updateClearButton();
    Weak<TextFieldDelegate> delegate_;
    QColor textColour_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    BorderStyle border_ = BorderStyle::None;
    ClearButtonMode clearMode_ = ClearButtonMode::Never;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool editing_ = false;
    bool refusingFocus_ = false;
    QString accepted_;  // the text as of the last accepted change
    bool asking_ = false;
    std::vector<std::pair<ControlEvent, std::function<void(QWidget*)>>> targets_;
};

} // namespace ui
