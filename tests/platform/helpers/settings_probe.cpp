// Child program of the settings-store tests.
//   settings_probe write FILE   writes one value of every type and exits
//   settings_probe dump FILE    prints each key, its type name and its value
//   settings_probe churn FILE   rewrites a large value forever (the parent kills it)
//   settings_probe small-disk DIR
//                               mounts a disk of 256 KB on DIR in a mount namespace of its
//                               own, then fills it, gives its space back and makes it
//                               read-only while a settings store, its credential file and a
//                               client's lock work on it (the store's retries on a virtual
//                               scheduler); prints "name value" lines of what it saw, or
//                               exits 77 when no such disk can be made here
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/DictionaryFile.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return ok;
}

// A private mount namespace (a user namespace first where the program is no administrator)
// with a tmpfs of 256 KB on `dir`; false, with why, where the system allows none.
bool mountSmallDisk(const char* dir, QString* why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *why = QString("no mount namespace: %1").arg(std::strerror(errno));
            return false;
        }
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", qPrintable(QString("0 %1 1").arg(uid))) ||
            !writeFile("/proc/self/gid_map", qPrintable(QString("0 %1 1").arg(gid)))) {
            *why = "no identity in the user namespace";
            return false;
        }
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir, "tmpfs", 0, "size=256k,mode=0700") != 0) {
        *why = QString("no tmpfs: %1").arg(std::strerror(errno));
        return false;
    }
    return true;
}

// Fills the disk of `dir` with one file until it takes nothing more.
void fill(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    f.close();
}

void say(const char* name, const QString& value)
{
    std::printf("%s %s\n", name, qPrintable(value));
    std::fflush(stdout);
}

// A client's lock taken in `folder`: which role it got, its error and how long it took.
void sayLock(const QString& name, const QString& folder)
{
    SingleInstance instance(folder);
    QElapsedTimer took;
    took.start();
    const SingleInstance::Role role = instance.claim("", 10000);
    const char* roleName = role == SingleInstance::Role::CannotLock         ? "cannot-lock"
                           : role == SingleInstance::Role::CannotMakeFolder ? "cannot-make-folder"
                           : role == SingleInstance::Role::First            ? "first"
                                                                            : "other-client";
    say(qPrintable(name), QString("%1 %2").arg(QString::fromLatin1(roleName), instance.error()));
    say(qPrintable(name + "-ms"), QString::number(took.elapsed()));
}

