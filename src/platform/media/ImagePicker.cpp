/*
 * Lets the subscriber choose a picture file and turns such a file into an image of bounded size.
 * Choosing goes over D-Bus: a request object listens for the portal's Response signal, makes the
 * OpenFile call, and reports one outcome before deleting itself. Reading is a separate step that
 * takes a path: the file is checked and loaded whole, its header is measured, and only then is it
 * decoded. The process-wide picker sits behind a mutex and is made on first use.
 */
#include "platform/media/ImagePicker.h"

#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/media/CameraCapture.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcImagePicker, "pavo.platform.imagepicker")

// The portal's file filters: a(sa(us)), each a name and its patterns (0: a glob).
struct PortalFilter {
    QString name;
    QList<QPair<uint, QString>> patterns;
};
// QVariant::fromValue needs this to carry a filter in the options map.
Q_DECLARE_METATYPE(PortalFilter)

// Found by the D-Bus marshalling through the filter's namespace (the global one).
QDBusArgument& operator<<(QDBusArgument& arg, const PortalFilter& f)
{
    arg.beginStructure();
    arg << f.name;
    // The element type is named so that even a filter without patterns has a complete D-Bus
    // signature.
    arg.beginArray(qMetaTypeId<QPair<uint, QString>>());
    for (const auto& p : f.patterns) {
        arg.beginStructure();
        arg << p.first << p.second;
        arg.endStructure();
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

// Registration takes both operators, so this one must read the fields in the order the other
// writes them.
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalFilter& f)
{
    arg.beginStructure();
    arg >> f.name;
    arg.beginArray();
    f.patterns.clear();
    while (!arg.atEnd()) {
        QPair<uint, QString> p;
        arg.beginStructure();
        arg >> p.first >> p.second;
        arg.endStructure();
        f.patterns << p;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

namespace {

void registerPortalTypes()
{
    // The static makes the registration run once, however many pickers are built. It has to come
    // before a filter is marshalled, because the list's signature is made from those of its
    // elements.
    static const bool once = [] {
        qDBusRegisterMetaType<QPair<uint, QString>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    (void)once;
}

QMutex& pickerLock()
{
    static QMutex m;
    return m;
}
// Callers hold pickerLock() while they use the reference.
std::shared_ptr<ImagePicker>& installed()
{
    static std::shared_ptr<ImagePicker> p;
    return p;
}

} // namespace

QStringList ImagePicker::imageFilePatterns()
{
    return {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
            QStringLiteral("*.gif"), QStringLiteral("*.webp")};
}

namespace {

// Whether a JPEG's data runs to its end marker. Its decoder takes data that stops early for
// a picture whose rest is grey; here the segments are walked (an embedded thumbnail lies
// inside one and is skipped whole) and each scan's coded data to the marker after it.
bool jpegReachesItsEnd(const QByteArray& data)
{
    const auto* d = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF)
            return false;
        const unsigned char marker = d[i + 1];
        // Several 0xFF bytes may precede a marker; stepping by one lets the last of them start it.
        if (marker == 0xFF) {  // fill
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return false;
        const int length = (d[i + 2] << 8) | d[i + 3];
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker's: FF E0 00 10 gives 16, so i
        // moves on by 18. A length running past the data ends the loop, and the answer is false.
        i += 2 + length;
        // After a scan header the coded data follows without a length, so it is searched for the
        // next marker. A progressive picture has several scans, hence the return to the outer
        // loop.
        if (marker != 0xDA)
            continue;
        // Coded data: a 0xFF in it is followed by 0x00 (a data byte) or a restart marker.
        while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0x00 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7)))
            ++i;
    }
    return false;
}

// A regular file's bytes, read without ever waiting on a writer (a FIFO or a device named as
// a picture would hold the reader for ever); nullopt (and why) for anything else.
std::optional<QByteArray> regularFileBytes(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("not a file");
        return std::nullopt;
    }
    if (st.st_size > ImagePicker::kMaxFileBytes) {
        *why = QStringLiteral("a file of %1 bytes is no photo").arg(qint64(st.st_size));
        return std::nullopt;
    }
    // Opened without waiting, and looked at again: the name may have changed in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = QStringLiteral("cannot open it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    QFile file;
    // file.open() comes last in the test: until it succeeds the descriptor is ours to close, and
    // from then on the QFile closes it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("not a file");
        return std::nullopt;
    }
    // One byte past the limit is asked for, so a file that grew after the size check shows itself:
    // 67108864 bytes pass, 67108865 do not.
    QByteArray bytes = file.read(ImagePicker::kMaxFileBytes + 1);
    if (bytes.size() > ImagePicker::kMaxFileBytes) {
        *why = QStringLiteral("a file this large is no photo");
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QImage ImagePicker::readPicture(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QString why;
    const std::optional<QByteArray> bytes = regularFileBytes(path, &why);
    if (!bytes)
        return fail(why);
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return fail(QStringLiteral("not a picture: %1").arg(reader.errorString()));
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return fail(QStringLiteral("a picture of %1 x %2 pixels is not taken").arg(size.width()).arg(size.height()));
    // Only a format that cannot shrink while decoding meets this limit: 8000 x 5000 is exactly
    // 40,000,000 and passes, 8000 x 5001 does not.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize) && qint64(size.width()) * size.height() > kMaxWholePixels)
        return fail(QStringLiteral("a picture of %1 x %2 pixels is too large to read").arg(size.width()).arg(size.height()));
    // 6000 x 4000 becomes 2048 x 1365. The box is square, so a picture given a quarter turn by the
    // auto-transform still fits in it. Where the format cannot scale by itself, the reader decodes
    // whole and scales then.
    if (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)
        reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read the picture: %1").arg(reader.errorString()));
    // A cut JPEG can decode without an error, so a non-null image is not proof enough.
    if (format == "jpeg" && !jpegReachesItsEnd(*bytes))
        return fail(QStringLiteral("the picture ends early: only part of it is in the file"));
    return image;
}

// Decoding runs on the queue; the result goes to the main thread as copies of the image and the
// text, since the locals end with the task.
void ImagePicker::readPictureLater(const QString& path, PictureRead done)
{
    // The pictures' reader: one thread, one picture at a time.
    SerialQueue::shared(QStringLiteral("pavo-pictures")).post([path, done = std::move(done)] {
        QString why;
        const QImage picture = readPicture(path, &why);
        Scheduler::shared().runOnMain([done, picture, why] { done(picture, why); });
    });
}

// The reference is good only while its picker stays installed, so keep none across install().
ImagePicker& ImagePicker::shared()
{
    QMutexLocker g(&pickerLock());
    if (!installed())
        installed() = std::make_shared<DesktopImagePicker>();
    return *installed();
}

// The old picker may be destroyed here with the lock held, so its destructor must not call
// shared() or install(). After a null, the next shared() makes a desktop picker.
void ImagePicker::install(std::shared_ptr<ImagePicker> picker)
{
    QMutexLocker g(&pickerLock());
    installed() = std::move(picker);
}

// ---- the portal ----

// One OpenFile request: its Request object's Response signal ends it. It deletes itself.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, ImagePicker::Done done) : bus_(std::move(bus)), done_(std::move(done)) {}

    void start(const QString& title)
    {
        // The reply names the Request object, but it may answer before the reply arrives: its
        // path is known ahead from the sender's name and a token of ours, so the signal is
        // watched first.
        const QString token = QStringLiteral("pavo%1").arg(QRandomGenerator::global()->generate());
        // Sender :1.42 becomes 1_42, and with token pavo7 the path is
        // /org/freedesktop/portal/desktop/request/1_42/pavo7.
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        watch(QStringLiteral("%1/request/%2/%3").arg(QLatin1String(DesktopImagePicker::kPortalPath), sender, token));

        PortalFilter pictures{QStringLiteral("图片"), {}};
        for (const QString& p : ImagePicker::imageFilePatterns())
            pictures.patterns << qMakePair(0u, p);
        QVariantMap options{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("modal"), true},
                            {QStringLiteral("multiple"), false},
                            {QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{pictures})},
                            {QStringLiteral("current_filter"), QVariant::fromValue(pictures)}};
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(DesktopImagePicker::kPortalService),
                                                          QLatin1String(DesktopImagePicker::kPortalPath),
                                                          QLatin1String(DesktopImagePicker::kFileChooserInterface),
                                                          QStringLiteral("OpenFile"));
        call << QString() << title << options;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            if (reply.isError()) {
                finish({ImagePicker::Choice::Status::Failed, {}, reply.error().message()});
                return;
            }
            // An older portal ignores the token: follow the path it names.
            if (reply.value().path() != watched_)
                watch(reply.value().path());
        });
    }

