#pragma once

#include <QString>

#include <memory>

// Where secrets (the account password) are kept: the desktop Secret Service when one
// answers, otherwise an owner-only file under the config folder. Values never reach a log.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // A null QString when nothing is stored.
    virtual QString read(const QString& key) const = 0;
    // A null value removes the secret. False when it could not be kept. Read back at once;
    // the file store has it on disk when it returns; while the disk refuses, it holds the
    // secret, answers false and tries again on its own (DictionaryWriter::kRetryMs), with
    // each write, at flush() and at its end.
    virtual bool write(const QString& key, const QString& value) = 0;
    // Tries what the disk refused once more; false when it still cannot be kept.
    virtual bool flush() { return true; }
    virtual QString backendName() const = 0;

    // The Secret Service when it answers, else the private file in `configDir`.
    static std::shared_ptr<CredentialStore> createDefault(const QString& configDir);
    static std::shared_ptr<CredentialStore> createFileStore(const QString& path);
};
