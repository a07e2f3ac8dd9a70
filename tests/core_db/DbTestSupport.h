/*
 * Gives the database tests a common fixture and helpers that talk to SQLite directly. The manager
 * is one object for the whole process, so the fixture clears its handles before and after each
 * test and puts the files of each test in a new folder. The helpers that read open the file
 * read-only and cannot create a missing one; execRaw opens it for writing and creates it if
 * needed.
 */
#pragma once

#include "core/FMDataBaseManager.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace dbtest {

// A call record as the client stores one.
inline const QString kInsertRecord =
    "insert into CallRecord(contactID,phoneNumber,duration,callDate,callType) values (?,?,?,?,?)";

// A fresh folder under the data directory for one test, and a manager without handles.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Id128 gives 32 hex digits without braces or dashes. A random name keeps a test away from
        // files that earlier runs left in the data directory.
        folder = Paths::dataDir() + "/t-" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(folder));
        manager().setGloabDatabasehandle(nullptr);
        manager().setUserDatabaseHandle(nullptr);
    }
    void TearDown() override
    {
        manager().setGloabDatabasehandle(nullptr);
        manager().setUserDatabaseHandle(nullptr);
    }
    static FMDataBaseManager& manager() { return FMDataBaseManager::shareInstance(); }

    QString gloabPath() const { return folder + "/gloab.db"; }
    QString userPath() const { return folder + "/user.db"; }

    QString folder;
};

// Reads a file's tables through a connection of its own, not through the code under test.
inline QStringList tablesOf(const QString& path)
{
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Leaves out SQLite's internal tables and sorts by name, so the result can be compared
        // with a fixed list.
        sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name",
                           -1, &st, nullptr);
        // st stays null if the statement could not be prepared; the list is then empty, and
        // finalizing null does nothing.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return names;
}

// Answers the first column of the first row. -1 stands for a file that did not open, a statement
// that failed or no row, so a test expecting 0 does not pass on a missing table.
inline qint64 scalar(const QString& path, const QString& sql)
{
    qint64 v = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

inline bool execRaw(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too, since SQLite usually hands out a connection even when opening fails.
    sqlite3_close(db);
    return ok;
}

} // namespace dbtest
