/*
 * Draws the switch with QPainter and flips it when the mouse is released inside it. The release
 * goes through setOn, which stores the state and repaints, and then runs the registered handlers;
 * code that calls setOn directly therefore notifies no one.
 */
#include "ui/Switch.h"

#include "ui/LayoutLoader.h"

#include <QMouseEvent>
#include <QPainterPath>

namespace ui {

Switch::Switch(QWidget* parent) : ViewBase<QWidget>(parent) { setFrame(QRectF(0, 0, 51, 31)); }

Switch::Switch(const QPointF& origin, QWidget* parent) : Switch(parent) { setFrame(QRectF(origin, QSizeF(51, 31))); }

void Switch::setOn(bool on, bool)
{
    on_ = on;
    update();
}

void Switch::setOnTintColor(const QColor& c)
{
    onTint_ = c;
    update();
}

bool Switch::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    if (event != ControlEvent::ValueChanged)
        return false;
    targets_.push_back(std::move(handler));
    return true;
}

void Switch::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 51 x 31 drawing is centred in whatever size the widget has: a width of 71 shifts it
    // right by 10.
    const QRectF b = QRectF(0, 0, 51, 31).translated((bounds().width() - 51) / 2, (bounds().height() - 31) / 2);
    QPainterPath track;
    track.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    p.fillPath(track, on_ && isEnabled() ? onTint_ : on_ ? onTint_.lighter(140) : QColor(229, 229, 229));
    // The thumb keeps 2 points from the track: x runs from 2 to 29 when off, 22 to 49 when on.
    const QRectF thumb(on_ ? b.right() - 29 : b.left() + 2, b.top() + 2, 27, 27);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
}

void Switch::mousePressEvent(QMouseEvent* e) { e->accept(); }

void Switch::mouseReleaseEvent(QMouseEvent* e)
{
    if (!rect().contains(e->position().toPoint()) || !isEnabled())
        return;
    setOn(!on_, true);
    // A handler may add targets or delete the switch, so the loop runs over a copy and checks the
    // guard before each call.
    auto targets = targets_;
    QPointer<QWidget> guard(this);
    for (auto& fn : targets)
        if (guard && fn)
            fn(this);
}

bool Switch::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "on")
        return c.boolean(value, error, [this](bool b) { setOn(b); });
    if (name == "onTintColor")
        return c.colour(value, error, [this](const QColor& col) { setOnTintColor(col); });
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
