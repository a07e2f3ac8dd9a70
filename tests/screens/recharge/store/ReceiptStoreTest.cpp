// The receipt store on a real SQLite file: record ids from the database, the oldest pending
// row first and taken, texts and bytes back whole, refused rows waiting behind newer ones,
// taken rows pending again after a restart, values that would break a statement built by
// hand, and a file of the store's first form extended in place.
#include "screens/recharge/store/DB_UnComfirmIAPOrderForm.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// The tests work the store through its public calls and judge it by what it reads back.
// insertReceip adds a pending row, and getRecord hands out the oldest one that is due and marks it
// taken in the same call. The row is then deleted, deferred to a later time or set back to
// pending. Every test has its own file in a temporary folder and a clock that moves only by
// advance. A store object can be dropped and made again on the same path, which is how a restart
// is played.
class ReceiptStore : public ::testing::Test {
protected:
    // The manual clock is installed before the store is made, so that the store has no chance to
    // read another time.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        clock = std::make_shared<ManualClock>();
        Clock::install(clock);
        store = std::make_unique<DB_UnComfirmIAPOrderForm>(path());
    }
    // The store goes before its clock is taken out, the reverse of SetUp.
    void TearDown() override
    {
        store.reset();
        Clock::install(nullptr);
    }
    QString path() const { return dir.filePath(DB_UnComfirmIAPOrderForm::kFileName); }
    // Fixes all but the transaction and the receipt, and returns the new row's record id.
    qint64 insert(const QString& tid, const QByteArray& receipt = "cmVjZWlwdA==")
    {
        return store->insertReceip(receipt, "pavo", "com.pavo.recharge.30", 1, tid, "11");
    }
    // Counts this process's descriptors that lead to the store's file, through Linux's /proc. The
    // links there hold absolute paths, so the file's path is made absolute for the comparison. A
    // journal beside the file is not counted.
    int openHandlesOfFile()
    {
        int n = 0;
        for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
            if (QFile::symLinkTarget("/proc/self/fd/" + fd) == QFileInfo(path()).absoluteFilePath())
                ++n;
        return n;
    }

    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<DB_UnComfirmIAPOrderForm> store;
};

TEST_F(ReceiptStore, RecordIdsComeFromTheDatabaseAndAreNeverReused)
{
    EXPECT_EQ(insert("t1"), 1);
    EXPECT_TRUE(store->deleteReceipWithID(1));
    // Row 1 was the only row and is gone. A plain SQLite row id would start at 1 again; the store
    // must not, or a late answer for the old record could touch the new one.
    EXPECT_EQ(insert("t2"), 2);
    // The same brand, quantity and transaction again: its own, newer id.
    EXPECT_EQ(insert("t2"), 3);
    EXPECT_EQ(store->countRecords(), 2);
}

TEST_F(ReceiptStore, TheOldestPendingRowIsTakenFirst)
{
    for (const char* t : {"t1", "t2", "t3", "t4", "t5"})
        insert(t);
    // Of the ids 1 to 5, two are deleted here and 4 is marked taken, which leaves 3 and 5 to be
    // offered.
    store->deleteReceipWithID(1);
    store->deleteReceipWithID(2);
    store->updateRecharge_resultWithRecordID(4, DB_UnComfirmIAPOrderForm::kTaken);

    struct Step {
        bool found;
        QString recordId, transactionId;
    } steps[] = {{true, "3", "t3"}, {true, "5", "t5"}, {false, "", ""}};
    for (const Step& s : steps) {
        QVariantMap record;
        // The call also marks the row as taken; otherwise the second step would get row 3 again.
        // When nothing is left, the record stays empty.
        EXPECT_EQ(store->getRecord(record), s.found);
        EXPECT_EQ(record.value("record_id").toString(), s.recordId);
        EXPECT_EQ(record.value("transactionID").toString(), s.transactionId);
    }
    // Rows 3 and 5 were taken by reading and row 4 by the update above.
    EXPECT_EQ(store->countRecords(DB_UnComfirmIAPOrderForm::kTaken), 3);

    // Set back to pending, a row is offered again.
    EXPECT_TRUE(store->updateRecharge_resultWithRecordID(3, DB_UnComfirmIAPOrderForm::kPending));
    QVariantMap again;
    ASSERT_TRUE(store->getRecord(again));
    EXPECT_EQ(again.value("record_id").toString(), "3");
}

