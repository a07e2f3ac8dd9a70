#include "platform/media/CameraCapture.h"

#ifdef PAVO_HAVE_MULTIMEDIA
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#endif

struct CameraCapture::Impl {
#ifdef PAVO_HAVE_MULTIMEDIA
    std::unique_ptr<QCamera> camera;
    QMediaCaptureSession session;
    QVideoSink sink;
#endif
    QImage last;
    std::function<void(const QImage&)> frame;
};

CameraCapture::CameraCapture() : d(std::make_unique<Impl>()) {}

CameraCapture::~CameraCapture() { stop(); }

bool CameraCapture::isAvailable()
{
#ifdef PAVO_HAVE_MULTIMEDIA
    return !QMediaDevices::videoInputs().isEmpty();
#else
    return false;
#endif
}

bool CameraCapture::start(std::function<void(const QImage& frame)> frame)
{
#ifdef PAVO_HAVE_MULTIMEDIA
    stop();
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return false;
    d->frame = std::move(frame);
    d->camera = std::make_unique<QCamera>(device);
    d->session.setCamera(d->camera.get());
    d->session.setVideoSink(&d->sink);
    connect(&d->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
        const QImage image = f.toImage();
        if (image.isNull())
            return;
        d->last = image;
        if (d->frame)
            d->frame(image);
    });
    d->camera->start();
    return d->camera->isActive() || d->camera->error() == QCamera::NoError;
#else
    (void)frame;
    return false;
#endif
}

void CameraCapture::stop()
{
#ifdef PAVO_HAVE_MULTIMEDIA
    if (d->camera) {
        disconnect(&d->sink, nullptr, this, nullptr);
        d->camera->stop();
        d->session.setCamera(nullptr);
        d->camera.reset();
    }
#endif
    d->frame = nullptr;
}

bool CameraCapture::isRunning() const
{
#ifdef PAVO_HAVE_MULTIMEDIA
    return d->camera && d->camera->isActive();
#else
    return false;
#endif
}

QImage CameraCapture::takePhoto() const { return d->last; }
