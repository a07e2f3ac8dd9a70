#include "screens/promotions/checkin/GifMovieView.h"

#include <QMovie>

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
    data_ = gif;
    buffer_.setData(data_);
    buffer_.open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(&buffer_, QByteArray("gif"));
    movie_->setCacheMode(QMovie::CacheAll);
    if (!movie_->isValid() || !movie_->jumpToFrame(0) || movie_->currentImage().isNull()) {
        stopLoading();
        return false;
    }
    frameCount_ = movie_->frameCount();
    frameNumber_ = 0;
    frame_ = movie_->currentImage();
    setNeedsDisplay();
    const int delay = movie_->nextFrameDelay();
    timer_ = Scheduler::shared().after(delay > 0 ? std::max(delay, kShortestDelayMs) : kDefaultDelayMs,
                                       [this] { showNextFrame(); });
    return true;
}

void GifMovieView::showNextFrame()
{
    timer_ = 0;
    if (!movie_)
        return;
    if (!movie_->jumpToNextFrame() && !movie_->jumpToFrame(0))
        return;
    frameNumber_ = movie_->currentFrameNumber();
    frame_ = movie_->currentImage();
    setNeedsDisplay();
    const int delay = movie_->nextFrameDelay();
    timer_ = Scheduler::shared().after(delay > 0 ? std::max(delay, kShortestDelayMs) : kDefaultDelayMs,
                                       [this] { showNextFrame(); });
}

void GifMovieView::stopLoading()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
    movie_.reset();
    if (buffer_.isOpen())
        buffer_.close();
    data_.clear();
    frame_ = QImage();
    frameNumber_ = -1;
    frameCount_ = 0;
    setNeedsDisplay();
}

void GifMovieView::paintEvent(QPaintEvent* e)
{
    ui::View::paintEvent(e);
    if (frame_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(bounds(), frame_);
}
