#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;
class FMResultSet;

// One SQL statement and the values bound to its "?" marks, in order. Values from outside
// always travel here, never inside the statement text.
struct FMStatement {
    QString sql;
    QVariantList arguments;
};

// A table a database must have: `createSql` runs whenever the database is opened without
// it, so a creation that failed once is repaired by the next open.
struct FMTableSchema {
    QString table;
    QString createSql;
};

// One SQLite database file behind one connection, shared by every thread under the
// handle's lock.
//
// open() and close() are counted per thread: the connection opens with the first use and
// closes when the last thread that opened it closes it, so one thread's close never ends
// another thread's work. Every call below takes the lock for its own duration; a sequence
// of calls that must not interleave with other threads (open, run, close) holds mutex()
// around it. A result set holds the lock until it is closed.
//
// Bound values: a null or invalid QVariant and a null QString or QByteArray bind SQL NULL;
// bool and integers bind integers, floating point numbers reals, QString text, QByteArray
// a blob. The number of values must match the statement's "?" marks exactly.
class FMDatabase : public std::enable_shared_from_this<FMDatabase> {
public:
    static std::shared_ptr<FMDatabase> databaseWithPath(const QString& path, QList<FMTableSchema> schema = {});
    ~FMDatabase();
    FMDatabase(const FMDatabase&) = delete;
    FMDatabase& operator=(const FMDatabase&) = delete;

    QString databasePath() const { return path_; }
    std::recursive_mutex& mutex() const { return mutex_; }

    // Opening an absent file creates it; missing tables of the schema are created.
    bool open();
    // Ends one use of the calling thread; false when the thread has none.
    bool close();
    bool isOpen() const;

    bool executeUpdate(const QString& sql, const QVariantList& arguments = {});
    // A result set over the rows (it keeps the database open and locked until closed), or
    // null on failure. It must be closed on the thread that made it.
    std::unique_ptr<FMResultSet> executeQuery(const QString& sql, const QVariantList& arguments = {});

    bool beginExclusiveTransaction();
    bool commit();
    bool rollback();
    // Opens the database and runs the statements in one exclusive transaction: all of them
    // or, at the first failure, none. True for an empty list.
    bool executeInTransaction(const QList<FMStatement>& statements);

    bool tableExists(const QString& table);
    QString lastErrorMessage() const;
    int lastErrorCode() const;
    // How many tables of the schema this handle has created since it was made.
    int createdTableCount() const;

private:
    friend class FMResultSet;
    FMDatabase(QString path, QList<FMTableSchema> schema);

    bool openConnection();
    void closeConnection();
    bool ensureSchema();
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& arguments);
    void setError(int code, const QString& message);
    void setSqliteError(const QString& context);

    const QString path_;
    const QList<FMTableSchema> schema_;
    mutable std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::map<std::thread::id, int> uses_;
    int createdTables_ = 0;
    int lastErrorCode_ = 0;
    QString lastError_;
};
