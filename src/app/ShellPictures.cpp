// The application shell's pictures: the tab bar, the navigation bar's back button, the
// dialogs, the tips and the page indicator, from one consistent set of shapes and colours.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

// The palette of the shell, by role.
const QColor kAccent = style::accent.color();
// These copies are taken once, when the program's globals are set up. A colour read through
// style::...color() inside a picture's painter is looked up each time that painter runs.
const QColor kAccentPressed = style::accentPressed.color();
const QColor kCall = style::call.color();
const QColor kCallPressed = style::callPressed.color();
namespace pal = style::pictures::shell;

// The one place where this file picks a font, so a change here reaches the captions, the coin's
// sign and the big buttons' text alike.
QFont font(double px, bool bold = false) { return paint::pictureFont(px, bold); }

using paint::Picture;

// The pen and brush stay set on the painter afterwards, so whatever draws next has to set its own.
// An outline straddles the edge of `r`, half of its width falling outside. Callers that pass a pen
// therefore inset `r`: by 1 for a 1.5 pen, which reaches 0.75 beyond it.
void roundRect(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QPen& pen = Qt::NoPen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// The gradient is laid out in the painter's coordinates, not relative to the shape being filled.
// Pass the same rectangle that is filled, or the two colours will not land on its top and bottom
// edges.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Centres the text both ways in `r` and leaves its pen and font on the painter.
void caption(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, double px, bool bold = false)
{
    p.setPen(colour);
    p.setFont(font(px, bold));
    p.drawText(r, Qt::AlignCenter, text);
}

// ---- icons, drawn in a box of 24 x 24 points centred on `c` ----

void keypadIcon(QPainter& p, QPointF c, const QColor& colour, double scale = 1.0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Three rows of three dots and a tenth below the middle column. The shift of 3 up centres the
    // four rows: at scale 1 they lie at -9.2, -3, 3.2 and 9.4 from `c`, so with the radius of 2.2
    // the icon spans -11.4 to 11.6, inside its box of 24.
    const double step = 6.2 * scale, r = 2.2 * scale;
    for (int row = -1; row <= 1; ++row)
        for (int col = -1; col <= 1; ++col)
            p.drawEllipse(QPointF(c.x() + col * step, c.y() + row * step - 3 * scale), r, r);
    p.drawEllipse(QPointF(c.x(), c.y() + 2 * step - 3 * scale), r, r);
}

void personIcon(QPainter& p, QPointF c, const QColor& colour, double scale = 1.0)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The head ends 0.5 below `c` and the shoulders begin at 1.5, which leaves a gap of one point
    // at scale 1.
    p.drawEllipse(QPointF(c.x(), c.y() - 4.5 * scale), 5 * scale, 5 * scale);
    QPainterPath body;
    const QRectF shoulders(c.x() - 10 * scale, c.y() + 1.5 * scale, 20 * scale, 18 * scale);
    body.moveTo(shoulders.left(), c.y() + 11 * scale);
    // Qt counts angles anticlockwise from three o'clock, so starting at 180 and sweeping -180 runs
    // from the left end over the top to the right end. Only the upper half of the ellipse is used;
    // a sweep of +180 would give a bowl instead of shoulders.
    body.arcTo(shoulders, 180, -180);
    body.closeSubpath();
    p.drawPath(body);
}

void coinIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 2.2));
    p.setBrush(Qt::NoBrush);
    // With half of the 2.2 pen added, the ring reaches 11.6 from the centre, just within the box's
    // 12.
    p.drawEllipse(c, 10.5, 10.5);
    caption(p, QRectF(c.x() - 10, c.y() - 10, 20, 20), QStringLiteral("¥"), colour, 13, true);
}

void moreIcon(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Squares of 9 at a pitch of 11 cover -10 to -1 and 1 to 10, so the group is centred on `c`
    // with a gap of 2.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRoundedRect(QRectF(c.x() - 10 + col * 11, c.y() - 10 + row * 11, 9, 9), 2.2, 2.2);
}

