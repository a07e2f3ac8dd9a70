// The contact screens' pictures (list, detail, footer, shortcut badge), painted like the
// shell's.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

// Defined above `pictures`, which sits at the end of this same file, so these four colours are
// already set if the set's builder runs during start-up. Painters below read them directly instead
// of capturing them.
const QColor kAccent = style::accent.color();
const QColor kAccentPressed = style::accentPressed.color();
const QColor kCall = style::call.color();
const QColor kCallPressed = style::callPressed.color();
namespace pal = style::pictures::contacts;

using FontOf = std::function<QFont(double, bool)>;

// Leaves its pen and brush set on the painter, so a caller that goes on drawing must set its own.
// A pen is stroked half outside `r`, which is why callers with a rim pass a rectangle inset from
// the picture's edge.
void rounded(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QPen& pen = Qt::NoPen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// The gradient is fixed to the coordinates of `r`, not to the shape it later fills. Pass the
// rectangle being painted, or the colours will start and end in the wrong place.
QLinearGradient down(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A handset receiver in a box of `size` centred on c.
void phone(QPainter& p, QPointF c, const QColor& colour, double size)
{
    // The outline is plotted on a 20-unit grid around c, and `s` turns units into points. With
    // size 52, s is 2.6, so the lowest point, 9 units down, lies 23.4 below c.
    const double s = size / 20.0;
    QPainterPath path;
    path.moveTo(c.x() - 7 * s, c.y() - 8 * s);
    // This curve is the receiver's outer back, running from the upper end to the lower one. The
    // second curve comes back along the inner side, and closing the path joins it to the start.
    path.cubicTo(c.x() - 10 * s, c.y() - 4 * s, c.x() - 6 * s, c.y() + 5 * s, c.x() + 6 * s, c.y() + 9 * s);
    path.lineTo(c.x() + 8.5 * s, c.y() + 6 * s);
    path.lineTo(c.x() + 4.5 * s, c.y() + 2.5 * s);
    path.lineTo(c.x() + 2 * s, c.y() + 4 * s);
    path.cubicTo(c.x() - 1 * s, c.y() + 2.5 * s, c.x() - 3 * s, c.y(), c.x() - 4 * s, c.y() - 3 * s);
    path.lineTo(c.x() - 2.5 * s, c.y() - 5.5 * s);
    path.lineTo(c.x() - 5 * s, c.y() - 9.5 * s);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

void person(QPainter& p, QPointF c, const QColor& colour, double size)
{
    // This grid has 24 units where the receiver's has 20, so equal sizes give the two symbols
    // different scales.
    const double s = size / 24.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(c.x(), c.y() - 4 * s), 5 * s, 5 * s);
    QPainterPath body;
    body.moveTo(c.x() - 9 * s, c.y() + 10 * s);
    // Both control points lie at +2, but the curve peaks at a quarter of 10 plus three quarters of
    // 2, which is +4. The head ends at +1, so 3 units stay open between head and shoulders.
    body.cubicTo(c.x() - 9 * s, c.y() + 2 * s, c.x() + 9 * s, c.y() + 2 * s, c.x() + 9 * s, c.y() + 10 * s);
    body.closeSubpath();
    p.drawPath(body);
}

void star(QPainter& p, QPointF c, double r, const QColor& colour, bool filled)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners lie 36 degrees apart. Since y grows downwards, starting at minus 90 degrees
        // puts the first point straight up.
        const double a = -M_PI / 2 + i * M_PI / 5;
        // Even corners are the tips and odd ones the notches: with r = 7 the radius alternates
        // between 7 and 3.15.
        const double rr = i % 2 ? r * 0.45 : r;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(filled ? Qt::NoPen : QPen(colour, 1.3));
    p.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    p.drawPath(path);
}

// The round caps add half the pen's width at both ends of a stroke. With half 14 and width 5 a
// stroke measures 33, not 28.
void plus(QPainter& p, QPointF c, double half, const QColor& colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

void bubble(QPainter& p, QPointF c, double w, const QColor& colour)
{
    QPainterPath path;
    // The body is placed above centre to leave room for the tail. For w = 22 it reaches from 8.36
    // above c to 5.28 below, and the tail's tip hangs 10.12 below c.
    const QRectF r(c.x() - w / 2, c.y() - w * 0.38, w, w * 0.62);
    path.addRoundedRect(r, w * 0.18, w * 0.18);
    path.moveTo(r.left() + w * 0.22, r.bottom() - 1);
    path.lineTo(r.left() + w * 0.12, r.bottom() + w * 0.22);
    path.lineTo(r.left() + w * 0.42, r.bottom() - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path.simplified());
}

void pencil(QPainter& p, QPointF c, double size, const QColor& colour)
{
    // The transform has to be undone, or whatever is painted next would be shifted and turned too.
    // Restoring also brings back the earlier pen and brush, unlike in the other symbol helpers.
    p.save();
    // Moving before turning makes the pencil rotate about c. In the opposite order c itself would
    // swing around the picture's origin. The turn sends the tip to the lower left.
    p.translate(c);
    p.rotate(45);
    const double s = size / 20.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The shaft ends at 4 units and the tip starts at 5, so a thin gap separates them: 1.7 points
    // at size 34.
    p.drawRect(QRectF(-2.5 * s, -9 * s, 5 * s, 13 * s));
    QPainterPath tip;
    tip.moveTo(-2.5 * s, 5 * s);
    tip.lineTo(2.5 * s, 5 * s);
    tip.lineTo(0, 10 * s);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void text(QPainter& p, const QRectF& r, const QString& t, const QColor& colour, const QFont& f, int align = Qt::AlignCenter)
{
    // Text takes its colour from the pen; the brush plays no part.
    p.setPen(colour);
    p.setFont(f);
    p.drawText(r, align, t);
}

// A bar button drawn at twice its shown size (the button is half the picture).
paint::Picture barPicture(const QString& name, bool down, const std::function<void(QPainter&, QPointF)>& icon)
{
    // The painter runs after this function has returned, so it holds its own copies of `down` and
    // `icon`. Inside it `down` is the pressed flag and hides the gradient function of that name.
    return {name, {88, 60}, [down, icon](QPainter& p, QSizeF s) {
                // The pressed state puts a translucent 72 x 44 plate under the icon; the normal
                // state paints the icon alone.
                if (down)
                    rounded(p, QRectF(8, 8, s.width() - 16, s.height() - 16), 10, style::black.withAlpha(60));
                icon(p, QPointF(s.width() / 2, s.height() / 2));
            }};
}

paint::Picture headButton(const QString& name, const QColor& top, const QColor& bottom,
                          const std::function<void(QPainter&, QPointF)>& icon)
{
    // `[=]` copies the colours and the icon function although they come in as references, so the
    // painter does not depend on the caller's temporaries.
    return {name, {85, 28}, [=](QPainter& p, QSizeF s) {
                // Half a point is taken off at each side, giving an 84 x 27 plate. The icon is
                // centred 13 from the left and the rest of the plate stays empty.
                const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
                rounded(p, r, 6, down(r, top, bottom));
                icon(p, QPointF(13, s.height() / 2));
            }};
}

paint::Picture barButton(const QString& name, bool call, bool pressed, const FontOf& font)
{
    return {name, {130, 71}, [=](QPainter& p, QSizeF s) {
                const QRectF r(4, 12, s.width() - 8, s.height() - 24);
                // Pressing moves the whole gradient one step: a call button runs from callLight to
                // kCall when released, and from kCallPressed to callShade when pressed. The
                // message button does the same with the accent colours.
                const QColor top = call ? (pressed ? kCallPressed : style::callLight.color()) : (pressed ? kAccentPressed : style::accentLight.color());
                const QColor bottom = call ? (pressed ? style::callShade.color() : kCall) : (pressed ? style::accentShade.color() : kAccent);
                rounded(p, r, 8, down(r, top, bottom));
                const QString label = call ? QStringLiteral("打电话") : QStringLiteral("发短信");
                if (call)
                    phone(p, QPointF(36, s.height() / 2), Qt::white, 20);
                else
                    bubble(p, QPointF(36, s.height() / 2), 22, Qt::white);
                // The label is centred between x = 50 and 122, not over the whole button. The
                // bubble, 22 wide around 36, ends at 47 and so stays clear of it.
                text(p, QRectF(50, 0, s.width() - 58, s.height()), label, Qt::white, font(16, true));
            }};
}

paint::Picture footButton(const QString& name, bool pressed, bool shortcut, const FontOf& font)
{
    return {name, {143, 48}, [=](QPainter& p, QSizeF s) {
                // The plate spans y 6 to 42, so its middle is 24. The icons below use that number
                // directly and must be moved if the picture's height changes.
                const QRectF r(1, 6, s.width() - 2, s.height() - 12);
                rounded(p, r, 6, pressed ? pal::footButtonFillPressed : style::paleButton.color(), QPen(pal::footButtonRim, 1));
                if (shortcut) {
                    // The square covers 18 to 36 across and 15 to 33 down, which puts its centre
                    // at the plus sign's (27, 24).
                    rounded(p, QRectF(18, 15, 18, 18), 4, kAccent);
                    plus(p, QPointF(27, 24), 5, Qt::white, 2);
                } else {
                    person(p, QPointF(25, 24), kAccent, 20);
                    // The small plus sits up and to the right, beside the head: the head ends near
                    // x = 29 and the plus, caps included, starts near 31.6.
                    plus(p, QPointF(36, 17), 3.5, kAccent, 1.8);
                }
                text(p, QRectF(44, 0, s.width() - 50, s.height()), shortcut ? QStringLiteral("添加到桌面") : QStringLiteral("邀请好友"),
                     pal::footButtonText, font(14, false));
            }};
}

paint::Picture badge(const QString& name, const QColor& colour)
{
    return {name, {30, 30}, [colour](QPainter& p, QSizeF s) {
                // The 2-point pen straddles the circle's edge at 2, so the white ring's outside
                // lies at 1 and is not cut off by the 30 x 30 picture.
                p.setPen(QPen(Qt::white, 2));
                p.setBrush(colour);
                p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
                phone(p, QPointF(s.width() / 2, s.height() / 2), Qt::white, 15);
            }};
}

// Builds names, sizes and painters only; nothing is drawn until a painter is called with a
// QPainter and a size.
std::vector<paint::Picture> contactPictures()
{
    // Painters that write text keep a copy of this function, since they outlive the local
    // variable.
    const FontOf font = [](double px, bool bold) { return paint::pictureFont(px, bold); };
    std::vector<paint::Picture> out;
    // Drawn at half its size under the list: 300 x 130 points on screen.
    out.push_back({QStringLiteral("contact_list_not_authronized_bg"), {600, 260}, [](QPainter& p, QSizeF s) {
                       const QRectF r(4, 4, s.width() - 8, s.height() - 8);
                       rounded(p, r, 24, pal::noAccessCard, QPen(style::cardRim.color(), 3));
                       rounded(p, QRectF(s.width() / 2 - 34, 22, 68, 80), 10, kAccent);
                       person(p, QPointF(s.width() / 2, 60), Qt::white, 46);
                       // With the arc below this forms a padlock over the box's lower right edge:
                       // the box ends at x = 334 and the lock covers 318 to 352. The white rim
                       // sets the two apart.
                       rounded(p, QRectF(s.width() / 2 + 18, 62, 34, 30), 6, pal::orange, QPen(Qt::white, 3));
                       p.setPen(QPen(pal::orange, 5));
                       p.setBrush(Qt::NoBrush);
                       // Angles are in sixteenths of a degree, counted anticlockwise from three
                       // o'clock, so this is the upper half of the ellipse. Its ends come down to
                       // y = 60, just above the lock's body at 62.
                       p.drawArc(QRectF(s.width() / 2 + 24, 46, 22, 28), 0, 180 * 16);
                   }});
    out.push_back(barPicture(QStringLiteral("navigation_add_normal"), false,
                             [](QPainter& p, QPointF c) { plus(p, c, 14, Qt::white, 5); }));
    out.push_back(barPicture(QStringLiteral("navigation_add_down"), true,
                             [](QPainter& p, QPointF c) { plus(p, c, 14, pal::iconOnBlue, 5); }));
    // The edit pair has no common stem: `navigaition` here, `navigaiton` in the next. One name
    // cannot be made from the other by changing its ending.
    out.push_back(barPicture(QStringLiteral("navigaition_Edit_Normal"), false,
                             [](QPainter& p, QPointF c) { pencil(p, c, 34, Qt::white); }));
    out.push_back(barPicture(QStringLiteral("navigaiton_Edit_Down"), true,
                             [](QPainter& p, QPointF c) { pencil(p, c, 34, pal::iconOnBlue); }));
    out.push_back({QStringLiteral("contact_list_section_bg"), {style::windowWidth, 23}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(0, 0, s.width(), s.height()), down(QRectF(0, 0, s.width(), s.height()),
                                                                          pal::sectionTop, pal::sectionFoot));
                       // Painted after the gradient, which would otherwise cover it. Half a point
                       // is one pixel on a screen of scale 2.
                       p.fillRect(QRectF(0, s.height() - 0.5, s.width(), 0.5), pal::sectionRule);
                   }});
    out.push_back({QStringLiteral("contact_list_choose"), {28, 28}, [](QPainter& p, QSizeF s) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kAccent);
                       p.drawEllipse(QRectF(3, 3, s.width() - 6, s.height() - 6));
                       p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       // The tick's points are fixed for a 28 x 28 picture and do not follow `s`,
                       // while the disc does.
                       p.drawPolyline(QPolygonF{QPointF(8.5, 14.5), QPointF(12.5, 18.5), QPointF(19.5, 10)});
                   }});
    out.push_back({QStringLiteral("contact_list_unChoose"), {28, 28}, [](QPainter& p, QSizeF s) {
                       p.setPen(QPen(pal::unchosenRing, 1.6));
                       p.setBrush(Qt::white);
                       // The ring's outer edge falls at 2.7, close to the chosen disc's 3, so a
                       // mark keeps nearly the same size when it is toggled.
                       p.drawEllipse(QRectF(3.5, 3.5, s.width() - 7, s.height() - 7));
                   }});
    out.push_back({QStringLiteral("contact_detail_head_bg"), {style::windowWidth, 75}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0, 0, s.width(), s.height());
                       p.fillRect(r, down(r, style::paleTop.color(), pal::headFoot));
                       p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), pal::headRule);
                   }});
    out.push_back({QStringLiteral("contact_default_head"), {50, 50}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0, 0, s.width(), s.height());
                       p.fillRect(r, down(r, pal::defaultHeadTop, pal::defaultHeadFoot));
                       // Lowered by 3 so the shoulders end at about 44.7 of the 50 points, nearer
                       // the foot of the picture.
                       person(p, QPointF(s.width() / 2, s.height() / 2 + 3), Qt::white, 40);
                   }});
    out.push_back(headButton(QStringLiteral("contact_detail_mark"), pal::markTop, pal::orange,
                             [](QPainter& p, QPointF c) { star(p, c, 7, Qt::white, true); }));
    out.push_back(headButton(QStringLiteral("contact_detail_unMark"), style::accentLight.color(), kAccent,
                             [](QPainter& p, QPointF c) { star(p, c, 7, Qt::white, false); }));
    out.push_back(headButton(QStringLiteral("contact_detail_add"), style::callLight.color(), kCall,
                             [](QPainter& p, QPointF c) { plus(p, c, 5.5, Qt::white, 2.2); }));
    out.push_back({QStringLiteral("contact_detail_call_nor"), {28, 26}, [](QPainter& p, QSizeF s) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kCall);
                       // The height gives both diameters, which keeps the shape round in a 28 x 26
                       // picture. Starting at x = 1 centres it at 14. The disabled picture repeats
                       // this geometry, so switching does not shift the icon.
                       p.drawEllipse(QRectF(1, 0, s.height(), s.height()));
                       phone(p, QPointF(1 + s.height() / 2, s.height() / 2), Qt::white, 15);
                   }});
    out.push_back({QStringLiteral("contact_detail_call_dis"), {28, 26}, [](QPainter& p, QSizeF s) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::callDisabled);
                       p.drawEllipse(QRectF(1, 0, s.height(), s.height()));
                       phone(p, QPointF(1 + s.height() / 2, s.height() / 2), Qt::white, 15);
                   }});
    out.push_back(barButton(QStringLiteral("contact_detail_send_msg_normal"), false, false, font));
    out.push_back(barButton(QStringLiteral("contact_detail_send_msg_down"), false, true, font));
    out.push_back(barButton(QStringLiteral("contact_detail_make_call_normal"), true, false, font));
    out.push_back(barButton(QStringLiteral("contact_detail_make_call_down"), true, true, font));
    // Mind the flags: `footButton` takes pressed first and then shortcut, while `barButton` above
    // takes call first and then pressed. Both are plain bools, so a swap compiles.
    out.push_back(footButton(QStringLiteral("contact_detail_invite_normal"), false, false, font));
    out.push_back(footButton(QStringLiteral("contact_detail_invite_down"), true, false, font));
    out.push_back(footButton(QStringLiteral("contact_detail_shorcut_normal"), false, true, font));
    out.push_back(footButton(QStringLiteral("contact_detail_shorcut_down"), true, true, font));
    out.push_back({QStringLiteral("contact_detail_tips_bg"), {style::windowWidth, 46}, [](QPainter& p, QSizeF s) {
                       const QRectF r(10, 3, s.width() - 20, s.height() - 6);
                       rounded(p, r, 6, pal::tipsFill, QPen(pal::tipsRim, 1));
                   }});
    out.push_back(badge(QStringLiteral("contact_shortcuts_bg"), kAccent));
    out.push_back(badge(QStringLiteral("contact_shortcuts_default"), kCall));
    out.push_back({QStringLiteral("vetsu_logo"), {114, 114}, [font](QPainter& p, QSizeF s) {
                       const QRectF r(0, 0, s.width(), s.height());
                       rounded(p, r, 22, down(r, pal::logoTop, kAccentPressed));
                       // Raised by 8 to make room for the name: the receiver ends at about y = 72
                       // and the text strip starts at 78.
                       phone(p, QPointF(s.width() / 2, s.height() / 2 - 8), Qt::white, 52);
                       text(p, QRectF(0, s.height() - 36, s.width(), 28), QStringLiteral("Pavo"), Qt::white, font(20, true));
                   }});
    return out;
}

// Hands over the function itself, not a finished list. Both names are local to this file, so this
// object is the one way to the pictures above.
const paint::PictureSet pictures{"contacts", contactPictures};

} // namespace
