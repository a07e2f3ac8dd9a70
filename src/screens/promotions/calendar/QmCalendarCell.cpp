/*
 * Draws a calendar day as a button with an optional filled circle under its number. The circle is
 * a tagged child view that holds the colour and the drawing code, but inside a day button the
 * button calls that code itself, so that background, circle and number are painted in order.
 * setDateType adds or removes the child, and setSepecialColor recolours it.
 */
#include "screens/promotions/calendar/QmCalendarCell.h"

#include <QFontMetricsF>

QmCalendarCellBgView::QmCalendarCellBgView(QWidget* parent) : ui::View(parent)
{
    // The circle view covers the whole button, so mouse events have to pass through it for the day
    // to be tapped.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTag(kTag);
}

void QmCalendarCellBgView::setDrawColor(const QColor& colour)
{
    drawColor_ = colour;
    setNeedsDisplay();
    // The parent is repainted too, since in a day button it is the parent that paints the circle.
    if (QWidget* cell = parentWidget())
        cell->update();
}

void QmCalendarCellBgView::drawRect(QPainter& p, const QRectF& rect) const
{
    if (!drawColor_.isValid())
        return;
    // The painter may be the button's own, which goes on to draw the title, so its pen, brush and
    // hints are put back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(drawColor_, 1));
    p.setBrush(drawColor_);
    p.drawEllipse(rect.center(), kRadius, kRadius);
    p.restore();
}

void QmCalendarCellBgView::paintEvent(QPaintEvent* e)
{
    ui::View::paintEvent(e);
    // Inside a day button the button draws the circle under its number.
    if (dynamic_cast<QmCalendarCell*>(parentWidget()))
        return;
    QPainter p(this);
    drawRect(p, bounds());
}

QmCalendarCell::QmCalendarCell(QWidget* parent) : ui::Button(ui::ButtonType::Custom, parent) {}

void QmCalendarCell::setDate(const QDateTime& date)
{
    date_ = date;
    // An invalid date gives an empty title, and paintEvent then stops after the background and the
    // circle.
    setTitle(date.isValid() ? QString::number(date.date().day()) : QString(""));
}

QmCalendarCellBgView* QmCalendarCell::circleView() const
{
    return dynamic_cast<QmCalendarCellBgView*>(viewWithTag(QmCalendarCellBgView::kTag));
}

void QmCalendarCell::setDateType(int type)
{
    dateType_ = type;
    // The old circle goes first, so setting Special twice does not stack two views with the same
    // tag.
    if (QmCalendarCellBgView* old = circleView())
        old->dispose();
    if (type == Special) {
        auto* circle = new QmCalendarCellBgView(this);
        circle->setFrame(QRectF(QPointF(0, 0), frame().size()));
        circle->setBackgroundColor(ui::clearColor());
        circle->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        circle->setDrawColor(sepecialColor_);
    }
    update();
}

void QmCalendarCell::setSepecialColor(const QColor& colour)
{
    // The colour is kept even without a circle; a later setDateType(Special) picks it up.
    sepecialColor_ = colour;
    if (QmCalendarCellBgView* circle = circleView())
        circle->setDrawColor(colour);
}

void QmCalendarCell::paintEvent(QPaintEvent* e)
{
    (void)e;
    QPainter p(this);
    paintBackground(p);
    const QRectF b = bounds();
    if (QmCalendarCellBgView* circle = circleView())
        circle->drawRect(p, b);
    const QString title = currentTitle();
    if (title.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(titleFont());
    p.setPen(currentTitleColor());
    p.drawText(b, Qt::AlignCenter, title);
}
