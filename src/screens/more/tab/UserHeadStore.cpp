/*
 * Keeps one small square PNG per account under the data directory. Saving crops and scales the
 * picture, encodes it in memory and hands the finished bytes to an atomic write; loading goes
 * through the same pathFor, so both agree on the file. No state is held between calls, and
 * failures come back as false or a null image.
 */
#include "screens/more/tab/UserHeadStore.h"

#include "core/SafeName.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUserHead, "pavo.screens.more.head")

namespace {
// A stored photo is never this large; a file that says it is, is not ours.
constexpr int kMaxStoredSide = 4096;
} // namespace

QString UserHeadStore::pathFor(const QString& accountId)
{
    QString why;
    const QString folder = SafeName::childPath(Paths::dataDir(), accountId, &why);
    if (folder.isNull()) {
        // An empty id is simply nobody signed in, so only an unusable one is logged.
        if (!accountId.isEmpty())
            qCWarning(lcUserHead).noquote() << "no folder for the account:" << why;
        return QString();
    }
    return folder + QLatin1Char('/') + QLatin1String(kFileName);
}

QImage UserHeadStore::squared(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const int side = std::min(image.width(), image.height());
    // Equal strips go from both ends of the longer side: 6000 x 4000 gives side 4000, cut from x
    // 1000, y 0.
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (side <= kSide)
        return square;
    return square.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool UserHeadStore::saveUserHead(const QImage& image, const QString& accountId)
{
    if (image.isNull() || accountId.isEmpty())
        return false;
    const QString path = pathFor(accountId);
    if (path.isNull() || !Paths::ensurePrivateDir(QFileInfo(path).absolutePath()))
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    // A failed encoding returns before the file is touched.
    if (!buffer.open(QIODevice::WriteOnly) || !squared(image).save(&buffer, "PNG") || png.isEmpty())
        return false;
    QString why;
    if (!AtomicFile::write(path, png, &why)) {
        qCWarning(lcUserHead).noquote() << "the head photo was not stored:" << why;
        return false;
    }
    return true;
}

QImage UserHeadStore::createUserHead(const QString& accountId)
{
    const QString path = pathFor(accountId);
    if (path.isNull() || !QFileInfo::exists(path))
        return QImage();
    QImageReader reader(path, "PNG");
    const QSize size = reader.size();
    // Exactly 4096 still passes; an unreadable header gives an invalid size and stops here.
    if (!size.isValid() || size.width() > kMaxStoredSide || size.height() > kMaxStoredSide)
        return QImage();
    return reader.read();
}
