/*
 * Runs SQL on one SQLite connection that opens with the first use and closes with the last,
 * tallied per thread in uses_. Each statement goes through prepare(), which checks it and binds
 * its values; executeUpdate() then steps it to the end, while executeQuery() hands it to an
 * FMResultSet together with the lock. Opening a connection also runs ensureSchema(), which relies
 * on the same prepare and transaction calls. The mutex is recursive because these methods call one
 * another while holding it. A failure stays in lastErrorCode_ and lastError_ until a later call
 * replaces it or succeeds and clears it.
 */
#include "core/FMDatabase.h"

#include "core/FMResultSet.h"
#include "platform/VariantTypes.h"

#include <QLoggingCategory>
#include <QSet>

#include <limits>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcDatabase, "pavo.database")

namespace {
// How long a statement waits for a lock held by another connection (another process).
constexpr int kBusyTimeoutMs = 5000;

// Binds one value to the parameter at `index`, counted from 1 as SQLite does. On false, `error`
// holds the reason and the caller still has to finalize the statement.
bool bindValue(sqlite3_stmt* st, int index, const QVariant& v, QString* error)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, index);
    } else {
        switch (VariantTypes::storedNumberType(v.typeId())) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(st, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(st, index, v.toLongLong());
            break;
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            // SQLite integers are signed 64-bit: 9223372036854775807 still binds, but
            // 9223372036854775808 would turn negative in the cast below, so it is refused.
            if (u > qulonglong(std::numeric_limits<qint64>::max())) {
                *error = QStringLiteral("value %1 does not fit an SQLite integer").arg(u);
                return false;
            }
            rc = sqlite3_bind_int64(st, index, qint64(u));
            break;
        }
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, index, v.toDouble());
            break;
        case QMetaType::QString: {
            const QString s = v.toString();
            // In Qt 6 a QVariant holding a null QString is not itself null, so the first test lets
            // it through and it becomes NULL here. An empty but non-null text is bound as empty
            // text.
            if (s.isNull()) {
                rc = sqlite3_bind_null(st, index);
            } else {
                const QByteArray utf8 = s.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is destroyed
                // long before the statement is stepped.
                rc = sqlite3_bind_text64(st, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            if (b.isNull())
                rc = sqlite3_bind_null(st, index);
            else
                rc = sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            *error = QStringLiteral("cannot bind a value of type %1").arg(QString::fromLatin1(v.typeName()));
            return false;
        }
    }
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("binding value %1 failed: %2").arg(index).arg(QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}
} // namespace

// The handle has to live in a shared_ptr because executeQuery() calls shared_from_this(). The
// constructor is private, which is also why make_shared cannot be used here.
std::shared_ptr<FMDatabase> FMDatabase::databaseWithPath(const QString& path, QList<FMTableSchema> schema)
{
    return std::shared_ptr<FMDatabase>(new FMDatabase(path, std::move(schema)));
}

FMDatabase::FMDatabase(QString path, QList<FMTableSchema> schema) : path_(std::move(path)), schema_(std::move(schema))
{
}

// An open result set holds a shared_ptr to its database, so no result set can still be reading
// when this runs.
FMDatabase::~FMDatabase()
{
    closeConnection();
}

bool FMDatabase::open()
{
    std::lock_guard lock(mutex_);
    if (!db_ && !openConnection())
        return false;
    // Counted only once the connection is up, so an open() that failed must not be paired with a
    // close().
    ++uses_[std::this_thread::get_id()];
    return true;
}

bool FMDatabase::close()
{
    std::lock_guard lock(mutex_);
    const auto it = uses_.find(std::this_thread::get_id());
    if (it == uses_.end())
        return false;
    // If thread A opened twice and thread B once, A's first close leaves A:1 and B:1, its second
    // removes A's entry, and only B's close empties the map and ends the connection.
    if (--it->second == 0)
        uses_.erase(it);
    if (uses_.empty())
        closeConnection();
    return true;
}

