#pragma once

#include "core/FMDatabase.h"
#include "core/FMResultSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <mutex>

// The client's two local databases: the global "gloab.db" (system messages, common
// contacts, activities) and the current account's "user.db" (call records), both under
// Paths::dataDir().
//
// Each database has one connection used under its handle's lock (FMDatabase), so a
// transaction is serialised with every other use of its database and one thread's close
// never cuts off another. Missing tables are created whenever a database is opened, so a
// creation that failed once is repaired later. Statements take outside values only as
// bound values.
//
// A thread that holds one database (a store's whole sequence, or an open result set) does
// not wait for the other one, so the two locks are never taken in opposite orders.
class FMDataBaseManager {
public:
    static FMDataBaseManager& shareInstance();

    // The schemas, in creation order.
    static const QList<FMTableSchema>& gloabSchema();
    static const QList<FMTableSchema>& userSchema();

    // Paths::dataDir() + "/gloab.db".
    static QString gloabDatabasePath();
    // Paths::dataDir() + "/<account id>/user.db"; a null text (and `error` set) when the
    // account id is not a safe folder name (SafeName).
    static QString userDatabasePathForAccount(const QString& accountId, QString* error = nullptr);

    // Makes the global handle for `path` and creates the missing tables; on failure the
    // handle is forgotten and NO is answered.
    bool createGloabDatabase(const QString& path);
    // The same for the per-user handle. The handle is replaced on every call, so after a
    // change of account the manager points at the new account's file.
    bool createUserDatabase(const QString& path);
    // The per-user database of an account: refuses an unsafe account id (forgetting the
    // previous account's handle), creates the account's folder and then the database.
    bool createUserDatabaseForAccount(const QString& accountId, QString* error = nullptr);

    // One use of the per-user database (a second try when the first open fails).
    bool openUserDatabase();
    bool closeUserDatabase();

    // Open, run one update, close. NO without a handle or on any failure.
    bool updataDatabase(const std::shared_ptr<FMDatabase>& handle, const QString& sql,
                        const QVariantList& arguments = {});
    // The query's rows on an opened handle; null without a handle or on failure. The caller
    // closes the result set, then the handle.
    std::unique_ptr<FMResultSet> queryDatabase(const std::shared_ptr<FMDatabase>& handle, const QString& sql,
                                               const QVariantList& arguments = {});
    // One open-query-close sequence under the database's lock, each row turned into a T by
    // `row`; nothing without a handle, when the database cannot be opened or a row fails.
    template <typename T, typename RowFn>
    std::optional<QList<T>> queryRows(const std::shared_ptr<FMDatabase>& handle, const QString& sql,
                                      const QVariantList& arguments, RowFn row)
    {
        if (!handle)
            return std::nullopt;
        std::lock_guard lock(handle->mutex());
        if (!handle->open())
            return std::nullopt;
        QList<T> list;
        auto rs = queryDatabase(handle, sql, arguments);
        bool ok = rs != nullptr;
        if (rs) {
            while (rs->next())
                list.append(row(*rs));
            ok = !rs->hadError();
            rs->close();
        }
        handle->close();
        if (!ok)
            return std::nullopt;
        return list;
    }
    // All statements in one exclusive transaction, or none. YES for an empty list.
    bool transactionUpdataDatabase(const std::shared_ptr<FMDatabase>& handle, const QStringList& sqlArray);
    bool transactionUpdataDatabase(const std::shared_ptr<FMDatabase>& handle, const QList<FMStatement>& statements);

    bool updataUserDatabaseWithSql(const QString& sql, const QVariantList& arguments = {});
    // NO for an empty list (without opening anything) or without a handle.
    bool transactionUpdataUserDatabaseWithSqlArray(const QStringList& sqlArray);
    bool transactionUpdataUserDatabaseWithSqlArray(const QList<FMStatement>& statements);
    // Opens the per-user database and runs the query; the caller closes the result set and
    // then calls closeUserDatabase().
    std::unique_ptr<FMResultSet> queryUserDatabaseWithSql(const QString& sql, const QVariantList& arguments = {});

    std::shared_ptr<FMDatabase> userDatabaseHandle() const;
    void setUserDatabaseHandle(std::shared_ptr<FMDatabase> handle);
    std::shared_ptr<FMDatabase> gloabDatabasehandle() const;
    void setGloabDatabasehandle(std::shared_ptr<FMDatabase> handle);

private:
    FMDataBaseManager() = default;
    // A handle on `path` whose missing tables are created now; null (with the message
    // logged) for an empty path or when the database cannot be opened.
    static std::shared_ptr<FMDatabase> createDatabase(const QString& path, const QList<FMTableSchema>& schema,
                                                      const char* badPathMessage, const char* failedMessage);
    void replaceHandle(std::shared_ptr<FMDatabase>& slot, std::shared_ptr<FMDatabase> handle);

    mutable std::mutex handlesMutex_;  // guards the two pointers only, never held while using a database
    std::shared_ptr<FMDatabase> userDatabaseHandle_;
    std::shared_ptr<FMDatabase> gloabDatabasehandle_;
};
