/*
 * Paints the dial tab's pictures in code and hands them over as a named set. A picture is a name,
 * a size in points and a function that paints it; key() and balanceKey() build the ones for the
 * plate, and dialTabPictures() adds the rest and returns the list. The paint functions run after
 * the list is built, so they capture their values by copy. The names are the contract with the
 * screens, which ask for them as "dialplate_key_5_select.png" and the like.
 */
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainterPath>

namespace {

const QColor kAccent = style::accent.color();
namespace pal = style::pictures::dialTab;

QFont font(double px, bool bold = false) { return paint::pictureFont(px, bold); }

// Indexed by the digit itself, so key() must not look here for codes above 9. Key 1 has an empty
// string and keeps its blank second line.
const char* const kKeyLetters[] = {"+", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

// A key's face: its rule below, and a rule on its left unless it stands in the first column
// (the middle column is a point narrower than its picture, so a rule on the right would fall
// under the third column's key, and the third's on the screen's edge).
void keyFace(QPainter& p, QSizeF s, bool down, bool ruleOnTheLeft)
{
    // The ground goes first, since it covers the whole picture and would wipe out the rules.
    p.fillRect(QRectF(0, 0, s.width(), s.height()), down ? style::keyPressed.color() : QColor(Qt::white));
    // The rule lies inside the picture's lower edge: on a key 45 high it runs from 44.5 to 45.
    p.fillRect(QRectF(0, s.height() - 0.5, s.width(), 0.5), pal::keyLine);
    if (ruleOnTheLeft)
        p.fillRect(QRectF(0, 0, 0.5, s.height()), pal::keyLine);
}

// The delete glyph: a tag pointing left with a cross in it.
void backspace(QPainter& p, QPointF c, double w, double h, const QColor& colour)
{
    // The slanted edges run h / 2 across and h / 2 up or down, so they stand at 45 degrees. With w
    // 30 and h 20 the tip is 15 left of the centre and the body starts 5 left of it.
    QPainterPath tag;
    tag.moveTo(c.x() - w / 2, c.y());
    tag.lineTo(c.x() - w / 2 + h / 2, c.y() - h / 2);
    tag.lineTo(c.x() + w / 2, c.y() - h / 2);
    tag.lineTo(c.x() + w / 2, c.y() + h / 2);
    tag.lineTo(c.x() - w / 2 + h / 2, c.y() + h / 2);
    tag.closeSubpath();
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tag);
    // The tip takes h / 2 off the left side, so the middle of the body lies h / 4 right of c: 5
    // points for a glyph 20 high, with arms reaching 4 points each way.
    const QPointF x(c.x() + h / 4, c.y());
    const double d = h / 5;
    p.drawLine(x + QPointF(-d, -d), x + QPointF(d, d));
    p.drawLine(x + QPointF(-d, d), x + QPointF(d, -d));
}

// The assistant key's glyph: a toothed wheel.
void gear(QPainter& p, QPointF c, double r, const QColor& colour)
{
    // The caller goes on to draw its caption in the picture's own coordinates, so the shifted
    // origin must not leak out.
    p.save();
    p.translate(c);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Eight teeth at 45 degrees make the full turn. A tooth reaches from 1.25 r in to 0.65 r, so
    // its inner end disappears under the disc painted next.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-r * 0.22, -r * 1.25, r * 0.44, r * 0.6), 1, 1);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), r, r);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), r * 0.42, r * 0.42);
    p.restore();
}

// Codes 0 to 9 are digits, 10 is the assistant key and a higher code gets the delete glyph.
paint::Picture key(int code, bool down)
{
    // The pressed picture differs by its suffix: code 5 gives "dialplate_key_5" and
    // "dialplate_key_5_select".
    const QString name = QStringLiteral("dialplate_key_%1%2").arg(code).arg(down ? "_select" : "");
    return {name, {107, 45}, [code, down](QPainter& p, QSizeF s) {
                // Code 10 stands under 1, 4 and 7 and so has no rule on its left; 0 and 12 do get
                // one.
                const bool firstColumn = code == 1 || code == 4 || code == 7 || code == 10;
                keyFace(p, s, down, !firstColumn);
                if (code <= 9) {
                    p.setPen(pal::ink);
                    p.setFont(font(24));
                    p.drawText(QRectF(0, 2, s.width(), 28), Qt::AlignCenter, QString::number(code));
                    p.setPen(pal::letters);
                    p.setFont(font(9.5));
                    p.drawText(QRectF(0, 29, s.width(), 12), Qt::AlignCenter, QString::fromLatin1(kKeyLetters[code]));
                } else if (code == 10) {
                    // With its teeth the wheel reaches 9.4 points from its centre, from about 8.6
                    // to 27.4, which keeps it clear of the caption's box at 29.
                    gear(p, QPointF(s.width() / 2, 18), 7.5, kAccent);
                    p.setPen(pal::letters);
                    p.setFont(font(9.5));
                    p.drawText(QRectF(0, 29, s.width(), 12), Qt::AlignCenter, QStringLiteral("拨号设置"));
                } else {
                    // This key has no caption, so the glyph sits in the middle of its height.
                    backspace(p, QPointF(s.width() / 2, s.height() / 2), 30, 20, pal::ink);
                }
            }};
}

// The balance key beside the number: a coin and its caption, on the number row's ground.
paint::Picture balanceKey(bool down)
{
    return {down ? QStringLiteral("dialplate_key_11_select") : QStringLiteral("dialplate_key_11"), {52, 40},
            [down](QPainter& p, QSizeF s) {
                p.setRenderHint(QPainter::Antialiasing);
                // The released picture paints no ground of its own; the pressed one gets a rounded
                // patch one point in from the edges.
                if (down) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(style::keyPressed.color());
                    p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 6, 6);
                }
                // The coin spans 5 to 23 in height and leaves the caption its place from 26 down.
                const QPointF c(s.width() / 2, 14);
                p.setPen(QPen(kAccent, 1.6));
                p.setBrush(Qt::white);
                p.drawEllipse(c, 9, 9);
                p.setPen(kAccent);
                p.setFont(font(11, true));
                p.drawText(QRectF(c.x() - 9, c.y() - 9, 18, 18), Qt::AlignCenter, QStringLiteral("¥"));
                p.setPen(pal::letters);
                p.setFont(font(9.5));
                p.drawText(QRectF(0, 26, s.width(), 13), Qt::AlignCenter, QStringLiteral("余额"));
            }};
}

} // namespace

