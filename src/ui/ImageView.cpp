/*
 * Paints an image, its highlighted variant or the current frame of a timed sequence. Setting an
 * image or the highlight stores it and asks for a repaint; paintEvent then picks the picture, a
 * running animation going before the highlighted image and that before the plain one. Starting and
 * stopping share one scheduler timer, and a nonzero timer_ is what marks the view as animating.
 */
#include "ui/ImageView.h"

#include "ui/LayoutLoader.h"

#include <QPainter>
#include <QtMath>

namespace ui {

ImageView::ImageView(QWidget* parent) : ViewBase<QWidget>(parent)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Image& image, QWidget* parent) : ImageView(parent)
{
    image_ = image;
    setFrame(QRectF(QPointF(0, 0), image.size()));
}

ImageView::ImageView(const QRectF& frame, QWidget* parent) : ImageView(parent) { setFrame(frame); }

// Cancels the timer, whose callback holds a raw pointer to this view.
ImageView::~ImageView() { stopAnimating(); }

void ImageView::setImage(const Image& image)
{
    image_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image& image)
{
    highlightedImage_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool on)
{
    highlighted_ = on;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(const QList<Image>& images)
{
    frames_ = images;
    frameIndex_ = 0;
}

void ImageView::startAnimating()
{
    if (frames_.isEmpty() || timer_)
        return;
    // A duration of 0 or less means 30 images a second. Four images over 2 seconds give 0.5
    // seconds each, so 500 ms; the interval is kept at 1 ms or more.
    const double per = (animationDuration_ > 0 ? animationDuration_ : frames_.size() / 30.0) / frames_.size();
    QPointer<QWidget> guard(this);
    timer_ = Scheduler::shared().every(std::max<qint64>(1, qint64(per * 1000)), [this, guard] {
        if (!guard)
            return;
        frameIndex_ = (frameIndex_ + 1) % int(frames_.size());
        setNeedsDisplay();
    });
}

void ImageView::stopAnimating()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
    setNeedsDisplay();
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const { return image_.size(); }

void ImageView::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    Image shown = image_;
    if (timer_ && !frames_.isEmpty())
        shown = frames_.value(frameIndex_);
    else if (highlighted_ && !highlightedImage_.isNull())
        shown = highlightedImage_;
    if (shown.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!clipsToBounds() || cornerRadius() <= 0) {
        shown.draw(p, bounds(), contentMode());
        return;
    }
    // Inside the rounded corners, with smooth edges: the picture at the device's pixels,
    // filled into the rounded rectangle.
    const qreal dpr = devicePixelRatioF();
    // Rounded up so that a fraction of a pixel is not lost: a width of 33 at a ratio of 1.5 is
    // 49.5, hence 50 pixels.
    QPixmap content(QSize(qCeil(width() * dpr), qCeil(height() * dpr)));
    content.fill(Qt::transparent);
    {
        QPainter c(&content);
        c.setRenderHint(QPainter::SmoothPixmapTransform);
        c.scale(dpr, dpr);
        shown.draw(c, bounds(), contentMode());
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QBrush brush(content);
    // The pixmap holds device pixels while the painter counts in logical units; without the scale
    // the picture would come out dpr times too large.
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.setBrush(brush);
    p.drawRoundedRect(bounds(), cornerRadius(), cornerRadius());
}

bool ImageView::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "image")
        return c.image(value, error, [this](const Image& i) { setImage(i); });
    if (name == "highlightedImage")
        return c.image(value, error, [this](const Image& i) { setHighlightedImage(i); });
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
