#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <memory>

class QMovie;

// An animated GIF played in a view: decoded by Qt's movie support, its frames advanced on
// the scheduler at the delays the file gives, looping, scaled to the view's bounds. It
// takes no taps.
class GifMovieView : public ui::View {
public:
    explicit GifMovieView(QWidget* parent = nullptr);
    ~GifMovieView() override;

    // Starts playing the GIF; false (and nothing playing) when the data is empty or holds
    // no picture.
    bool loadData(const QByteArray& gif);
    // Stops the animation and lets the data go.
    void stopLoading();
    bool isPlaying() const { return timer_ != 0; }
    int currentFrameNumber() const { return frameNumber_; }
    int frameCount() const { return frameCount_; }
    QImage currentImage() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showNextFrame();

    QByteArray data_;
    QBuffer buffer_;
    std::unique_ptr<QMovie> movie_;
    QImage frame_;
    int frameNumber_ = -1;
    int frameCount_ = 0;
    TimerId timer_ = 0;
};