// `size` is a scale, with 20 meaning 1:1, rather than the exact width: at 20 the handset is 22
// long before it is tilted.
void phoneIcon(QPainter& p, QPointF c, const QColor& colour, double size = 20)
{
    // A handset: two ear pieces joined by a curved grip, tilted.
    p.save();
    // Moving the origin to `c` first makes the rotation turn the handset about its own centre. The
    // save and restore around it keep the tilt, pen and brush from reaching what the caller draws
    // next.
    p.translate(c);
    p.rotate(40);  // the usual call glyph: the receiver tilted, its ends towards the lower left
    const double s = size / 20;
    QPainterPath handset;
    handset.addRoundedRect(QRectF(-11 * s, -3 * s, 7.5 * s, 9 * s), 2.5 * s, 2.5 * s);
    handset.addRoundedRect(QRectF(3.5 * s, -3 * s, 7.5 * s, 9 * s), 2.5 * s, 2.5 * s);
    QPainterPath grip;
    grip.moveTo(-7.5 * s, -1 * s);
    grip.quadTo(0, -8 * s, 7.5 * s, -1 * s);
    p.setPen(QPen(colour, 4.2 * s, Qt::SolidLine, Qt::RoundCap));
    // The grip is only a stroked curve. With a brush set, Qt would also fill the area between the
    // curve and the line joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(grip);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(handset);
    p.restore();
}

void chevron(QPainter& p, QPointF c, double w, double h, const QColor& colour, double width, bool up)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The ends go to c.y - dy and the tip to c.y + dy, with y growing downwards. For `up`, h 4.5
    // and c.y 17, dy is -2.25: the ends lie at 19.25 and the tip above them at 14.75.
    const double dy = up ? -h / 2 : h / 2;
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() - dy);
    path.lineTo(c.x(), c.y() + dy);
    path.lineTo(c.x() + w / 2, c.y() - dy);
    p.drawPath(path);
}

// ---- the tab bar ----

const char* const kTabCaptions[] = {"拨号", "联系人", "充值", "更多"};

// The numbers follow the order of kTabCaptions; reordering one without the other puts an icon over
// the wrong caption.
void tabIcon(QPainter& p, int tab, QPointF c, const QColor& colour)
{
    switch (tab) {
    case 0: keypadIcon(p, c, colour); break;
    case 1: personIcon(p, c, colour); break;
    case 2: coinIcon(p, c, colour); break;
    default: moreIcon(p, c, colour); break;
    }
}

Picture tab(int i, bool selected)
{
    // Names run from "tab_0_nor" to "tab_3_pre". The painter is stored in the Picture and outlives
    // this call, so it captures by value.
    return {QStringLiteral("tab_%1_%2").arg(i).arg(selected ? "pre" : "nor"), {80, 49}, [i, selected](QPainter& p, QSizeF s) {
                const QColor colour = selected ? kAccent : style::atRest.color();
                if (selected) {
                    p.fillRect(QRectF(0, 0, s.width(), s.height()), pal::selectedWash);
                    // The accent strip along the top edge is inset 16 on both sides: 48 long on a
                    // picture 80 wide.
                    p.fillRect(QRectF(16, 0, s.width() - 32, 2.5), kAccent);
                }
                tabIcon(p, i, QPointF(40, 19), colour);
                caption(p, QRectF(0, 34, s.width(), 14), QString::fromUtf8(kTabCaptions[i]), colour, 10.5);
            }};
}

// The dial tab while it is selected: the arrow tells what a tap does to the dial plate.
Picture dialTab(const QString& name, bool opens)
{
    return {name, {80, 49}, [opens](QPainter& p, QSizeF s) {
                p.fillRect(QRectF(0, 0, s.width(), s.height()), pal::selectedWash);
                p.fillRect(QRectF(16, 0, s.width() - 32, 2.5), kAccent);
                // The keypad sits 6 further left than in tab() to make room for the arrow: its
                // dots end at x 42.4 and the arrow begins at 51.
                keypadIcon(p, QPointF(34, 19), kAccent);
                chevron(p, QPointF(55, 17), 8, 4.5, kAccent, 2.2, opens);
                caption(p, QRectF(0, 34, s.width(), 14), QString::fromUtf8(kTabCaptions[0]), kAccent, 10.5);
            }};
}

