/*
 * Replaces files through a temporary neighbour and a rename, and handles what failed attempts or
 * unreadable files leave behind. Writing runs in a fixed order: create, set permissions, write,
 * flush, close, rename, then flush the folder. Errors before or at the rename remove the temporary
 * file and leave the target as it was.
 */
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool failWithErrno(QString* error, const QString& what, int* code = nullptr)
{
    // Read first, because building the message may change errno. The constant false result lets
    // callers return this call directly.
    const int number = errno;
    if (error)
        *error = what + ": " + QString::fromLocal8Bit(std::strerror(number));
    if (code)
        *code = number;
    return false;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    // A write may take only part of the data, so the loop moves on by what was accepted. An
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

namespace AtomicFile {

bool write(const QString& path, const QByteArray& bytes, QString* error, int mode, int* code)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary lies in the target's folder because rename cannot cross file systems. mkstemp
    // overwrites the X characters, so temp then holds the real name.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failWithErrno(error, "cannot create a temporary file beside " + path, code);
    bool ok = ::fchmod(fd, mode_t(mode)) == 0 && writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    if (!ok) {
        // Comes before close and unlink, which could replace the errno being reported.
        failWithErrno(error, "cannot write " + path, code);
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
        failWithErrno(error, "cannot replace " + path, code);
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    // Failures from here on still give true, since the new content is already in place.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // The six question marks match the mkstemp suffix. A running writer's file matches as well, so
    // call this while no write to the path is under way.
    for (const QString& stale : dir.entryList({info.fileName() + ".??????"}, QDir::Files))
        QFile::remove(dir.filePath(stale));
}

QString setAside(const QString& path, QString* error)
{
    const QString base = path + ".unreadable-" + QString::number(QDateTime::currentSecsSinceEpoch());
    QString aside = base;
    // rename would replace an existing file, so a free name is sought first: base, then base-2,
    // base-3 and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + "-" + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        failWithErrno(error, "cannot move " + path + " aside");
        return QString();
    }
    return aside;
}

} // namespace AtomicFile
