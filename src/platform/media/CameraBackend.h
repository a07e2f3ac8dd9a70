#pragma once

#include <QImage>

#include <functional>

// What the camera module (pavo-camera.so, over Qt Multimedia) gives the camera capture. The
// module is loaded only when a camera is first asked for, so that Qt Multimedia and the sound
// and codec libraries it brings are not in every client.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    // Starts the default camera; every new frame goes to `frame`. False when there is none.
    virtual bool start(std::function<void(const QImage& frame)> frame) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The module's entry points.
extern "C" {
using PavoCameraAvailable = bool (*)();
using PavoMakeCameraBackend = CameraBackend* (*)();
}
