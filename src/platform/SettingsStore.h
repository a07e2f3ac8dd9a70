#pragma once

#include "platform/CredentialStore.h"
#include "platform/DictionaryWriter.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

// The client's user-defaults store: typed property-list values under text keys.
// A write is seen by every reader at once and is on disk when it returns (DictionaryWriter:
// the whole store replaced atomically, on the caller's thread): a crash or kill leaves the
// old or the new store, never a torn one, and never loses a write that returned. Readers
// never wait for the disk: a write copies the store and writes the copy after letting go of
// its lock. A write of the value a key already holds touches nothing. Values read back with
// the type they were written with, across restarts. Keys named secret (the account
// password and one it is being changed to, the QQ sign-in's open id and access token) live
// in the credential store instead and never touch the settings file; so do the per-account keys
// "<account id>_<base key>" of a secret base key (an account's privacy code).
class SettingsStore {
public:
    // The process-wide store in Paths::configDir()/settings.plist.
    static SettingsStore& standard();
    // Replaces the process-wide store (tests, or a client with its own folder).
    static void setStandard(std::shared_ptr<SettingsStore> store);

    SettingsStore(const QString& filePath, std::shared_ptr<CredentialStore> credentials,
                  QSet<QString> secretKeys = {"xvpsw", "kPasswordChangeTo", "qqLoginOpenId", "qqLoginToken"},
                  QSet<QString> secretBaseKeys = {"kSecretPwd"}, DictionaryWriter::FileWrite writeFile = {});

    // Whether a key lives in the credential store.
    bool isSecret(const QString& key) const;

    // An invalid QVariant when the key is missing.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // A null or invalid value removes the key. False (and lastError()) when the value is
    // not a property-list value (a text holding a NUL character is none) or the store may
    // not be written; the store is then unchanged. Also false while the disk refuses the
    // store's writes (full, read-only): the change is then held and read back like any
    // other, and tried again every DictionaryWriter::kRetryMs on the Scheduler, with the
    // next write, whatever it is (the value a key holds already included), at flush() and
    // at the store's end, until it is on disk. The writer's failure notice
    // (DictionaryWriter::setFailureNotice) hears of such a failure once, when it starts.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    QStringList keys() const;

    // How many times the file was replaced (tests).
    int writeCount() const;
    // Tries the changes the disk refused so far once more (the settings file's and the
    // credential store's); false (and lastError()) when they still cannot be saved.
    bool flush();

    QString filePath() const { return path_; }
    QString lastError() const;
    // Set when the file on disk was unreadable at start: it was moved aside to this path.
    QString recoveredFrom() const { return recoveredFrom_; }

private:
    // Writes a copy of the store's values as they are, after letting go of `lk` (held).
    bool persist(std::unique_lock<std::mutex>& lk);
    // A write that changes nothing: the held changes the disk refused are tried again, and
    // another thread's write of the same values is waited for.
    bool unchanged(std::unique_lock<std::mutex>& lk);

    QString path_;
    std::shared_ptr<CredentialStore> credentials_;
    QSet<QString> secretKeys_;
    QSet<QString> secretBaseKeys_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    quint64 generation_ = 0;  // of values_, one more at each change
    QString lastError_;
    QString recoveredFrom_;
    QString readOnlyBecause_;  // an unreadable file that could not be moved aside is never replaced
    std::unique_ptr<DictionaryWriter> writer_;  // last: flushed before the rest goes
};
