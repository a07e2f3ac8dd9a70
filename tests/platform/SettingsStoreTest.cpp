#include "platform/CredentialStore.h"
#include "platform/DictionaryFile.h"
#include "platform/DictionaryWriter.h"
#include "platform/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/VirtualTime.h"
#include "support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace {

struct StoreDir {
    QTemporaryDir dir;
    QString file() const { return dir.filePath("settings.plist"); }
    QString creds() const { return dir.filePath("cred.plist"); }
    std::unique_ptr<SettingsStore> open() const
    {
        return std::make_unique<SettingsStore>(file(), CredentialStore::createFileStore(creds()));
    }
};

QMap<QString, QStringList> runProbeDump(const QString& file)
{
    QProcess p;
    p.start(pavo::test::helperProgram("settings_probe"), {"dump", file});
    EXPECT_TRUE(p.waitForFinished(20000));
    QMap<QString, QStringList> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QStringList parts = QString::fromUtf8(line).split('\t');
        if (parts.size() == 3)
            out.insert(parts[0], {parts[1], parts[2]});
    }
    return out;
}

} // namespace

TEST(SettingsStore, TypesSurviveARealProcessRestart)
{
    StoreDir d;
    QProcess writer;
    writer.start(pavo::test::helperProgram("settings_probe"), {"write", d.file()});
    ASSERT_TRUE(writer.waitForFinished(20000));
    ASSERT_EQ(writer.exitCode(), 0);

    const auto dump = runProbeDump(d.file());
    struct Want {
        const char* key;
        const char* type;
        QString value;
    };
    const Want table[] = {
        {"text", "QString", QString::fromUtf8("中文 text")},
        {"empty", "QString", ""},
        {"flag", "bool", "true"},
        {"integer", "qlonglong", "-42"},
        {"big", "qlonglong", "1099511627776"},
        {"real", "double", "2.5"},
        {"data", "QByteArray", "0001fe"},
        {"date", "QDateTime", "2024-12-31T23:59:58Z"},
        {"array", "QVariantList", "3"},
        {"dict", "QVariantMap", "2"},
        {"xvpsw", "QString", "secret"},
    };
    for (const Want& w : table) {
        ASSERT_TRUE(dump.contains(w.key)) << w.key;
        EXPECT_EQ(dump[w.key][0], w.type) << w.key;
        EXPECT_EQ(dump[w.key][1], w.value) << w.key;
    }
}

TEST(SettingsStore, PasswordNeverReachesTheSettingsFileAndFilesAreOwnerOnly)
{
    StoreDir d;
    {
        auto store = d.open();
        ASSERT_TRUE(store->setValue("xvid", QString("10086")));
        ASSERT_TRUE(store->setValue("xvpsw", QString("pa55word")));
        EXPECT_EQ(store->value("xvpsw").toString(), "pa55word");
    }
    QFile f(d.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("pa55word"));
    for (const QString& path : {d.file(), d.creds()})
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions()) << qPrintable(path);

    auto store = d.open();
    EXPECT_EQ(store->value("xvpsw").toString(), "pa55word");
    store->setValue("xvpsw", QVariant());
    EXPECT_FALSE(store->value("xvpsw").isValid());
}

