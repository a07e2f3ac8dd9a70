/*
 * Draws a spinner of twelve fading spokes and turns it with a repeating timer. Each tick advances
 * step_ and asks for a redraw, and painting derives every spoke's opacity from step_. A nonzero
 * timer_ marks a running timer, so starting, stopping and destruction all go by it.
 */
#include "ui/ActivityIndicator.h"

#include "ui/LayoutLoader.h"

#include <cmath>
#include <numbers>

namespace ui {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style, QWidget* parent) : ViewBase<QWidget>(parent)
{
    setUserInteractionEnabled(false);
    setStyle(style);
    QWidget::setHidden(true);  // stopped and hidden until started
}

ActivityIndicator::~ActivityIndicator()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
}

// Resets the colour, so a colour of one's own has to be set after the style. The default size is
// applied only to an empty frame; one already laid out keeps its size.
void ActivityIndicator::setStyle(ActivityIndicatorStyle s)
{
    style_ = s;
    colour_ = s == ActivityIndicatorStyle::Gray ? QColor(128, 128, 128) : QColor(Qt::white);
    const double side = s == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    if (frame().isEmpty())
        setFrame(QRectF(frame().topLeft(), QSizeF(side, side)));
    update();
}

void ActivityIndicator::setColor(const QColor& c)
{
    colour_ = c;
    update();
}

// Takes effect at once on a stopped spinner: turning it off shows the spinner standing still.
void ActivityIndicator::setHidesWhenStopped(bool on)
{
    hidesWhenStopped_ = on;
    if (!isAnimating())
        setHidden(on);
}

void ActivityIndicator::startAnimating()
{
    setHidden(false);
    // A second start keeps the running timer; another would double the speed and leave the first
    // one without an id to cancel.
    if (timer_)
        return;
    QPointer<QWidget> guard(this);
    // Twelve steps of 80 ms make a full turn in 960 ms. The guard is checked before any member is
    // touched.
    timer_ = Scheduler::shared().every(80, [this, guard] {
        if (!guard)
            return;
        step_ = (step_ + 1) % 12;
        setNeedsDisplay();
    });
}

void ActivityIndicator::stopAnimating()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    // Zero lets startAnimating() make a new timer; step_ is kept, so the spinner goes on from
    // where it stopped.
    timer_ = 0;
    if (hidesWhenStopped_)
        setHidden(true);
}

QSizeF ActivityIndicator::sizeThatFits(const QSizeF&) const
{
    const double side = style_ == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    return {side, side};
}

void ActivityIndicator::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = bounds();
    const double r = std::min(b.width(), b.height()) / 2;
    p.translate(b.center());
    for (int i = 0; i < 12; ++i) {
        QColor c = colour_;
        // The spoke of the current step is the darkest; the others fade behind it.
        const int age = (step_ - i + 12) % 12;
        // With step_ 2, spoke 2 has age 0 and is opaque, spoke 1 has age 1 and alpha 12/13, and
        // spoke 3 has age 11 and alpha 2/13, the faintest.
        c.setAlphaF(float(1.0 - age / 13.0));
        p.setPen(QPen(c, std::max(1.5, r * 0.18), Qt::SolidLine, Qt::RoundCap));
        // Spokes are 30 degrees apart, clockwise from the top: spoke 0 points up and spoke 3
        // right.
        const double a = i * std::numbers::pi / 6;
        p.drawLine(QPointF(std::sin(a) * r * 0.5, -std::cos(a) * r * 0.5), QPointF(std::sin(a) * r * 0.92, -std::cos(a) * r * 0.92));
    }
}

bool ActivityIndicator::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "style") {
        static const QHash<QString, ActivityIndicatorStyle> names = {{"whiteLarge", ActivityIndicatorStyle::WhiteLarge},
                                                                     {"white", ActivityIndicatorStyle::White},
                                                                     {"gray", ActivityIndicatorStyle::Gray}};
        if (!names.contains(value.toString()))
            return c.fail(error, "wants whiteLarge, white or gray");
        setStyle(names.value(value.toString()));
        return true;
    }
    if (name == "color")
        return c.colour(value, error, [this](const QColor& col) { setColor(col); });
    if (name == "animating")
        return c.boolean(value, error, [this](bool b) { b ? startAnimating() : stopAnimating(); });
    if (name == "hidesWhenStopped")
        return c.boolean(value, error, [this](bool b) { setHidesWhenStopped(b); });
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
