#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

// A camera of the desktop through Qt Multimedia, for the head photo: its preview frames go
// to a function as pictures, and the photo is the frame shown when the subscriber takes it.
// Where the build has no Qt Multimedia, or the desktop no camera, isAvailable() answers NO
// and start() fails. Main thread only.
class CameraCapture : public QObject {
public:
    CameraCapture();
    ~CameraCapture() override;

    static bool isAvailable();

    // Starts the default camera; every new frame goes to `frame`. False when there is none.
    bool start(std::function<void(const QImage& frame)> frame);
    void stop();
    bool isRunning() const;
    // The last frame (null before the first).
    QImage takePhoto() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
