/*
 * Draws one tile as a button with two child labels and, when switched on, an arrow badge painted
 * straight onto the button. The description's height is fitted again on a resize, on a badge
 * switch and before each paint, while the badge texts are kept as plain strings that paintEvent
 * reads.
 */
#include "screens/promotions/activities/LastedActivityView.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

#include <QPainter>
#include <QPolygonF>

using namespace ui;

LastedActivityView::LastedActivityView(const QRectF& frame, QWidget* parent) : Button(ButtonType::Custom, parent)
{
    setFrame(frame);
    titleLabel_ = new Label(QRectF(5, 15, frame.width() - 10, 30), this);
    titleLabel_->setFont(Font::named(QStringLiteral("STHeitiSC-Light"), 28));
    titleLabel_->setTextAlignment(TextAlignment::Left);
    titleLabel_->setBackgroundColor(clearColor());
    descLabel_ = new Label(QRectF(5, 45, frame.width() - 10, 25), this);
    descLabel_->setFont(Font::system(style::typeDetail));
    descLabel_->setNumberOfLines(0);
    descLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    descLabel_->setBackgroundColor(clearColor());
}

void LastedActivityView::setBgColor(const QColor& background, const QColor& title, const QColor& desc)
{
    setBackgroundColor(background);
    titleLabel_->setTextColor(title);
    descLabel_->setTextColor(desc);
}

void LastedActivityView::setDrawArrow(bool on)
{
    drawArrow_ = on;
    const QRectF d = descLabel_->frame();
    // On a tile 151 wide the badge leaves the text 151 - 70 = 81 points, from x = 5 to 86, about
    // where the arrow begins at 85; without it the width is 141.
    descLabel_->setFrame(QRectF(d.x(), d.y(), frame().width() - (on ? 70 : 10), d.height()));
    fitDescription();
    update();
}

void LastedActivityView::setArrowTips(const QString& text)
{
    arrowTips_ = text;
    update();
}

void LastedActivityView::setArrowInfo(const QString& text)
{
    arrowInfo_ = text;
    update();
}

void LastedActivityView::resizeEvent(QResizeEvent* e)
{
    Button::resizeEvent(e);
    fitDescription();
}

void LastedActivityView::fitDescription()
{
    // A description that needs its second line gets the room for it.
    const QRectF d = descLabel_->frame();
    // Measured at the label's present width, so the width has to be set before this runs. From the
    // initial height of 25, a need of 25 or more raises it to 40; nothing here lowers it again.
    const QSizeF need = TextMetrics::shared().size(descLabel_->text(), descLabel_->font(), QSizeF(d.width(), 45));
    if (need.height() >= d.height())
        descLabel_->setFrame(QRectF(d.x(), d.y(), d.width(), 40));
}

void LastedActivityView::paintEvent(QPaintEvent* e)
{
    // Callers set the text directly on descLabel(), which does not notify the tile, so the fit is
    // repeated here.
    fitDescription();
    Button::paintEvent(e);
    if (!drawArrow_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A downward arrow in fixed tile coordinates: the shaft spans x 94.5 to 141.5, and the head
    // widens to 85 to 151 and ends in a tip at (118, 70). Its right corner meets the edge of a
    // tile 151 wide.
    p.drawPolygon(QPolygonF{QPointF(94.5, 44), QPointF(94.5, 20), QPointF(141.5, 20), QPointF(141.5, 44),
                            QPointF(151, 44), QPointF(118, 70), QPointF(85, 44)});
    p.setPen(badgeColour());
    QFont tips = Font::named(QStringLiteral("STHeitiSC-Light"), 20);
    p.setFont(tips);
    // The first box matches the shaft and the second the head's bounds, so a change to the polygon
    // needs the same change here.
    const QRectF tipsBox(94.5, 20, 47, 24), infoBox(85, 44, 66, 26);
    p.drawText(tipsBox, Qt::AlignCenter, QFontMetricsF(tips).elidedText(arrowTips_, Qt::ElideRight, tipsBox.width()));
    QFont info = Font::system(style::typeSmall);
    p.setFont(info);
    p.drawText(infoBox, Qt::AlignCenter, QFontMetricsF(info).elidedText(arrowInfo_, Qt::ElideRight, infoBox.width()));
}
