/*
 * Finds the user's folders from the XDG variables, with defaults under the home folder. The three
 * folder functions share xdgDir(), which runs ensurePrivateDir() at every call, so the permissions
 * are set again each time.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {
QString xdgDir(const char* var, const char* fallbackUnderHome)
{
    QString base = qEnvironmentVariable(var);
    // A relative value counts as unset: with home /home/u, a cache variable of "tmp" gives
    // /home/u/.cache/pavo.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/" + fallbackUnderHome;
    const QString dir = base + "/pavo";
    Paths::ensurePrivateDir(dir);
    return dir;
}
} // namespace

namespace Paths {

QString configDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }
QString dataDir() { return xdgDir("XDG_DATA_HOME", ".local/share"); }
QString cacheDir() { return xdgDir("XDG_CACHE_HOME", ".cache"); }

bool ensurePrivateDir(const QString& path, QString* why)
{
    if (!QFileInfo(path).isDir()) {
        // Each missing folder on the way is made in turn; the first refusal is the reason.
        const QString whole = QDir::cleanPath(QDir(path).absolutePath());
        QString walked;
        for (const QString& part : whole.split(QLatin1Char('/'))) {
            // For "/x/y" the parts are "", "x" and "y", and the walked path becomes "/", "/x",
            // "/x/y".
            walked = walked.isEmpty() ? QStringLiteral("/") + part
                     : walked.endsWith(QLatin1Char('/')) ? walked + part
                                                         : walked + QLatin1Char('/') + part;
            if (part.isEmpty())
                continue;
            if (::mkdir(QFile::encodeName(walked).constData(), 0777) == 0 || errno == EEXIST) {
                if (QFileInfo(walked).isDir())
                    continue;
                // The name is taken by something other than a folder, so the reason given is
                // ENOTDIR instead of EEXIST.
                errno = ENOTDIR;
            }
            if (why)
                *why = QStringLiteral("%1: %2").arg(walked, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    // Only the last folder is narrowed, even if it existed before; parents made here keep 0777
    // less the umask.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace Paths