Picture bigTabButton(const QString& name, QSizeF size, const QColor& top, const QColor& bottom, bool call)
{
    // Capturing with [=] copies the colours themselves, although they arrive as references, so the
    // painter does not depend on the caller's objects.
    return {name, size, [=](QPainter& p, QSizeF s) {
                const QRectF r(5, 5, s.width() - 10, s.height() - 10);
                roundRect(p, r, 7, vertical(r, top, bottom));
                const QString text = call ? QStringLiteral("呼叫") : QStringLiteral("联系人");
                // The font must be set before the text is measured, since fontMetrics() answers
                // for the painter's current font. The icons leave the font alone, so the same one
                // is still in force when the text is drawn.
                p.setFont(font(call ? 15 : 13, true));
                const double tw = p.fontMetrics().horizontalAdvance(text);
                const double iconW = call ? 22 : 14, gap = call ? 6 : 4;
                // Icon, gap and text are centred as one group. On a call button 160 wide with text
                // 30 wide, x0 is (160 - 22 - 6 - 30) / 2 = 51, the icon is centred at 62 and the
                // text starts at 79.
                const double x0 = (s.width() - iconW - gap - tw) / 2;
                if (call)
                    phoneIcon(p, QPointF(x0 + iconW / 2, s.height() / 2), Qt::white, 19);
                else
                    personIcon(p, QPointF(x0 + iconW / 2, s.height() / 2 - 1), Qt::white, 0.62);
                // The pen is off at this point, after the background and the icon; without a new
                // one the text would not show.
                p.setPen(Qt::white);
                p.drawText(QRectF(x0 + iconW + gap, 0, tw + 2, s.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
            }};
}

// ---- pictures ----

// The tab bar's buttons and marks.
void addTabBar(std::vector<Picture>& out)
{
    // The limit has to match the number of entries in kTabCaptions, which tab() indexes without a
    // check.
    for (int i = 0; i < 4; ++i) {
        out.push_back(tab(i, false));
        out.push_back(tab(i, true));
    }
    // True gives the upward arrow, false the downward one. These stand beside "tab_0_pre", the
    // selected dial tab without an arrow, which the loop has already added.
    out.push_back(dialTab(QStringLiteral("tab_0_explain"), true));
    out.push_back(dialTab(QStringLiteral("tab_0_hidden"), false));
    out.push_back({QStringLiteral("tab_bg"), {80, 49}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(0, 0, s.width(), s.height()), pal::tabBarGround);
                   }});
    out.push_back(bigTabButton(QStringLiteral("tab_dial_nor"), {160, 49}, style::callLight.color(), kCall, true));
    out.push_back(bigTabButton(QStringLiteral("tab_dial_down"), {160, 49}, kCallPressed, style::callShade.color(), true));
    out.push_back(bigTabButton(QStringLiteral("tab_contact_nor"), {80, 49}, style::accentLight.color(), kAccent, false));
    out.push_back(bigTabButton(QStringLiteral("tab_contact_down"), {80, 49}, kAccentPressed, style::accentShade.color(), false));
    out.push_back({QStringLiteral("tab_red_mark"), {30, 30}, [](QPainter& p, QSizeF) {
                       // The badge circle sits where the badge's title is drawn (inset 4, 4, 3, 2).
                       p.setPen(QPen(Qt::white, 1.5));
                       p.setBrush(pal::badge);
                       p.drawEllipse(QPointF(16, 15.5), 10, 10);
                   }});
    out.push_back({QStringLiteral("dial_show_tips"), {60, 48}, [](QPainter& p, QSizeF s) {
                       const QRectF r(2, 5, s.width() - 4, s.height() - 10);
                       roundRect(p, r, 9, vertical(r, style::accentLight.color(), kAccent), QPen(style::white.withAlpha(200), 1.5));
                       keypadIcon(p, QPointF(24, 24.5), Qt::white, 0.72);
                       chevron(p, QPointF(44, 22), 8, 4.5, Qt::white, 2.2, true);
                   }});
}

