#pragma once

#include <QDateTime>
#include <QString>

// One system message as stored in the table SysMessage of the global database.
class SysMessageObj {
public:
    // The format of msg_time: messages sort by this text, so it must use the calendar year
    // ("yyyy"), never the week-based one, in the one time zone of Clock::shared().
    static constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";
    static QString timeTextFromDate(const QDateTime& date);
    // An invalid date when the text does not match kTimeFormat.
    static QDateTime dateFromTimeText(const QString& text);

    int msg_id() const { return msg_id_; }
    void setMsg_id(int v) { msg_id_ = v; }
    QString msg_text() const { return msg_text_; }
    void setMsg_text(const QString& v) { msg_text_ = v; }
    QString msg_time() const { return msg_time_; }
    void setMsg_time(const QString& v) { msg_time_ = v; }
    bool msg_IsRead() const { return msg_IsRead_; }
    void setMsg_IsRead(bool v) { msg_IsRead_ = v; }
    int msg_msgId() const { return msg_msgId_; }
    void setMsg_msgId(int v) { msg_msgId_ = v; }
    int msg_Type() const { return msg_Type_; }
    void setMsg_Type(int v) { msg_Type_ = v; }
    QString msg_title() const { return msg_title_; }
    void setMsg_title(const QString& v) { msg_title_ = v; }
    int msg_redirectType() const { return msg_redirectType_; }
    void setMsg_redirectType(int v) { msg_redirectType_ = v; }
    QString msg_redirectPage() const { return msg_redirectPage_; }
    void setMsg_redirectPage(const QString& v) { msg_redirectPage_ = v; }
    QString msg_buttonTitle() const { return msg_buttonTitle_; }
    void setMsg_buttonTitle(const QString& v) { msg_buttonTitle_ = v; }

private:
    int msg_id_ = 0;
    QString msg_text_ = QString("");
    QString msg_time_ = QString("");
    bool msg_IsRead_ = false;
    int msg_msgId_ = 0;
    int msg_Type_ = 0;
    QString msg_title_ = QString("");
    int msg_redirectType_ = 0;
    QString msg_redirectPage_ = QString("");
    QString msg_buttonTitle_ = QString("");
};
