#pragma once

#include <QString>

#include <memory>

// One call request: whom to call, the name to show, the callee's address-book record and
// how the call goes. The call starter normalises the number and fixes the type.
class CallInfoNode {
public:
    // The record id of a request that named no contact, and of a number that belongs to none.
    static constexpr int kNoRecordID = -1;
    static constexpr int kNoContactID = -999;
    enum CallType { CallBack = 0, DirectCall = 1, AskCallType = 3 };

    QString calleePhone() const { return calleePhone_; }
    void setCalleePhone(const QString& v) { calleePhone_ = v; }
    QString calleeName() const { return calleeName_; }
    void setCalleeName(const QString& v) { calleeName_ = v; }
    int calleeRecordID() const { return calleeRecordID_; }
    void setCalleeRecordID(int v) { calleeRecordID_ = v; }
    int calltype() const { return calltype_; }
    void setCalltype(int v) { calltype_ = v; }

private:
    QString calleePhone_;
    QString calleeName_;
    int calleeRecordID_ = kNoRecordID;
    int calltype_ = AskCallType;
};

using CallInfoNodePtr = std::shared_ptr<CallInfoNode>;
