/*
 * Pairs a phone number with its list of shared call nodes; nothing here checks that the nodes
 * carry that number, so the code filling it must.
 */
#pragma once

#include "contact/ContactRecordNode.h"

#include <QList>
#include <QString>

// The calls of one number.
class RecordMegerDetailNode {
public:
    QString phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(const QString& v) { phoneNumber_ = v; }
    QList<ContactRecordNodePtr> recordList() const { return recordList_; }
    void setRecordList(const QList<ContactRecordNodePtr>& v) { recordList_ = v; }

private:
    QString phoneNumber_ = QStringLiteral("");
    QList<ContactRecordNodePtr> recordList_;
};
