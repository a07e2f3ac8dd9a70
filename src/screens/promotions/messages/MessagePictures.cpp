#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

const QColor kBubbleLine = style::cardRim.color();
namespace pal = style::pictures::messages;
// How far the bubble's tail reaches left of its body.
constexpr double kBubbleTail = 6;

// A framed picture sign (a sun over two hills) in `r`.
void pictureSign(QPainter& p, const QRectF& r, const QColor& ink)
{
    p.setPen(QPen(ink, std::max(1.0, r.width() / 14)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.width() / 10, r.width() / 10);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.32), r.width() * 0.1, r.width() * 0.1);
    QPainterPath hills;
    hills.moveTo(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.12);
    hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.58, r.top() + r.height() * 0.68);
    hills.lineTo(r.left() + r.width() * 0.7, r.top() + r.height() * 0.56);
    hills.lineTo(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.12);
    hills.closeSubpath();
    p.drawPath(hills);
}

} // namespace

namespace paint {

std::vector<Picture> messagePictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("play_top"), {style::windowWidth, 60}, [](QPainter& p, QSizeF s) {
                       QLinearGradient g(0, 0, s.width(), 0);
                       g.setColorAt(0, pal::adStandInLeft);
                       g.setColorAt(1, pal::adStandInRight);
                       p.fillRect(QRectF(QPointF(0, 0), s), g);
                       pictureSign(p, QRectF(s.width() / 2 - 17, s.height() / 2 - 13, 34, 26), pal::adStandInSign);
                   }});
    out.push_back({QStringLiteral("test"), {40, 40}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(QPointF(0, 0), s), pal::messagePictureGround);
                       pictureSign(p, QRectF(8, 10, s.width() - 16, s.height() - 20), pal::messagePictureSign);
                   }});
    // The speech bubble: white, a thin grey line, its tail on the left near the top, inside
    // the caps (20 points left, 14 points top) that stretching leaves whole.
    out.push_back({QStringLiteral("more_message_bubble"), {60, 40}, [](QPainter& p, QSizeF s) {
                       QPainterPath bubble;
                       const QRectF body(kBubbleTail + 0.5, 0.5, s.width() - kBubbleTail - 1, s.height() - 1);
                       bubble.addRoundedRect(body, 7, 7);
                       QPainterPath tail;
                       tail.moveTo(body.left() + 1, 6);
                       tail.lineTo(0.5, 9.5);
                       tail.lineTo(body.left() + 1, 13);
                       tail.closeSubpath();
                       const QPainterPath shape = bubble.united(tail);
                       p.setPen(QPen(kBubbleLine, 1));
                       p.setBrush(Qt::white);
                       p.drawPath(shape);
                   }});
    // The title strip lies over the bubble's top from its left edge: its band starts where the
    // bubble's body does, so the tail beside it shows.
    out.push_back({QStringLiteral("more_message_bubble_title"), {280, 30}, [](QPainter& p, QSizeF s) {
                       QPainterPath strip;
                       strip.addRoundedRect(QRectF(kBubbleTail + 1, 1, s.width() - kBubbleTail - 2, s.height() + 8), 6, 6);
                       p.setClipRect(QRectF(QPointF(0, 0), s));
                       QLinearGradient g(0, 0, 0, s.height());
                       g.setColorAt(0, pal::bubbleTitleTop);
                       g.setColorAt(1, pal::bubbleTitleFoot);
                       p.fillPath(strip, g);
                       p.fillRect(QRectF(kBubbleTail + 12, s.height() - 1, s.width() - kBubbleTail - 24, 1), pal::bubbleTitleRule);
                   }});
    return out;
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"messages", paint::messagePictures};
} // namespace
