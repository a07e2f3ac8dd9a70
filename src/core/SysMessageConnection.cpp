/*
 * Reads and changes system messages through fixed SQL with bound arguments. Reads go through
 * queryMessages(), which turns rows into objects, and single changes through updateMessages();
 * only the bulk read-flag change builds its own statements and uses a transaction. No messages are
 * kept in memory, so what a caller changes in a returned object reaches the table only through an
 * update call. Several rows may share one server id, and changes by that id touch them all.
 */
#include "core/SysMessageConnection.h"

#include "core/FMDataBaseManager.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {
// The column list must stay in step with enum Column in each select, since rows are read by
// position. Sorting msg_time as text gives time order because its zero-padded fields run from year
// to second: "2024-01-10 08:00:00" comes before "2024-01-09 23:00:00" in descending order.
const QString kSelectByMsgId = QStringLiteral(
    "select msg_id,msg_text,msg_time,msg_IsRead,msg_title,msg_msgId,msg_Type,msg_redirectType,msg_redirectPage,msg_"
    "buttonTitle from SysMessage where msg_msgId = ? order by msg_time desc");
const QString kSelectAllMessages = QStringLiteral(
    "select msg_id,msg_text,msg_time,msg_IsRead,msg_title,msg_msgId,msg_Type,msg_redirectType,msg_redirectPage,msg_"
    "buttonTitle from SysMessage order by msg_time desc");
const QString kSelectMessagesByType = QStringLiteral(
    "select msg_id,msg_text,msg_time,msg_IsRead,msg_title,msg_msgId,msg_Type,msg_redirectType,msg_redirectPage,msg_"
    "buttonTitle from SysMessage where msg_Type = ? order by msg_time desc");
// msg_id is left out, so the value held in a message object is not stored.
const QString kInsertMessage = QStringLiteral(
    "insert into "
    "SysMessage(msg_text,msg_time,msg_IsRead,msg_title,msg_msgId,msg_Type,msg_redirectType,msg_redirectPage,msg_"
    "buttonTitle) values(?,?,?,?,?,?,?,?,?)");
// The server id is bound last here but fifth in the insert, so the two argument lists are not
// interchangeable.
const QString kUpdateMessage = QStringLiteral(
    "update SysMessage set msg_text = ?,msg_time = ?,msg_IsRead = ?,msg_title = ?,msg_Type = ?,msg_redirectType = "
    "?,msg_redirectPage = ?,msg_buttonTitle = ? where msg_msgId = ?");
const QString kUpdateReadFlag = QStringLiteral("update SysMessage set msg_IsRead = ? where msg_msgId = ?");
const QString kDeleteMessage = QStringLiteral("delete from SysMessage where msg_msgId = ?");
const QString kDeleteType = QStringLiteral("delete from SysMessage where msg_Type = ?");
const QString kDeleteAllMessages = QStringLiteral("delete from SysMessage");

// The columns in the order every select of this store names them: read by index, since
// a screen may read thousands of rows at once.
enum Column { Id, Text, Time, IsRead, Title, MsgId, Type, RedirectType, RedirectPage, ButtonTitle };

// The row converter given to queryRows(); each row becomes a new object of its own.
std::shared_ptr<SysMessageObj> messageFromRow(const FMResultSet& rs)
{
    auto m = std::make_shared<SysMessageObj>();
    m->setMsg_id(rs.intForColumnIndex(Id));
    m->setMsg_text(rs.stringForColumnIndex(Text));
    m->setMsg_time(rs.stringForColumnIndex(Time));
    // Only a stored 1 is "read".
    m->setMsg_IsRead(!rs.columnIsNull(IsRead) && rs.longLongIntForColumnIndex(IsRead) == 1);
    m->setMsg_title(rs.stringForColumnIndex(Title));
    m->setMsg_msgId(rs.intForColumnIndex(MsgId));
    m->setMsg_Type(rs.intForColumnIndex(Type));
    m->setMsg_redirectType(rs.intForColumnIndex(RedirectType));
    m->setMsg_redirectPage(rs.stringForColumnIndex(RedirectPage));
    m->setMsg_buttonTitle(rs.stringForColumnIndex(ButtonTitle));
    return m;
}

// Runs a query on the global database under its lock; nothing when it cannot be run.
std::optional<SysMessageList> queryMessages(const std::shared_ptr<FMDatabase>& db, const QString& sql,
                                            const QVariantList& arguments)
{
    // Callers rely on the two kinds of empty answer: an empty list means no row matched, while no
    // list means the query did not run.
    return FMDataBaseManager::shareInstance().queryRows<std::shared_ptr<SysMessageObj>>(db, sql, arguments, messageFromRow);
}

