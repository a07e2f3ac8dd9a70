// The account screens' pictures: a light page under a band of the client's blue with the
// name and a handset sign, where the form starts below; the round QQ button; and the
// registration screens' buttons (a blue one for white titles, a lighter blue one for the
// login, a white one with a grey rim for the way back), each with its pressed form.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

namespace paint {
namespace {

const QColor kAccent = style::accent.color();
namespace pal = style::pictures::account;

QFont accountFont(double px, bool bold) { return paint::pictureFont(px, bold); }

void background(QPainter& p, QSizeF s)
{
    p.fillRect(QRectF(QPointF(0, 0), s), style::cellBackground.color());
    const QRectF band(0, 0, s.width(), 100);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, style::pictureBlue.color());
    g.setColorAt(1, kAccent);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(s.width(), 0);
    path.lineTo(s.width(), 86);
    path.quadTo(s.width() / 2, 108, 0, 86);
    path.closeSubpath();
    p.fillPath(path, g);
    // The handset sign in a ring, then the name, the two centred as one group.
    const QFont nameFont = accountFont(26, true);
    const QString name = QStringLiteral("Pavo");
    constexpr double kRing = 20, kGap = 8;
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    const double groupWidth = 2 * kRing + kGap + nameWidth;
    const QPointF c((s.width() - groupWidth) / 2 + kRing, 46);
    p.setPen(QPen(style::white.withAlpha(220), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, kRing, kRing);
    QPainterPath handset;
    handset.moveTo(c + QPointF(-9, -8));
    handset.cubicTo(c + QPointF(-12, -2), c + QPointF(-4, 10), c + QPointF(6, 11));
    handset.lineTo(c + QPointF(9, 7));
    handset.lineTo(c + QPointF(3, 3));
    handset.lineTo(c + QPointF(0, 5));
    handset.cubicTo(c + QPointF(-4, 3), c + QPointF(-6, 0), c + QPointF(-6, -3));
    handset.lineTo(c + QPointF(-4, -6));
    handset.lineTo(c + QPointF(-7, -11));
    handset.closeSubpath();
    p.fillPath(handset, Qt::white);
    p.setPen(Qt::white);
    p.setFont(nameFont);
    p.drawText(QRectF(c.x() + kRing + kGap, 26, nameWidth + 4, 40), Qt::AlignLeft | Qt::AlignVCenter, name);
}

// A rounded button face; pressed, a shade darker.
std::function<void(QPainter&, QSizeF)> buttonFace(QColor fill, QColor rim, bool pressed)
{
    return [=](QPainter& p, QSizeF s) {
        const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
        p.setPen(QPen(rim, 1));
        p.setBrush(pressed ? fill.darker(118) : fill);
        p.drawRoundedRect(r, 5, 5);
    };
}

} // namespace

std::vector<Picture> accountPictures()
{
    std::vector<Picture> out;
    out.push_back({QStringLiteral("reg_bg"), {style::windowWidth, style::windowHeight}, background});
    out.push_back({QStringLiteral("reg_bg_os5"), {style::windowWidth, style::tallWindowHeight}, background});
    out.push_back({QStringLiteral("regist_qqReg_btn_down"), {100, 100}, [](QPainter& p, QSizeF s) {
                       const QRectF r(4, 4, s.width() - 8, s.height() - 8);
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::qq);
                       p.drawEllipse(r);
                       p.setPen(Qt::white);
                       p.setFont(accountFont(36, true));
                       p.drawText(r, Qt::AlignCenter, QStringLiteral("QQ"));
                   }});
    const QSizeF button(286, 43);
    const struct {
        const char* name;
        QColor fill, rim;
    } buttons[] = {
        {"regist_reg_btn", kAccent, kAccent.darker(115)},
        {"regist_login_btn", style::pictureBlue.color(), kAccent},
        {"regist_common_btn", Qt::white, style::formLine.color()},
    };
    for (const auto& b : buttons) {
        out.push_back({QStringLiteral("%1_normal").arg(QLatin1String(b.name)), button, buttonFace(b.fill, b.rim, false)});
        out.push_back({QStringLiteral("%1_down").arg(QLatin1String(b.name)), button, buttonFace(b.fill, b.rim, true)});
    }
    return out;
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"account", paint::accountPictures};
} // namespace
