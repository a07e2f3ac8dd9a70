/*
 * Keeps a list of colours and paints them as a top-to-bottom gradient over the base view's own
 * painting.
 */
#include "screens/promotions/calendar/QmGradientView.h"

#include <QLinearGradient>

QmGradientView::QmGradientView(QWidget* parent) : ui::View(parent) {}

void QmGradientView::setColors(const QList<QColor>& colors)
{
    colors_ = colors;
    setNeedsDisplay();
}

void QmGradientView::paintEvent(QPaintEvent* e)
{
    ui::View::paintEvent(e);
    if (colors_.isEmpty())
        return;
    const QRectF b = bounds();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    // One colour is handled apart because the division below would be by zero; three colours sit
    // at 0, 0.5 and 1.
    if (colors_.size() == 1) {
        g.setColorAt(0, colors_[0]);
        g.setColorAt(1, colors_[0]);
    } else {
        for (int i = 0; i < colors_.size(); ++i)
            g.setColorAt(double(i) / double(colors_.size() - 1), colors_[i]);
    }
    QPainter p(this);
    p.fillRect(b, g);
}