public slots:
    // Connected by its text signature in watch(), so a change of name or parameters must be made
    // there too.
    void response(uint code, const QVariantMap& results)
    {
        if (code == 1) {
            finish({ImagePicker::Choice::Status::Cancelled, {}, {}});
            return;
        }
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        const QUrl url(uris.value(0));
        // Code 0 without a local file counts as cancelled; any other code that gets here is a
        // failure, so 2 gives "the file chooser ended with 2".
        if (code != 0 || !url.isLocalFile()) {
            finish({code == 0 ? ImagePicker::Choice::Status::Cancelled : ImagePicker::Choice::Status::Failed, {},
                    code == 0 ? QString() : QStringLiteral("the file chooser ended with %1").arg(code)});
            return;
        }
        finish({ImagePicker::Choice::Status::Chosen, url.toLocalFile(), {}});
    }

private:
    // Follows one path at a time: the old connection is dropped before the new path replaces it,
    // since disconnecting needs the old path.
    void watch(const QString& path)
    {
        if (!watched_.isEmpty())
            bus_.disconnect(QLatin1String(DesktopImagePicker::kPortalService), watched_,
                            QLatin1String(DesktopImagePicker::kRequestInterface), QStringLiteral("Response"), this,
                            SLOT(response(uint, QVariantMap)));
        watched_ = path;
        bus_.connect(QLatin1String(DesktopImagePicker::kPortalService), watched_,
                     QLatin1String(DesktopImagePicker::kRequestInterface), QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    }
    // done_ is emptied before the call, so a second outcome arriving before the deferred deletion
    // reports nothing. The deletion is deferred because this runs inside a slot or callback of the
    // object itself.
    void finish(const ImagePicker::Choice& choice)
    {
        if (done_) {
            auto done = std::move(done_);
            done_ = nullptr;
            done(choice);
        }
        deleteLater();
    }

    QDBusConnection bus_;
    ImagePicker::Done done_;
    QString watched_;
};

