// The desktop's camera through Qt Multimedia, built as a module of its own that the camera
// capture loads when a camera is first asked for.
#include "platform/media/CameraBackend.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {

// Joins the default camera to a capture session whose video sink hands each frame, turned into a
// QImage, to the caller's function. Each start builds a new QCamera, while the session and the
// sink are reused.
class MultimediaCamera final : public CameraBackend {
public:
    ~MultimediaCamera() override { stop(); }

    bool start(std::function<void(const QImage& frame)> frame) override
    {
        stop();
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            return false;
        frame_ = std::move(frame);
        camera_ = std::make_unique<QCamera>(device);
        session_.setCamera(camera_.get());
        session_.setVideoSink(&sink_);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& f) {
            const QImage image = f.toImage();
            if (!image.isNull() && frame_)
                frame_(image);
        });
        camera_->start();
        // A camera that is not active yet but reports no error counts as started, so isRunning()
        // may still be false after a true answer.
        return camera_->isActive() || camera_->error() == QCamera::NoError;
    }

    void stop() override
    {
        if (camera_) {
            // The sink outlives the camera: without this, every restart would add a connection and
            // a frame would be delivered more than once.
            QObject::disconnect(&sink_, nullptr, &sink_, nullptr);
            camera_->stop();
            // The session lets go of the camera before it is destroyed.
            session_.setCamera(nullptr);
            camera_.reset();
        }
        frame_ = nullptr;
    }

    bool isRunning() const override { return camera_ && camera_->isActive(); }

private:
    std::unique_ptr<QCamera> camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::function<void(const QImage&)> frame_;
};

} // namespace

extern "C" Q_DECL_EXPORT bool pavo_camera_available() { return !QMediaDevices::videoInputs().isEmpty(); }

// The caller owns the backend.
extern "C" Q_DECL_EXPORT CameraBackend* pavo_make_camera_backend() { return new MultimediaCamera(); }