bool updateMessages(const std::shared_ptr<FMDatabase>& db, const QString& sql, const QVariantList& arguments)
{
    auto& manager = FMDataBaseManager::shareInstance();
    // Checked before locking, because the mutex belongs to the database object.
    if (!db)
        return false;
    // updateOneSysMessage() already holds this mutex when it calls here, so it must be one that
    // the same thread can lock again.
    std::lock_guard lock(db->mutex());
    return manager.updataDatabase(db, sql, arguments);
}
std::shared_ptr<FMDatabase> messagesDatabase()
{
    return FMDataBaseManager::shareInstance().gloabDatabasehandle();
}
} // namespace

std::shared_ptr<SysMessageObj> SysMessageConnection::sysMessageWithMsgID(int msgId)
{
    const auto list = queryMessages(messagesDatabase(), kSelectByMsgId, {msgId});
    if (!list || list->isEmpty())
        return nullptr;
    // The select sorts by time descending, so the first row is the newest of those sharing the id.
    return list->first();
}

std::optional<SysMessageList> SysMessageConnection::allSysMessage()
{
    return queryMessages(messagesDatabase(), kSelectAllMessages, {});
}

std::optional<SysMessageList> SysMessageConnection::allSysMessageWithType(int type)
{
    return queryMessages(messagesDatabase(), kSelectMessagesByType, {type});
}

bool SysMessageConnection::updateOneSysMessage(const std::shared_ptr<SysMessageObj>& message)
{
    if (!message)
        return false;
    const auto db = FMDataBaseManager::shareInstance().gloabDatabasehandle();
    if (!db)
        return false;
    // Look-up and write under one lock, so two writers of one id cannot both insert.
    std::lock_guard lock(db->mutex());
    const auto existing = queryMessages(db, kSelectByMsgId, {message->msg_msgId()});
    // A failed look-up must not count as "no such row": going on would insert a second row for an
    // id that may already be stored.
    if (!existing)
        return false;
    // Written as 1 or 0 to match messageFromRow(), which takes only 1 as read.
    const int read = message->msg_IsRead() ? 1 : 0;
    // For server id 7, a found row leads to the update with 7 as the last argument; no row leads
    // to the insert with 7 as the fifth. The row's own msg_id plays no part in the choice.
    if (!existing->isEmpty())
        return updateMessages(db, kUpdateMessage,
                              {message->msg_text(), message->msg_time(), read, message->msg_title(),
                               message->msg_Type(), message->msg_redirectType(), message->msg_redirectPage(),
                               message->msg_buttonTitle(), message->msg_msgId()});
    return updateMessages(db, kInsertMessage,
                          {message->msg_text(), message->msg_time(), read, message->msg_title(), message->msg_msgId(),
                           message->msg_Type(), message->msg_redirectType(), message->msg_redirectPage(),
                           message->msg_buttonTitle()});
}

bool SysMessageConnection::updateOneSysMessage(int msgId, bool readFlag)
{
    // There is no look-up first: an id without a row changes nothing and inserts nothing.
    return updateMessages(messagesDatabase(), kUpdateReadFlag, {readFlag ? 1 : 0, msgId});
}

bool SysMessageConnection::updateSysMessages(const QList<int>& msgIds, bool readFlag)
{
    if (msgIds.isEmpty())
        return true;
    // A few hundred ids a statement: each statement reads the table once.
    constexpr qsizetype kIdsPerStatement = 500;
    QList<FMStatement> statements;
    // With 1200 ids the batches start at 0, 500 and 1000 and hold 500, 500 and 200 ids.
    for (qsizetype from = 0; from < msgIds.size(); from += kIdsPerStatement) {
        const qsizetype n = std::min(kIdsPerStatement, msgIds.size() - from);
        // The flag goes in first because its mark stands before the id list. Three ids thus give
        // "in (?,?,?)" and four arguments.
        QVariantList arguments{readFlag ? 1 : 0};
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i) {
            arguments.append(msgIds[from + i]);
            marks.append(QStringLiteral("?"));
        }
        statements.append(FMStatement{
            QStringLiteral("update SysMessage set msg_IsRead = ? where msg_msgId in (%1)").arg(marks.join(u',')), arguments});
    }
    const auto db = messagesDatabase();
    // All batches go into one transaction, so a failure in the third also undoes the first two.
    return db && FMDataBaseManager::shareInstance().transactionUpdataDatabase(db, statements);
}

bool SysMessageConnection::deleteOneSysMessage(int msgId)
{
    return updateMessages(messagesDatabase(), kDeleteMessage, {msgId});
}

bool SysMessageConnection::deleteOneTypeSysMessages(int type)
{
    return updateMessages(messagesDatabase(), kDeleteType, {type});
}

bool SysMessageConnection::deleteAllSysMessages()
{
    return updateMessages(messagesDatabase(), kDeleteAllMessages, {});
}