// The navigation bar's back button, dialogs and the page indicator's dots.
void addBarsAndDialogs(std::vector<Picture>& out)
{
    // The navigation bar's back button (shown at half this size).
    auto back = [](bool down) {
        // The arrow's points and the caption's left edge are fixed for a picture of 104 x 60, with
        // the arrow's tip at half the height; a new size needs them moved by hand.
        return [down](QPainter& p, QSizeF s) {
            const QRectF r(3, 6, s.width() - 6, s.height() - 12);
            roundRect(p, r, 12, down ? QBrush(pal::backFillPressed) : QBrush(style::white.withAlpha(40)),
                      QPen(down ? style::white.withAlpha(150) : style::white.withAlpha(220), 2.5));
            const QColor ink = down ? pal::backInkPressed : Qt::white;
            p.setPen(QPen(ink, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath arrow;
            arrow.moveTo(27, 19);
            arrow.lineTo(17, 30);
            arrow.lineTo(27, 41);
            // Clears the brush left by roundRect, which would otherwise fill the open arrow as a
            // triangle.
            p.setBrush(Qt::NoBrush);
            p.drawPath(arrow);
            caption(p, QRectF(30, 6, s.width() - 36, s.height() - 12), QStringLiteral("返回"), ink, 25);
        };
    };
    out.push_back({QStringLiteral("backNormal"), {104, 60}, back(false)});
    out.push_back({QStringLiteral("backDown"), {104, 60}, back(true)});

    // Dialogs.
    out.push_back({QStringLiteral("AlertView_background"), {300, 142}, [](QPainter& p, QSizeF s) {
                       const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                       roundRect(p, r, 10, vertical(r, pal::alertTop, pal::alertFoot), QPen(style::white.withAlpha(190), 1.5));
                       QPainterPath gloss;
                       // The sheen covers the upper part only. At a height of 142, `r` runs from 1
                       // to 141 and the sheen from 3 to 40.2.
                       gloss.addRoundedRect(r.adjusted(2, 2, -2, -r.height() * 0.72), 8, 8);
                       p.fillPath(gloss, style::white.withAlpha(22));
                   }});
    auto pill = [](QColor top, QColor bottom) {
        return [top, bottom](QPainter& p, QSizeF s) {
            const QRectF r(1, 1, s.width() - 2, s.height() - 2);
            roundRect(p, r, 8, vertical(r, top, bottom), QPen(style::black.withAlpha(90), 1));
            QPainterPath gloss;
            // The sheen stops at the middle of the pill, and its radius is 2 smaller than the
            // pill's so that the corners stay roughly parallel.
            gloss.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -r.height() / 2), 6, 6);
            p.fillPath(gloss, style::white.withAlpha(40));
        };
    };
    out.push_back({QStringLiteral("button_selected"), {125, 43}, pill(pal::pillTop, kAccentPressed)});
    out.push_back({QStringLiteral("button_unselected"), {125, 43}, pill(style::secondaryButton.color(), pal::unchosenPillFoot)});
    // Same colours as "button_selected", only wider; change the two together to keep them
    // matching.
    out.push_back({QStringLiteral("bigbuttonbkimg"), {249, 43}, pill(pal::pillTop, kAccentPressed)});

    // The page indicator's dots.
    out.push_back({QStringLiteral("dial_assistant_normal"), {10, 10}, [](QPainter& p, QSizeF) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::pageDot);
                       p.drawEllipse(QPointF(5, 5), 3.5, 3.5);
                   }});
    // Same centre and radius as the normal dot, so switching between the two changes the colour
    // without moving the dot.
    out.push_back({QStringLiteral("dial_assistant_choos"), {10, 10}, [](QPainter& p, QSizeF) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kAccent);
                       p.drawEllipse(QPointF(5, 5), 3.5, 3.5);
                   }});
}

