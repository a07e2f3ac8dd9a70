#pragma once

#include <QList>
#include <QString>

// One group of the address book with the record ids of its members.
struct AddressBookGroup {
    int recordID = -1;
    QString name;
    QList<int> members;
};
