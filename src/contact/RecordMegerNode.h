/*
 * Carries the values of one call-log row: whose calls they are, figures about them and the call
 * nodes themselves. Every setter stores its one value and derives nothing, so the code that builds
 * a row must keep the date, the times and the list in step. Sorting relies on the date text alone,
 * not on the list.
 */
#pragma once

#include "contact/ContactRecordNode.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// One row of the call log: the calls of one contact, or of one number that belongs to
// no contact, latest first.
class RecordMegerNode {
public:
    // Orders rows by the date text of their latest call.
    int compareWithOther(const RecordMegerNode& other) const;

    int contactID() const { return contactID_; }
    void setContactID(int v) { contactID_ = v; }
    QString phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(const QString& v) { phoneNumber_ = v; }
    QString contactName() const { return contactName_; }
    void setContactName(const QString& v) { contactName_ = v; }
    QString lastDateString() const { return lastDateString_; }
    void setLastDateString(const QString& v) { lastDateString_ = v; }
    float totalTime() const { return totalTime_; }
    void setTotalTime(float v) { totalTime_ = v; }
    int maxTime() const { return maxTime_; }
    void setMaxTime(int v) { maxTime_ = v; }
    int minTime() const { return minTime_; }
    void setMinTime(int v) { minTime_ = v; }
    int lastTime() const { return lastTime_; }
    void setLastTime(int v) { lastTime_ = v; }
    QVariantMap recordInfoDict() const { return recordInfoDict_; }
    void setRecordInfoDict(const QVariantMap& v) { recordInfoDict_ = v; }
    // The returned list is a copy, but its elements are shared pointers: appending to it leaves
    // the row alone, while changing a node shows up everywhere that node is held.
    QList<ContactRecordNodePtr> lastRecordList() const { return lastRecordList_; }
    void setLastRecordList(const QList<ContactRecordNodePtr>& v) { lastRecordList_ = v; }
    // Adds at the end and updates neither lastDateString_ nor the times. To keep the list latest
    // first, records have to be appended in that order.
    void appendRecord(const ContactRecordNodePtr& record) { lastRecordList_.append(record); }

private:
    // Stays -999 until a contact id is set.
    int contactID_ = -999;
    QString phoneNumber_ = QStringLiteral("");
    QString contactName_ = QStringLiteral("");
    QString lastDateString_ = QStringLiteral("");
    float totalTime_ = 0;
    int maxTime_ = 0;
    int minTime_ = 0;
    int lastTime_ = 0;
    QVariantMap recordInfoDict_;
    QList<ContactRecordNodePtr> lastRecordList_;
};

using RecordMegerNodePtr = std::shared_ptr<RecordMegerNode>;
