/*
 * Stores, reads and deletes rows of the CallRecord table through the shared FMDataBaseManager,
 * keeping no state of its own. Writes pass SQL with bound values to the manager, and its result is
 * returned as it comes. The full read works on the user database handle itself: lock, open, copy
 * each row into a new node, close.
 */
#include "contact/RecordEngine.h"

#include "core/FMDataBaseManager.h"

bool RecordEngine::insertOneRecord(const ContactRecordNode* record)
{
    // A null record is refused here, since its getters are called below.
    if (!record)
        return false;
    // The values must stay in the order of the column list. recordID is not among them, so an id
    // set on the node has no effect on the insert.
    return FMDataBaseManager::shareInstance().updataUserDatabaseWithSql(
        QStringLiteral("insert into CallRecord(contactID,phoneNumber,duration,callDate,callType) values (?,?,?,?,?)"),
        {record->contactID(), record->phoneNum(), record->recordTotalTime(), record->recordDateString(),
         record->recordType()});
}

QList<ContactRecordNodePtr> RecordEngine::allRecord()
{
    QList<ContactRecordNodePtr> records;
    const auto db = FMDataBaseManager::shareInstance().userDatabaseHandle();
    if (!db)
        return records;
    // The handle is held for the whole read, so a change of account meanwhile cannot
    // close it under us.
    std::lock_guard lock(db->mutex());
    // A failed open is tried once more. If that fails too, the caller gets an empty list, the same
    // answer as for an empty table.
    if (!(db->open() || db->open()))
        return records;
    if (auto rs = db->executeQuery(QStringLiteral("select recordID,contactID,phoneNumber,duration,callDate,callType "
                                                  "from CallRecord order by callDate desc"))) {
        while (rs->next()) {
            auto node = std::make_shared<ContactRecordNode>();
            node->setRecordID(rs->intForColumn(QStringLiteral("recordID")));
            node->setContactID(rs->intForColumn(QStringLiteral("contactID")));
            node->setPhoneNum(rs->stringForColumn(QStringLiteral("phoneNumber")));
            node->setRecordTotalTime(rs->intForColumn(QStringLiteral("duration")));
            node->setRecordDateString(rs->stringForColumn(QStringLiteral("callDate")));
            node->setRecordType(rs->intForColumn(QStringLiteral("callType")));
            records.append(node);
        }
        // The result set is closed before the database it reads from.
        rs->close();
    }
    db->close();
    return records;
}

bool RecordEngine::deleteOneRecord(int recordID)
{
    // 0 passes this check and is bound like any other id.
    if (recordID < 0)
        return false;
    return FMDataBaseManager::shareInstance().updataUserDatabaseWithSql(
        QStringLiteral("delete from CallRecord where recordID = ?"), {recordID});
}

bool RecordEngine::deleteRecords(const QList<int>& recordIDs)
{
    if (recordIDs.isEmpty())
        return false;
    QList<FMStatement> statements;
    // One statement per id: {4, 9} becomes two deletes. A repeated id does no harm, as its second
    // delete matches no row.
    for (int id : recordIDs)
        statements.append({QStringLiteral("delete from CallRecord where recordID = ?"), {id}});
    return FMDataBaseManager::shareInstance().transactionUpdataUserDatabaseWithSqlArray(statements);
}

bool RecordEngine::deleteAllRecord()
{
    return FMDataBaseManager::shareInstance().updataUserDatabaseWithSql(QStringLiteral("delete from CallRecord"));
}