// An account's privacy code is kept like the password, under its per-account key; the
// lock flag beside it and keys that only look alike stay in the settings file.
TEST(SettingsStore, PerAccountPrivacyCodesLiveInTheCredentialStore)
{
    StoreDir d;
    struct Case {
        const char* key;
        bool secret;
    } cases[] = {
        {"10001_kSecretPwd", true},
        {"a_b_kSecretPwd", true},
        {"10001_kSecretPwdFlag", false},
        {"kSecretPwd", false},
        {"_kSecretPwd", false},
        {"10001_kSecretPwdX", false},
    };
    const auto valueOf = [](const char* key) { return QStringLiteral("<%1>").arg(QLatin1String(key)); };
    {
        auto store = d.open();
        for (const Case& c : cases) {
            EXPECT_EQ(store->isSecret(c.key), c.secret) << c.key;
            ASSERT_TRUE(store->setValue(c.key, valueOf(c.key))) << c.key;
        }
        EXPECT_FALSE(store->setValue("10001_kSecretPwd", 7391)) << "a secret is text";
    }
    QFile f(d.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    auto store = d.open();
    for (const Case& c : cases) {
        EXPECT_EQ(store->value(c.key).toString(), valueOf(c.key)) << c.key;
        EXPECT_EQ(file.contains(valueOf(c.key).toUtf8()), !c.secret) << c.key;
        EXPECT_EQ(store->keys().contains(c.key), !c.secret) << c.key;
    }
    store->remove("10001_kSecretPwd");
    EXPECT_FALSE(store->value("10001_kSecretPwd").isValid());
    EXPECT_TRUE(store->value("a_b_kSecretPwd").isValid());
}

TEST(SettingsStore, NullRemovesAndUnstorableValuesAreRefusedWithoutChange)
{
    StoreDir d;
    auto store = d.open();
    store->setValue("k", QString("v"));
    EXPECT_FALSE(store->setValue("k", QVariant::fromValue(QSize(1, 2))));
    EXPECT_FALSE(store->lastError().isEmpty());
    EXPECT_EQ(store->value("k").toString(), "v");
    store->setValue("k", QVariant());
    EXPECT_FALSE(store->contains("k"));
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(d.open()->contains("k"));
}

TEST(SettingsStore, UnreadableFileIsKeptAsideNotOverwritten)
{
    StoreDir d;
    {
        QFile f(d.file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bplist00 torn garbage");
    }
    auto store = d.open();
    EXPECT_TRUE(store->keys().isEmpty());
    ASSERT_FALSE(store->recoveredFrom().isEmpty());
    EXPECT_TRUE(QFile::exists(store->recoveredFrom()));
    EXPECT_TRUE(store->setValue("after", true));
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(d.open()->value("after").toBool());
}

// A writer killed at arbitrary moments leaves a store that opens, holds a whole value of
// one generation and has no temporary files the reader would mistake for it.
TEST(SettingsStore, KilledWriterLeavesAReadableStore)
{
    StoreDir d;
    for (int round = 0; round < 12; ++round) {
        QProcess churn;
        churn.start(pavo::test::helperProgram("settings_probe"), {"churn", d.file()});
        ASSERT_TRUE(churn.waitForStarted(10000));
        // Wait for a few generations, varying the moment of the kill.
        int lines = 0;
        while (lines < 3 + round % 5 && churn.waitForReadyRead(10000))
            lines += churn.readAllStandardOutput().count('\n');
        ::kill(pid_t(churn.processId()), SIGKILL);
        churn.waitForFinished(10000);

        auto store = d.open();
        ASSERT_TRUE(store->recoveredFrom().isEmpty()) << "round " << round;
        const qint64 gen = store->value("generation").toLongLong();
        const QString payload = store->value("payload").toString();
        ASSERT_FALSE(payload.isEmpty());
        // The payload is always one whole generation: the one stored, or the next one.
        const QString expect1 = QString("generation-%1:").arg(gen).repeated(2000);
        const QString expect2 = QString("generation-%1:").arg(gen + 1).repeated(2000);
        EXPECT_TRUE(payload == expect1 || payload == expect2) << "round " << round;
    }
}

// A NUL inside a text would be cut there on the way to the file; such a value is refused
// with the reason, and what was stored before stays, in memory and on disk.
TEST(SettingsStore, TextsHoldingANulCharacterAreRefusedWhole)
{
    const QString nul = QString::fromUtf16(u"ab\0cd", 5);
    const struct {
        const char* name;
        const char* key;
        QVariant value;
    } rows[] = {
        {"a text", "kText", nul},
        {"a text in a list", "kList", QVariantList{"x", nul}},
        {"a text in a dictionary", "kDict", QVariantMap{{"k", nul}}},
        {"a dictionary key", "kDict", QVariantMap{{nul, "v"}}},
        {"the password", "xvpsw", nul},
    };
    StoreDir d;
    auto store = d.open();
    for (const auto& r : rows)
        ASSERT_TRUE(store->setValue(r.key, QString("before")));
    ASSERT_TRUE(store->flush());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(store->setValue(r.key, r.value));
        EXPECT_TRUE(store->lastError().contains("NUL")) << store->lastError().toStdString();
        EXPECT_EQ(store->value(r.key).toString(), "before");
        EXPECT_EQ(d.open()->value(r.key).toString(), "before");
    }
    // Every other character, control characters included, goes and comes back whole.
    const QString awkward = QString::fromUtf16(u"\u0001\t\n\u001f\u00ff\uffff\U0001F600 end");
    ASSERT_TRUE(store->setValue("kText", awkward));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(d.open()->value("kText").toString(), awkward);
}

TEST(SettingsStore, WritingTheHeldValueTouchesNothingButAnotherTypeIsWritten)
{
    StoreDir d;
    auto store = d.open();
    ASSERT_TRUE(store->setValue("flag", true));
    ASSERT_TRUE(store->setValue("text", "1"));
    ASSERT_TRUE(store->flush());
    const int before = store->writeCount();
    EXPECT_TRUE(store->setValue("flag", true));
    EXPECT_TRUE(store->setValue("text", "1"));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->writeCount(), before);
    // "1" and YES differ in type: the new type is stored.
    EXPECT_TRUE(store->setValue("text", true));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->writeCount(), before + 1);
    EXPECT_EQ(d.open()->value("text").typeId(), QMetaType::Bool);
}