bool FMDatabase::isOpen() const
{
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

bool FMDatabase::openConnection()
{
    if (path_.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("no database path"));
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, QStringLiteral("cannot open %1: %2").arg(path_, QString::fromUtf8(db ? sqlite3_errmsg(db)
                                                                                            : sqlite3_errstr(rc))));
        qCWarning(lcDatabase).noquote() << lastError_;
        // A failed open can still hand back a connection that must be released. Its message was
        // read above, before this call invalidates it; a null pointer is ignored here.
        sqlite3_close_v2(db);
        return false;
    }
    // Makes SQLite return the detailed codes, for example 2067 for a broken unique constraint
    // instead of the general 19.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Must be set before ensureSchema(), since prepare() refuses to work while db_ is null.
    db_ = db;
    if (!ensureSchema()) {
        qCWarning(lcDatabase).noquote() << "database" << path_ << "is unusable:" << lastError_;
        // Drops the connection so that the next open() starts afresh and tries the schema again.
        // lastError_ keeps the cause.
        closeConnection();
        return false;
    }
    return true;
}

// Expects the lock to be held, except in the destructor. Setting db_ to null is what lets a later
// open() connect again.
void FMDatabase::closeConnection()
{
    if (!db_)
        return;
    // Result sets hold a use, so no statement is left when the last use ends.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    uses_.clear();
}

// Compares the schema with the tables in the file by lower-cased name, then creates the absent
// ones in one transaction, so a failure leaves none of them behind.
bool FMDatabase::ensureSchema()
{
    // Reading the table list also proves the file is a database.
    QSet<QString> present;
    {
        sqlite3_stmt* st = prepare(QStringLiteral("select name from sqlite_master where type = 'table'"), {});
        if (!st)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            present.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            setSqliteError(QStringLiteral("reading the tables of %1").arg(path_));
            return false;
        }
    }
    QList<FMTableSchema> missing;
    for (const FMTableSchema& t : schema_)
        if (!present.contains(t.table.toLower()))
            missing.append(t);
    // A complete schema returns before the exclusive transaction, so an ordinary open does not
    // lock out other processes.
    if (missing.isEmpty())
        return true;
    if (!beginExclusiveTransaction())
        return false;
    for (const FMTableSchema& t : missing) {
        // Another process may have made it meanwhile; the exclusive lock settles that.
        if (tableExists(t.table))
            continue;
        if (!executeUpdate(t.createSql)) {
            // A successful rollback() clears the last error, so the real cause is saved first and
            // put back afterwards.
            const int code = lastErrorCode_;
            const QString why = lastError_;
            rollback();
            setError(code, why);
            return false;
        }
    }
    // A failed commit can leave the transaction open, so it is rolled back like a failed creation.
    if (!commit()) {
        const int code = lastErrorCode_;
        const QString why = lastError_;
        rollback();
        setError(code, why);
        return false;
    }
    createdTables_ += int(missing.size());
    qCInfo(lcDatabase).noquote() << "created" << missing.size() << "tables in" << path_;
    return true;
}

