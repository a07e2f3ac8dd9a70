#pragma once

#include <QList>

// The subscriber's common-contact marks, by address-book record id, in the table
// CommonContact of the global database, so that they outlive logins.
class CommonContactEngine {
public:
    // NO for -999 or when the global database cannot be used.
    bool addCommonContact(int contactID);
    // Removes every mark of the id.
    bool removeCommonContact(int contactID);
    // The distinct marked ids; empty when the database cannot be used.
    QList<int> commonContactList();
};
