// The calling screens' pictures: the call screen's function board, keypad, hang-up and
// keypad buttons, the default head, and the system-message pop-up's card and buttons.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>

namespace paint {

namespace {

const QColor kAccent = style::accent.color();
const QColor kAccentLight = style::accentLight.color();
namespace pal = style::pictures::call;

QFont uiFont(double px, bool bold = false) { return paint::pictureFont(px, bold); }

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    // The gradient runs in the painter's coordinates from the top to the bottom of `r`, so pass
    // the rectangle that is being filled; beyond its ends the end colours simply continue.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void pill(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QPen& pen = Qt::NoPen)
{
    // Pen and brush stay set on the painter afterwards. The outline is centred on the edge of `r`,
    // so half its width falls outside; callers that pass a pen inset `r` by a point to keep it in
    // the picture.
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

void text(QPainter& p, const QRectF& r, const QString& t, const QColor& colour, double px, bool bold = false)
{
    p.setPen(colour);
    p.setFont(uiFont(px, bold));
    p.drawText(r, Qt::AlignCenter, t);
}

// ---- icons in a box of about 24 x 24 points around `c`, times `s` ----

void micIcon(QPainter& p, QPointF c, const QColor& colour, double s, bool slashed)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The corner radius is half the width of 9, which makes the ends full half circles. The
    // capsule covers -12 to +3 units around the centre.
    p.drawRoundedRect(QRectF(c.x() - 4.5 * s, c.y() - 12 * s, 9 * s, 15 * s), 4.5 * s, 4.5 * s);
    p.setPen(QPen(colour, 2 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and run counter-clockwise from three o'clock: starting
    // at 180 and sweeping 180 gives the lower half, a cradle. Its lowest point is at +6 units,
    // where the stem below begins.
    p.drawArc(QRectF(c.x() - 8 * s, c.y() - 8 * s, 16 * s, 14 * s), 180 * 16, 180 * 16);
    p.drawLine(QPointF(c.x(), c.y() + 6 * s), QPointF(c.x(), c.y() + 10 * s));
    p.drawLine(QPointF(c.x() - 5 * s, c.y() + 10.5 * s), QPointF(c.x() + 5 * s, c.y() + 10.5 * s));
    if (slashed) {
        p.setPen(QPen(colour, 2.4 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - 10 * s, c.y() - 12 * s), QPointF(c.x() + 10 * s, c.y() + 10 * s));
    }
}

void speakerIcon(QPainter& p, QPointF c, const QColor& colour, double s, bool loud)
{
    QPainterPath body;
    body.moveTo(c.x() - 11 * s, c.y() - 4 * s);
    body.lineTo(c.x() - 6 * s, c.y() - 4 * s);
    body.lineTo(c.x() + 1 * s, c.y() - 10 * s);
    body.lineTo(c.x() + 1 * s, c.y() + 10 * s);
    body.lineTo(c.x() - 6 * s, c.y() + 4 * s);
    body.lineTo(c.x() - 11 * s, c.y() + 4 * s);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body);
    p.setPen(QPen(colour, 2 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The loud form differs only by a third wave.
    const int waves = loud ? 3 : 2;
    for (int i = 1; i <= waves; ++i) {
        // The waves share one centre and grow evenly, with radii of 3.5, 7 and 10.5 units. Each
        // arc runs from 50 degrees below the horizontal to 50 above it, so they open to the right.
        const double r = 3.5 * s * i;
        p.drawArc(QRectF(c.x() + 2 * s - r, c.y() - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
    }
}

void keypadIcon(QPainter& p, QPointF c, const QColor& colour, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int row = 0; row < 4; ++row)
        for (int col = -1; col <= 1; ++col) {
            // The last row keeps only its middle dot, which gives ten dots: three rows of three
            // and the one below.
            if (row == 3 && col != 0)
                continue;
            // Subtracting 1.5 centres the four rows on `c`: their offsets are -9.9, -3.3, 3.3 and
            // 9.9 units.
            p.drawEllipse(QPointF(c.x() + col * 7 * s, c.y() + (row - 1.5) * 6.6 * s), 2.5 * s, 2.5 * s);
        }
}

void personIcon(QPainter& p, QPointF c, const QColor& colour, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(c.x(), c.y() - 5 * s), 5.5 * s, 5.5 * s);
    QPainterPath body;
    // The ellipse is 20 units high from +1.5, so its middle lies at +11.5, the height at which the
    // path starts. The arc therefore begins exactly there, without a joining line.
    const QRectF shoulders(c.x() - 11 * s, c.y() + 1.5 * s, 22 * s, 20 * s);
    body.moveTo(shoulders.left(), c.y() + 11.5 * s);
    // Unlike `drawArc`, `arcTo` takes whole degrees. The negative sweep goes clockwise from the
    // left over the top, and closing the path draws the flat base.
    body.arcTo(shoulders, 180, -180);
    body.closeSubpath();
    p.drawPath(body);
}

// The handset laid down: the usual hang-up glyph.
void hangupIcon(QPainter& p, QPointF c, const QColor& colour, double s)
{
    p.save();
    // The path below is written around the origin; the save and restore keep this shift, and the
    // pen and brush, from leaking to the caller.
    p.translate(c);
    QPainterPath handset;
    handset.moveTo(-13 * s, 3 * s);
    // The upper curve peaks at -4.5 units and the lower one at -1.5, so the handle is 3 units
    // thick in the middle.
    handset.cubicTo(-13 * s, -7 * s, 13 * s, -7 * s, 13 * s, 3 * s);
    handset.lineTo(8 * s, 5 * s);
    handset.lineTo(6 * s, 0);
    handset.cubicTo(2 * s, -2 * s, -2 * s, -2 * s, -6 * s, 0);
    handset.lineTo(-8 * s, 5 * s);
    handset.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(handset);
    p.restore();
}

void chevronDown(QPainter& p, QPointF c, const QColor& colour, double s)
{
    p.setPen(QPen(colour, 2.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without a brush the open path is not filled to a triangle. It is one path rather than two
    // lines so that the round join applies at the tip.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c.x() - 6 * s, c.y() - 3 * s);
    path.lineTo(c.x(), c.y() + 3 * s);
    path.lineTo(c.x() + 6 * s, c.y() - 3 * s);
    p.drawPath(path);
}

// ---- pictures ----

Picture functionButton(int tag, bool down)
{
    // Indexed by `tag - 1`, so a tag must be 1 to 4 and the order must match the icon cases below.
    // Being static, the array needs no capture by the painting lambda.
    static const char* const captions[] = {"静音", "免提", "拨号盘", "联系人"};
    const QString name = QStringLiteral("Call_Function_%1_%2").arg(tag).arg(down ? "Down" : "Normal");
    // Tag and state are captured by value, because the lambda outlives this call.
    return {name, {140, 96}, [tag, down](QPainter& p, QSizeF s) {
                const QColor ink = down ? kAccent : pal::ink;
                const QPointF c(s.width() / 2, 38);
                // With its radius of 25 the pressed disc covers 13 to 63 points down, which clears
                // the caption starting at 66.
                if (down) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(style::accent.withAlpha(36));
                    p.drawEllipse(c, 25, 25);
                }
                switch (tag) {
                // The pressed state also changes the glyph here: the microphone gets its slash,
                // and the speaker its third wave. The other two icons change only in colour.
                case 1: micIcon(p, c, ink, 1.35, down); break;
                case 2: speakerIcon(p, c, ink, 1.35, down); break;
                case 3: keypadIcon(p, c, ink, 1.3); break;
                default: personIcon(p, c, ink, 1.3); break;
                }
                text(p, QRectF(0, 66, s.width(), 22), QString::fromUtf8(captions[tag - 1]), ink, 14, down);
            }};
}

Picture card(const QString& name, QSizeF size, double radius, const QColor& top, const QColor& bottom,
             const QColor& border)
{
    return {name, size, [=](QPainter& p, QSizeF s) {
                // One point of inset holds the 1.2-point border, of which 0.6 lies outside `r`.
                // Sizes come from the `s` passed at painting, so the card follows a stretched size
                // while radius and border keep theirs.
                const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                pill(p, r, radius, vertical(r, top, bottom), QPen(border, 1.2));
            }};
}

Picture hangupButton(const QString& name, QSizeF size, bool down)
{
    return {name, size, [down](QPainter& p, QSizeF s) {
                const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                pill(p, r, 10, down ? vertical(r, pal::hangUpPressed, pal::hangUpPressedFoot) : vertical(r, pal::hangUpTop, pal::hangUp),
                     QPen(style::black.withAlpha(60), 1));
                const QString caption = QStringLiteral("挂断");
                // The font must be set before the caption is measured, as the metrics are those of
                // the painter's current font.
                p.setFont(uiFont(19, true));
                const double tw = p.fontMetrics().horizontalAdvance(caption);
                // Centres icon and caption as one group: 30 points for the icon, 8 of gap, then
                // the text. For a caption 40 wide on a 280-point button, `x0` is 101, the icon's
                // centre 116 and the text starts at 139.
                const double x0 = (s.width() - 30 - 8 - tw) / 2;
                hangupIcon(p, QPointF(x0 + 15, s.height() / 2 + 1), Qt::white, 1.1);
                p.setPen(Qt::white);
                p.drawText(QRectF(x0 + 38, 0, tw + 2, s.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
            }};
}

Picture greyButton(const QString& name, QSizeF size, bool down, const QString& caption, bool chevron)
{
    return {name, size, [=](QPainter& p, QSizeF s) {
                const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                pill(p, r, 10,
                     down ? vertical(r, pal::greyButtonPressedTop, pal::greyButtonPressedFoot)
                          : vertical(r, style::secondaryButton.color(), pal::greyButtonFoot),
                     QPen(style::black.withAlpha(60), 1));
                p.setFont(uiFont(18, true));
                const double tw = p.fontMetrics().horizontalAdvance(caption);
                // Reserves room for the chevron so that it is centred together with the caption.
                // With a text 36 wide on 104 points, `x0` is 24 and the chevron's centre lies at
                // 72; without a chevron the text alone is centred.
                const double iw = chevron ? 20 : 0;
                const double x0 = (s.width() - tw - iw) / 2;
                p.setPen(Qt::white);
                // The two spare points keep a rounded text width from cutting the last glyph; left
                // alignment keeps them from moving the text.
                p.drawText(QRectF(x0, 0, tw + 2, s.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
                if (chevron)
                    chevronDown(p, QPointF(x0 + tw + 12, s.height() / 2 + 1), Qt::white, 0.9);
            }};
}

Picture noticeCard()
{
    // The pop-up's card: a coloured head over the first 100 points (never stretched), a
    // white body below that stretches with the text.
    return {QStringLiteral("notice_bg"), {274, 349}, [](QPainter& p, QSizeF s) {
                const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                QPainterPath cardPath;
                cardPath.addRoundedRect(r, 12, 12);
                p.setPen(Qt::NoPen);
                p.fillPath(cardPath, Qt::white);
                p.save();
                // The head is a plain rectangle and the circles overrun the card, so the clip is
                // what keeps the rounded corners.
                p.setClipPath(cardPath);
                const QRectF head(0, 0, s.width(), 88);
                p.fillRect(head, vertical(head, pal::noticeLight, pal::notice));
                p.setBrush(style::white.withAlpha(40));
                p.drawEllipse(QPointF(40, 20), 46, 46);
                // This circle reaches down to 132 points, but white over the white body does not
                // show, so it is visible only within the 88-point head.
                p.drawEllipse(QPointF(210, 96), 36, 36);
                // Drops the clip and brings back the absent pen set before the save, so the horn
                // is filled without an outline.
                p.restore();
                // A speaker's horn: what the pop-up announces.
                p.save();
                // 44 is half the head's height. The origin sits 18 points left of the middle
                // because the waves extend 36 points to its right, the horn only 14 to its left.
                p.translate(s.width() / 2 - 18, 44);
                QPainterPath horn;
                horn.moveTo(-14, -6);
                horn.lineTo(-4, -6);
                horn.lineTo(14, -18);
                horn.lineTo(14, 18);
                horn.lineTo(-4, 6);
                horn.lineTo(-14, 6);
                horn.closeSubpath();
                p.setBrush(Qt::white);
                p.drawPath(horn);
                p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                for (int i = 1; i <= 2; ++i) {
                    const double rr = 8.0 * i;
                    p.drawArc(QRectF(20 - rr, -rr, 2 * rr, 2 * rr), -45 * 16, 90 * 16);
                }
                p.restore();
                // The rim comes last, after the shift is undone, so that the head's fill does not
                // cover it.
                p.setPen(QPen(pal::noticeRim, 1.2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r, 12, 12);
            }};
}

} // namespace

std::vector<Picture> callingPictures()
{
    std::vector<Picture> out;
    for (int tag = 1; tag <= 4; ++tag) {
        out.push_back(functionButton(tag, false));
        out.push_back(functionButton(tag, true));
    }
    out.push_back(card(QStringLiteral("call_function_bg"), {140, 96}, 10, Qt::white, style::paleButton.color(),
                       style::cardRim.color()));
    out.push_back(card(QStringLiteral("call_function_bg_down"), {140, 96}, 10, pal::functionBoardPressedTop,
                       pal::functionBoardPressedFoot, style::keyPressedRim.color()));
    out.push_back(card(QStringLiteral("call_key_normal"), {94, 48}, 8, Qt::white, pal::keyFoot, pal::keyRim));
    out.push_back(card(QStringLiteral("call_key_down"), {94, 48}, 8, kAccentLight, kAccent, style::accentPressed.color()));
    out.push_back(hangupButton(QStringLiteral("call_hangup_big"), {280, 50}, false));
    out.push_back(hangupButton(QStringLiteral("call_hangup_big_down"), {280, 50}, true));
    // The small hang-up button and the 104-point hide button together take 270 of the wide
    // button's 280 points.
    out.push_back(hangupButton(QStringLiteral("call_hangup_small"), {166, 50}, false));
    out.push_back(hangupButton(QStringLiteral("call_hangup_small_down"), {166, 50}, true));
    out.push_back(greyButton(QStringLiteral("call_hide_keypad"), {104, 50}, false, QStringLiteral("隐藏"), true));
    out.push_back(greyButton(QStringLiteral("call_hide_keypad_down"), {104, 50}, true, QStringLiteral("隐藏"), true));
    out.push_back(greyButton(QStringLiteral("call_back_close"), {280, 50}, false, QStringLiteral("返回"), false));
    out.push_back(greyButton(QStringLiteral("call_back_close_down"), {280, 50}, true, QStringLiteral("返回"), false));
    out.push_back({QStringLiteral("call_head_default"), {70, 70}, [](QPainter& p, QSizeF s) {
                       const QRectF r(0, 0, s.width(), s.height());
                       // No outline is drawn here, so the rectangle needs no inset and fills the
                       // whole picture.
                       pill(p, r, 10, vertical(r, pal::defaultHeadTop, pal::defaultHeadFoot));
                       // At scale 2.1 the figure spans about 12 to 58 points across and 14 to 60
                       // down, inside the 70-point square.
                       personIcon(p, QPointF(35, 36), style::accent.withAlpha(200), 2.1);
                   }});

    out.push_back(noticeCard());
    // Only the button's background is painted; it carries no caption.
    out.push_back({QStringLiteral("notice_okBtn"), {83, 35}, [](QPainter& p, QSizeF s) {
                       const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                       pill(p, r, 8, vertical(r, pal::noticeLight, pal::notice), QPen(style::black.withAlpha(50), 1));
                   }});
    out.push_back({QStringLiteral("notice_cancelBtn"), {35, 35}, [](QPainter& p, QSizeF s) {
                       const QPointF c(s.width() / 2, s.height() / 2);
                       p.setPen(QPen(style::white.withAlpha(230), 2));
                       p.setBrush(style::black.withAlpha(50));
                       p.drawEllipse(c, 13, 13);
                       p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
                       // The strokes end about 7 points from the centre, well inside the disc of
                       // radius 13.
                       p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
                       p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
                   }});
    return out;
}

} // namespace paint

namespace {
// Takes the function itself, not its result. Objects of one source file are initialised in order
// of definition, so the accent colours at the top are ready before this one is constructed; keep
// it below them.
const paint::PictureSet pictures{"call", paint::callingPictures};
} // namespace
