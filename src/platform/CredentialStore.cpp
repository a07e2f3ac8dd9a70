#include "platform/CredentialStore.h"

#include "platform/DictionaryFile.h"
#include "platform/DictionaryWriter.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <mutex>

#ifdef PAVO_HAVE_LIBSECRET
// glib uses "signals" as a member name; Qt defines it as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#endif

Q_LOGGING_CATEGORY(lcCredentials, "pavo.credentials")

namespace {

// An owner-only property-list file; every change replaces it atomically before it returns.
// A file that cannot be read is moved aside, never replaced: the password in it may still be
// saved.
class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(QString path)
        : path_(std::move(path)), writer_(std::make_unique<DictionaryWriter>(path_))
    {
        DictionaryFile::Opened opened = DictionaryFile::open(path_);
        values_ = std::move(opened.values);
        readOnlyBecause_ = opened.refusal;
        if (!readOnlyBecause_.isEmpty())
            qCWarning(lcCredentials).noquote() << "credentials will not be saved:" << readOnlyBecause_;
        else if (!opened.setAsideTo.isEmpty())
            qCWarning(lcCredentials) << "credential file unreadable, moved to" << opened.setAsideTo;
    }

    QString read(const QString& key) const override
    {
        std::lock_guard lk(mutex_);
        const QVariant v = values_.value(key);
        return v.isValid() ? v.toString() : QString();
    }

    bool write(const QString& key, const QString& value) override
    {
        std::lock_guard lk(mutex_);
        if (!readOnlyBecause_.isEmpty())
            return false;
        // A write that changes nothing leaves the file alone, unless the disk refused an
        // earlier one: then this write is its retry. While the disk refuses, the secret is
        // held here (and read back) but not kept for good: false.
        const auto unchanged = [this] { return writer_->retry(); };
        if (value.isNull()) {
            if (values_.remove(key) == 0)
                return unchanged();
        } else {
            const auto held = values_.constFind(key);
            if (held != values_.constEnd() && held->typeId() == QMetaType::QString && held->toString() == value)
                return unchanged();
            values_.insert(key, value);
        }
        return writer_->write(values_);
    }

    bool flush() override { return writer_->flush(); }

    QString backendName() const override { return "file"; }

private:
    QString path_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    QString readOnlyBecause_;
    std::unique_ptr<DictionaryWriter> writer_;  // last: flushed before the rest goes
};

#ifdef PAVO_HAVE_LIBSECRET
const SecretSchema* pavoSchema()
{
    static const SecretSchema schema = {
        "org.pavo.Client.Credential", SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

class SecretServiceStore final : public CredentialStore {
public:
    QString read(const QString& key) const override
    {
        GError* err = nullptr;
        gchar* pw = secret_password_lookup_sync(pavoSchema(), nullptr, &err, "key", key.toUtf8().constData(), nullptr);
        if (err) {
            qCWarning(lcCredentials) << "Secret Service lookup failed:" << err->message;
            g_error_free(err);
            return {};
        }
        if (!pw)
            return {};
        QString v = QString::fromUtf8(pw);
        secret_password_free(pw);
        return v;
    }

    bool write(const QString& key, const QString& value) override
    {
        GError* err = nullptr;
        const QByteArray k = key.toUtf8();
        gboolean ok;
        if (value.isNull()) {
            secret_password_clear_sync(pavoSchema(), nullptr, &err, "key", k.constData(), nullptr);
            ok = !err;
        } else {
            ok = secret_password_store_sync(pavoSchema(), SECRET_COLLECTION_DEFAULT, "Pavo client credential",
                                            value.toUtf8().constData(), nullptr, &err, "key", k.constData(), nullptr);
        }
        if (err) {
            qCWarning(lcCredentials) << "Secret Service store failed:" << err->message;
            g_error_free(err);
            return false;
        }
        return ok;
    }

    QString backendName() const override { return "secret-service"; }

    // The service answers when a lookup of a key that cannot exist returns without error.
    static bool available()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        GError* err = nullptr;
        gchar* pw = secret_password_lookup_sync(pavoSchema(), nullptr, &err, "key", "__probe__", nullptr);
        secret_password_free(pw);
        if (err) {
            g_error_free(err);
            return false;
        }
        return true;
    }
};
#endif

} // namespace

std::shared_ptr<CredentialStore> CredentialStore::createDefault(const QString& configDir)
{
#ifdef PAVO_HAVE_LIBSECRET
    if (!qEnvironmentVariableIsSet("PAVO_CREDENTIALS_FILE_ONLY") && SecretServiceStore::available())
        return std::make_shared<SecretServiceStore>();
#endif
    return createFileStore(configDir + "/credentials.plist");
}

std::shared_ptr<CredentialStore> CredentialStore::createFileStore(const QString& path)
{
    return std::make_shared<FileCredentialStore>(path);
}
