// The recharge screens' pictures: a warm orange price tag with a punched hole for each
// goods, a blue card with a chip for the brand's own prepaid card, a pale rounded panel
// behind the pay types with a round blue pay button on each row, and a rounded-square
// icon per pay kind carrying one character of its name in the kind's colour.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace paint {
namespace {

const QColor kAccent = style::accent.color();
const QColor kPrice = style::price.color();
namespace pal = style::pictures::recharge;

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A price tag: rounded on the right, cut to a point on the left, a hole near the point.
void priceTag(QPainter& p, QSizeF s)
{
    const QRectF r(0.5, 1, s.width() - 1.5, s.height() - 2);
    QPainterPath tag;
    tag.moveTo(r.left() + 8, r.top());
    tag.lineTo(r.right() - 5, r.top());
    tag.quadTo(r.right(), r.top(), r.right(), r.top() + 5);
    tag.lineTo(r.right(), r.bottom() - 5);
    tag.quadTo(r.right(), r.bottom(), r.right() - 5, r.bottom());
    tag.lineTo(r.left() + 8, r.bottom());
    tag.lineTo(r.left(), r.center().y());
    tag.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(r.left() + 9, r.center().y()), 2.6, 2.6);
    p.fillPath(tag.subtracted(hole), vertical(r, kPrice, pal::priceTagFoot));
}

// The brand's prepaid card: a blue card with a gold chip and the word "充值卡".
void brandCard(QPainter& p, QSizeF s)
{
    const QRectF r(1, 0.5, s.width() - 2, s.height() - 1);
    QPainterPath card;
    card.addRoundedRect(r, 4, 4);
    p.fillPath(card, vertical(r, style::pictureBlue.color(), kAccent));
    p.fillRect(QRectF(r.left(), r.top() + 6, r.width(), 3), style::white.withAlpha(60));
    QPainterPath chip;
    chip.addRoundedRect(QRectF(r.left() + 6, r.top() + 10, 10, 8), 1.5, 1.5);
    p.fillPath(chip, style::gold.color());
    p.setPen(Qt::white);
    p.setFont(pictureFont(11, true));
    p.drawText(QRectF(r.left() + 18, r.top(), r.width() - 20, r.height()), Qt::AlignCenter, QStringLiteral("充值卡"));
}

// A pay kind's icon: a rounded square of the kind's colour with one character.
std::function<void(QPainter&, QSizeF)> kindIcon(QColor colour, QString glyph, bool web = false)
{
    return [=](QPainter& p, QSizeF s) {
        const QRectF r(2, 2, s.width() - 4, s.height() - 4);
        QPainterPath face;
        face.addRoundedRect(r, 10, 10);
        p.fillPath(face, vertical(r, colour.lighter(118), colour));
        p.setPen(Qt::white);
        p.setFont(pictureFont(web ? 22 : 26, true));
        p.drawText(web ? r.adjusted(0, -6, 0, -6) : r, Qt::AlignCenter, glyph);
        if (web) {
            // A small globe under the character: the payment in a web page.
            const QPointF c(r.center().x(), r.bottom() - 10);
            p.setPen(QPen(Qt::white, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 6, 6);
            p.drawEllipse(c, 2.6, 6);
            p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
        }
    };
}

std::function<void(QPainter&, QSizeF)> payButton(bool down)
{
    return [down](QPainter& p, QSizeF s) {
        const QRectF r(1, 1, s.width() - 2, s.height() - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(down ? kAccent.darker(125) : kAccent);
        p.drawEllipse(r);
        QPainterPath arrow;
        const QPointF c = r.center() + QPointF(1, 0);
        arrow.moveTo(c + QPointF(-3, -6));
        arrow.lineTo(c + QPointF(3, 0));
        arrow.lineTo(c + QPointF(-3, 6));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    };
}

} // namespace

std::vector<Picture> rechargePictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("recharge_common"), {70, 28}, priceTag});
    out.push_back({QStringLiteral("SsRechargeCard"), {70, 28}, brandCard});
    out.push_back({QStringLiteral("recharge_line"), {style::windowWidth, 1}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(QPointF(0, 0), s), style::lightFillPressed.color());
                   }});
    out.push_back({QStringLiteral("recharge_MidTip_Bg"), {style::windowWidth, 40}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(QPointF(0, 0), s), style::lightFill.color());
                       p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), style::paleRule.color());
                   }});
    // Stretched from its caps (2 top, 10 left, 20 bottom, 20 right).
    out.push_back({QStringLiteral("recharge_payType_bg"), {44, 44}, [](QPainter& p, QSizeF s) {
                       p.setPen(QPen(style::panelRim.color(), 1));
                       p.setBrush(Qt::white);
                       p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 6, 6);
                   }});
    out.push_back({QStringLiteral("rechargeSelect_pay_normal"), {26, 26}, payButton(false)});
    out.push_back({QStringLiteral("rechargeSelect_pay_down"), {26, 26}, payButton(true)});
    out.push_back({QStringLiteral("yd"), {50, 50}, kindIcon(pal::mobileKind, QStringLiteral("移"))});
    out.push_back({QStringLiteral("lt"), {50, 50}, kindIcon(pal::unicomKind, QStringLiteral("联"))});
    out.push_back({QStringLiteral("dx"), {50, 50}, kindIcon(pal::telecomKind, QStringLiteral("电"))});
    out.push_back({QStringLiteral("zfb"), {50, 50}, kindIcon(pal::zfbBlue, QStringLiteral("支"))});
    out.push_back({QStringLiteral("yl"), {50, 50}, kindIcon(pal::unionPayKind, QStringLiteral("银"))});
    out.push_back({QStringLiteral("zfbWeb"), {50, 50}, kindIcon(pal::zfbBlue, QStringLiteral("支"), true)});
    return out;
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"recharge", paint::rechargePictures};
} // namespace
