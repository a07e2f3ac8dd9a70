/*
 * Loads the camera module on first use and passes its preview frames to the caller, keeping the
 * newest one as the photo. Starting makes a backend through the module's factory, and a frame is
 * stored before the caller's function sees it. The backend and the stored frame both outlive a
 * stop, so a photo can still be taken afterwards.
 */
#include "platform/media/CameraCapture.h"

#include "platform/media/CameraBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcCamera, "pavo.camera")

struct CameraModule {
    PavoCameraAvailable available = nullptr;
    PavoMakeCameraBackend make = nullptr;
};

// The camera module, loaded once, when a camera is first asked for (beside the program, else
// where the build put it). Without it there is no camera.
const CameraModule& cameraModule()
{
    // A failed load is remembered too: later calls get the same null pointers and no path is tried
    // again.
    static const CameraModule module = [] {
        CameraModule m;
#ifdef PAVO_CAMERA_MODULE
        const QString name = QStringLiteral("pavo-camera.so");
        QStringList paths{QStringLiteral(PAVO_CAMERA_MODULE)};
        if (QCoreApplication::instance())
            paths.prepend(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
        for (const QString& path : paths) {
            if (!QFile::exists(path))
                continue;
            // The QLibrary going out of scope does not unload the module, so the resolved pointers
            // stay valid.
            QLibrary library(path);
            m.available = reinterpret_cast<PavoCameraAvailable>(library.resolve("pavo_camera_available"));
            m.make = reinterpret_cast<PavoMakeCameraBackend>(library.resolve("pavo_make_camera_backend"));
            if (m.available && m.make)
                return m;
            qCWarning(lcCamera).noquote() << "the camera module did not load:" << library.errorString();
            m = {};
        }
#endif
        return m;
    }();
    return module;
}

} // namespace

struct CameraCapture::Impl {
    std::unique_ptr<CameraBackend> backend;
    QImage last;
};

CameraCapture::CameraCapture() : d(std::make_unique<Impl>()) {}

// The frame function captures this object, so the camera is stopped before its state goes.
CameraCapture::~CameraCapture() { stop(); }

bool CameraCapture::isAvailable()
{
    const CameraModule& module = cameraModule();
    return module.available && module.available();
}

bool CameraCapture::start(std::function<void(const QImage& frame)> frame)
{
    stop();
    const CameraModule& module = cameraModule();
    if (!module.make)
        return false;
    // Made once and kept for later starts.
    if (!d->backend)
        d->backend.reset(module.make());
    return d->backend->start([this, frame = std::move(frame)](const QImage& image) {
        d->last = image;
        if (frame)
            frame(image);
    });
}

void CameraCapture::stop()
{
    if (d->backend)
        d->backend->stop();
}

bool CameraCapture::isRunning() const { return d->backend && d->backend->isRunning(); }

QImage CameraCapture::takePhoto() const { return d->last; }
