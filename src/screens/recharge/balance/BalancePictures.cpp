// The balance screens' pictures: pale rounded buttons under the balance rows, a warm note
// with a bell for the payment tip, the brand-blue recharge button, and for the earn-credit
// list a gift box and a phone with a coin as the entries' icons, a red ribbon badge, a blue
// banner leading back to the dial pad and the rules panel with its blue title band.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace paint {
namespace {

const QColor kAccent = style::accent.color();
const QColor kPrice = style::price.color();
namespace pal = style::pictures::balance;

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

std::function<void(QPainter&, QSizeF)> footerButton(bool down)
{
    return [down](QPainter& p, QSizeF s) {
        const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
        p.setPen(QPen(down ? style::lightRimPressed.color() : style::separator.color(), 1));
        p.setBrush(down ? vertical(r, style::paleRule.color(), pal::footerButtonPressedFoot)
                        : vertical(r, style::white.color(), pal::footerButtonFoot));
        p.drawRoundedRect(r, 5, 5);
    };
}

std::function<void(QPainter&, QSizeF)> rechargeButton(bool down)
{
    return [down](QPainter& p, QSizeF s) {
        const QRectF r(0, 0, s.width(), s.height());
        p.setPen(Qt::NoPen);
        const QColor base = down ? kAccent.darker(125) : kAccent;
        p.setBrush(vertical(r, base.lighter(112), base));
        p.drawRoundedRect(r, style::buttonCornerRadius, style::buttonCornerRadius);
    };
}

// The payment tip: a pale yellow note with a bell in a circle on the left.
void payTip(QPainter& p, QSizeF s)
{
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(pal::payTipRim, 1));
    p.setBrush(pal::payTipFill);
    p.drawRoundedRect(r, 6, 6);
    const QPointF c(21, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kPrice);
    p.drawEllipse(c, 13, 13);
    QPainterPath bell;
    bell.moveTo(c + QPointF(-6, 5));
    bell.cubicTo(c + QPointF(-5, -1), c + QPointF(-5, -8), c + QPointF(0, -8));
    bell.cubicTo(c + QPointF(5, -8), c + QPointF(5, -1), c + QPointF(6, 5));
    bell.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(bell);
    p.drawEllipse(c + QPointF(0, 7), 2, 2);
}

// An entry's icon: a rounded tile with a gift box.
void giftIcon(QPainter& p, QSizeF s)
{
    const QRectF r(2, 2, s.width() - 4, s.height() - 4);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(r, pal::giftTop, kPrice));
    p.drawRoundedRect(r, 12, 12);
    const QRectF box(r.center().x() - 15, r.center().y() - 6, 30, 22);
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.drawRect(QRectF(box.left() - 3, box.top() - 7, box.width() + 6, 8));
    p.setBrush(pal::giftRed);
    p.drawRect(QRectF(box.center().x() - 3, box.top() - 7, 6, box.height() + 7));
    p.setPen(QPen(pal::giftRed, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(box.center().x() - 6, box.top() - 11), 5, 4);
    p.drawEllipse(QPointF(box.center().x() + 6, box.top() - 11), 5, 4);
}

// The recommended partner's icon: a phone with a gold coin.
void partnerIcon(QPainter& p, QSizeF s)
{
    const QRectF r(2, 2, s.width() - 4, s.height() - 4);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(r, pal::partnerTop, kAccent));
    p.drawRoundedRect(r, 12, 12);
    const QRectF phone(r.left() + 13, r.top() + 9, 20, 34);
    p.setBrush(Qt::white);
    p.drawRoundedRect(phone, 4, 4);
    p.setBrush(kAccent);
    p.drawRect(phone.adjusted(3, 5, -3, -8));
    p.setBrush(style::gold.color());
    const QPointF coin(r.right() - 15, r.bottom() - 15);
    p.drawEllipse(coin, 10, 10);
    p.setPen(pal::coinSign);
    p.setFont(pictureFont(12, true));
    p.drawText(QRectF(coin.x() - 10, coin.y() - 10, 20, 20), Qt::AlignCenter, QStringLiteral("¥"));
}

void recommendBadge(QPainter& p, QSizeF s)
{
    QPainterPath ribbon;
    ribbon.moveTo(0, 0);
    ribbon.lineTo(s.width(), 0);
    ribbon.lineTo(s.width() - 4, s.height() / 2);
    ribbon.lineTo(s.width(), s.height());
    ribbon.lineTo(0, s.height());
    ribbon.closeSubpath();
    p.fillPath(ribbon, pal::giftRed);
    p.setPen(Qt::white);
    p.setFont(pictureFont(11, true));
    p.drawText(QRectF(0, 0, s.width() - 4, s.height()), Qt::AlignCenter, QStringLiteral("推荐"));
}

void bottomTip(QPainter& p, QSizeF s)
{
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(kAccent, 1));
    p.setBrush(pal::bottomTipFill);
    p.drawRoundedRect(r, s.height() / 2, s.height() / 2);
    p.setPen(kAccent);
    p.setFont(pictureFont(15, true));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("赚到话费了，去打电话 ›"));
}

// The rules panel: white with a blue title band 50 points high; stretched between its caps.
void rulesPanel(QPainter& p, QSizeF s)
{
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    QPainterPath panel;
    panel.addRoundedRect(r, 8, 8);
    p.fillPath(panel, Qt::white);
    p.save();
    p.setClipPath(panel);
    // The title band stays inside the top cap (40 points) the panel is stretched below.
    p.fillRect(QRectF(0, 0, s.width(), 40), vertical(QRectF(0, 0, s.width(), 40), kAccent.lighter(115), kAccent));
    p.restore();
    p.setPen(QPen(style::notEarned.color(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panel);
}

void closeMark(QPainter& p, QSizeF s)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(style::white.withAlpha(70));
    p.drawEllipse(c, s.width() / 2 - 1, s.height() / 2 - 1);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    const double d = s.width() / 5;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

} // namespace

std::vector<Picture> balancePictures()
{
    return {
        {QStringLiteral("more_btn_normal"), {133, 36}, footerButton(false)},
        {QStringLiteral("more_btn_down"), {133, 36}, footerButton(true)},
        {QStringLiteral("more_tip"), {300, 58}, payTip},
        {QStringLiteral("more_recharge_normal"), {300, 40}, rechargeButton(false)},
        {QStringLiteral("more_recharge_down"), {300, 40}, rechargeButton(true)},
        {QStringLiteral("makeTelePhone_normal"), {60, 60}, giftIcon},
        {QStringLiteral("makeTelephone_leMei"), {60, 60}, partnerIcon},
        {QStringLiteral("makeTelephone_recommand"), {30, 19}, recommendBadge},
        {QStringLiteral("makeTelephone_bottomTip"), {255, 46}, bottomTip},
        {QStringLiteral("rewardRulesBg"), {100, 120}, rulesPanel},
        {QStringLiteral("rewardRulesClose"), {24, 24}, closeMark},
    };
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"balance", paint::balancePictures};
} // namespace
