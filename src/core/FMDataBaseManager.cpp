/*
 * Owns the handles of two SQLite databases, a global one and one per account, and runs updates,
 * queries and transactions on them. Creating a database opens it once to build its tables, closes
 * it and installs the handle; later calls take a copy of that handle and work through it. Two
 * kinds of lock are involved: handlesMutex_ guards only which handle is installed, while each
 * handle's own mutex guards its open and close sequence. Switching accounts installs another user
 * handle, or none when that fails.
 */
#include "core/FMDataBaseManager.h"

#include "core/SafeName.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {
const QString kGloabDatabaseName = QStringLiteral("gloab.db");
const QString kUserDatabaseName = QStringLiteral("user.db");
} // namespace

FMDataBaseManager& FMDataBaseManager::shareInstance()
{
    static FMDataBaseManager manager;
    return manager;
}

const QList<FMTableSchema>& FMDataBaseManager::gloabSchema()
{
    // Each entry pairs a table name with the statement that creates it. Only SysMessage's
    // statement has "if not exists"; the others would fail on a database that already has the
    // table, so they must be run only when it is lacking.
    static const QList<FMTableSchema> schema = {
        {QStringLiteral("SysMessage"),
         QStringLiteral("create table if not exists SysMessage(msg_id integer primary key asc autoincrement default "
                        "1,msg_text text,msg_time text,msg_IsRead integer,msg_title text,msg_msgId integer,msg_Type "
                        "integer,msg_redirectType integer,msg_redirectPage text,msg_buttonTitle text)")},
        {QStringLiteral("CommonContact"),
         QStringLiteral("create table CommonContact(_ID integer primary key autoincrement,contactID integer not null)")},
        {QStringLiteral("Activity"),
         QStringLiteral("create table Activity(ac_ID integer primary key,ac_type integer not null,ac_endDate "
                        "text,ac_finishFlag integer,ac_title text,ac_desc text,ac_tips text,ac_jumpPage "
                        "text,ac_jumpButtonTitle text,ac_showFlag integer,ac_sortIndex integer,ac_isNormal "
                        "integer,ac_parentTitle text)")},
    };
    return schema;
}

const QList<FMTableSchema>& FMDataBaseManager::userSchema()
{
    static const QList<FMTableSchema> schema = {
        {QStringLiteral("CallRecord"),
         QStringLiteral("create table CallRecord(recordID integer primary key autoincrement,contactID integer not "
                        "null,phoneNumber text,duration integer,callDate text,callType integer not null)")},
    };
    return schema;
}

QString FMDataBaseManager::gloabDatabasePath()
{
    return Paths::dataDir() + '/' + kGloabDatabaseName;
}

QString FMDataBaseManager::userDatabasePathForAccount(const QString& accountId, QString* error)
{
    QString why;
    const QString folder = SafeName::childPath(Paths::dataDir(), accountId, &why);
    // A given error text is also written on success, as an empty string, so no earlier message
    // survives.
    if (error)
        *error = why.isEmpty() ? QString() : QStringLiteral("account id refused as a folder name: %1").arg(why);
    // A null path is the sign of refusal that createUserDatabaseForAccount tests with isNull(); an
    // accepted path always contains at least the file name.
    if (folder.isNull())
        return {};
    return folder + '/' + kUserDatabaseName;
}

std::shared_ptr<FMDatabase> FMDataBaseManager::createDatabase(const QString& path, const QList<FMTableSchema>& schema,
                                                              const char* badPathMessage, const char* failedMessage)
{
    if (path.isEmpty()) {
        qCWarning(lcDatabase) << badPathMessage;
        return nullptr;
    }
    auto handle = FMDatabase::databaseWithPath(path, schema);
    // Declared after the handle, so on an early return the mutex is unlocked before the handle
    // that owns it can be destroyed.
    std::lock_guard lock(handle->mutex());
    // Opening creates the file and the tables it lacks.
    if (!handle->open()) {
        qCWarning(lcDatabase).noquote() << failedMessage << handle->lastErrorMessage();
        return nullptr;
    }
    // The handle is returned closed; the operations below open it when they need it.
    handle->close();
    return handle;
}

bool FMDataBaseManager::createGloabDatabase(const QString& path)
{
    auto handle = createDatabase(path, gloabSchema(), "全局数据库路径错误!", "全局数据库创建失败");
    // The result is installed even when it is null, so after a failed creation no earlier database
    // stays in use.
    setGloabDatabasehandle(handle);
    return handle != nullptr;
}

bool FMDataBaseManager::createUserDatabase(const QString& path)
{
    auto handle = createDatabase(path, userSchema(), "数据库路径错误!", "创建用户数据库失败");
    setUserDatabaseHandle(handle);
    return handle != nullptr;
}

// Works in order: path, folder, database. A failure at any step leaves no user database installed,
// and the reason is logged and handed to the caller.
bool FMDataBaseManager::createUserDatabaseForAccount(const QString& accountId, QString* error)
{
    QString why;
    const QString path = userDatabasePathForAccount(accountId, &why);
    if (path.isNull()) {
        qCWarning(lcDatabase).noquote() << why;
        if (error)
            *error = why;
        // The previous account's records must not receive this account's calls.
        setUserDatabaseHandle(nullptr);
        return false;
    }
    const QString folder = QFileInfo(path).path();
    // The folder has to exist first, since SQLite creates a missing database file but not its
    // directory.
    if (!Paths::ensurePrivateDir(folder)) {
        why = QStringLiteral("cannot create the account folder %1").arg(folder);
        qCWarning(lcDatabase).noquote() << why;
        if (error)
            *error = why;
        setUserDatabaseHandle(nullptr);
        return false;
    }
    const bool ok = createUserDatabase(path);
    if (error)
        *error = ok ? QString() : QStringLiteral("cannot create the database %1").arg(path);
    return ok;
}

