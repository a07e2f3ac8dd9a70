// The first-run pages: one idea per page over the client's blue, a large sign, a title and
// a line of text, and room at the bottom for the page indicator.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainterPath>

namespace paint {
namespace {

namespace pal = style::pictures::firstRun;

QFont pageFont(double px, bool bold) { return paint::pictureFont(px, bold); }

// The signs, drawn white in a box of 100 x 100 centred on `c`.
void handset(QPainter& p, QPointF c)
{
    // The receiver's outline, with offsets from `c` and y growing downwards.
    QPainterPath path;
    path.moveTo(c + QPointF(-38, -30));
    path.cubicTo(c + QPointF(-48, -14), c + QPointF(-22, 30), c + QPointF(10, 42));
    path.lineTo(c + QPointF(22, 28));
    path.lineTo(c + QPointF(4, 14));
    path.lineTo(c + QPointF(-6, 20));
    path.cubicTo(c + QPointF(-16, 12), c + QPointF(-22, 2), c + QPointF(-24, -8));
    path.lineTo(c + QPointF(-16, -18));
    path.lineTo(c + QPointF(-26, -40));
    path.closeSubpath();
    p.fillPath(path, Qt::white);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Two sound waves around the same centre, (6, -36) from `c`, with radii 24 and 38. Qt counts
    // angles in sixteenths of a degree, anticlockwise from three o'clock, so each arc covers 80
    // degrees at the upper right.
    for (int i = 1; i <= 2; ++i)
        p.drawArc(QRectF(c + QPointF(-4 - 14 * i, -46 - 14 * i), QSizeF(28 * i + 20, 28 * i + 20)), 0 * 16, 80 * 16);
}

// The figure behind is drawn first and half transparent, so that the solid one in front covers
// part of it.
void people(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(style::white.withAlpha(150));
    p.drawEllipse(c + QPointF(26, -18), 15, 15);
    // A chord over 180 degrees fills the upper half of the ellipse, giving shoulders with a flat
    // lower edge: 28 below `c` here, 40 below for the front figure.
    p.drawChord(QRectF(c + QPointF(2, 2), QSizeF(48, 52)), 0, 180 * 16);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(-10, -16), 20, 20);
    p.drawChord(QRectF(c + QPointF(-44, 8), QSizeF(68, 64)), 0, 180 * 16);
}

void gift(QPainter& p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(c + QPointF(-40, -14), QSizeF(80, 18)), 4, 4);
    p.drawRoundedRect(QRectF(c + QPointF(-34, 8), QSizeF(68, 40)), 4, 4);
    p.setBrush(style::accent.color());
    // The ribbon is drawn over the lid and the box, from the lid's top at -14 to the box's bottom
    // at 48, and so bridges the gap of 4 between them.
    p.drawRect(QRectF(c + QPointF(-5, -14), QSizeF(10, 62)));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The two loops of the bow end at -18, and half the pen's width of 6 brings them to -15, just
    // above the lid.
    p.drawEllipse(QRectF(c + QPointF(-26, -38), QSizeF(24, 20)));
    p.drawEllipse(QRectF(c + QPointF(2, -38), QSizeF(24, 20)));
}

// The texts are UTF-8 and are converted when painted. `sign` draws around the point it is given,
// and the two colours are the ends of the vertical gradient.
struct Page {
    const char* title;
    const char* line;
    void (*sign)(QPainter&, QPointF);
    QColor top, bottom;
};

// The order sets the picture numbers, the first entry being "slidingscreen01". The last entry is
// the one that gets the swipe hint.
const Page kPages[] = {
    {"网络电话 清晰省钱", "拨号盘上直接拨打，长途也是市话价", handset, pal::callingPageTop, style::accentPressed.color()},
    {"通讯录 一触即拨", "联系人和通话记录都在手边", people, pal::contactsPageTop, pal::contactsPageFoot},
    {"签到邀请 话费不断", "每天签到、邀请好友都能赚话费", gift, pal::rewardsPageTop, pal::rewardsPageFoot},
};

// Places are fractions of the height, so both screen heights share one layout. At 568 high, the
// sign is centred near 204, the title starts near 352 and the hint at 484.
void paintPage(QPainter& p, QSizeF s, const Page& page, bool last)
{
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, page.top);
    g.setColorAt(1, page.bottom);
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    // Soft circles behind the sign.
    const QPointF centre(s.width() / 2, s.height() * 0.36);
    p.setPen(Qt::NoPen);
    p.setBrush(style::white.withAlpha(26));
    p.drawEllipse(centre, 92, 92);
    p.setBrush(style::white.withAlpha(20));
    // The smaller circle lies over the larger one, so the two faint whites add up to a brighter
    // middle.
    p.drawEllipse(centre, 66, 66);
    page.sign(p, centre);

    // The sign leaves its own pen and brush in the painter, so the pen is set again before the
    // text.
    p.setPen(Qt::white);
    p.setFont(pageFont(24, true));
    p.drawText(QRectF(0, s.height() * 0.62, s.width(), 34), Qt::AlignCenter, QString::fromUtf8(page.title));
    p.setPen(style::white.withAlpha(215));
    p.setFont(pageFont(14, false));
    p.drawText(QRectF(20, s.height() * 0.62 + 40, s.width() - 40, 24), Qt::AlignCenter, QString::fromUtf8(page.line));
    // The last page says how to leave: one more swipe.
    if (last) {
        const QRectF hint(s.width() / 2 - 70, s.height() - 84, 140, 34);
        p.setPen(QPen(style::white.withAlpha(220), 1.5));
        p.setBrush(style::white.withAlpha(36));
        // A radius of 17 is half the height of 34, which makes the ends fully round.
        p.drawRoundedRect(hint, 17, 17);
        p.setPen(Qt::white);
        p.setFont(pageFont(15, true));
        p.drawText(hint, Qt::AlignCenter, QStringLiteral("向左滑动开始 ›"));
    }
}

} // namespace

// Gives two pictures for each page, one per screen height, so three pages make six. The names must
// match PageControlViewController::pageImageName without its ".png".
std::vector<Picture> firstRunPictures()
{
    std::vector<Picture> out;
    const int count = int(std::size(kPages));
    for (int i = 0; i < count; ++i) {
        const Page& page = kPages[i];
        const bool last = i == count - 1;
        for (bool tall : {false, true}) {
            const QString name = QStringLiteral("slidingscreen0%1%2").arg(i + 1).arg(tall ? QStringLiteral("-os5") : QString());
            // `page` may be captured by reference because kPages lasts as long as the program.
            // `last` is a local of the loop and has to be copied.
            out.push_back({name, QSizeF(style::windowWidth, style::windowHeightFor(tall)),
                           [&page, last](QPainter& p, QSizeF s) { paintPage(p, s, page, last); }});
        }
    }
    return out;
}

} // namespace paint

namespace {
// Hands over the function, not its result, when the program's static objects are set up.
const paint::PictureSet pictures{"firstRun", paint::firstRunPictures};
} // namespace
