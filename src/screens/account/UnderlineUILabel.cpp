/*
 * Keeps the underline as a separate image view that has to be rebuilt whenever the text colour
 * changes. Press and release therefore set the colour first and call drawLine() after it, since
 * the line takes whatever textColor() returns at that moment.
 */
#include "screens/account/UnderlineUILabel.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

UnderlineUILabel::UnderlineUILabel(const QRectF& frame, QWidget* parent) : ui::Label(frame, parent)
{
    setUserInteractionEnabled(true);
}

void UnderlineUILabel::setNormalColor(const QColor& c)
{
    normalColor_ = c;
    drawLine();
}

void UnderlineUILabel::drawLine()
{
    // The old line goes first, or each press would stack another one; the QPointer reads null if
    // it is already gone.
    delete underline_.data();
    const QRectF f = frame();
    // At least one pixel wide: a QImage of width 0 is null and cannot be painted on.
    QImage line(qMax(1, int(f.width())), 2, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    {
        QPainter p(&line);
        p.setPen(QPen(textColor(), 1));
        p.drawLine(QPointF(0, 0.5), QPointF(line.width(), 0.5));
    }
    underline_ = new ui::ImageView(QRectF(0, f.height() - 1, f.width(), 2));
    underline_->setImage(ui::Image(QPixmap::fromImage(line)));
    addSubview(underline_);
}

void UnderlineUILabel::mousePressEvent(QMouseEvent* e)
{
    setTextColor(selectedColor_);
    drawLine();
    e->accept();
}

void UnderlineUILabel::mouseReleaseEvent(QMouseEvent* e)
{
    setTextColor(normalColor_);
    drawLine();
    e->accept();
    // Called last, so nothing here touches the label after the delegate returns.
    if (delegate_)
        delegate_->myLabel(this, tag());
}