TEST(SettingsStore, TheQQSignInsOpenIdAndTokenLiveWithThePasswordNotInTheSettingsFile)
{
    StoreDir d;
    {
        auto store = d.open();
        ASSERT_TRUE(store->setValue("qqLoginOpenId", QString("0PENIDOFTHEQQUSER")));
        ASSERT_TRUE(store->setValue("qqLoginToken", QString("t0kenofthesignin")));
        ASSERT_TRUE(store->setValue("qqLoginExpireDate", QDateTime(QDate(2027, 3, 1), QTime(12, 0), QTimeZone::utc())));
    }
    QFile f(d.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    EXPECT_FALSE(file.contains("0PENIDOFTHEQQUSER"));
    EXPECT_FALSE(file.contains("t0kenofthesignin"));
    auto store = d.open();
    EXPECT_EQ(store->value("qqLoginToken").toString(), "t0kenofthesignin");
    EXPECT_EQ(store->value("qqLoginExpireDate").toDateTime(), QDateTime(QDate(2027, 3, 1), QTime(12, 0), QTimeZone::utc()));
    // Removed as a logout removes them: gone from the credential store too.
    for (const char* key : {"qqLoginOpenId", "qqLoginToken"}) {
        store->setValue(key, QVariant());
        ASSERT_TRUE(store->flush());
        EXPECT_FALSE(d.open()->value(key).isValid()) << key;
    }
}

// Every write is on disk when it returns: the file is replaced (written, flushed, renamed) on
// the caller's thread, whichever thread that is, once per write, and a store opened on the
// file next (another process after a crash, say) finds each write there at once.
TEST(SettingsStore, EveryWriteIsOnDiskWhenTheSetReturns)
{
    StoreDir d;
    std::mutex lock;
    QList<std::thread::id> writtenOn;
    auto writeFile = [&](const QString& path, const QVariantMap& values, QString* error, int* code) {
        {
            std::lock_guard g(lock);
            writtenOn << std::this_thread::get_id();
        }
        return DictionaryFile::write(path, values, error, code);
    };
    auto store = std::make_unique<SettingsStore>(d.file(), CredentialStore::createFileStore(d.creds()),
                                                 QSet<QString>{"xvpsw"}, QSet<QString>{}, writeFile);
    const struct {
        const char* what;
        const char* key;
        QVariant value;
    } writes[] = {
        {"a text", "kept", QStringLiteral("before")},
        {"another value of the key", "kept", QStringLiteral("after")},
        {"a number", "new", 7},
        {"a list", "list", QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"a removal", "new", QVariant()},
    };
    int writes_so_far = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(store->setValue(w.key, w.value));
        ++writes_so_far;
        EXPECT_EQ(store->writeCount(), writes_so_far) << "one replacement of the file a write";
        EXPECT_EQ(d.open()->value(w.key), w.value) << "not on disk when the set returned";
        std::lock_guard g(lock);
        ASSERT_EQ(writtenOn.size(), writes_so_far);
        EXPECT_EQ(writtenOn.last(), std::this_thread::get_id()) << "written on another thread than the caller's";
    }
    // Another thread's write is on disk when its set returns too, written on that thread.
    std::thread::id other;
    std::thread([&] {
        other = std::this_thread::get_id();
        EXPECT_TRUE(store->setValue("fromAThread", 1));
        EXPECT_EQ(d.open()->value("fromAThread").toInt(), 1);
    }).join();
    {
        std::lock_guard g(lock);
        EXPECT_EQ(writtenOn.last(), other);
    }
    // Destroying the store writes nothing more: there is nothing left to write.
    const int before = store->writeCount();
    store.reset();
    std::lock_guard g(lock);
    EXPECT_EQ(writtenOn.size(), before);
}

