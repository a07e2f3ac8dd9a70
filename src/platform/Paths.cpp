#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace {
QString xdgDir(const char* var, const char* fallbackUnderHome)
{
    QString base = qEnvironmentVariable(var);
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

bool ensurePrivateDir(const QString& path)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace Paths
