#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettings, "pavo.settings")

namespace {
std::mutex& standardMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<SettingsStore>& standardStore()
{
    static std::shared_ptr<SettingsStore> store;
    return store;
}
} // namespace

SettingsStore& SettingsStore::standard()
{
    std::lock_guard lk(standardMutex());
    auto& store = standardStore();
    if (!store) {
        const QString dir = Paths::configDir();
        store = std::make_shared<SettingsStore>(dir + "/settings.plist", CredentialStore::createDefault(dir));
    }
    return *store;
}

void SettingsStore::setStandard(std::shared_ptr<SettingsStore> store)
{
    std::lock_guard lk(standardMutex());
    standardStore() = std::move(store);
}

SettingsStore::SettingsStore(const QString& filePath, std::shared_ptr<CredentialStore> credentials,
                             QSet<QString> secretKeys)
    : path_(filePath), credentials_(std::move(credentials)), secretKeys_(std::move(secretKeys))
{
    const QFileInfo info(path_);
    Paths::ensurePrivateDir(info.absolutePath());
    // Temporary files of a writer that was killed before its rename hold nothing we need.
    const QString tempPattern = info.fileName() + ".??????";
    for (const QString& stale : info.absoluteDir().entryList({tempPattern}, QDir::Files))
        QFile::remove(info.absoluteDir().filePath(stale));
    if (!QFile::exists(path_))
        return;
    QString error;
    const QVariant v = PropertyList::readFile(path_, &error);
    if (v.typeId() == QMetaType::QVariantMap) {
        values_ = v.toMap();
        return;
    }
    // Never overwrite what we cannot read: keep it aside for inspection and start empty.
    recoveredFrom_ = path_ + ".unreadable-" + QString::number(QDateTime::currentSecsSinceEpoch());
    QFile::rename(path_, recoveredFrom_);
    qCWarning(lcSettings) << "settings store unreadable (" << error << "), moved to" << recoveredFrom_;
}

QVariant SettingsStore::value(const QString& key) const
{
    if (secretKeys_.contains(key)) {
        const QString secret = credentials_ ? credentials_->read(key) : QString();
        return secret.isNull() ? QVariant() : QVariant(secret);
    }
    std::lock_guard lk(mutex_);
    return values_.value(key);
}

bool SettingsStore::contains(const QString& key) const { return value(key).isValid(); }

bool SettingsStore::setValue(const QString& key, const QVariant& value)
{
    const bool removing = !value.isValid() || value.isNull();
    if (secretKeys_.contains(key)) {
        if (!credentials_)
            return false;
        if (!removing && value.typeId() != QMetaType::QString) {
            std::lock_guard lk(mutex_);
            lastError_ = "secret " + key + " must be text";
            return false;
        }
        return credentials_->write(key, removing ? QString() : value.toString());
    }
    std::lock_guard lk(mutex_);
    QVariantMap next = values_;
    if (removing) {
        if (!next.contains(key))
            return true;
        next.remove(key);
    } else {
        if (!PropertyList::isPropertyListValue(value)) {
            lastError_ = QString("%1: a %2 cannot be stored").arg(key, value.typeName());
            qCWarning(lcSettings) << lastError_;
            return false;
        }
        next.insert(key, value);
    }
    return persist(next);
}

bool SettingsStore::remove(const QString& key) { return setValue(key, QVariant()); }

QStringList SettingsStore::keys() const
{
    std::lock_guard lk(mutex_);
    return values_.keys();
}

QString SettingsStore::lastError() const
{
    std::lock_guard lk(mutex_);
    return lastError_;
}

bool SettingsStore::persist(const QVariantMap& next)
{
    QString error;
    const QByteArray bytes = PropertyList::serialize(next, PropertyList::Format::Binary, &error);
    if (bytes.isEmpty() || !AtomicFile::write(path_, bytes, &error, 0600)) {
        lastError_ = error;
        qCWarning(lcSettings) << "settings not saved:" << error;
        return false;
    }
    values_ = next;
    return true;
}
