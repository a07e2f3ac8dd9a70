/*
 * Adds a delegate, control events and border styles to Qt's line edit. A validator installed by
 * the constructor passes proposed texts to allowsChange, which compares them with accepted_, the
 * last text that went through, and asks the delegate about the difference. Focus events open and
 * close an editing session, tracked in editing_, which drives the clear button and the begin and
 * end notices. In these notices the delegate is told first and the targets added with addTarget
 * after it. Painting puts the field's own background under Qt's text, which needs the transparent
 * base colour set by applyPalette.
 */
#include "ui/TextField.h"

#include "ui/Font.h"
#include "ui/LayoutLoader.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPainterPath>
#include <QValidator>

namespace ui {

namespace {
// Turns every user edit into the delegate's range question.
class DelegateValidator : public QValidator {
public:
    // The field is the validator's QObject parent and so deletes it; setValidator does not take
    // ownership.
    explicit DelegateValidator(TextField* field) : QValidator(field), field_(field) {}
    State validate(QString& input, int&) const override
    {
        // Invalid makes QLineEdit drop the edit and keep the old text. Intermediate is not used,
        // as the delegate only answers yes or no.
        return field_->allowsChange(input) ? Acceptable : Invalid;
    }

private:
    TextField* field_;
};
} // namespace

TextField::TextField(QWidget* parent) : ViewBase<QLineEdit>(parent)
{
    QLineEdit::setFrame(false);  // we draw the border styles
    setFont(Font::system(17));
    setValidator(new DelegateValidator(this));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyPalette();
    // The validator sees the text after the edit; the text before it is kept here.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { accepted_ = t; });
    // Qt emits textEdited for the user's edits but not for setText, so setting the text from code
    // sends no EditingChanged.
    connect(this, &QLineEdit::textEdited, this, [this] { send(ControlEvent::EditingChanged); });
}

TextField::TextField(const QRectF& frame, QWidget* parent) : TextField(parent) { setFrame(frame); }

TextField::~TextField() = default;

bool TextField::allowsChange(const QString& proposed)
{
    const QString old = accepted_;
    // An unchanged text or a field without a delegate passes with no question asked.
    if (proposed == old || !delegate_)
        return true;
    // The edit as a range of the old text and its replacement.
    int prefix = 0;
    const int oldLen = int(old.size()), newLen = int(proposed.size());
    // The common start and end are cut away and the middle is the edit. "cat" to "cart" has prefix
    // 2 and suffix 1, so the delegate sees location 2, length 0 and "r". "hello" to "helo" gives
    // location 3, length 1 and an empty replacement.
    while (prefix < oldLen && prefix < newLen && old[prefix] == proposed[prefix])
        ++prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix. For "aa" to "aaa" the prefix is 2 and the suffix
    // must stay 0; counting the same letters twice would make the length negative.
    while (suffix < oldLen - prefix && suffix < newLen - prefix && old[oldLen - 1 - suffix] == proposed[newLen - 1 - suffix])
        ++suffix;
    // While this is set, text() answers accepted_, since QLineEdit already holds the proposed text
    // when the validator runs.
    asking_ = true;
    const bool ok = delegate_->shouldChangeCharactersInRange(this, prefix, oldLen - prefix - suffix,
                                                             proposed.mid(prefix, newLen - prefix - suffix));
    asking_ = false;
    return ok;
}

void TextField::applyPalette()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, textColour_);
    pal.setColor(QPalette::PlaceholderText, QColor(178, 178, 178));
    // paintEvent draws the background before Qt draws the text; an opaque base would cover it.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

void TextField::setTextColor(const QColor& c)
{
    textColour_ = c;
    applyPalette();
}

void TextField::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    Qt::Alignment al = Qt::AlignVCenter;
    // Only the horizontal part follows the setting; the text stays centred vertically.
    al |= a == TextAlignment::Center ? Qt::AlignHCenter : a == TextAlignment::Right ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(al);
}

void TextField::setBorderStyle(BorderStyle s)
{
    border_ = s;
    // A bordered field keeps its text 6 points off the left edge and 4 off the right; without a
    // border the text starts at the edge.
    setTextMargins(s == BorderStyle::None ? 0 : 6, 0, s == BorderStyle::None ? 0 : 4, 0);
    update();
}