TEST_F(ReceiptStore, WhatIsReadBackIsWhatWasWritten)
{
    const QByteArray receipt = "eyJ0aWQiOiIxIn0+/abc==";  // base64 with "+" and "/"
    const QString product = "com.pavo.recharge.0030ab";   // 24 characters
    ASSERT_EQ(product.size(), 24);
    // Pasted into a statement, the single quote would end the string and the rest would run as
    // SQL. The text also holds Chinese characters and goes in as both the brand and the
    // transaction.
    const QString quoted = QString::fromUtf8("it's \"话费\"; DROP TABLE receip;--");
    const qint64 id = store->insertReceip(receipt, quoted, product, 1, quoted, "40010");
    ASSERT_EQ(id, 1);

    QVariantMap record;
    ASSERT_TRUE(store->getRecord(record));
    EXPECT_EQ(record.value("receip").toByteArray(), receipt);
    EXPECT_EQ(record.value("productID").toString(), product);
    EXPECT_EQ(record.value("brand_id").toString(), quoted);
    EXPECT_EQ(record.value("transactionID").toString(), quoted);
    EXPECT_EQ(record.value("goodsID").toString(), "40010");
    EXPECT_EQ(record.value("quantity").toString(), "1");
    // The lookup has to take the same text as a bound value too. An unknown transaction gives -1,
    // which is no record id.
    EXPECT_EQ(store->recordIdOfTransaction(quoted), 1);
    EXPECT_EQ(store->recordIdOfTransaction("t-unknown"), -1);

    // A missing product id is stored as NULL and read back empty.
    EXPECT_EQ(store->insertReceip(receipt, "pavo", QString(), 1, "t9"), 2);
    QVariantMap second;
    // The first row was taken by the read above, so this one gets row 2.
    ASSERT_TRUE(store->getRecord(second));
    EXPECT_EQ(second.value("productID").toString(), "");
}

TEST_F(ReceiptStore, ARefusedReceiptWaitsAndNewerOnesGoFirst)
{
    insert("old");
    insert("new");
    QVariantMap first;
    ASSERT_TRUE(store->getRecord(first));
    ASSERT_EQ(first.value("record_id").toString(), "1");
    // Row 1 is taken at this point. Deferring puts it back among the pending rows, but it is not
    // offered before the given time.
    ASSERT_TRUE(store->deferRecord(1, DB_UnComfirmIAPOrderForm::nowMs() + 60000));

    QVariantMap next;
    ASSERT_TRUE(store->getRecord(next));
    EXPECT_EQ(next.value("record_id").toString(), "2");
    QVariantMap none;
    // Row 2 is now taken and row 1 is not yet due, so there is nothing to hand out although a row
    // is still pending.
    EXPECT_FALSE(store->getRecord(none));

    // Moves the clock exactly to the time given to deferRecord: a row is due at that moment, not
    // only after it.
    clock->advance(60000);
    QVariantMap due;
    ASSERT_TRUE(store->getRecord(due));
    EXPECT_EQ(due.value("record_id").toString(), "1");
    // By now row 1 has been read twice and deferred once, and the count stands at 1.
    EXPECT_EQ(due.value("attempts").toString(), "1");
}

TEST_F(ReceiptStore, TakenRowsArePendingAgainAfterARestart)
{
    insert("t1");
    insert("t2");
    QVariantMap record;
    ASSERT_TRUE(store->getRecord(record));
    // The new object stands for the next start of the client. Opening the file does not release
    // the taken row; resetTakenRecords does, and returns how many it changed.
    store = std::make_unique<DB_UnComfirmIAPOrderForm>(path());
    EXPECT_EQ(store->resetTakenRecords(), 1);
    EXPECT_EQ(store->countRecords(DB_UnComfirmIAPOrderForm::kPending), 2);
}

TEST_F(ReceiptStore, FailuresAreReportedAsFailures)
{
    // An update or a deferral of a row that is not there changed nothing.
    EXPECT_FALSE(store->updateRecharge_resultWithRecordID(7, 0));
    EXPECT_FALSE(store->deferRecord(7, 0));

    // A store that cannot be opened stores nothing and says so.
    DB_UnComfirmIAPOrderForm nowhere(dir.filePath("missing/folder/receipts.sqlite3"));
    // Making a store on a path whose folder is missing does not fail; each operation reports it
    // instead. The failed insert gives -1 in place of an id.
    EXPECT_EQ(nowhere.insertReceip("r", "pavo", "p", 1, "t"), -1);
    QVariantMap record;
    EXPECT_FALSE(nowhere.getRecord(record));
    EXPECT_EQ(record.value("record_id").toString(), "");
    EXPECT_FALSE(nowhere.deleteReceipWithID(1));
    EXPECT_FALSE(nowhere.updateRecharge_resultWithRecordID(1, 0));
    // -1 keeps a failed count apart from the 0 of an empty store.
    EXPECT_EQ(nowhere.countRecords(), -1);
}