struct DesktopImagePicker::Impl {
    explicit Impl(QDBusConnection b) : bus(std::move(b)) {}
    QDBusConnection bus;
};

DesktopImagePicker::DesktopImagePicker() : DesktopImagePicker(QDBusConnection::sessionBus()) {}

DesktopImagePicker::DesktopImagePicker(const QDBusConnection& bus) : d(std::make_unique<Impl>(bus))
{
    registerPortalTypes();
}

DesktopImagePicker::~DesktopImagePicker() = default;

bool DesktopImagePicker::isSourceTypeAvailable(SourceType type)
{
    if (type == SourceType::PhotoLibrary)
        return true;
    return CameraCapture::isAvailable();
}

bool DesktopImagePicker::hasDesktopChooser()
{
    if (!d->bus.isConnected() || !d->bus.interface())
        return false;
    QDBusConnectionInterface* bus = d->bus.interface();
    const QString name = QLatin1String(kPortalService);
    // A portal that is not running yet counts when the bus can start it, which the method call
    // then brings about.
    return bus->isServiceRegistered(name).value() || bus->activatableServiceNames().value().contains(name);
}

void DesktopImagePicker::chooseImageFile(const QString& title, Done done)
{
    // Without a chooser, done runs before this returns; with one, it runs later from the event
    // loop.
    if (!hasDesktopChooser()) {
        qCInfo(lcImagePicker) << "no desktop file chooser on the session bus";
        if (done)
            done({Choice::Status::NoChooser, {}, {}});
        return;
    }
    auto* request = new PortalRequest(d->bus, std::move(done));
    request->start(title);
}

#include "ImagePicker.moc"
