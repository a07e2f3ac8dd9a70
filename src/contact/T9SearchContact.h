#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the search engines need of one address-book contact: its record id, its
// display name (ContactNode::getContactFullName) and its numbers in the order
// the records are to be made (ContactNode::contactAllPhone order, or every
// list of its number dictionary).
struct T9SearchContact {
    qint32 abRecordID = -999;
    QString fullName;
    QStringList phones;
};
