#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDBusConnection;

// The handset's image picker on a desktop: where a picture comes from. The photo library is
// the desktop's file chooser: the XDG desktop portal's FileChooser on the session bus where
// one runs (the desktop's own dialog; for a sandboxed client it also hands the file over);
// where none runs the caller offers a chooser of its own. The camera is one that Qt
// Multimedia finds (CameraCapture.h); where there is none it is not offered. Pictures are
// read off the main thread, from regular files only, with their size checked in the header
// first and decoded no larger than kMaxDecodedSide, so a 6000 x 4000 photo never costs 96 MB
// of memory; a picture whose data ends before the picture does is refused, not shown with a
// grey rest.
class ImagePicker {
public:
    enum class SourceType { PhotoLibrary, Camera };

    struct Choice {
        enum class Status {
            Chosen,     // `path` is the picture
            Cancelled,  // the subscriber closed the chooser
            NoChooser,  // no chooser runs on this desktop: the caller offers its own
            Failed,     // the chooser answered with an error (`error`)
        };
        Status status = Status::Cancelled;
        QString path;
        QString error;
    };
    using Done = std::function<void(const Choice&)>;

    static constexpr int kMaxDecodedSide = 2048;
    // Larger than this a side, a file is not taken for a photo at all.
    static constexpr int kMaxPictureSide = 30000;
    // A format that cannot be decoded at a reduced size (all but JPEG) is decoded whole: more
    // pixels than this would cost hundreds of megabytes and seconds.
    static constexpr qint64 kMaxWholePixels = 40'000'000;
    // A larger file is no photo.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    virtual ~ImagePicker() = default;

    // The photo library always (a desktop has files); the camera where one is connected.
    virtual bool isSourceTypeAvailable(SourceType type) = 0;
    // Whether the desktop's own chooser runs (else chooseImageFile answers NoChooser).
    virtual bool hasDesktopChooser() = 0;
    // Asks the desktop's chooser for one picture, titled `title`; `done` runs once, on the
    // main thread, with the outcome.
    virtual void chooseImageFile(const QString& title, Done done) = 0;

    // The file names of the pictures offered ("*.png", "*.jpg"...).
    static QStringList imageFilePatterns();
    // Reads a picture file, decoded at most kMaxDecodedSide a side (keeping its shape); null
    // (and `error`) when it is no regular file, no picture, an absurdly large one or one cut
    // short. It takes as long as the picture does: never on the main thread.
    static QImage readPicture(const QString& path, QString* error = nullptr);
    // The same on the picture reader's own thread; `done` runs on the main thread with the
    // picture, or a null one and why, never before this returns.
    using PictureRead = std::function<void(const QImage& picture, const QString& error)>;
    static void readPictureLater(const QString& path, PictureRead done);

    static ImagePicker& shared();
    // Installs the process-wide picker; null restores the desktop's.
    static void install(std::shared_ptr<ImagePicker> picker);
};

// The desktop's: the portal on the session bus (or on a given connection, for tests), the
// camera through Qt Multimedia.
class DesktopImagePicker final : public ImagePicker {
public:
    static constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
    static constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char kFileChooserInterface[] = "org.freedesktop.portal.FileChooser";
    static constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

    DesktopImagePicker();
    explicit DesktopImagePicker(const QDBusConnection& bus);
    ~DesktopImagePicker() override;

    bool isSourceTypeAvailable(SourceType type) override;
    bool hasDesktopChooser() override;
    void chooseImageFile(const QString& title, Done done) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Answers as a test sets it and keeps what it was asked.
class RecordingImagePicker final : public ImagePicker {
public:
    bool isSourceTypeAvailable(SourceType type) override { return type == SourceType::PhotoLibrary || camera; }
    bool hasDesktopChooser() override { return answer.status != Choice::Status::NoChooser; }
    void chooseImageFile(const QString& title, Done done) override
    {
        titles << title;
        if (done)
            done(answer);
    }

    bool camera = false;
    Choice answer{Choice::Status::NoChooser, {}, {}};
    QStringList titles;
};