// Compiles exactly one statement and binds all its values. The caller holds the lock and must
// finalize the result; on null there is nothing to release and the error is already set and
// logged.
sqlite3_stmt* FMDatabase::prepare(const QString& sql, const QVariantList& arguments)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("database %1 is not open").arg(path_));
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        // The message is taken from the connection before any further SQLite call can replace it.
        setSqliteError(QStringLiteral("preparing \"%1\"").arg(sql));
        sqlite3_finalize(st);
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    // Text holding only blanks or comments compiles without an error but gives no statement.
    if (!st) {
        setError(SQLITE_MISUSE, QStringLiteral("empty statement"));
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    // One statement per call: a second one in the text is refused, never run.
    if (!QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        setError(SQLITE_MISUSE, QStringLiteral("more than one statement in \"%1\"").arg(sql));
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    const int marks = sqlite3_bind_parameter_count(st);
    // SQLite would run unbound parameters as NULL, so two marks with one value are refused here
    // rather than silently writing a NULL.
    if (marks != arguments.size()) {
        sqlite3_finalize(st);
        setError(SQLITE_RANGE, QStringLiteral("\"%1\" has %2 parameters but %3 values were given")
                                   .arg(sql)
                                   .arg(marks)
                                   .arg(arguments.size()));
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    for (int i = 0; i < marks; ++i) {
        QString why;
        if (!bindValue(st, i + 1, arguments[i], &why)) {
            sqlite3_finalize(st);
            setError(SQLITE_MISMATCH, QStringLiteral("\"%1\": %2").arg(sql, why));
            qCWarning(lcDatabase).noquote() << lastError_;
            return nullptr;
        }
    }
    return st;
}

bool FMDatabase::executeUpdate(const QString& sql, const QVariantList& arguments)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = prepare(sql, arguments);
    if (!st)
        return false;
    int rc;
    // Rows are discarded, but stepping goes on until the statement has finished, so one that
    // returns rows also runs to its end.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setSqliteError(QStringLiteral("running \"%1\"").arg(sql));
        qCWarning(lcDatabase).noquote() << lastError_;
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    setError(SQLITE_OK, {});
    return true;
}

// Needs a connection that is already open and does not make one itself. The lock taken here moves
// into the result set and is released by its close().
std::unique_ptr<FMResultSet> FMDatabase::executeQuery(const QString& sql, const QVariantList& arguments)
{
    std::unique_lock lock(mutex_);
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("database %1 is not open").arg(path_));
        qCWarning(lcDatabase).noquote() << lastError_;
        return nullptr;
    }
    open();  // the result set's own use, ended when it closes
    sqlite3_stmt* st = prepare(sql, arguments);
    if (!st) {
        // Gives back the use taken just above; the caller's own use keeps the connection open.
        close();
        return nullptr;
    }
    setError(SQLITE_OK, {});
    return std::unique_ptr<FMResultSet>(new FMResultSet(shared_from_this(), st, std::move(lock)));
}

bool FMDatabase::beginExclusiveTransaction()
{
    return executeUpdate(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;"));
}

bool FMDatabase::commit()
{
    return executeUpdate(QStringLiteral("COMMIT TRANSACTION;"));
}

// In autocommit mode no transaction is open and ROLLBACK would be an error, so that case counts as
// success. Without a connection the call fails in prepare().
bool FMDatabase::rollback()
{
    std::lock_guard lock(mutex_);
    // A failed statement may already have ended the transaction.
    if (db_ && sqlite3_get_autocommit(db_))
        return true;
    return executeUpdate(QStringLiteral("ROLLBACK TRANSACTION;"));
}

// Holds the lock from open to close so that no other thread's statement can slip into the
// transaction. It takes its own use, so the caller need not have opened the database.
bool FMDatabase::executeInTransaction(const QList<FMStatement>& statements)
{
    std::lock_guard lock(mutex_);
    if (!open())
        return false;
    bool ok = beginExclusiveTransaction();
    // The loop stops at the first failure; with an empty list it is skipped and an empty
    // transaction is committed.
    for (qsizetype i = 0; ok && i < statements.size(); ++i)
        ok = executeUpdate(statements[i].sql, statements[i].arguments);
    if (ok)
        ok = commit();
    if (!ok) {
        const int code = lastErrorCode_;
        const QString why = lastError_;
        rollback();
        setError(code, why);
    }
    close();
    return ok;
}

// Also answers false when the lookup itself fails, so false alone does not prove the table is
// absent. The database must be open.
bool FMDatabase::tableExists(const QString& table)
{
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st =
        prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = lower(?)"),
                {table});
    if (!st)
        return false;
    const bool found = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    return found;
}

// Another thread's call may replace the message, so a caller that wants the error of its own call
// holds mutex() across both.
QString FMDatabase::lastErrorMessage() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

int FMDatabase::lastErrorCode() const
{
    std::lock_guard lock(mutex_);
    return lastErrorCode_;
}

int FMDatabase::createdTableCount() const
{
    std::lock_guard lock(mutex_);
    return createdTables_;
}

void FMDatabase::setError(int code, const QString& message)
{
    lastErrorCode_ = code;
    lastError_ = message;
}

// Reads the connection's most recent error, so it must run right after the failing call and while
// db_ is set.
void FMDatabase::setSqliteError(const QString& context)
{
    setError(sqlite3_extended_errcode(db_), QStringLiteral("%1 in %2: %3")
                                                .arg(context, path_, QString::fromUtf8(sqlite3_errmsg(db_))));
}
