// The daily check-in's pictures, its record screen's calendar, the invitations and the
// share panel: warm orange for a check-in won, muted grey for one that failed, a brown
// banner behind the wait, a red heart that beats, gold coins and stars that celebrate.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace paint {
namespace {

namespace pal = style::pictures::checkIn;
const QColor kGold = style::gold.color();

// A chevron pointing left (or right), centred, 8 x 14 points of stroke.
void chevron(QPainter& p, QSizeF s, bool left)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    // The tip lies dx from the centre and both ends lie opposite: for left, the stroke runs from
    // (4, -7) over (-4, 0) to (4, 7).
    const double dx = left ? -4 : 4;
    QPainterPath path;
    path.moveTo(c + QPointF(-dx, -7));
    path.lineTo(c + QPointF(dx, 0));
    path.lineTo(c + QPointF(-dx, 7));
    p.setPen(QPen(pal::arrow, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void banner(QPainter& p, QSizeF s, const QColor& top, const QColor& bottom)
{
    const QRectF r(QPointF(0, 0), s);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// Soft rays from a point below the banner's middle.
void rays(QPainter& p, QSizeF s, const QColor& colour)
{
    const QPointF c(s.width() / 2, s.height() + 40);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = 0; i < 14; ++i) {
        // With y pointing down, angles from pi to 2 pi point upwards. The step is pi / 14, about
        // 12.9 degrees, and a ray is 6 degrees wide, so the gaps are slightly wider than the rays.
        // At a length of 420 they run past the banner's corners and its edge cuts them off.
        const double a0 = M_PI * (1.0 + i / 14.0), a1 = a0 + M_PI / 30;
        QPainterPath ray;
        ray.moveTo(c);
        ray.lineTo(c + QPointF(std::cos(a0), std::sin(a0)) * 420);
        ray.lineTo(c + QPointF(std::cos(a1), std::sin(a1)) * 420);
        ray.closeSubpath();
        p.drawPath(ray);
    }
}

// A five-pointed star of outer radius r.
QPainterPath star(QPointF c, double r)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting straight up. The odd ones sit on an inner circle,
        // so for radius 9 the distances alternate between 9 and 4.05.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        const QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * rr;
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A gold coin of radius r, its face turned by `turn` (1 full, 0 edge on).
void coin(QPainter& p, QPointF c, double r, double turn)
{
    // The sign of `turn` is dropped, so a coin turned past edge-on widens again with the same
    // face. The floor keeps a sliver visible: radius 11 at turn 0 still has a half-width of 1.65.
    const double w = std::max(0.15, std::abs(turn)) * r;
    p.setPen(QPen(pal::coinRim, 1.2));
    p.setBrush(kGold);
    p.drawEllipse(c, w, r);
    // The sign is not squeezed with the coin, so it is left off once the face is at half its width
    // or less.
    if (w > r * 0.5) {
        p.setPen(QPen(pal::coinRim, 1.4));
        p.setFont(pictureFont(r * 1.1, true));
        p.drawText(QRectF(c.x() - w, c.y() - r, 2 * w, 2 * r), Qt::AlignCenter, QStringLiteral("¥"));
    }
}

// A desk calendar's page with a tick, the check-in's sign.
void calendarPage(QPainter& p, QPointF topLeft, double w, const QColor& band, bool ticked)
{
    const QRectF page(topLeft, QSizeF(w, w * 0.95));
    p.setPen(Qt::NoPen);
    p.setBrush(style::white.withAlpha(235));
    p.drawRoundedRect(page, 6, 6);
    p.setBrush(band);
    QPainterPath top;
    top.addRoundedRect(QRectF(page.topLeft(), QSizeF(w, w * 0.28)), 6, 6);
    top.addRect(QRectF(page.left(), page.top() + w * 0.14, w, w * 0.14));
    p.drawPath(top.simplified());
    p.setBrush(pal::calendarRings);
    for (double x : {0.28, 0.72})
        p.drawRoundedRect(QRectF(page.left() + w * x - 2, page.top() - 5, 4, 11), 2, 2);
    if (ticked) {
        QPainterPath tick;
        tick.moveTo(page.left() + w * 0.25, page.top() + w * 0.58);
        tick.lineTo(page.left() + w * 0.44, page.top() + w * 0.76);
        tick.lineTo(page.left() + w * 0.78, page.top() + w * 0.40);
        p.setPen(QPen(pal::calendarRed, w * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void successBanner(QPainter& p, QSizeF s)
{
    // Later shapes cover earlier ones, so the gradient and rays go first. The ornaments have fixed
    // positions that suit a 320 x 143 picture and do not move with `s`.
    banner(p, s, pal::successTop, pal::successFoot);
    rays(p, s, style::white.withAlpha(26));
    calendarPage(p, QPointF(246, 28), 54, pal::calendarRed, true);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::successStars);
    p.drawPath(star(QPointF(30, 32), 9));
    p.drawPath(star(QPointF(58, 112), 6));
    coin(p, QPointF(36, 92), 13, 1);
}

void failedBanner(QPainter& p, QSizeF s)
{
    banner(p, s, pal::failedTop, pal::failedFoot);
    // A cloud with a few drops.
    p.setPen(Qt::NoPen);
    p.setBrush(pal::cloud);
    // The cloud's parts and the drops are offsets from this point, so moving it moves them
    // together.
    const QPointF c(264, 58);
    p.drawEllipse(c + QPointF(-18, 6), 16, 13);
    p.drawEllipse(c + QPointF(2, -4), 20, 18);
    p.drawEllipse(c + QPointF(20, 6), 14, 12);
    p.drawRoundedRect(QRectF(c.x() - 30, c.y() + 4, 62, 16), 8, 8);
    p.setPen(QPen(pal::rain, 3, Qt::SolidLine, Qt::RoundCap));
    for (double x : {-14.0, 2.0, 18.0})
        p.drawLine(c + QPointF(x, 30), c + QPointF(x - 4, 42));
    calendarPage(p, QPointF(22, 40), 48, style::atRest.color(), false);
}

void waitBanner(QPainter& p, QSizeF s)
{
    banner(p, s, pal::waitTop, pal::waitFoot);
    rays(p, s, style::white.withAlpha(14));
    // An hourglass on the right.
    const QPointF c(270, 72);
    p.setPen(QPen(style::cream.color(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath glass;
    glass.moveTo(c + QPointF(-14, -22));
    glass.lineTo(c + QPointF(14, -22));
    glass.lineTo(c + QPointF(2, 0));
    glass.lineTo(c + QPointF(14, 22));
    glass.lineTo(c + QPointF(-14, 22));
    glass.lineTo(c + QPointF(-2, 0));
    glass.closeSubpath();
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    // The heap stays inside the glass: at its base, 20 below the centre, the glass is nearly 13
    // wide to either side and the sand 10.
    QPainterPath sand;
    sand.moveTo(c + QPointF(-10, 20));
    sand.lineTo(c + QPointF(10, 20));
    sand.lineTo(c + QPointF(0, 9));
    sand.closeSubpath();
    p.drawPath(sand);
}

// Runs from the notch down the left side to the point at the foot and back up the right. The right
// side's control points mirror the left's, such as 0.38 and 0.62 of the width, so a change to one
// needs its partner changed too.
QPainterPath heartPath(QRectF r)
{
    const double w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(r.left() + w / 2, r.top() + h * 0.28);
    path.cubicTo(r.left() + w * 0.38, r.top() - h * 0.02, r.left() - w * 0.02, r.top() + h * 0.06, r.left() + w * 0.02,
                 r.top() + h * 0.38);
    path.cubicTo(r.left() + w * 0.06, r.top() + h * 0.64, r.left() + w * 0.36, r.top() + h * 0.80, r.left() + w / 2,
                 r.bottom());
    path.cubicTo(r.left() + w * 0.64, r.top() + h * 0.80, r.left() + w * 0.94, r.top() + h * 0.64, r.right() - w * 0.02,
                 r.top() + h * 0.38);
    path.cubicTo(r.right() + w * 0.02, r.top() + h * 0.06, r.left() + w * 0.62, r.top() - h * 0.02, r.left() + w / 2,
                 r.top() + h * 0.28);
    return path;
}

void heart(QPainter& p, QSizeF s, double scale)
{
    // Scales about the centre, so the small and big hearts, which share one picture size, can
    // replace each other without shifting. The height then gives up a point at top and bottom for
    // the rim: at scale 1 a 60-point picture holds a heart from 1 to 59.
    const QSizeF hs(s.width() * scale, s.height() * scale);
    const QRectF r(QPointF((s.width() - hs.width()) / 2, (s.height() - hs.height()) / 2 + 1), hs - QSizeF(0, 2));
    QRadialGradient g(r.center() - QPointF(r.width() * 0.18, r.height() * 0.2), r.width() * 0.75);
    g.setColorAt(0, pal::heartLight);
    g.setColorAt(1, pal::heart);
    p.setPen(QPen(pal::heartRim, 1));
    p.setBrush(g);
    p.drawPath(heartPath(r));
}

void speechBubble(QPainter& p, QSizeF s, const QColor& colour)
{
    const double w = s.width(), h = s.height();
    QPainterPath path;
    path.addRoundedRect(QRectF(w * 0.06, h * 0.1, w * 0.88, h * 0.62), w * 0.2, w * 0.2);
    QPainterPath tail;
    tail.moveTo(w * 0.28, h * 0.66);
    tail.lineTo(w * 0.22, h * 0.92);
    tail.lineTo(w * 0.50, h * 0.68);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The tail starts inside the body, at 0.66 of the height against the body's foot at 0.72, so
    // the union is one shape without a seam.
    p.drawPath(path.united(tail));
}

void roundIcon(QPainter& p, QSizeF s, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(QPointF(1, 1), s - QSizeF(2, 2)), s.width() * 0.22, s.width() * 0.22);
}

void dots(QPainter& p, QSizeF s, const QColor& colour)
{
    // No pen is set here: the NoPen that speechBubble leaves behind keeps the dots free of
    // outlines, so the bubble has to be drawn first. The height 0.41 is the middle of the bubble's
    // body.
    p.setBrush(colour);
    for (double x : {0.34, 0.5, 0.66})
        p.drawEllipse(QPointF(s.width() * x, s.height() * 0.41), s.width() * 0.045, s.width() * 0.045);
}

} // namespace

std::vector<Picture> checkInPictures()
{
    std::vector<Picture> out;
    // QmCalendarView asks for these two arrows under the same names with .png added.
    out.push_back({QStringLiteral("left_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, true); }});
    out.push_back({QStringLiteral("right_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, false); }});
    out.push_back({QStringLiteral("checkin_wait_bg"), {style::windowWidth, 143}, waitBanner});
    out.push_back({QStringLiteral("checkin_success_bg"), {style::windowWidth, 143}, successBanner});
    out.push_back({QStringLiteral("checkin_top_failed"), {style::windowWidth, 143}, failedBanner});
    out.push_back({QStringLiteral("checkin_heart_small"), {67, 60}, [](QPainter& p, QSizeF s) { heart(p, s, 0.86); }});
    out.push_back({QStringLiteral("checkin_heart_big"), {67, 60}, [](QPainter& p, QSizeF s) { heart(p, s, 1.0); }});
    out.push_back({QStringLiteral("invite_sms"), {16, 16}, [](QPainter& p, QSizeF s) {
                       speechBubble(p, s, pal::smsGreen);
                       dots(p, s, Qt::white);
                   }});
    out.push_back({QStringLiteral("share_sms"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, pal::smsGreen);
                       // speechBubble and dots draw from the origin, so the painter is moved
                       // instead. At 48 points the bubble's 28.8-point box starts at (9.6, 10.56).
                       p.save();
                       p.translate(s.width() * 0.2, s.height() * 0.22);
                       speechBubble(p, s * 0.6, Qt::white);
                       dots(p, s * 0.6, pal::smsGreen);
                       p.restore();
                   }});
    out.push_back({QStringLiteral("share_mail"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, style::accent.color());
                       const QRectF env(s.width() * 0.2, s.height() * 0.3, s.width() * 0.6, s.height() * 0.42);
                       p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.setBrush(Qt::NoBrush);
                       p.drawRoundedRect(env, 2, 2);
                       // The flap is an open line; the envelope's own top edge closes it.
                       QPainterPath flap;
                       flap.moveTo(env.topLeft());
                       flap.lineTo(env.center().x(), env.top() + env.height() * 0.58);
                       flap.lineTo(env.topRight());
                       p.drawPath(flap);
                   }});
    out.push_back({QStringLiteral("share_copy"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, style::giftCoral.color());
                       p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       // Filled with the icon's colour, so the sheet drawn second covers the first
                       // one's lines where they overlap.
                       p.setBrush(style::giftCoral.color());
                       p.drawRoundedRect(QRectF(s.width() * 0.24, s.height() * 0.2, s.width() * 0.34, s.height() * 0.42), 3, 3);
                       p.drawRoundedRect(QRectF(s.width() * 0.42, s.height() * 0.38, s.width() * 0.34, s.height() * 0.42), 3, 3);
                   }});
    return out;
}

QList<GifFrame> checkInAnimation()
{
    const QSize size = QSizeF(style::windowWidth, 143).toSize();
    const int frames = 16;
    struct Coin {
        double x, phase, r;
    };
    // Clear of the middle, where the minutes won are written.
    const Coin coins[] = {{34, 0.0, 11}, {78, 0.45, 9}, {106, 0.2, 8}, {222, 0.7, 9}, {284, 0.3, 11}};
    const QPointF stars[] = {{28, 26}, {96, 18}, {214, 20}, {292, 22}, {250, 118}, {44, 120}, {120, 124}};
    QList<GifFrame> out;
    for (int f = 0; f < frames; ++f) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from 0 to 15/16. The motions below repeat with period 1 in t, so the last frame
        // leads back into the first and the loop has no jump.
        const double t = double(f) / frames;
        for (const Coin& c : coins) {
            // Wraps the coin's own time into 0 to 1: phase 0.7 at t = 0.5 gives 0.2.
            const double u = std::fmod(t + c.phase, 1.0);
            // A coin climbs from just below the picture to just above it: with radius 11, y goes
            // from 154 to -11. Being out of sight at both ends hides the jump when u wraps. On the
            // way it sways up to 10 points to either side and makes two full turns.
            const QPointF at(c.x + 10 * std::sin(u * 2 * M_PI), size.height() + c.r - u * (size.height() + 2 * c.r));
            coin(p, at, c.r, std::cos(u * 4 * M_PI));
        }
        for (int i = 0; i < int(std::size(stars)); ++i) {
            // The 7 is the number of stars and spreads their peaks over the cycle. Below 0.15 a
            // star is skipped, so it blinks out; the others have radii from 3.9 to 9.
            const double glow = 0.5 + 0.5 * std::sin((t + i / 7.0) * 2 * M_PI);
            if (glow < 0.15)
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(pal::celebrationStar);
            p.drawPath(star(stars[i], 3 + 6 * glow));
        }
        // The painter has to finish before the image is copied into the list.
        p.end();
        out << GifFrame{img, 8};
    }
    return out;
}

} // namespace paint

namespace {
std::vector<paint::Animation> checkInAnimations()
{
    // Passes the function, not its frames, so listing the animation paints nothing.
    return {{QStringLiteral("checkin_top"), paint::checkInAnimation}};
}
const paint::PictureSet pictures{"checkIn", paint::checkInPictures, checkInAnimations};
} // namespace
