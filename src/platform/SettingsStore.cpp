#include "platform/SettingsStore.h"

#include "platform/DictionaryFile.h"
#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcSettings, "pavo.settings")

namespace {
Installed<SettingsStore>& installedStore()
{
    static Installed<SettingsStore> store([] {
        const QString dir = Paths::configDir();
        return std::make_shared<SettingsStore>(dir + "/settings.plist", CredentialStore::createDefault(dir));
    });
    return store;
}
} // namespace

SettingsStore& SettingsStore::standard()
{
    return installedStore().get();
}

void SettingsStore::setStandard(std::shared_ptr<SettingsStore> store)
{
    // standard() hands out a reference, and the client's threads hold one while they read or
    // write (a download of a session that ends, recording its picture): the store replaced
    // is kept for the process's life rather than destroyed under them. Only drivers and
    // tests replace it, a few times.
    static std::mutex lock;
    static std::vector<std::shared_ptr<SettingsStore>> replaced;
    std::shared_ptr<SettingsStore> old = installedStore().exchange(std::move(store));
    if (old) {
        // What the disk refused the replaced store so far gets one more try before the next
        // store (or a process started next) reads the files.
        old->flush();
        std::lock_guard g(lock);
        replaced.push_back(std::move(old));
    }
}

SettingsStore::SettingsStore(const QString& filePath, std::shared_ptr<CredentialStore> credentials,
                             QSet<QString> secretKeys, QSet<QString> secretBaseKeys,
                             DictionaryWriter::FileWrite writeFile)
    : path_(filePath),
      credentials_(std::move(credentials)),
      secretKeys_(std::move(secretKeys)),
      secretBaseKeys_(std::move(secretBaseKeys)),
      writer_(std::make_unique<DictionaryWriter>(path_, std::move(writeFile)))
{
    Paths::ensurePrivateDir(QFileInfo(path_).absolutePath());
    DictionaryFile::Opened opened = DictionaryFile::open(path_);
    values_ = std::move(opened.values);
    recoveredFrom_ = opened.setAsideTo;
    readOnlyBecause_ = opened.refusal;
    if (!readOnlyBecause_.isEmpty())
        qCWarning(lcSettings).noquote() << "settings will not be saved:" << readOnlyBecause_;
    else if (!recoveredFrom_.isEmpty())
        qCWarning(lcSettings) << "settings store unreadable, moved to" << recoveredFrom_;
}

bool SettingsStore::isSecret(const QString& key) const
{
    if (secretKeys_.contains(key))
        return true;
    // "<account id>_<base key>", with an account id of at least one character.
    const qsizetype cut = key.lastIndexOf(QLatin1Char('_'));
    return cut > 0 && secretBaseKeys_.contains(key.mid(cut + 1));
}

QVariant SettingsStore::value(const QString& key) const
{
    if (isSecret(key)) {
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
    if (isSecret(key)) {
        if (!credentials_)
            return false;
        QString why;
        if (!removing && value.typeId() != QMetaType::QString)
            why = "secret " + key + " must be text";
        else if (!removing && value.toString().contains(QChar::Null))
            why = "secret " + key + " must not hold a NUL character";
        if (!why.isEmpty()) {
            std::lock_guard lk(mutex_);
            lastError_ = why;
            qCWarning(lcSettings).noquote() << why;
            return false;
        }
        return credentials_->write(key, removing ? QString() : value.toString());
    }
    // The dictionary changes under the lock and a copy of it is written after letting go of
    // it: a reader on any thread never waits behind the disk.
    std::unique_lock lk(mutex_);
    if (!readOnlyBecause_.isEmpty()) {
        lastError_ = readOnlyBecause_;
        return false;
    }
    if (removing) {
        if (!values_.contains(key))
            return unchanged(lk);
        values_.remove(key);
    } else {
        QString why;
        if (!PropertyList::isPropertyListValue(value, &why)) {
            lastError_ = QString("%1: %2").arg(key, why);
            qCWarning(lcSettings).noquote() << lastError_;
            return false;
        }
        const auto held = values_.constFind(key);
        if (held != values_.constEnd() && held->typeId() == value.typeId() && *held == value)
            return unchanged(lk);
        values_.insert(key, value);
    }
    ++generation_;
    return persist(lk);
}

bool SettingsStore::unchanged(std::unique_lock<std::mutex>& lk)
{
    // The store as it stands: on disk already, unless the disk refused it (it is tried
    // again) or another thread's write of it has not reached the disk yet.
    return persist(lk);
}

int SettingsStore::writeCount() const { return writer_->writeCount(); }

bool SettingsStore::flush()
{
    bool ok = writer_->flush();
    if (credentials_)
        ok = credentials_->flush() && ok;
    return ok;
}

bool SettingsStore::remove(const QString& key) { return setValue(key, QVariant()); }

QStringList SettingsStore::keys() const
{
    std::lock_guard lk(mutex_);
    return values_.keys();
}

QString SettingsStore::lastError() const
{
    // The disk's refusal while it lasts, else the last value refused.
    const QString written = writer_->lastError();
    if (!written.isEmpty())
        return written;
    std::lock_guard lk(mutex_);
    return lastError_;
}

bool SettingsStore::persist(std::unique_lock<std::mutex>& lk)
{
    QVariantMap copy = values_;
    const quint64 generation = generation_;
    lk.unlock();
    return writer_->write(std::move(copy), generation);
}
