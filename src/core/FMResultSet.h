#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

struct sqlite3_stmt;
class FMDatabase;

// The rows of one query. While it is open it holds its database open and locked, so no
// other thread can change or close the database under it; close it (or let it go) as soon
// as the rows are read, on the thread that made it.
class FMResultSet {
public:
    ~FMResultSet();
    FMResultSet(const FMResultSet&) = delete;
    FMResultSet& operator=(const FMResultSet&) = delete;

    // Steps to the next row; false at the end or on an error (see hadError()).
    bool next();
    void close();
    bool hadError() const { return failed_; }

    int columnCount() const;
    // -1 when the query has no such column (names are matched without regard to case).
    int columnIndexForName(const QString& name) const;
    bool columnIsNull(int index) const;
    bool columnIsNull(const QString& name) const;

    int intForColumnIndex(int index) const;
    int intForColumn(const QString& name) const;
    qint64 longLongIntForColumnIndex(int index) const;
    qint64 longLongIntForColumn(const QString& name) const;
    double doubleForColumnIndex(int index) const;
    double doubleForColumn(const QString& name) const;
    // Non-zero integers read as true.
    bool boolForColumnIndex(int index) const;
    bool boolForColumn(const QString& name) const;
    // A null text for SQL NULL.
    QString stringForColumnIndex(int index) const;
    QString stringForColumn(const QString& name) const;
    QByteArray dataForColumnIndex(int index) const;
    QByteArray dataForColumn(const QString& name) const;
    // The value with its SQLite type; an invalid QVariant for NULL.
    QVariant objectForColumnIndex(int index) const;

private:
    friend class FMDatabase;
    FMResultSet(std::shared_ptr<FMDatabase> db, sqlite3_stmt* statement, std::unique_lock<std::recursive_mutex> lock);
    bool readable(int index) const;

    std::shared_ptr<FMDatabase> db_;
    sqlite3_stmt* statement_;
    std::unique_lock<std::recursive_mutex> lock_;
    QHash<QString, int> columns_;
    bool onRow_ = false;
    bool failed_ = false;
};
