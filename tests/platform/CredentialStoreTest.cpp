// The credential file: a file it cannot read is moved aside, never replaced by the next
// write, so that the password in it can still be recovered by hand.
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList asideFiles(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({"cred.plist.unreadable-*"}, QDir::Files);
}

} // namespace

TEST(CredentialStore, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    const QByteArray damaged[] = {
        QByteArray("bplist00 torn in the middle of the password"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>xvpsw</key><string>se"),
        QByteArray(64, '\0'),
        QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>"),  // readable, but not a dictionary
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("cred.plist");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        SettingsStore store(dir.filePath("settings.plist"), CredentialStore::createFileStore(path));
        EXPECT_FALSE(store.contains("xvpsw"));
        ASSERT_TRUE(store.setValue("xvpsw", QString("new password")));
        ASSERT_TRUE(store.flush());

        const QStringList aside = asideFiles(dir);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(dir.filePath(aside[0])), bytes);
        EXPECT_EQ(CredentialStore::createFileStore(path)->read("xvpsw"), "new password");
    }
}

TEST(CredentialStore, AReadableFileIsUsedAndNothingIsSetAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cred.plist");
    ASSERT_TRUE(CredentialStore::createFileStore(path)->write("xvpsw", "kept"));
    auto again = CredentialStore::createFileStore(path);
    EXPECT_EQ(again->read("xvpsw"), "kept");
    ASSERT_TRUE(again->write("other", "x"));
    ASSERT_TRUE(again->flush());
    EXPECT_EQ(CredentialStore::createFileStore(path)->read("xvpsw"), "kept");
    EXPECT_TRUE(asideFiles(dir).isEmpty());
}

// A write that changes nothing (the value held, a key that is not there removed) leaves the
// file alone: a mark another store left in it stays until a real change replaces the file.
TEST(CredentialStore, AWriteThatChangesNothingLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cred.plist");
    auto store = CredentialStore::createFileStore(path);
    ASSERT_TRUE(store->write("xvpsw", "kept"));
    ASSERT_TRUE(store->flush());
    {
        auto other = CredentialStore::createFileStore(path);
        ASSERT_TRUE(other->write("mark", "left by another"));
        ASSERT_TRUE(other->flush());
    }
    ASSERT_TRUE(store->write("xvpsw", "kept"));
    ASSERT_TRUE(store->write("absent", QString()));
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(CredentialStore::createFileStore(path)->read("mark"), "left by another") << "the file was replaced";

    ASSERT_TRUE(store->write("xvpsw", "changed"));
    ASSERT_TRUE(store->flush());
    auto after = CredentialStore::createFileStore(path);
    EXPECT_EQ(after->read("xvpsw"), "changed");
    EXPECT_TRUE(after->read("mark").isNull());
}

// After a write that failed, writing the same value again is the retry: it reaches the file.
TEST(CredentialStore, AfterAFailedWriteTheSameValueIsWrittenAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/cred.plist";
    auto store = CredentialStore::createFileStore(path);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The file is written before the write returns: the refusal is known then.
    EXPECT_FALSE(store->write("xvpsw", "kept")) << "the folder is gone: the write cannot succeed";
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->read("xvpsw"), "kept") << "held and read back";

    ASSERT_TRUE(QDir().mkpath(folder));
    // Held, not kept yet when it is written again: this write is the retry, on disk when it
    // returns.
    EXPECT_TRUE(store->write("xvpsw", "kept"));
    EXPECT_EQ(CredentialStore::createFileStore(path)->read("xvpsw"), "kept");
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(store->write("xvpsw", "kept")) << "kept for good";
}
