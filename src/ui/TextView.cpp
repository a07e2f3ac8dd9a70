/*
 * Puts a QPlainTextEdit on the toolkit's terms: the background comes from ViewBase, the text
 * colour goes through the palette, and focus and text changes are passed to a delegate. The
 * constructor sets up a read-only view; code and layout files then change it through the same
 * setters. The delegate hears something only if the view is editable at that moment.
 */
#include "ui/TextView.h"

#include "ui/Font.h"
#include "ui/LayoutLoader.h"

#include <QScrollBar>

namespace ui {

TextView::TextView(QWidget* parent) : ViewBase<QPlainTextEdit>(parent)
{
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setFont(Font::system(15));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setTextColor(textColour_);
    // Setting the text from code fires textChanged too, so setText() on an editable view reaches
    // the delegate.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (delegate_ && !isReadOnly())
            delegate_->textViewDidChange(this);
    });
}

TextView::TextView(const QRectF& frame, QWidget* parent) : TextView(parent) { setFrame(frame); }

void TextView::setTextColor(const QColor& c)
{
    textColour_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

void TextView::setEditable(bool on)
{
    setReadOnly(!on);
    // Set after setReadOnly(), which picks interaction flags of its own; read-only text can still
    // be selected with the mouse.
    setTextInteractionFlags(on ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse);
}

void TextView::setScrollEnabled(bool on)
{
    scrollEnabled_ = on;
    if (!on)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TextView::setShowsVerticalScrollIndicator(bool on)
{
    setVerticalScrollBarPolicy(on && scrollEnabled_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TextView::paintEvent(QPaintEvent* e)
{
    {
        // The inner block ends this painter before the base class opens its own: Qt allows one
        // active painter on a widget at a time.
        QPainter p(viewport());
        paintBackground(p);
    }
    QPlainTextEdit::paintEvent(e);
}

void TextView::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (delegate_ && !isReadOnly())
        delegate_->textViewDidBeginEditing(this);
}

void TextView::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (delegate_ && !isReadOnly())
        delegate_->textViewDidEndEditing(this);
}

void TextView::wheelEvent(QWheelEvent* e)
{
    if (!scrollEnabled_) {
        // An ignored wheel event goes on to the parent widget, so a scroller around this view can
        // still move.
        e->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(e);
}

bool TextView::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "text")
        return c.text(value, error, [this](const QString& t) { setText(t); });
    if (name == "font")
        return c.font(value, error, [this](const QFont& f) { setFont(f); });
    if (name == "textColor")
        return c.colour(value, error, [this](const QColor& col) { setTextColor(col); });
    if (name == "editable")
        return c.boolean(value, error, [this](bool b) { setEditable(b); });
    if (name == "scrollEnabled")
        return c.boolean(value, error, [this](bool b) { setScrollEnabled(b); });
    return ViewBase<QPlainTextEdit>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
