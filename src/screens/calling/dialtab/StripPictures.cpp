#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QPainterPath>

namespace {

namespace pal = style::pictures::strip;
const QColor kLine = style::cardRim.color();

void rounded(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QPen& pen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// A small handset standing upright, ear piece on top and mouth piece below, both turned to
// the right; drawn in the left two thirds so that the title beside it keeps clear (9 x 14).
void callMark(QPainter& p, QSizeF s)
{
    const double h = s.height();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::callMark);
    // The grip: a bow from the ear piece to the mouth piece.
    QPainterPath grip;
    grip.moveTo(2.6, 2.5);
    grip.quadTo(-0.4, h / 2, 2.6, h - 2.5);
    p.setPen(QPen(pal::callMark, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grip);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::callMark);
    p.drawRoundedRect(QRectF(1.6, 0.6, 4.6, 3.6), 1.4, 1.4);
    p.drawRoundedRect(QRectF(1.6, h - 4.2, 4.6, 3.6), 1.4, 1.4);
}

} // namespace

namespace paint {

std::vector<Picture> stripPictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("dial_common_call"), {9, 14}, callMark});
    out.push_back({QStringLiteral("dial_common_btn_nor"), {94, 34}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0.75, 0.75, s.width() - 1.5, s.height() - 1.5);
                       rounded(p, r, 5, Qt::white, QPen(kLine, 1.2));
                   }});
    out.push_back({QStringLiteral("dial_common_btn_down"), {94, 34}, [](QPainter& p, QSizeF s) {
                       rounded(p, QRectF(0.75, 0.75, s.width() - 1.5, s.height() - 1.5), 5, style::keyPressed.color(),
                               QPen(style::keyPressedRim.color(), 1.2));
                   }});
    out.push_back({QStringLiteral("thirty_minutes_bg"), {308, 86}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0.75, 0.75, s.width() - 1.5, s.height() - 1.5);
                       rounded(p, r, 8, pal::offerFill, QPen(pal::offerRim, 1.2));
                       // An accent beside the title line.
                       p.fillRect(QRectF(r.left(), r.top() + 12, 4, 16), pal::offerAccent);
                   }});
    return out;
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"strip", paint::stripPictures};
} // namespace
