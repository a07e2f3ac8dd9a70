#include "screens/promotions/checkin/GifMovieView.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {

// A frame without a delay of its own shows for a tenth of a second, as browsers do.
constexpr int kDefaultDelayMs = 100;
constexpr int kShortestDelayMs = 20;

} // namespace

GifMovieView::GifMovieView(QWidget* parent) : ui::View(parent)
{
    setUserInteractionEnabled(false);
}

GifMovieView::~GifMovieView() { stopLoading(); }

bool GifMovieView::loadData(const QByteArray& gif)
{
    stopLoading();
    if (gif.isEmpty())
        return false;
    // Every frame with the delay the file gives it. Qt's movie player shortens a frame's
    // delay by the time the next one took to decode, so on a busy machine frames ran short
    // of their time; the frames are decoded here once, and shown for their own delays.
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    while (reader.canRead()) {
        QImage image = reader.read();
        if (image.isNull())
            break;
        frames_.push_back(Frame{std::move(image), reader.nextImageDelay()});
    }
    if (frames_.empty())
        return false;
    show(0);
    return true;
}

void GifMovieView::show(int frame)
{
    timer_ = 0;
    frameNumber_ = frame;
    setNeedsDisplay();
    const int delay = frames_[size_t(frame)].delayMs;
    timer_ = Scheduler::shared().after(delay > 0 ? std::max(delay, kShortestDelayMs) : kDefaultDelayMs,
                                       [this] { show((frameNumber_ + 1) % int(frames_.size())); });
}

void GifMovieView::stopLoading()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
    frames_.clear();
    frameNumber_ = -1;
    setNeedsDisplay();
}

void GifMovieView::paintEvent(QPaintEvent* e)
{
    ui::View::paintEvent(e);
    if (frameNumber_ < 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(bounds(), frames_[size_t(frameNumber_)].image);
}