// A write in progress holds no reader: while one thread's write waits on a slow disk, a
// reader on another thread reads at once, the value being written included. The write is on
// disk when its set returns all the same.
TEST(SettingsStore, AReaderOnAnotherThreadIsNotHeldUpByAWriteInProgress)
{
    StoreDir d;
    std::promise<void> writing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto writeFile = [&](const QString& path, const QVariantMap& values, QString* error, int* code) {
        if (values.contains("slow") && !values.contains("after")) {
            writing.set_value();
            released.wait();  // the disk takes its time
        }
        return DictionaryFile::write(path, values, error, code);
    };
    auto store = std::make_unique<SettingsStore>(d.file(), CredentialStore::createFileStore(d.creds()),
                                                 QSet<QString>{"xvpsw"}, QSet<QString>{}, writeFile);
    ASSERT_TRUE(store->setValue("before", 1));
    auto written = std::async(std::launch::async, [&] { return store->setValue("slow", 2); });
    writing.get_future().wait();
    auto read = std::async(std::launch::async, [&] {
        return QStringList{store->value("before").toString(), store->value("slow").toString(),
                           QString::number(store->keys().size())};
    });
    const bool readAtOnce = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(readAtOnce) << "the reader waited for the disk";
    EXPECT_EQ(read.get(), (QStringList{"1", "2", "2"}));
    EXPECT_TRUE(written.get());
    EXPECT_EQ(d.open()->value("slow").toInt(), 2) << "not on disk when the set returned";
    ASSERT_TRUE(store->setValue("after", 3));
    EXPECT_EQ(d.open()->value("after").toInt(), 3);
}

// Dictionaries copied under their owner's lock reach the writer out of order when their
// threads race: a copy older than the one on disk (or held) never replaces it, and its
// write answers for the later one, which holds its changes.
TEST(DictionaryWriter, AnOlderDictionaryArrivingLateNeverReplacesALaterOne)
{
    pavo::test::VirtualTime time;
    QTemporaryDir dir;
    const QString file = dir.filePath("d.plist");
    auto full = std::make_shared<std::atomic<bool>>(false);
    DictionaryWriter writer(file, [full](const QString& path, const QVariantMap& values, QString* error, int* code) {
        if (*full) {
            *error = path + ": No space left on device";
            *code = ENOSPC;
            return false;
        }
        return DictionaryFile::write(path, values, error, code);
    });
    const QVariantMap older{{"a", 1}};
    const QVariantMap later{{"a", 1}, {"b", 2}};
    ASSERT_TRUE(writer.write(later, 2));
    EXPECT_TRUE(writer.write(older, 1)) << "the later one, on disk, holds its change";
    EXPECT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(DictionaryFile::open(file).values, later);

    // The later one refused and held: the older one's write tries the later one again.
    const QVariantMap latest{{"a", 1}, {"b", 2}, {"c", 3}};
    const QVariantMap between{{"a", 1}, {"b", 2}, {"c", 0}};
    *full = true;
    EXPECT_FALSE(writer.write(latest, 4));
    *full = false;
    EXPECT_TRUE(writer.write(between, 3));
    EXPECT_EQ(DictionaryFile::open(file).values, latest);
    EXPECT_FALSE(writer.holdsUnsaved());

    // A writer whose callers write in order numbers each after the last.
    EXPECT_TRUE(writer.write(QVariantMap{{"d", 4}}));
    EXPECT_EQ(DictionaryFile::open(file).values, (QVariantMap{{"d", 4}}));
}

