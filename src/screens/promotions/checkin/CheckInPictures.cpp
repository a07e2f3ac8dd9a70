// The daily check-in's pictures, its record screen's calendar, the invitations and the
// share panel: warm orange for a check-in won, muted grey for one that failed, a brown
// banner behind the wait, a red heart that beats, gold coins and stars that celebrate.
#include "paint-images/Picture.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace paint {
namespace {

const QColor kArrow(96, 96, 96);
const QColor kGold = style::gold.color();
const QColor kCoinRim(214, 150, 40);
// The desk calendar: its page, the rings that hold it, the red of a day checked in.
const QColor kCalendarPage(255, 255, 255, 235);
const QColor kCalendarRings(90, 90, 90);
const QColor kCalendarRed(230, 80, 50);
// The banners: won (warm orange, stars), failed (grey, a cloud with rain), waiting (brown,
// an hourglass).
const QColor kSuccessTop(238, 96, 56);
const QColor kSuccessFoot(246, 150, 62);
const QColor kSuccessRays(255, 255, 255, 26);
const QColor kSuccessStars(255, 230, 150, 200);
const QColor kFailedTop(150, 146, 140);
const QColor kFailedFoot(118, 112, 106);
const QColor kCloud(235, 235, 235);
const QColor kRain(200, 215, 235);
const QColor kFailedCalendarBand(140, 140, 140);
const QColor kWaitTop(176, 112, 62);
const QColor kWaitFoot(140, 86, 46);
const QColor kWaitRays(255, 255, 255, 14);
const QColor kHourglass(255, 243, 193);
// The beating heart.
const QColor kHeartLight(250, 110, 100);
const QColor kHeart(206, 44, 52);
const QColor kHeartRim(170, 30, 40);
const QColor kCelebrationStar(255, 236, 150);  // the stars that glow over the coins
// The share panel's icons.
const QColor kSmsGreen(60, 170, 90);
const QColor kCopyCoral(242, 120, 99);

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
    const double w = std::max(0.15, std::abs(turn)) * r;
    p.setPen(QPen(kCoinRim, 1.2));
    p.setBrush(kGold);
    p.drawEllipse(c, w, r);
    if (w > r * 0.5) {
        p.setPen(QPen(kCoinRim, 1.4));
        p.setFont(pictureFont(r * 1.1, true));
        p.drawText(QRectF(c.x() - w, c.y() - r, 2 * w, 2 * r), Qt::AlignCenter, QStringLiteral("¥"));
    }
}

