// The daily check-in's pictures, its record screen's calendar and the invitations.
#include "CheckInPictures.h"

#include <QPainterPath>

namespace paint {
namespace {

const QColor kArrow(96, 96, 96);

// A chevron pointing left (or right), centred, 8 x 14 points of stroke.
void chevron(QPainter& p, QSizeF s, bool left)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    const double dx = left ? -4 : 4;
    QPainterPath path;
    path.moveTo(c + QPointF(-dx, -7));
    path.lineTo(c + QPointF(dx, 0));
    path.lineTo(c + QPointF(-dx, 7));
    p.setPen(QPen(kArrow, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

std::vector<Picture> checkInPictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("left_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, true); }});
    out.push_back({QStringLiteral("right_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, false); }});
    return out;
}

} // namespace paint