void TextField::setClearButtonMode(ClearButtonMode m)
{
    clearMode_ = m;
    updateClearButton();
}

void TextField::updateClearButton()
{
    // Qt's clear button shows over a text that is not empty; the mode says when it may.
    bool on = false;
    switch (clearMode_) {
    case ClearButtonMode::Never: on = false; break;
    case ClearButtonMode::WhileEditing: on = editing_; break;
    case ClearButtonMode::UnlessEditing: on = !editing_; break;
    case ClearButtonMode::Always: on = true; break;
    }
    if (isClearButtonEnabled() != on)
        setClearButtonEnabled(on);
}

void TextField::setKeyboardType(KeyboardType k)
{
    keyboard_ = k;
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (k) {
    case KeyboardType::NumberPad: hints = Qt::ImhDigitsOnly; break;
    case KeyboardType::PhonePad: hints = Qt::ImhDialableCharactersOnly; break;
    case KeyboardType::NumbersAndPunctuation: hints = Qt::ImhPreferNumbers; break;
    case KeyboardType::EmailAddress: hints = Qt::ImhEmailCharactersOnly; break;
    case KeyboardType::URL: hints = Qt::ImhUrlCharactersOnly; break;
    default: break;
    }
    // setInputMethodHints replaces the whole set, so a password field's hidden-text hint has to be
    // added again here or a change of keyboard would drop it.
    setInputMethodHints(hints | (isSecureTextEntry() ? Qt::ImhHiddenText : Qt::ImhNone));
}

bool TextField::becomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
    // Asked afresh, because focusInEvent gives the focus straight back when the delegate refuses
    // to begin.
    return hasFocus();
}

bool TextField::resignFirstResponder()
{
    if (!hasFocus())
        return true;
    // The delegate's veto counts only here. Focus lost in other ways, such as a click on another
    // field, reaches focusOutEvent, which does not ask.
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this))
        return false;
    clearFocus();
    return !hasFocus();
}

bool TextField::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    if (event != ControlEvent::EditingDidBegin && event != ControlEvent::EditingChanged &&
        event != ControlEvent::EditingDidEnd && event != ControlEvent::EditingDidEndOnExit && event != ControlEvent::ValueChanged)
        return false;
    // ValueChanged is stored as EditingChanged, the event that send() is really called with for a
    // change of text.
    targets_.emplace_back(event == ControlEvent::ValueChanged ? ControlEvent::EditingChanged : event, std::move(handler));
    return true;
}

void TextField::send(ControlEvent e)
{
    // A handler may add targets or delete the field. The copy keeps the loop valid in the first
    // case, and the guard ends it in the second.
    auto targets = targets_;
    QPointer<QWidget> guard(this);
    for (auto& [ev, fn] : targets) {
        if (!guard)
            return;
        if (ev == e && fn)
            fn(this);
    }
}

namespace {
QPointer<TextField>& lastFocusedField()
{
    // A QPointer turns null when its field is destroyed, so lastFocused() does not return a dead
    // field.
    static QPointer<TextField> field;
    return field;
}
} // namespace

TextField* TextField::lastFocused() { return lastFocusedField(); }

void TextField::focusInEvent(QFocusEvent* e)
{
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(this)) {
        // clearFocus() brings on focusOutEvent at once; the flag keeps that from being taken as
        // the end of an edit that never began.
        refusingFocus_ = true;
        clearFocus();
        refusingFocus_ = false;
        return;
    }
    ViewBase<QLineEdit>::focusInEvent(e);
    // Set before the notices below, so a handler that calls lastFocused() already gets this field.
    lastFocusedField() = this;
    if (!editing_) {
        editing_ = true;
        updateClearButton();
        if (delegate_)
            delegate_->textFieldDidBeginEditing(this);
        send(ControlEvent::EditingDidBegin);
    }
}

void TextField::focusOutEvent(QFocusEvent* e)
{
    ViewBase<QLineEdit>::focusOutEvent(e);
    // An end is reported only for a session whose begin was, which keeps the two notices in pairs.
    if (refusingFocus_ || !editing_)
        return;
    // Cleared before the delegate and the targets run, so isEditing() is already false for them.
    editing_ = false;
    updateClearButton();
    if (delegate_)
        delegate_->textFieldDidEndEditing(this);
    send(ControlEvent::EditingDidEnd);
}

