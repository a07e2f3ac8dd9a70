/*
 * Builds two bars out of plain views: a search bar, which wraps a text field and an optional
 * cancel button, and a toolbar, which lines up views and spaces. The search bar is its field's
 * delegate and passes editing, text changes, Return and cancel on to its own delegate, if one is
 * set. Both bars place their children in layoutSubviews, and call it themselves when the button's
 * visibility or the items change.
 */
#include "ui/SearchBar.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/LayoutLoader.h"
#include "ui/StyleSheet.h"

#include <QPainterPath>

namespace ui {

namespace {
// The field with a magnifier in its left margin.
class SearchField : public TextField {
protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The field paints itself first, or its background would cover the magnifier.
        TextField::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(142, 142, 147), 1.6));
        // In a field 28 high the ring is centred on (13, 13) with radius 5, and the handle runs
        // from its rim to (20, 20), inside the 24 points kept free of text.
        const QPointF c(13, bounds().height() / 2 - 1);
        p.drawEllipse(c, 5, 5);
        p.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7, 7));
    }
};
} // namespace

SearchBar::SearchBar(QWidget* parent) : View(parent)
{
    setBackgroundColor(QColor(206, 213, 216));
    field_ = new SearchField;
    field_->setBorderStyle(BorderStyle::RoundedRect);
    field_->setTextMargins(24, 0, 4, 0);
    field_->setFont(Font::system(15));
    field_->setClearButtonMode(ClearButtonMode::WhileEditing);
    field_->setDelegate(this);
    // QLineEdit emits this for changes made in code too, so setText() with a different text also
    // reaches the delegate.
    QObject::connect(field_, &QLineEdit::textChanged, field_, [this](const QString& t) {
        if (delegate_)
            delegate_->searchBarTextDidChange(this, t);
    });
    addSubview(field_);
    setFrame(QRectF(0, 0, style::windowWidth, 44));
}

SearchBar::SearchBar(const QRectF& frame, QWidget* parent) : SearchBar(parent) { setFrame(frame); }

QString SearchBar::text() const { return field_->text(); }
void SearchBar::setText(const QString& text) { field_->setText(text); }
void SearchBar::setPlaceholder(const QString& text) { field_->setPlaceholder(text); }

void SearchBar::setShowsCancelButton(bool on, bool)
{
    showsCancel_ = on;
    // The button is made on first need and afterwards only hidden or shown, so its handler is
    // attached once.
    if (on && !cancel_) {
        cancel_ = new Button;
        cancel_->setTitle(QStringLiteral("取消"));
        cancel_->setTitleFont(Font::system(15));
        cancel_->setTitleColor(QColor(0, 122, 255));
        cancel_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) {
            if (delegate_)
                delegate_->searchBarCancelButtonClicked(this);
        });
        addSubview(cancel_);
    }
    if (cancel_)
        cancel_->setHidden(!on);
    // The field's width depends on whether the button shows.
    layoutSubviews();
}

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::layoutSubviews()
{
    // A layout may come before the constructor has made the field.
    if (!field_)
        return;
    const QRectF b = bounds();
    const double right = showsCancel_ ? 60 : 0;
    // In a bar 320 wide the field takes 304 points alone and 244 beside the button, ending at 252,
    // with the button from 260 to 316.
    field_->setFrame(QRectF(8, (b.height() - 28) / 2, b.width() - 16 - right, 28));
    if (cancel_)
        cancel_->setFrame(QRectF(b.width() - 60, 0, 56, b.height()));
}

void SearchBar::textFieldDidBeginEditing(TextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidBeginEditing(this);
}

void SearchBar::textFieldDidEndEditing(TextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidEndEditing(this);
}

// Return counts as the search button. The answer is false with or without a delegate, so leaving
// the field is up to whoever handles the search, through resignFirstResponder().
bool SearchBar::textFieldShouldReturn(TextField*)
{
    if (delegate_)
        delegate_->searchBarSearchButtonClicked(this);
    return false;
}

bool SearchBar::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "placeholder")
        return c.text(value, error, [this](const QString& t) { setPlaceholder(t); });
    if (name == "text")
        return c.text(value, error, [this](const QString& t) { setText(t); });
    if (name == "barTintColor")
        return c.colour(value, error, [this](const QColor& col) { setBarTintColor(col); });
    if (name == "showsCancelButton")
        return c.boolean(value, error, [this](bool b) { setShowsCancelButton(b); });
    return View::setLayoutProperty(name, value, c, error);
}

// ---- Toolbar ----

Toolbar::Toolbar(QWidget* parent) : View(parent)
{
    setBackgroundColor(QColor(247, 247, 247));
    setFrame(QRectF(0, 0, style::windowWidth, 44));
}

Toolbar::Toolbar(const QRectF& frame, QWidget* parent) : Toolbar(parent) { setFrame(frame); }

void Toolbar::setItems(const QList<Item>& items)
{
    // The toolbar disposes of the views it drops, so a caller must not use them afterwards; a view
    // stays when the new list contains an equal item. This has to run while items_ still holds the
    // old list.
    for (const Item& i : items_)
        if (i.view && !items.contains(i))
            if (AbstractView* v = viewOf(i.view))
                v->dispose();
    items_ = items;
    for (const Item& i : items_)
        if (i.view)
            addSubview(i.view);
    layoutSubviews();
}

// Two passes: the first adds up what has a set width and counts the flexible spaces, the second
// places the items from left to right. In a bar of 320, two 40 point buttons around a flexible
// space leave 228 to it, so they start at 6 and 274.
void Toolbar::layoutSubviews()
{
    const QRectF b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (const Item& i : items_) {
        if (i.kind == Item::FlexibleSpace)
            ++flexible;
        else if (i.kind == Item::FixedSpace)
            fixed += i.width;
        else if (AbstractView* v = viewOf(i.view))
            fixed += v->frame().width();
    }
    const double gap = 6;
    // Items too wide for the bar leave nothing to share, so flexible spaces shrink to zero and the
    // row runs on past the right edge.
    const double spare = std::max(0.0, b.width() - 2 * gap - fixed);
    double x = gap;
    for (const Item& i : items_) {
        if (i.kind == Item::FlexibleSpace) {
            x += spare / std::max(1, flexible);
        } else if (i.kind == Item::FixedSpace) {
            x += i.width;
        } else if (AbstractView* v = viewOf(i.view)) {
            // Views keep the size they came with and are only moved, centred in height: one 30
            // high in a bar of 44 sits at 7.
            const QSizeF s = v->frame().size();
            v->setFrame(QRectF(x, (b.height() - s.height()) / 2, s.width(), s.height()));
            x += s.width();
        }
    }
}

} // namespace ui
