#pragma once

#include "contact/ContactRecordNode.h"

#include <QList>

// The call records of the logged-in account, in the table CallRecord of its "user.db".
// Stateless: each operation is one use of the per-user database.
class RecordEngine {
public:
    bool insertOneRecord(const ContactRecordNode* record);
    // Every record, latest first; empty without a database.
    QList<ContactRecordNodePtr> allRecord();
    bool deleteOneRecord(int recordID);
    // All of them in one transaction, or none; NO for an empty list.
    bool deleteRecords(const QList<int>& recordIDs);
    bool deleteAllRecord();
};
