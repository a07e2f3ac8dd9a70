/*
 * Reads the rows of a prepared statement and turns SQLite's column values into Qt types. The
 * object owns the statement, one use of the database and its lock; next() moves to a row, the
 * getters read it, and close() gives all three back. Getters by name look up the index and pass it
 * to the getter by index, where readable() guards the access. An unknown column or a missing row
 * therefore yields zero or a null value instead of an error.
 */
#include "core/FMResultSet.h"

#include "core/FMDatabase.h"

#include <QLoggingCategory>

#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

FMResultSet::FMResultSet(std::shared_ptr<FMDatabase> db, sqlite3_stmt* statement,
                         std::unique_lock<std::recursive_mutex> lock)
    : db_(std::move(db)), statement_(statement), lock_(std::move(lock))
{
    const int n = sqlite3_column_count(statement_);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement_, i)).toLower();
        // When two columns share a name, the first one wins: for "select a.id, b.ID" the name "id"
        // gives index 0, and the second is reachable only by index.
        if (!columns_.contains(name))
            columns_.insert(name, i);
    }
}

FMResultSet::~FMResultSet()
{
    close();
}

bool FMResultSet::next()
{
    if (!statement_)
        return false;
    const int rc = sqlite3_step(statement_);
    onRow_ = rc == SQLITE_ROW;
    // SQLITE_DONE is the normal end. Any other code marks the set as failed, and the flag outlives
    // close(), so hadError() can still be asked afterwards.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        failed_ = true;
        db_->setSqliteError(QStringLiteral("reading \"%1\"").arg(QString::fromUtf8(sqlite3_sql(statement_))));
        qCWarning(lcDatabase).noquote() << db_->lastError_;
    }
    return onRow_;
}

// The order matters: the statement is finalized before db_->close() may end the connection, and
// the lock goes last so no other thread gets in between. Further calls do nothing, which lets the
// destructor call it again.
void FMResultSet::close()
{
    if (!statement_)
        return;
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    onRow_ = false;
    db_->close();
    if (lock_.owns_lock())
        lock_.unlock();
}

int FMResultSet::columnCount() const
{
    return statement_ ? sqlite3_column_count(statement_) : 0;
}

int FMResultSet::columnIndexForName(const QString& name) const
{
    return columns_.value(name.toLower(), -1);
}

// Column values exist only while a row is current, so this is false before the first next(), after
// the last row and after close(). It also rejects the -1 of an unknown name.
bool FMResultSet::readable(int index) const
{
    return statement_ && onRow_ && index >= 0 && index < sqlite3_column_count(statement_);
}

bool FMResultSet::columnIsNull(int index) const
{
    return !readable(index) || sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

bool FMResultSet::columnIsNull(const QString& name) const
{
    return columnIsNull(columnIndexForName(name));
}

// Keeps only the low 32 bits of a larger integer: 4294967297 reads as 1. Use the 64-bit getter for
// values that may exceed an int.
int FMResultSet::intForColumnIndex(int index) const
{
    return readable(index) ? sqlite3_column_int(statement_, index) : 0;
}

int FMResultSet::intForColumn(const QString& name) const
{
    return intForColumnIndex(columnIndexForName(name));
}

qint64 FMResultSet::longLongIntForColumnIndex(int index) const
{
    return readable(index) ? sqlite3_column_int64(statement_, index) : 0;
}

qint64 FMResultSet::longLongIntForColumn(const QString& name) const
{
    return longLongIntForColumnIndex(columnIndexForName(name));
}

double FMResultSet::doubleForColumnIndex(int index) const
{
    return readable(index) ? sqlite3_column_double(statement_, index) : 0.0;
}

double FMResultSet::doubleForColumn(const QString& name) const
{
    return doubleForColumnIndex(columnIndexForName(name));
}

bool FMResultSet::boolForColumnIndex(int index) const
{
    // Goes through the 64-bit getter because 4294967296 would read as 0, and so false, through the
    // 32-bit one.
    return longLongIntForColumnIndex(index) != 0;
}

bool FMResultSet::boolForColumn(const QString& name) const
{
    return boolForColumnIndex(columnIndexForName(name));
}

QString FMResultSet::stringForColumnIndex(int index) const
{
    if (columnIsNull(index))
        return {};
    // The text is fetched before its size, since fetching may convert the value: the integer 42
    // becomes "42" with 2 bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    const int bytes = sqlite3_column_bytes(statement_, index);
    return text ? QString::fromUtf8(text, bytes) : QString("");
}

QString FMResultSet::stringForColumn(const QString& name) const
{
    return stringForColumnIndex(columnIndexForName(name));
}

QByteArray FMResultSet::dataForColumnIndex(int index) const
{
    if (columnIsNull(index))
        return {};
    const void* blob = sqlite3_column_blob(statement_, index);
    const int bytes = sqlite3_column_bytes(statement_, index);
    // SQLite gives a null pointer for a blob of length zero; the non-null empty array keeps it
    // distinct from SQL NULL.
    return blob ? QByteArray(static_cast<const char*>(blob), bytes) : QByteArray("");
}

QByteArray FMResultSet::dataForColumn(const QString& name) const
{
    return dataForColumnIndex(columnIndexForName(name));
}

QVariant FMResultSet::objectForColumnIndex(int index) const
{
    if (columnIsNull(index))
        return {};
    // The type is read before any getter converts the value, as it is no longer reliable
    // afterwards. NULL has already returned, so the default case is text.
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, index));
    case SQLITE_BLOB:
        return QVariant(dataForColumnIndex(index));
    default:
        return QVariant(stringForColumnIndex(index));
    }
}
