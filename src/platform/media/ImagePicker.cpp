#include "platform/media/ImagePicker.h"

#include "platform/media/CameraCapture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

Q_LOGGING_CATEGORY(lcImagePicker, "pavo.platform.imagepicker")

// The portal's file filters: a(sa(us)), each a name and its patterns (0: a glob).
struct PortalFilter {
    QString name;
    QList<QPair<uint, QString>> patterns;
};
Q_DECLARE_METATYPE(PortalFilter)

// Found by the D-Bus marshalling through the filter's namespace (the global one).
QDBusArgument& operator<<(QDBusArgument& arg, const PortalFilter& f)
{
    arg.beginStructure();
    arg << f.name;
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

QImage ImagePicker::readPicture(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return fail(QStringLiteral("not a picture: %1").arg(reader.errorString()));
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return fail(QStringLiteral("a picture of %1 x %2 pixels is not taken").arg(size.width()).arg(size.height()));
    if (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)
        reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read the picture: %1").arg(reader.errorString()));
    return image;
}

ImagePicker& ImagePicker::shared()
{
    QMutexLocker g(&pickerLock());
    if (!installed())
        installed() = std::make_shared<DesktopImagePicker>();
    return *installed();
}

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
    void response(uint code, const QVariantMap& results)
    {
        if (code == 1) {
            finish({ImagePicker::Choice::Status::Cancelled, {}, {}});
            return;
        }
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        const QUrl url(uris.value(0));
        if (code != 0 || !url.isLocalFile()) {
            finish({code == 0 ? ImagePicker::Choice::Status::Cancelled : ImagePicker::Choice::Status::Failed, {},
                    code == 0 ? QString() : QStringLiteral("the file chooser ended with %1").arg(code)});
            return;
        }
        finish({ImagePicker::Choice::Status::Chosen, url.toLocalFile(), {}});
    }

private:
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
    return bus->isServiceRegistered(name).value() || bus->activatableServiceNames().value().contains(name);
}

void DesktopImagePicker::chooseImageFile(const QString& title, Done done)
{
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
