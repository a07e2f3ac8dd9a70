#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>

// One call record of the table CallRecord.
class ContactRecordNode {
public:
    static constexpr const char* kDateFormat = "yyyy-MM-dd:HH:mm:ss";

    // Sets the date text from a date (local time); no date leaves it unchanged.
    void dateStringFromDate(const QDateTime& date);

    int recordID() const { return recordID_; }
    void setRecordID(int v) { recordID_ = v; }
    int contactID() const { return contactID_; }
    void setContactID(int v) { contactID_ = v; }
    QString phoneNum() const { return phoneNum_; }
    void setPhoneNum(const QString& v) { phoneNum_ = v; }
    int recordTotalTime() const { return recordTotalTime_; }
    void setRecordTotalTime(int v) { recordTotalTime_ = v; }
    QString recordDateString() const { return recordDateString_; }
    void setRecordDateString(const QString& v) { recordDateString_ = v; }
    int recordType() const { return recordType_; }
    void setRecordType(int v) { recordType_ = v; }

private:
    int recordID_ = -999;
    int contactID_ = -999;
    QString phoneNum_ = QStringLiteral("");
    int recordTotalTime_ = 0;
    QString recordDateString_ = QStringLiteral("");
    int recordType_ = 0;
};

using ContactRecordNodePtr = std::shared_ptr<ContactRecordNode>;

// Carried in notifications ("CallRecordRefresh" {"Record": the newest record}).
Q_DECLARE_METATYPE(ContactRecordNodePtr)
