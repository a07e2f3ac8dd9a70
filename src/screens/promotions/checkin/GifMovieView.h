#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"

#include <QByteArray>
#include <QImage>

#include <vector>

// An animated GIF played in a view: its frames decoded once by Qt's image reader, then
// advanced on the scheduler at the delays the file gives, looping, scaled to the view's
// bounds. It takes no taps.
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
    int frameCount() const { return int(frames_.size()); }
    QImage currentImage() const { return frameNumber_ >= 0 ? frames_[size_t(frameNumber_)].image : QImage(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Frame {
        QImage image;
        int delayMs = 0;  // as the file gives it; 0 when it gives none
    };
    void show(int frame);

    std::vector<Frame> frames_;
    int frameNumber_ = -1;
    TimerId timer_ = 0;
};