bool FMDataBaseManager::openUserDatabase()
{
    const auto handle = userDatabaseHandle();
    if (!handle)
        return false;
    // A failed open is tried once more before giving up. On success the database stays open until
    // closeUserDatabase or another operation closes it.
    return handle->open() || handle->open();
}

bool FMDataBaseManager::closeUserDatabase()
{
    const auto handle = userDatabaseHandle();
    if (!handle)
        return false;
    return handle->close();
}

bool FMDataBaseManager::updataDatabase(const std::shared_ptr<FMDatabase>& handle, const QString& sql,
                                       const QVariantList& arguments)
{
    if (!handle)
        return false;
    // Held across open, update and close, so another thread using the same mutex cannot close the
    // database in between.
    std::lock_guard lock(handle->mutex());
    if (!handle->open())
        return false;
    // The result is kept in a variable because the database must be closed on failure as well as
    // on success.
    const bool ok = handle->executeUpdate(sql, arguments);
    handle->close();
    return ok;
}

std::unique_ptr<FMResultSet> FMDataBaseManager::queryDatabase(const std::shared_ptr<FMDatabase>& handle,
                                                              const QString& sql, const QVariantList& arguments)
{
    if (!handle)
        return nullptr;
    // Nothing is locked or opened here, in contrast to updataDatabase; queryUserDatabaseWithSql
    // does both for the user database.
    return handle->executeQuery(sql, arguments);
}

bool FMDataBaseManager::transactionUpdataDatabase(const std::shared_ptr<FMDatabase>& handle,
                                                  const QStringList& sqlArray)
{
    QList<FMStatement> statements;
    statements.reserve(sqlArray.size());
    // Each text becomes a statement without arguments, so values must already be part of the SQL;
    // the FMStatement overload takes bound ones.
    for (const QString& sql : sqlArray)
        statements.append({sql, {}});
    return transactionUpdataDatabase(handle, statements);
}

bool FMDataBaseManager::transactionUpdataDatabase(const std::shared_ptr<FMDatabase>& handle,
                                                  const QList<FMStatement>& statements)
{
    if (!handle)
        return false;
    return handle->executeInTransaction(statements);
}

bool FMDataBaseManager::updataUserDatabaseWithSql(const QString& sql, const QVariantList& arguments)
{
    return updataDatabase(userDatabaseHandle(), sql, arguments);
}

bool FMDataBaseManager::transactionUpdataUserDatabaseWithSqlArray(const QStringList& sqlArray)
{
    // An empty batch counts as a failure for the user database, and is refused before the handle
    // is looked up.
    if (sqlArray.isEmpty())
        return false;
    return transactionUpdataDatabase(userDatabaseHandle(), sqlArray);
}

bool FMDataBaseManager::transactionUpdataUserDatabaseWithSqlArray(const QList<FMStatement>& statements)
{
    if (statements.isEmpty())
        return false;
    return transactionUpdataDatabase(userDatabaseHandle(), statements);
}

std::unique_ptr<FMResultSet> FMDataBaseManager::queryUserDatabaseWithSql(const QString& sql,
                                                                         const QVariantList& arguments)
{
    const auto handle = userDatabaseHandle();
    if (!handle)
        return nullptr;
    std::lock_guard lock(handle->mutex());
    if (!(handle->open() || handle->open()))
        return nullptr;
    auto rs = handle->executeQuery(sql, arguments);
    // A result set reads its rows from the open database, so it is closed here only when the query
    // failed.
    if (!rs)
        handle->close();
    return rs;
}

std::shared_ptr<FMDatabase> FMDataBaseManager::userDatabaseHandle() const
{
    // The pointer is copied under the lock; the caller's copy then keeps the database object alive
    // even if another handle is installed meanwhile.
    std::lock_guard lock(handlesMutex_);
    return userDatabaseHandle_;
}

void FMDataBaseManager::setUserDatabaseHandle(std::shared_ptr<FMDatabase> handle)
{
    replaceHandle(userDatabaseHandle_, std::move(handle));
}

std::shared_ptr<FMDatabase> FMDataBaseManager::gloabDatabasehandle() const
{
    std::lock_guard lock(handlesMutex_);
    return gloabDatabasehandle_;
}

void FMDataBaseManager::setGloabDatabasehandle(std::shared_ptr<FMDatabase> handle)
{
    replaceHandle(gloabDatabasehandle_, std::move(handle));
}

// The slot must be one of the two handle members, since handlesMutex_ protects just those. A null
// handle clears the slot.
void FMDataBaseManager::replaceHandle(std::shared_ptr<FMDatabase>& slot, std::shared_ptr<FMDatabase> handle)
{
    std::shared_ptr<FMDatabase> previous;
    {
        std::lock_guard lock(handlesMutex_);
        // The swap is a single step under the lock, so a reader gets either the old handle or the
        // new one.
        previous = std::exchange(slot, std::move(handle));
    }
    // The previous handle closes when its last user lets it go, outside our lock.
}