void TextField::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Return asks the delegate; the did-end-on-exit actions then run (the field keeps
        // focus unless they move it).
        if (!delegate_ || delegate_->textFieldShouldReturn(this))
            send(ControlEvent::EditingDidEndOnExit);
        // The key stops here: QLineEdit does not see it, so its returnPressed signal is not sent,
        // and neither does the parent.
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->ignore();  // the window's back
        return;
    }
    ViewBase<QLineEdit>::keyPressEvent(e);
}

void TextField::paintEvent(QPaintEvent* e)
{
    {
        // This painter lives in its own block because Qt allows one active painter on a widget,
        // and QLineEdit::paintEvent opens its own below.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a point in on each side, so that a 1-point pen stroke fills whole pixels instead of
        // straddling two.
        const QRectF b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
        switch (border_) {
        case BorderStyle::RoundedRect: {
            QPainterPath path;
            path.addRoundedRect(b, 6, 6);
            p.fillPath(path, Qt::white);
            p.setPen(QPen(QColor(160, 160, 160), 1));
            p.drawPath(path);
            break;
        }
        case BorderStyle::Line:
            paintBackground(p);
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.drawRect(b);
            break;
        case BorderStyle::Bezel:
            p.fillRect(b, Qt::white);
            p.setPen(QPen(QColor(120, 120, 120), 2));
            // The 2-point pen needs a full point of inset to stay inside the field: half comes
            // from b, half from here.
            p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        case BorderStyle::None:
            paintBackground(p);
            break;
        }
    }
    QLineEdit::paintEvent(e);
    // The view's own border comes last, on top of the text and the border style.
    if (borderWidth() > 0) {
        QPainter p(this);
        paintBorder(p);
    }
}

bool TextField::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "text")
        return c.text(value, error, [this](const QString& t) { setText(t); });
    if (name == "placeholder")
        return c.text(value, error, [this](const QString& t) { setPlaceholder(t); });
    if (name == "font")
        return c.font(value, error, [this](const QFont& f) { setFont(f); });
    if (name == "textColor")
        return c.colour(value, error, [this](const QColor& col) { setTextColor(col); });
    if (name == "textAlignment")
        return c.alignment(value, error, [this](TextAlignment a) { setTextAlignment(a); });
    if (name == "secureTextEntry")
        return c.boolean(value, error, [this](bool b) { setSecureTextEntry(b); });
    if (name == "borderStyle") {
        static const QHash<QString, BorderStyle> names = {{"none", BorderStyle::None}, {"line", BorderStyle::Line},
                                                          {"bezel", BorderStyle::Bezel}, {"roundedRect", BorderStyle::RoundedRect}};
        // A value that is not a string is not in the table either, so it fails with the same
        // message as an unknown name. The same goes for the two tables below.
        if (!names.contains(value.toString()))
            return c.fail(error, "wants none, line, bezel or roundedRect");
        setBorderStyle(names.value(value.toString()));
        return true;
    }
    if (name == "clearButtonMode") {
        static const QHash<QString, ClearButtonMode> names = {{"never", ClearButtonMode::Never},
                                                              {"whileEditing", ClearButtonMode::WhileEditing},
                                                              {"unlessEditing", ClearButtonMode::UnlessEditing},
                                                              {"always", ClearButtonMode::Always}};
        if (!names.contains(value.toString()))
            return c.fail(error, "wants never, whileEditing, unlessEditing or always");
        setClearButtonMode(names.value(value.toString()));
        return true;
    }
    if (name == "keyboardType") {
        static const QHash<QString, KeyboardType> names = {
            {"default", KeyboardType::Default}, {"numberPad", KeyboardType::NumberPad}, {"phonePad", KeyboardType::PhonePad},
            {"numbersAndPunctuation", KeyboardType::NumbersAndPunctuation}, {"emailAddress", KeyboardType::EmailAddress},
            {"url", KeyboardType::URL}};
        if (!names.contains(value.toString()))
            return c.fail(error, "unknown keyboard type");
        setKeyboardType(names.value(value.toString()));
        return true;
    }
    // Names not handled above belong to the base view, which also decides what becomes of an
    // unknown one.
    return ViewBase<QLineEdit>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