// A desk calendar's page with a tick, the check-in's sign.
void calendarPage(QPainter& p, QPointF topLeft, double w, const QColor& band, bool ticked)
{
    const QRectF page(topLeft, QSizeF(w, w * 0.95));
    p.setPen(Qt::NoPen);
    p.setBrush(kCalendarPage);
    p.drawRoundedRect(page, 6, 6);
    p.setBrush(band);
    QPainterPath top;
    top.addRoundedRect(QRectF(page.topLeft(), QSizeF(w, w * 0.28)), 6, 6);
    top.addRect(QRectF(page.left(), page.top() + w * 0.14, w, w * 0.14));
    p.drawPath(top.simplified());
    p.setBrush(kCalendarRings);
    for (double x : {0.28, 0.72})
        p.drawRoundedRect(QRectF(page.left() + w * x - 2, page.top() - 5, 4, 11), 2, 2);
    if (ticked) {
        QPainterPath tick;
        tick.moveTo(page.left() + w * 0.25, page.top() + w * 0.58);
        tick.lineTo(page.left() + w * 0.44, page.top() + w * 0.76);
        tick.lineTo(page.left() + w * 0.78, page.top() + w * 0.40);
        p.setPen(QPen(kCalendarRed, w * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void successBanner(QPainter& p, QSizeF s)
{
    banner(p, s, kSuccessTop, kSuccessFoot);
    rays(p, s, kSuccessRays);
    calendarPage(p, QPointF(246, 28), 54, kCalendarRed, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kSuccessStars);
    p.drawPath(star(QPointF(30, 32), 9));
    p.drawPath(star(QPointF(58, 112), 6));
    coin(p, QPointF(36, 92), 13, 1);
}

void failedBanner(QPainter& p, QSizeF s)
{
    banner(p, s, kFailedTop, kFailedFoot);
    // A cloud with a few drops.
    p.setPen(Qt::NoPen);
    p.setBrush(kCloud);
    const QPointF c(264, 58);
    p.drawEllipse(c + QPointF(-18, 6), 16, 13);
    p.drawEllipse(c + QPointF(2, -4), 20, 18);
    p.drawEllipse(c + QPointF(20, 6), 14, 12);
    p.drawRoundedRect(QRectF(c.x() - 30, c.y() + 4, 62, 16), 8, 8);
    p.setPen(QPen(kRain, 3, Qt::SolidLine, Qt::RoundCap));
    for (double x : {-14.0, 2.0, 18.0})
        p.drawLine(c + QPointF(x, 30), c + QPointF(x - 4, 42));
    calendarPage(p, QPointF(22, 40), 48, kFailedCalendarBand, false);
}

void waitBanner(QPainter& p, QSizeF s)
{
    banner(p, s, kWaitTop, kWaitFoot);
    rays(p, s, kWaitRays);
    // An hourglass on the right.
    const QPointF c(270, 72);
    p.setPen(QPen(kHourglass, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    QPainterPath sand;
    sand.moveTo(c + QPointF(-10, 20));
    sand.lineTo(c + QPointF(10, 20));
    sand.lineTo(c + QPointF(0, 9));
    sand.closeSubpath();
    p.drawPath(sand);
}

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
    const QSizeF hs(s.width() * scale, s.height() * scale);
    const QRectF r(QPointF((s.width() - hs.width()) / 2, (s.height() - hs.height()) / 2 + 1), hs - QSizeF(0, 2));
    QRadialGradient g(r.center() - QPointF(r.width() * 0.18, r.height() * 0.2), r.width() * 0.75);
    g.setColorAt(0, kHeartLight);
    g.setColorAt(1, kHeart);
    p.setPen(QPen(kHeartRim, 1));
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
    p.setBrush(colour);
    for (double x : {0.34, 0.5, 0.66})
        p.drawEllipse(QPointF(s.width() * x, s.height() * 0.41), s.width() * 0.045, s.width() * 0.045);
}

} // namespace

std::vector<Picture> checkInPictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("left_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, true); }});
    out.push_back({QStringLiteral("right_arrow"), {16, 22}, [](QPainter& p, QSizeF s) { chevron(p, s, false); }});
    out.push_back({QStringLiteral("checkin_wait_bg"), {style::windowWidth, 143}, waitBanner});
    out.push_back({QStringLiteral("checkin_success_bg"), {style::windowWidth, 143}, successBanner});
    out.push_back({QStringLiteral("checkin_top_failed"), {style::windowWidth, 143}, failedBanner});
    out.push_back({QStringLiteral("checkin_heart_small"), {67, 60}, [](QPainter& p, QSizeF s) { heart(p, s, 0.86); }});
    out.push_back({QStringLiteral("checkin_heart_big"), {67, 60}, [](QPainter& p, QSizeF s) { heart(p, s, 1.0); }});
    out.push_back({QStringLiteral("invite_sms"), {16, 16}, [](QPainter& p, QSizeF s) {
                       speechBubble(p, s, kSmsGreen);
                       dots(p, s, Qt::white);
                   }});
    out.push_back({QStringLiteral("share_sms"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, kSmsGreen);
                       p.save();
                       p.translate(s.width() * 0.2, s.height() * 0.22);
                       speechBubble(p, s * 0.6, Qt::white);
                       dots(p, s * 0.6, kSmsGreen);
                       p.restore();
                   }});
    out.push_back({QStringLiteral("share_mail"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, style::accent.color());
                       const QRectF env(s.width() * 0.2, s.height() * 0.3, s.width() * 0.6, s.height() * 0.42);
                       p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.setBrush(Qt::NoBrush);
                       p.drawRoundedRect(env, 2, 2);
                       QPainterPath flap;
                       flap.moveTo(env.topLeft());
                       flap.lineTo(env.center().x(), env.top() + env.height() * 0.58);
                       flap.lineTo(env.topRight());
                       p.drawPath(flap);
                   }});
    out.push_back({QStringLiteral("share_copy"), {48, 48}, [](QPainter& p, QSizeF s) {
                       roundIcon(p, s, kCopyCoral);
                       p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.setBrush(kCopyCoral);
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
        const double t = double(f) / frames;
        for (const Coin& c : coins) {
            const double u = std::fmod(t + c.phase, 1.0);
            const QPointF at(c.x + 10 * std::sin(u * 2 * M_PI), size.height() + c.r - u * (size.height() + 2 * c.r));
            coin(p, at, c.r, std::cos(u * 4 * M_PI));
        }
        for (int i = 0; i < int(std::size(stars)); ++i) {
            const double glow = 0.5 + 0.5 * std::sin((t + i / 7.0) * 2 * M_PI);
            if (glow < 0.15)
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(kCelebrationStar);
            p.drawPath(star(stars[i], 3 + 6 * glow));
        }
        p.end();
        out << GifFrame{img, 8};
    }
    return out;
}

} // namespace paint

namespace {
std::vector<paint::Animation> checkInAnimations()
{
    return {{QStringLiteral("checkin_top"), paint::checkInAnimation}};
}
const paint::PictureSet pictures{"checkIn", paint::checkInPictures, checkInAnimations};
} // namespace