// On the small disk mounted on `dir`.
int smallDisk(const QString& dir)
{
    std::atomic<int> notices{0};
    std::atomic<int> lastCode{0};
    DictionaryWriter::setFailureNotice([&](const DictionaryWriter::Failure& f) {
        ++notices;
        lastCode = f.code;
    });
    const QString config = dir + "/config";
    QDir().mkpath(config);
    const QString file = config + "/settings.plist";
    const QString creds = config + "/credentials.plist";
    const QString filler = dir + "/filler";
    auto open = [&] { return std::make_unique<SettingsStore>(file, CredentialStore::createFileStore(creds)); };

    auto store = open();
    store->setValue("setting", QString("before"));
    store->setValue("xvpsw", QString("old password"));
    say("written-while-room", store->flush() ? "yes" : "no");

    // The disk fills up: changes are held, told once, and refused as unsaved.
    fill(filler);
    say("set-on-full-disk", store->setValue("setting", QString("after")) ? "saved" : "held");
    store->setValue("xvpsw", QString("new password"));
    say("flushed-on-full-disk", store->flush() ? "yes" : "no");
    say("set-while-full", store->setValue("other", 1) ? "saved" : "held");
    say("password-while-full", store->setValue("xvpsw", QString("new password")) ? "saved" : "held");
    say("read-back", store->value("setting").toString() + "|" + store->value("xvpsw").toString());
    say("same-value-again", store->setValue("setting", QString("after")) ? "saved" : "held");
    store->flush();
    say("notices", QString::number(notices.load()));
    say("notice-code", QString::number(lastCode.load()) + (lastCode.load() == ENOSPC ? " ENOSPC" : ""));

    // A client's lock on the full disk: told at once, not taken for another client's.
    sayLock("lock-on-full-disk", config);

    // Space comes back and the store ends: what it held is on disk.
    QFile::remove(filler);
    store.reset();
    store = open();
    say("after-end", store->value("setting").toString() + "|" + store->value("xvpsw").toString());

    // The disk fills up again and frees space while nothing is written: the store's own retry
    // puts what it held on disk.
    auto clock = std::make_shared<ManualClock>();
    auto scheduler = std::make_shared<VirtualScheduler>(clock);
    Scheduler::install(scheduler);
    auto onDisk = [&] { return DictionaryFile::open(file).values.value("setting").toString(); };
    fill(filler);
    store->setValue("setting", QString("retried"));
    scheduler->advance(DictionaryWriter::kRetryMs);
    say("retried-while-full", onDisk());
    QFile::remove(filler);
    say("freed-before-retry", onDisk());
    scheduler->advance(DictionaryWriter::kRetryMs - 1);
    say("freed-just-before-retry", onDisk());
    scheduler->advance(1);
    say("freed-after-retry", onDisk());
    say("held-after-retry", store->lastError().isEmpty() ? "nothing" : store->lastError());
    Scheduler::install(nullptr);

    // The disk becomes read-only.
    store->setValue("setting", QString("kept"));
    store->flush();
    store.reset();
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        say("read-only", QString("not made: %1").arg(std::strerror(errno)));
        return 0;
    }
    notices = 0;
    store = open();
    store->setValue("setting", QString("refused"));
    say("flushed-on-read-only", store->flush() ? "yes" : "no");
    say("set-on-read-only", store->setValue("setting", QString("refused again")) ? "saved" : "held");
    say("read-only-code", QString::number(lastCode.load()) + (lastCode.load() == EROFS ? " EROFS" : ""));
    sayLock("lock-on-read-only", config);
    store.reset();
    DictionaryWriter::setFailureNotice({});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "small-disk") == 0) {
        // The mount namespace is made before any thread starts.
        QString why;
        if (!mountSmallDisk(argv[2], &why)) {
            std::fprintf(stderr, "settings_probe: %s\n", qPrintable(why));
            return 77;
        }
        QCoreApplication app(argc, argv);
        return smallDisk(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = argv[1];
    const QString file = argv[2];
    SettingsStore store(file, CredentialStore::createFileStore(QFileInfo(file).absolutePath() + "/cred.plist"));

    if (mode == "write") {
        store.setValue("text", QString("中文 text"));
        store.setValue("empty", QString(""));
        store.setValue("flag", true);
        store.setValue("integer", qint64(-42));
        store.setValue("big", qint64(1) << 40);
        store.setValue("real", 2.5);
        store.setValue("data", QByteArray("\x00\x01\xfe", 3));
        store.setValue("date", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58), QTimeZone::utc()));
        store.setValue("array", QVariantList{QString("a"), 1, false});
        store.setValue("dict", QVariantMap{{"k", QString("v")}, {"n", 7}});
        store.setValue("xvpsw", QString("secret"));
        return 0;
    }
    if (mode == "dump") {
        for (const QString& key : store.keys() + QStringList{"xvpsw"}) {
            const QVariant v = store.value(key);
            std::printf("%s\t%s\t%s\n", qPrintable(key), v.typeName(),
                        qPrintable(v.typeId() == QMetaType::QByteArray ? QString(v.toByteArray().toHex())
                                   : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toUTC().toString(Qt::ISODate)
                                   : v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap
                                       ? QString::number(v.toList().size() + v.toMap().size())
                                       : v.toString()));
        }
        return 0;
    }
    if (mode == "churn") {
        for (qint64 i = 0;; ++i) {
            const QString payload = QString("generation-%1:").arg(i).repeated(2000);
            store.setValue("payload", payload);
            store.setValue("generation", i);
            // Told once it is on disk (the store writes on a thread of its own).
            store.flush();
            std::printf("%lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    return 2;
}