// A client's threads hold the process-wide store while they use it (a picture download of a
// session that ends records the picture); a driver that starts the client anew replaces the
// store meanwhile. The store they hold stays whole: the replaced one is never destroyed
// under them (AddressSanitizer tells a store used after its end).
TEST(SettingsStore, AStoreReplacedWhileAThreadUsesItStaysWhole)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    auto make = [](const QTemporaryDir& dir) {
        return std::make_shared<SettingsStore>(dir.filePath("settings.plist"),
                                               CredentialStore::createFileStore(dir.filePath("cred.plist")));
    };
    SettingsStore::setStandard(make(first));
    SettingsStore& held = SettingsStore::standard();
    held.setValue("kImageCount", 1);
    {
        // Nothing but the installation owns the store from here on.
        auto replacement = make(second);
        SettingsStore::setStandard(replacement);
    }
    EXPECT_EQ(held.value("kImageCount").toInt(), 1);
    held.setValue("kImageCount", 2);
    EXPECT_EQ(held.value("kImageCount").toInt(), 2);
    EXPECT_FALSE(SettingsStore::standard().value("kImageCount").isValid()) << "the new store is another";
    SettingsStore::setStandard(nullptr);
}

TEST(SettingsStore, ChangesTheDiskRefusesAreHeldToldOnceAndSavedWhenItTakesThemAgain)
{
    // The writer's file layer fails as a full disk does, while `full` holds.
    pavo::test::VirtualTime time;
    StoreDir d;
    auto full = std::make_shared<std::atomic<bool>>(false);
    auto tries = std::make_shared<std::atomic<int>>(0);
    auto writeFile = [full, tries](const QString& path, const QVariantMap& values, QString* error, int* code) {
        ++*tries;
        if (*full) {
            *error = path + ": No space left on device";
            *code = ENOSPC;
            return false;
        }
        return DictionaryFile::write(path, values, error, code);
    };
    auto open = [&] {
        return std::make_unique<SettingsStore>(d.file(), CredentialStore::createFileStore(d.creds()),
                                               QSet<QString>{"xvpsw"}, QSet<QString>{}, writeFile);
    };
    std::mutex lock;
    QList<DictionaryWriter::Failure> told;
    DictionaryWriter::setFailureNotice([&](const DictionaryWriter::Failure& f) {
        std::lock_guard g(lock);
        told << f;
    });
    auto store = open();
    ASSERT_TRUE(store->setValue("first", 1));

    *full = true;
    EXPECT_FALSE(store->setValue("changed", QString("new"))) << "a change the disk refused is no success";
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->setValue("other", 2));
    EXPECT_EQ(store->value("changed").toString(), "new") << "held and read back";
    EXPECT_FALSE(store->lastError().isEmpty());
    EXPECT_FALSE(store->setValue("changed", QString("new"))) << "the value it holds is no success either";
    {
        std::lock_guard g(lock);
        ASSERT_EQ(told.size(), 1) << "told once, not at every write";
        EXPECT_EQ(told[0].code, ENOSPC);
        EXPECT_EQ(told[0].path, d.file());
    }
    // While the disk refuses, the store tries again on its own, once a while.
    const int triedBefore = *tries;
    time.scheduler->advance(DictionaryWriter::kRetryMs);
    EXPECT_EQ(*tries, triedBefore + 1);
    time.scheduler->advance(5 * DictionaryWriter::kRetryMs);
    EXPECT_EQ(*tries, triedBefore + 6);

    // Space comes back and nothing more is written: the store's own retry saves everything.
    *full = false;
    time.scheduler->advance(DictionaryWriter::kRetryMs - 1);
    EXPECT_FALSE(d.open()->contains("changed"));
    time.scheduler->advance(1);
    EXPECT_TRUE(store->lastError().isEmpty());
    EXPECT_EQ(d.open()->value("changed").toString(), "new");
    EXPECT_EQ(d.open()->value("other").toInt(), 2);
    const int triedAfter = *tries;
    time.scheduler->advance(10 * DictionaryWriter::kRetryMs);
    EXPECT_EQ(*tries, triedAfter) << "nothing held: nothing tried";
    EXPECT_EQ(time.scheduler->pendingTimers(), 0);

    // Refused again; space comes back, and the next write, even of the value a key holds,
    // saves it before the retry is due.
    *full = true;
    EXPECT_FALSE(store->setValue("again", QString("held")));
    *full = false;
    EXPECT_TRUE(store->setValue("again", QString("held")));
    EXPECT_EQ(d.open()->value("again").toString(), "held");

    // Refused again, then space comes back only as the store ends: its end saves it.
    *full = true;
    EXPECT_FALSE(store->setValue("last", QString("at the end")));
    *full = false;
    store.reset();
    EXPECT_EQ(d.open()->value("last").toString(), "at the end");
    {
        std::lock_guard g(lock);
        EXPECT_EQ(told.size(), 3) << "told again only after a write had succeeded";
    }
    // The retry of a store that is gone does nothing.
    time.scheduler->advance(DictionaryWriter::kRetryMs);
    DictionaryWriter::setFailureNotice({});
}