TEST_F(ReceiptStore, NoConnectionStaysOpenBetweenOperations)
{
    // Repeated so that a connection left open by one of the three operations would pile up. Each
    // round deletes the row it has just added, so a read that failed would show in the final
    // count.
    for (int i = 0; i < 20; ++i) {
        insert(QString("t%1").arg(i));
        QVariantMap record;
        store->getRecord(record);
        store->deleteReceipWithID(record.value("record_id").toLongLong());
    }
    EXPECT_EQ(openHandlesOfFile(), 0);
    EXPECT_EQ(store->countRecords(), 0);
}

TEST_F(ReceiptStore, AFileOfTheFirstFormIsExtendedInPlace)
{
    // The old object is dropped first, so that the table below is made in a file the store has not
    // touched.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
    // This form has no column for the goods id. The row is marked with 1 in recharge_result, and
    // its receipt X'6162' is the two bytes "ab".
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS receip([record_id] INTEGER PRIMARY KEY ASC AUTOINCREMENT DEFAULT 1,"
                           "[brand_id] VARCHAR(100),[product_id] VARCHAR(100),[quantity] INTEGER,[receip] blob,"
                           "[transacton_id] VARCHAR(100),[recharge_result] INTEGER);"
                           "INSERT INTO receip(brand_id,product_id,quantity,receip,transacton_id,recharge_result) "
                           "VALUES('pavo','com.pavo.6',1,X'6162','t-old',1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    store = std::make_unique<DB_UnComfirmIAPOrderForm>(path());
    // The old row's mark counts as taken, so it has to be reset before getRecord can offer it.
    EXPECT_EQ(store->resetTakenRecords(), 1);
    QVariantMap record;
    ASSERT_TRUE(store->getRecord(record));
    EXPECT_EQ(record.value("transactionID").toString(), "t-old");
    EXPECT_EQ(record.value("receip").toByteArray(), "ab");
    // The old table had nowhere to keep this value, so it reads back as empty text.
    EXPECT_EQ(record.value("goodsID").toString(), "");
    // The numbering goes on after the old row, which has id 1.
    EXPECT_EQ(insert("t-new"), 2);
}

} // namespace

TEST_F(ReceiptStore, AnUnreadableFileIsSetAsideWithItsJournalAndANewStoreMade)
{
    // A folder where the file should be, and a journal beside it that SQLite would take for
    // the new store's own and play into it.
    store.reset();
    // SQLite cannot open a folder as a database, which makes the store unreadable without relying
    // on damaged bytes.
    ASSERT_TRUE(QDir().mkpath(path()));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath("other.sqlite3").toUtf8().constData(), &db), SQLITE_OK);
        // The transaction is left open on purpose: in this mode SQLite keeps the journal only
        // until the transaction ends.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE t(x); BEGIN; INSERT INTO t VALUES(1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(QFile::exists(dir.filePath("other.sqlite3-journal")));
        ASSERT_TRUE(QFile::copy(dir.filePath("other.sqlite3-journal"), path() + "-journal"));
        // Closing rolls the insert back and removes the journal, so the copy has to be made before
        // this.
        sqlite3_close(db);
    }
    store = std::make_unique<DB_UnComfirmIAPOrderForm>(path());
    QString why;
    ASSERT_TRUE(store->openOrSetAside(&why)) << why.toStdString();
    const QStringList aside = QDir(dir.path()).entryList({"*.unreadable-*"});
    // Two entries: the folder and the journal copied beside it.
    EXPECT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(path() + "-journal")) << "an old journal is never applied to the new store";
    EXPECT_TRUE(QFileInfo(path()).isFile());
    EXPECT_TRUE(store->canStore());
    EXPECT_EQ(insert("t1"), 1);
    // A sound store stays where it is.
    ASSERT_TRUE(store->openOrSetAside());
    // Still the two from before: a second call on a store that opens moves nothing and keeps its
    // row.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.unreadable-*"}).size(), 2);
    EXPECT_EQ(store->countRecords(), 1);

    // Where no store can be made, it says so and takes no receipt.
    DB_UnComfirmIAPOrderForm nowhere(dir.filePath("missing/folder/receipts.sqlite3"));
    EXPECT_FALSE(nowhere.openOrSetAside(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(nowhere.canStore());
}