// The tips: their close buttons, cards and panels.
void addTips(std::vector<Picture>& out)
{
    auto close = [](bool down) {
        return [down](QPainter& p, QSizeF s) {
            // The disc sits 2 below the middle and is 22 across in a picture of 45, so a wide
            // transparent margin surrounds it. The cross is placed relative to `c` and follows if
            // the disc moves.
            const QPointF c(s.width() / 2, s.height() / 2 + 2);
            p.setPen(Qt::NoPen);
            p.setBrush(down ? style::inactive.color() : style::lightRim.color());
            p.drawEllipse(c, 11, 11);
            p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
            p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
        };
    };
    out.push_back({QStringLiteral("tips_cancel_btn_normal"), {45, 45}, close(false)});
    out.push_back({QStringLiteral("tips_cancel_btn_down"), {45, 45}, close(true)});

    auto card = [](bool header) {
        return [header](QPainter& p, QSizeF s) {
            const QRectF r(1.5, 1.5, s.width() - 3, s.height() - 3);
            roundRect(p, r, 9, Qt::white, QPen(style::cardRim.color(), 1.5));
            if (header) {
                QPainterPath top;
                top.addRoundedRect(QRectF(r.left(), r.top(), r.width(), 34), 9, 9);
                top.addRect(QRectF(r.left(), r.top() + 20, r.width(), 14));
                p.fillPath(top.simplified(), pal::selectedWash);
            }
            // This bar is 60 tall and centred on the height of the whole card, header or not: from
            // 63.5 to 123.5 on a card 187 high.
            p.fillRect(QRectF(22, s.height() / 2 - 30, 4, 60), kAccent);
        };
    };
    out.push_back({QStringLiteral("explain_item_1"), {307, 187}, card(true)});
    out.push_back({QStringLiteral("explain_item_2"), {307, 187}, card(false)});
    out.push_back({QStringLiteral("explain_cancel_btn_bg"), {84, 33}, [](QPainter& p, QSizeF s) {
                       roundRect(p, QRectF(1, 1, s.width() - 2, s.height() - 2), 6, style::lightFill.color(),
                                 QPen(style::lightRim.color(), 1.2));
                   }});
    out.push_back({QStringLiteral("explain_cancel_btn_bg_down"), {84, 33}, [](QPainter& p, QSizeF s) {
                       roundRect(p, QRectF(1, 1, s.width() - 2, s.height() - 2), 6, style::lightFillPressed.color(),
                                 QPen(style::lightRimPressed.color(), 1.2));
                   }});
    out.push_back({QStringLiteral("calldirect_tip_backview"), {264, 240}, [](QPainter& p, QSizeF s) {
                       const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                       roundRect(p, r, 12, vertical(r, pal::callTipTop, pal::callTipFoot), QPen(style::white.withAlpha(170), 1.5));
                       p.fillRect(QRectF(24, 42, s.width() - 48, 1.5), style::white.withAlpha(90));
                       // At size 16 the handset is drawn at 0.8 scale, centred at y 22 so that it
                       // stands above the dividing line at 42.
                       phoneIcon(p, QPointF(s.width() - 34, 22), style::white.withAlpha(160), 16);
                   }});
}

std::vector<Picture> shellPictures()
{
    // The vector starts empty on each call, so calling this again gives a full new list rather
    // than a doubled one.
    std::vector<Picture> out;
    addTabBar(out);
    addBarsAndDialogs(out);
    addTips(out);
    return out;
}

// Takes the function itself, not a list already built. Keep this below the colour constants:
// globals in one file are initialised from top to bottom, so they are ready before this object is
// constructed.
const paint::PictureSet pictures{"shell", shellPictures};

} // namespace