namespace {
// The settings writer's log lines ("<type> <text>") among those heard.
QStringList writerLines(const pavo::test::LogCapture& log)
{
    QStringList lines;
    for (const auto& e : log.entries("pavo.settings.writer"))
        lines << (e.type == QtWarningMsg ? QStringLiteral("warning ") : QStringLiteral("info ")) + e.text;
    return lines;
}
// A store over a disk that refuses every write while `full` holds, as a full one does.
std::unique_ptr<SettingsStore> storeOnADisk(const StoreDir& d, std::shared_ptr<std::atomic<bool>> full)
{
    auto writeFile = [full](const QString& path, const QVariantMap& values, QString* error, int* code) {
        if (*full) {
            *error = path + ": No space left on device";
            *code = ENOSPC;
            return false;
        }
        return DictionaryFile::write(path, values, error, code);
    };
    return std::make_unique<SettingsStore>(d.file(), CredentialStore::createFileStore(d.creds()),
                                           QSet<QString>{"xvpsw"}, QSet<QString>{}, writeFile);
}
} // namespace

// A disk that keeps refusing is warned of once, when the writes start failing, whatever the
// writes and retries that meet it meanwhile; the log tells when the file is saved again.
TEST(SettingsStore, ADiskThatKeepsRefusingIsWarnedOfOnceAndItsRecoveryTold)
{
    pavo::test::VirtualTime time;
    StoreDir d;
    auto full = std::make_shared<std::atomic<bool>>(false);
auto store = storeOnADisk(d, full);
    pavo::test::LogCapture log;
    *full = true;
    EXPECT_FALSE(store->setValue("a", 1));
    EXPECT_FALSE(store->setValue("b", 2));
    EXPECT_FALSE(store->flush());
    time.scheduler->advance(5 * DictionaryWriter::kRetryMs);
    QStringList lines = writerLines(log);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("warning ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("No space left on device")) << lines[0].toStdString();

    *full = false;
    time.scheduler->advance(DictionaryWriter::kRetryMs);
    EXPECT_EQ(d.open()->value("b").toInt(), 2);
    EXPECT_TRUE(store->setValue("c", 3));
    lines = writerLines(log);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("info ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("saved again")) << lines[1].toStdString();

    // Refused again after it recovered: warned again.
    *full = true;
    EXPECT_FALSE(store->setValue("d", 4));
    EXPECT_EQ(writerLines(log).size(), 3);
    *full = false;
}

// The retry waits on the scheduler in place when the disk refused; a driver or test that
// replaces the scheduler meanwhile does not strand it: the next refusal waits on the new one.
TEST(SettingsStore, TheRetryMovesToTheSchedulerThatReplacedTheOneItWaitedOn)
{
    StoreDir d;
    auto full = std::make_shared<std::atomic<bool>>(true);
pavo::test::VirtualTime first;
    auto store = storeOnADisk(d, full);
    EXPECT_FALSE(store->setValue("held", 1));
    EXPECT_EQ(first.scheduler->pendingTimers(), 1);
    {
        pavo::test::VirtualTime second;  // the first one stays, never moved on again
        EXPECT_FALSE(store->setValue("next", 2));
        EXPECT_EQ(second.scheduler->pendingTimers(), 1) << "the retry still waits on the scheduler replaced";
        *full = false;
        second.scheduler->advance(DictionaryWriter::kRetryMs);
        EXPECT_EQ(d.open()->value("held").toInt(), 1);
        EXPECT_EQ(d.open()->value("next").toInt(), 2);
        EXPECT_TRUE(store->lastError().isEmpty());
    }
    // The timer left on the first scheduler finds nothing to do when it fires.
    const int written = store->writeCount();
    first.scheduler->advance(DictionaryWriter::kRetryMs);
    EXPECT_EQ(store->writeCount(), written);
}

TEST(SettingsStore, OnASmallRealDiskNothingIsLostWhenItFillsUpOrTurnsReadOnly)
{
    QTemporaryDir home;
    const QString disk = home.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    QProcess p;
    p.start(pavo::test::helperProgram("settings_probe"), {"small-disk", disk});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() == 77)
        GTEST_SKIP() << "no small disk can be mounted here: " << p.readAllStandardError().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QMap<QString, QString> saw;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype space = text.indexOf(' ');
        if (space > 0)
            saw.insert(text.left(space), text.mid(space + 1));
    }
    const struct {
        const char* name;
        QString value;
    } expected[] = {
        {"written-while-room", "yes"},
        {"set-on-full-disk", "held"},
        {"flushed-on-full-disk", "no"},
        {"set-while-full", "held"},
        {"password-while-full", "held"},
        {"read-back", "after|new password"},
        {"same-value-again", "held"},
        {"notices", "2"},  // one per file: the settings and the credentials
        {"notice-code", QString("%1 ENOSPC").arg(ENOSPC)},
        {"after-end", "after|new password"},
        // Space freed while nothing is written: the store's own retry saves the held change.
        {"retried-while-full", "after"},
        {"freed-before-retry", "after"},
        {"freed-just-before-retry", "after"},
        {"freed-after-retry", "retried"},
        {"held-after-retry", "nothing"},
        {"flushed-on-read-only", "no"},
        {"set-on-read-only", "held"},
        {"read-only-code", QString("%1 EROFS").arg(EROFS)},
    };
    for (const auto& e : expected)
        EXPECT_EQ(saw.value(e.name), e.value) << e.name;
    // A lock that cannot be made is told at once for what it is, never as another client.
    EXPECT_TRUE(saw.value("lock-on-full-disk").startsWith("cannot-lock ")) << saw.value("lock-on-full-disk").toStdString();
    EXPECT_TRUE(saw.value("lock-on-full-disk").endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(saw.value("lock-on-read-only").startsWith("cannot-lock ")) << saw.value("lock-on-read-only").toStdString();
    EXPECT_TRUE(saw.value("lock-on-read-only").endsWith(QString::fromLocal8Bit(std::strerror(EROFS))));
    ASSERT_TRUE(saw.contains("lock-on-full-disk-ms") && saw.contains("lock-on-read-only-ms")) << "no lock times";
    EXPECT_LT(saw.value("lock-on-full-disk-ms").toInt(), 10000) << "it waited for a client that is not there";
    EXPECT_LT(saw.value("lock-on-read-only-ms").toInt(), 10000) << "it waited for a client that is not there";
}