namespace paint {

// Builds the full list anew on each call and returns it by value.
std::vector<Picture> dialTabPictures()
{
    std::vector<Picture> out;
    // Code 11 is left out because balanceKey() paints it, in another size. The twelve codes here
    // give 24 pictures.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
        out.push_back(key(code, false));
        out.push_back(key(code, true));
    }
    out.push_back(balanceKey(false));
    out.push_back(balanceKey(true));
    // The same glyph as on the delete key, a little smaller, in a picture the size of the balance
    // key's.
    out.push_back({QStringLiteral("dialplate_clear"), {52, 40}, [](QPainter& p, QSizeF s) {
                       backspace(p, QPointF(s.width() / 2, s.height() / 2), 26, 17, pal::clearKey);
                   }});
    // The plate's background: the number row over the keys.
    out.push_back({QStringLiteral("dial_number_big_bg"), {style::windowWidth, 225}, [](QPainter& p, QSizeF s) {
                       // The shading ends at 45, where the keys begin. The remaining 180 points
                       // hold four rows of keys 45 high.
                       QLinearGradient g(QPointF(0, 0), QPointF(0, 45));
                       g.setColorAt(0, style::paleTop.color());
                       g.setColorAt(1, pal::numberRowFoot);
                       p.fillRect(QRectF(0, 0, s.width(), 45), g);
                       // Both rules go over the shading, and the white below starts at 45, so it
                       // leaves the lower one uncovered.
                       p.fillRect(QRectF(0, 44.5, s.width(), 0.5), pal::keyLine);
                       p.fillRect(QRectF(0, 0, s.width(), 0.5), style::separator.color());
                       p.fillRect(QRectF(0, 45, s.width(), s.height() - 45), Qt::white);
                   }});
    // The empty call log, shown at half this size.
    out.push_back({QStringLiteral("call_list_no_record_bg"), {style::windowWidth, 280}, [](QPainter& p, QSizeF s) {
                       const QPointF c(s.width() / 2, 100);
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::noRecordDisc);
                       p.drawEllipse(c, 76, 76);
                       // The handset glyph of the call buttons, large and white.
                       p.save();
                       // From here the glyph is drawn around (0, 0) and tilted as a whole; the
                       // restore below brings the caption back upright.
                       p.translate(c);
                       p.rotate(40);
                       const double k = 3.4;
                       QPainterPath handset;
                       handset.addRoundedRect(QRectF(-11 * k, -3 * k, 7.5 * k, 9 * k), 2.5 * k, 2.5 * k);
                       handset.addRoundedRect(QRectF(3.5 * k, -3 * k, 7.5 * k, 9 * k), 2.5 * k, 2.5 * k);
                       // The grip is a stroked curve and the two ends are filled shapes, hence two
                       // paths. The curve starts and ends inside the end pieces, which hides its
                       // joints.
                       QPainterPath grip;
                       grip.moveTo(-7.5 * k, -1 * k);
                       grip.quadTo(0, -8 * k, 7.5 * k, -1 * k);
                       p.setPen(QPen(Qt::white, 4.2 * k, Qt::SolidLine, Qt::RoundCap));
                       p.setBrush(Qt::NoBrush);
                       p.drawPath(grip);
                       p.setPen(Qt::NoPen);
                       p.setBrush(Qt::white);
                       p.drawPath(handset);
                       p.restore();
                       p.setPen(style::secondaryButton.color());
                       // At half size this reads as 15 points.
                       p.setFont(font(30));
                       p.drawText(QRectF(0, 200, s.width(), 50), Qt::AlignCenter, QStringLiteral("暂无通话记录"));
                   }});
    // The call summary's card and its accessor.
    out.push_back({QStringLiteral("contact_detail_section_bg"), {style::windowWidth, 94}, [](QPainter& p, QSizeF s) {
                       // The margin keeps the rim's stroke inside the picture; the rule below
                       // keeps 10 points from the card's sides.
                       const QRectF r(6, 2, s.width() - 12, s.height() - 4);
                       p.setPen(QPen(style::cardRim.color(), 1));
                       p.setBrush(Qt::white);
                       p.drawRoundedRect(r, 6, 6);
                       p.fillRect(QRectF(r.left() + 10, 28, r.width() - 20, 0.5), pal::summaryRule);
                   }});
    // In a picture of 14 by 24 the arrow runs from (4, 5) to its tip at (10, 12) and back to (4,
    // 19), which leaves room for the round stroke ends.
    out.push_back({QStringLiteral("contact_detail_accessor"), {14, 24}, [](QPainter& p, QSizeF s) {
                       p.setPen(QPen(pal::summaryAccessor, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       QPainterPath chevron;
                       chevron.moveTo(4, 5);
                       chevron.lineTo(s.width() - 4, s.height() / 2);
                       chevron.lineTo(4, s.height() - 5);
                       p.setBrush(Qt::NoBrush);
                       p.drawPath(chevron);
                   }});
    return out;
}

} // namespace paint

namespace {
// A namespace-scope object, so no screen has to call anything to set it up. It receives the
// function, not a finished list.
const paint::PictureSet pictures{"dialTab", paint::dialTabPictures};
} // namespace
