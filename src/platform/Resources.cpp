/*
 * Finds packaged files under one root folder and reads them as bytes, property lists or table
 * texts. Lookups go through pathForResource(), which asks rootPath() for the folder each time,
 * while parsed property lists are cached by name. One mutex guards both the override and the
 * cache, and setRootPath() changes the two together.
 */
#include "platform/Resources.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcResources, "pavo.resources")

namespace {
// Not recursive, and rootPath() takes it, so no caller may hold it while looking up a path.
std::mutex& resMutex()
{
    static std::mutex m;
    return m;
}
QString& overrideRoot()
{
    static QString root;
    return root;
}
// Failed lookups are cached too, as invalid values: a file added later is not seen until
// setRootPath() clears the cache.
QHash<QString, QVariant>& plistCache()
{
    static QHash<QString, QVariant> cache;
    return cache;
}
} // namespace

namespace Resources {

QString rootPath()
{
    {
        std::lock_guard lk(resMutex());
        if (!overrideRoot().isEmpty())
            return overrideRoot();
    }
    const QString env = qEnvironmentVariable("PAVO_RESOURCES");
    if (!env.isEmpty())
        return env;
#ifdef PAVO_RESOURCE_DIR
    // A build folder that does not exist on this machine is passed over for the one beside the
    // program.
    if (QFileInfo(PAVO_RESOURCE_DIR).isDir())
        return QStringLiteral(PAVO_RESOURCE_DIR);
#endif
    const QString beside = QCoreApplication::applicationDirPath() + "/../share/pavo/resources";
    return QDir::cleanPath(beside);
}

void setRootPath(const QString& path)
{
    std::lock_guard lk(resMutex());
    overrideRoot() = path;
    plistCache().clear();
}

QString pathForResource(const QString& name, const QString& ext)
{
    // Refuses two dots anywhere, so "a..b" fails as well as "../a". A relative name such as
    // "sub/a" is allowed.
    if (name.isEmpty() || name.contains("..") || name.startsWith('/'))
        return {};
    const QString file = ext.isEmpty() ? name : name + "." + ext;
    QDir root(rootPath());
    // The root wins over its subfolders when both hold the file.
    if (root.exists(file))
        return root.filePath(file);
    for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString p = root.filePath(sub + "/" + file);
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

QByteArray data(const QString& name, const QString& ext)
{
    const QString path = pathForResource(name, ext);
    if (path.isNull())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant propertyList(const QString& name)
{
    {
        std::lock_guard lk(resMutex());
        auto it = plistCache().constFind(name);
        if (it != plistCache().constEnd())
            return *it;
    }
    // The lock is released by now, since this call reaches rootPath() and would deadlock. Two
    // threads that miss together may both parse the file.
    const QString path = pathForResource(name, "plist");
    QVariant v;
    if (!path.isNull()) {
        QString error;
        v = PropertyList::readFile(path, &error);
        if (!v.isValid())
            qCWarning(lcResources) << "unreadable property list" << error;
    }
    std::lock_guard lk(resMutex());
    plistCache().insert(name, v);
    return v;
}

QString localizedString(const QString& key)
{
    const QVariantMap table = propertyList("Localizable").toMap();
    const QVariant v = table.value(key);
    return v.isValid() ? v.toString() : key;
}

QString localized(const char* key)
{
    return localizedString(QString::fromUtf8(key));
}

// Scans the template once and never rescans inserted text. "%@ of %@" with the single argument "3"
// gives "3 of ": a placeholder without an argument vanishes, and surplus arguments are ignored.
QString fillTemplate(const QString& templ, const QStringList& args)
{
    QString out;
    out.reserve(templ.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ[i] == '%' && i + 1 < templ.size() && templ[i + 1] == '@') {
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

} // namespace Resources
