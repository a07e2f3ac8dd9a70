/*
 * Runs several threads against the one shared manager and checks that no write is lost and no call
 * reports failure. The worker lambdas count failures in an atomic, and the main thread joins them
 * before it compares row totals read through a separate SQLite connection. In the two per-user
 * tests the writers announce their end through an atomic countdown or flag that the other loops
 * poll, so reading, opening and switching go on for as long as there is writing.
 */
#include "DbTestSupport.h"

#include "core/SysMessageConnection.h"

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

using dbtest::kInsertRecord;
using dbtest::scalar;

namespace {
// The totals expected below follow from these: 150 single rows plus 15 * 10 = 150 batched rows,
// 300 in all.
constexpr int kSingleWrites = 150;
constexpr int kBatches = 15;
constexpr int kBatchSize = 10;

class DatabaseConcurrency : public dbtest::DatabaseTest {};
} // namespace

// Two threads write call records (one statement at a time, and in transactions) while a
// third reads them and a fourth opens and closes the database as other callers do.
TEST_F(DatabaseConcurrency, TwoWritersAndAReaderLoseNoRowAndSeeNoHalfTransaction)
{
    ASSERT_TRUE(manager().createUserDatabaseForAccount("concurrency"));
    const QString path = manager().userDatabaseHandle()->databasePath();
    // Starts at the number of writer threads. Each takes one off as its last act, so 0 means both
    // loops are over, whether or not their writes succeeded.
    std::atomic<int> writersLeft{2};
    std::atomic<int> failures{0};

    std::thread single([&] {
        // contactID 1 marks the single rows and 2 the batched ones, which is how the reader tells
        // them apart. The prefixes s- and b- keep all 300 phone numbers different, as the distinct
        // count at the end needs.
        for (int i = 0; i < kSingleWrites; ++i)
            if (!manager().updataUserDatabaseWithSql(kInsertRecord, {1, QString("s-%1").arg(i), i, "2015-01-01:00:00:00", 1}))
                ++failures;
        --writersLeft;
    });
    std::thread batches([&] {
        for (int b = 0; b < kBatches; ++b) {
            QList<FMStatement> statements;
            for (int i = 0; i < kBatchSize; ++i)
                statements.append({kInsertRecord, {2, QString("b-%1-%2").arg(b).arg(i), i, "2015-01-01:00:00:00", 0}});
            if (!manager().transactionUpdataUserDatabaseWithSqlArray(statements))
                ++failures;
        }
        --writersLeft;
    });
    std::atomic<int> reads{0};
    std::thread reader([&] {
        int last = 0;
        bool done = false;
        while (!done) {
            // Loaded before the query, not after it: otherwise the last rows could be committed
            // between the query and the load, and the loop would end with a count that is too low.
            done = writersLeft.load() == 0;  // one more full read after the writers end
            auto rs = manager().queryUserDatabaseWithSql(
                "select recordID,contactID,phoneNumber from CallRecord order by recordID");
            if (!rs) {
                ++failures;
                continue;
            }
            int rows = 0;
            int batched = 0;
            while (rs->next()) {
                ++rows;
                if (rs->intForColumn("contactID") == 2)
                    ++batched;
                if (rs->stringForColumn("phoneNumber").isEmpty())
                    ++failures;
            }
            // The loop above ends when next() gives false; hadError() tells a read that was cut
            // short from one that reached the end.
            if (rs->hadError())
                ++failures;
            rs->close();
            manager().closeUserDatabase();
            // Rows only ever arrive, and a transaction is seen whole or not at all.
            EXPECT_GE(rows, last);
            // Batches commit ten rows at a time, so a count of 37 (37 % 10 = 7) would mean that
            // part of a transaction was visible.
            EXPECT_EQ(batched % kBatchSize, 0);
            last = rows;
            ++reads;
        }
        EXPECT_EQ(last, kSingleWrites + kBatches * kBatchSize);
    });
    std::thread opener([&] {
        // Keeps opening and closing while there are writers, so that their statements meet a
        // database whose use count is changing all the time.
        while (writersLeft.load() > 0) {
            if (!manager().openUserDatabase())
                ++failures;
            manager().closeUserDatabase();
            // A close without an open of this thread must end nobody's use.
            manager().closeUserDatabase();
            std::this_thread::yield();
        }
    });
    single.join();
    batches.join();
    reader.join();
    opener.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(scalar(path, "select count(*) from CallRecord"), kSingleWrites + kBatches * kBatchSize);
    EXPECT_EQ(scalar(path, "select count(distinct phoneNumber) from CallRecord"), kSingleWrites + kBatches * kBatchSize);
    // With all threads joined, an open that was not given back would show here as a database still
    // open.
    EXPECT_FALSE(manager().userDatabaseHandle()->isOpen());
}

// A login switches the per-user database while a call record is being written: the write
// lands whole in one of the two accounts and the old database is not closed under it.
TEST_F(DatabaseConcurrency, SwitchingAccountsWhileWritingLosesNoRecord)
{
    ASSERT_TRUE(manager().createUserDatabaseForAccount("switch-a"));
    const QString a = manager().userDatabaseHandle()->databasePath();
    // Only works out the path; the database of the second account is made by the first switch in
    // the loop below.
    const QString b = FMDataBaseManager::userDatabasePathForAccount("switch-b");
    constexpr int kWrites = 120;
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i)
            if (!manager().updataUserDatabaseWithSql(kInsertRecord, {3, QString("w-%1").arg(i), i, "d", 1}))
                ++failures;
        writing = false;
    });
    std::thread reader([&] {
        while (writing.load()) {
            if (auto rs = manager().queryUserDatabaseWithSql("select count(*) from CallRecord")) {
                if (!rs->next() || rs->hadError())
                    ++failures;
                rs->close();
                manager().closeUserDatabase();
            } else {
                ++failures;
            }
        }
    });
    int switches = 0;
    while (writing.load()) {
        // The first account is already current, so round 0 goes to switch-b, round 1 back to
        // switch-a, and so on.
        if (!manager().createUserDatabaseForAccount(switches % 2 ? "switch-a" : "switch-b"))
            ++failures;
        ++switches;
    }
    writer.join();
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    // How the records split depends on timing, so only the sum is fixed: 70 in one account and 50
    // in the other is as good as any other split of 120.
    EXPECT_EQ(scalar(a, "select count(*) from CallRecord") + scalar(b, "select count(*) from CallRecord"), kWrites);
}

// The stores of the global database from several threads: every upsert lands once.
TEST_F(DatabaseConcurrency, GlobalStoresFromSeveralThreadsKeepOneRowPerMessage)
{
    ASSERT_TRUE(manager().createGloabDatabase(gloabPath()));
    constexpr int kThreads = 3;
    constexpr int kIds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All threads go through the same 40 ids, so each message is written three times: 120
            // upserts must leave 40 rows. Which thread's text stays is not checked.
            for (int id = 0; id < kIds; ++id) {
                auto m = std::make_shared<SysMessageObj>();
                m->setMsg_msgId(id);
                // Pads to two digits in base 10, so id 7 gives 00:00:07.
                m->setMsg_time(QString("2015-01-01 00:00:%1").arg(id % 60, 2, 10, QChar('0')));
                m->setMsg_text(QString("from %1").arg(t));
                if (!SysMessageConnection::updateOneSysMessage(m))
                    ++failures;
                if (!SysMessageConnection::allSysMessage())
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(scalar(gloabPath(), "select count(*) from SysMessage"), kIds);
}
