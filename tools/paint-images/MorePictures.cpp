// The settings pages' pictures: a small red "NEW" tag beside the version that is newer than
// the installed one, and the dial mode's round marks, the chosen one filled in the client's
// blue with a white tick, the others an empty grey ring.
#include "MorePictures.h"

#include "Picture.h"
#include "ui/StyleSheet.h"

#include <QPainterPath>

namespace paint {

std::vector<Picture> morePictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("more_new"), {35, 16}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
                       p.setPen(Qt::NoPen);
                       p.setBrush(QColor(230, 60, 50));
                       p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
                       p.setPen(Qt::white);
                       p.setFont(pictureFont(10, true));
                       p.drawText(r, Qt::AlignCenter, QStringLiteral("NEW"));
                   }});
    out.push_back({QStringLiteral("more_dialmode_select_cell"), {30, 30}, [](QPainter& p, QSizeF s) {
                       const QRectF r(4, 4, s.width() - 8, s.height() - 8);
                       p.setPen(Qt::NoPen);
                       p.setBrush(style::brandBlue.color());
                       p.drawEllipse(r);
                       QPainterPath tick;
                       tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
                       tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.70);
                       tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.34);
                       p.setBrush(Qt::NoBrush);
                       p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.drawPath(tick);
                   }});
    out.push_back({QStringLiteral("more_dialmode_noselect_cell"), {30, 30}, [](QPainter& p, QSizeF s) {
                       const QRectF r(4.75, 4.75, s.width() - 9.5, s.height() - 9.5);
                       p.setBrush(Qt::NoBrush);
                       p.setPen(QPen(QColor(190, 190, 190), 1.5));
                       p.drawEllipse(r);
                   }});
    return out;
}

} // namespace paint
