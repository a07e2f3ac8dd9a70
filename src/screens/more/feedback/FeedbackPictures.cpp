// The feedback screen's pictures: the send button on the dark bar at the foot (the client's
// blue, a darker blue pressed) and a quiet tile of the conversation's background, a pale
// grey with faint diagonal dots.
#include "paint-images/Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

namespace paint {

namespace {
namespace pal = style::pictures::feedback;

void sendButton(QPainter& p, QSizeF s, const QColor& top, const QColor& bottom)
{
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(125), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
}
} // namespace

std::vector<Picture> feedbackPictures()
{
    std::vector<Picture> out;
    const QColor blue = style::accent.color();
    out.push_back({QStringLiteral("send"), {57, 30}, [blue](QPainter& p, QSizeF s) {
                       sendButton(p, s, blue.lighter(118), blue);
                   }});
    out.push_back({QStringLiteral("send_selected"), {57, 30}, [blue](QPainter& p, QSizeF s) {
                       sendButton(p, s, blue.darker(115), blue.darker(135));
                   }});
    out.push_back({QStringLiteral("messages_tableview_background"), {16, 16}, [](QPainter& p, QSizeF s) {
                       p.fillRect(QRectF(QPointF(0, 0), s), pal::conversationGround);
                       p.setPen(Qt::NoPen);
                       p.setBrush(pal::conversationDots);
                       const double d = s.width() / 16;
                       p.drawEllipse(QRectF(3 * d, 3 * d, 2 * d, 2 * d));
                       p.drawEllipse(QRectF(11 * d, 11 * d, 2 * d, 2 * d));
                   }});
    return out;
}

} // namespace paint

namespace {
const paint::PictureSet pictures{"feedback", paint::feedbackPictures};
} // namespace
