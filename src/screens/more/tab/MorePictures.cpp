// The settings pages' pictures: a small red "NEW" tag beside the version that is newer than
// the installed one, and the dial mode's round marks, the chosen one filled in the client's
// blue with a white tick, the others an empty grey ring. The More tab's: the default head of
// the account card (a pale figure on the client's light blue), the VIP marks, the notice
// button's unread dot, the red envelope of the daily check-in row, and the about page's
// logo (the handset sign in a blue rounded square).
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace paint {

namespace {
namespace pal = style::pictures::more;
} // namespace

// Builds the list anew on each call. An entry is a name, a size and a function that draws into the
// size it is handed; the shapes follow from that size, while corner radii, pen widths and fonts
// are fixed numbers.
std::vector<Picture> morePictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("more_new"), {18, 13}, [](QPainter& p, QSizeF s) {
                       // The half-unit inset keeps the smoothed edge inside the picture: 18 x 13
                       // leaves a tag of 17 x 12.
                       const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::badge);
                       p.drawRoundedRect(r, 3, 3);
                       // Text is drawn with the pen, so the NoPen that kept the tag free of an
                       // outline has to be replaced before drawText.
                       p.setPen(Qt::white);
                       p.setFont(pictureFont(7, true));
                       p.drawText(r, Qt::AlignCenter, QStringLiteral("new"));
                   }});
    out.push_back({QStringLiteral("more_dialmode_select_cell"), {30, 30}, [](QPainter& p, QSizeF s) {
                       // At 30 x 30 this leaves a disc 22 across, from 4 to 26.
                       const QRectF r(4, 4, s.width() - 8, s.height() - 8);
                       p.setPen(Qt::NoPen);
                       p.setBrush(style::accent.color());
                       p.drawEllipse(r);
                       QPainterPath tick;
                       // The tick's points are fractions of the disc, not of the picture: here
                       // about (9.7, 15.4), down to (13.7, 19.4), then up to (20.7, 11.5).
                       tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
                       tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.70);
                       tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.34);
                       // drawPath also fills an open path, as if it were closed, so the disc's
                       // brush is taken off and only the stroke remains.
                       p.setBrush(Qt::NoBrush);
                       p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.drawPath(tick);
                   }});
    out.push_back({QStringLiteral("more_dialmode_noselect_cell"), {30, 30}, [](QPainter& p, QSizeF s) {
                       // The pen straddles the outline by 0.75 on each side, so an inset of 4.75
                       // puts the ring's outer edge at 4, level with the chosen mark's disc. The
                       // two marks therefore keep the same size when one replaces the other.
                       const QRectF r(4.75, 4.75, s.width() - 9.5, s.height() - 9.5);
                       p.setBrush(Qt::NoBrush);
                       p.setPen(QPen(style::lightRim.color(), 1.5));
                       p.drawEllipse(r);
                   }});
    out.push_back({QStringLiteral("contact_default_head_more"), {90, 90}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0, 0, s.width(), s.height());
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::defaultHeadGround);
                       p.drawRoundedRect(r, 6, 6);
                       // Head and shoulders.
                       p.setBrush(style::white.withAlpha(235));
                       // Both radii come from the width, which keeps the head round whatever the
                       // height. At 90 x 90 it has radius 15.3 and spans 18.9 to 49.5 from the
                       // top.
                       p.drawEllipse(QPointF(s.width() / 2, s.height() * 0.38), s.width() * 0.17, s.width() * 0.17);
                       QPainterPath body;
                       body.moveTo(s.width() * 0.18, s.height());
                       // The control points lie at 55.8 of 90, but the curve only rises to about
                       // 64.4, which leaves a gap of some 15 below the head. As the two shapes
                       // don't overlap, the translucent white shows no denser patch.
                       body.cubicTo(s.width() * 0.20, s.height() * 0.62, s.width() * 0.80, s.height() * 0.62, s.width() * 0.82,
                                    s.height());
                       body.closeSubpath();
                       p.drawPath(body);
                   }});
    // Makes the drawing function for a mark of the given colour, so that both VIP marks share one
    // shape and lettering. The colour is captured by value because the returned function outlives
    // this call's parameter.
    auto vipMark = [](QColor fill) {
        return [fill](QPainter& p, QSizeF s) {
            const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(r, 3, 3);
            p.setPen(Qt::white);
            p.setFont(pictureFont(10, true));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("VIP"));
        };
    };
    out.push_back({QStringLiteral("VIPIcon"), {30, 14}, vipMark(pal::vip)});
    out.push_back({QStringLiteral("UnVIPIcon"), {30, 14}, vipMark(style::notEarned.color())});
    // A dot 8 across, in the same badge colour as the "new" tag.
    out.push_back({QStringLiteral("more_message_tip"), {9, 9}, [](QPainter& p, QSizeF s) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::badge);
                       p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
                   }});
    out.push_back({QStringLiteral("checkin_hongbao"), {40, 21}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::envelope);
                       p.drawRoundedRect(r, 4, 4);
                       // The envelope's text has its own palette colour, unlike the white
                       // lettering of the other marks.
                       p.setPen(pal::envelopeText);
                       p.setFont(pictureFont(11, true));
                       p.drawText(r, Qt::AlignCenter, QStringLiteral("红包"));
                   }});
    out.push_back({QStringLiteral("about_logo"), {88, 88}, [](QPainter& p, QSizeF s) {
                       const QRectF r(2, 2, s.width() - 4, s.height() - 4);
                       // Both ends share the left edge's x, so the colour changes only from top to
                       // bottom.
                       QLinearGradient g(r.topLeft(), r.bottomLeft());
                       g.setColorAt(0, style::pictureBlue.color());
                       g.setColorAt(1, style::accent.color());
                       p.setPen(Qt::NoPen);
                       p.setBrush(g);
                       p.drawRoundedRect(r, 18, 18);
                       // The handset sign.
                       const QPointF c = r.center();
                       // The handset is laid out in units of a fortieth of the width around the
                       // centre. At 88 wide a unit is 2.2, so the first point (-9, -8) lands at
                       // (24.2, 26.4).
                       const double k = s.width() / 40;
                       QPainterPath handset;
                       handset.moveTo(c + QPointF(-9, -8) * k);
                       // The long outer curve runs down to the lower end of the handset; the lines
                       // after it shape that end.
                       handset.cubicTo(c + QPointF(-12, -2) * k, c + QPointF(-4, 10) * k, c + QPointF(6, 11) * k);
                       handset.lineTo(c + QPointF(9, 7) * k);
                       handset.lineTo(c + QPointF(3, 3) * k);
                       handset.lineTo(c + QPointF(0, 5) * k);
                       // The inner curve leads back up, nearer the centre than the outer one, and
                       // the distance between them is the grip's thickness.
                       handset.cubicTo(c + QPointF(-4, 3) * k, c + QPointF(-6, 0) * k, c + QPointF(-6, -3) * k);
                       handset.lineTo(c + QPointF(-4, -6) * k);
                       handset.lineTo(c + QPointF(-7, -11) * k);
                       handset.closeSubpath();
                       // fillPath takes its own brush and draws no outline, so the gradient still
                       // set on the painter plays no part.
                       p.fillPath(handset, Qt::white);
                   }});
    return out;
}

} // namespace paint

namespace {
// Constructed along with the program's static objects. It is handed the function itself, not a
// finished list.
const paint::PictureSet pictures{"more", paint::morePictures};
} // namespace
