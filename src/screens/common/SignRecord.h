#pragma once

#include "platform/LocalNotifications.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One check-in the server credited: who, how many minutes, when. The account's records
// and its daily reminder time live in "signRecord.plist" in the account's folder of the
// client's data folder; the reminder itself is one daily local notification.
//
// The class-level operations are what the rest of the client uses: the check-in screen
// adds a record for every credited reply, a sign-in renews the reminder of the new
// account (reNotice) and logout cancels it (cancelNotice). Main thread only.
class SignRecord {
public:
    static constexpr char kSignUserID[] = "kSignUserID";
    static constexpr char kSignReward[] = "kSignReward";
    static constexpr char kSignDate[] = "kSignDate";
    static constexpr char kRecordFileName[] = "signRecord.plist";
    static constexpr char kRecordList[] = "RecordList";
    static constexpr char kRecordNoticeDate[] = "RecordNoticeDate";
    // The reminder's user information.
    static constexpr char kSignNotifyType[] = "SignNotifyType";
    static constexpr char kSignNotice[] = "kSignNotice";
    static constexpr int kCheckInPageCode = 521;

    SignRecord() = default;
    SignRecord(QString userId, int reward, QDateTime date)
        : signDate_(std::move(date)), signReward_(reward), signUserID_(std::move(userId))
    {
    }

    QDateTime signDate() const { return signDate_; }
    void setSignDate(const QDateTime& date) { signDate_ = date; }
    int signReward() const { return signReward_; }
    void setSignReward(int minutes) { signReward_ = minutes; }
    QString signUserID() const { return signUserID_; }
    void setSignUserID(const QString& id) { signUserID_ = id; }

    // The record as the file keeps it; empty without a date or a user id.
    QVariantMap createDictValue() const;
    // Missing keys give no date, 0 minutes and no user id.
    void createValueFromDict(const QVariantMap& dict);

    // ---- the account's record file ----

    // "<data folder>/<account id>/signRecord.plist"; null for an account id that cannot
    // name a folder (empty, "..", "/" and the like).
    static QString recordFilePath(const QString& accountId);

    // Appends the record to its account's file, unless the file already holds a record
    // of the same instant; true when the file was written. A file that cannot be read is
    // moved aside first, never overwritten.
    static bool insertSignRecord(const SignRecord& record);

    struct Info {
        QList<QDateTime> signDates;  // in file order
        QDateTime noticeDate;        // invalid: no reminder chosen
    };
    // The stored account's records and reminder time; none without an account or a
    // readable file.
    static std::optional<Info> signRecordInfo();

    // Stores the reminder time in the stored account's file; false when nothing was written.
    static bool settingLastSignNotice(const QDateTime& date);
    // Replaces every sign reminder by one that fires every day at the time of `date`.
    static void arrangeSignNoticeWithDate(const QDateTime& date);
    // Cancels every sign reminder and schedules the stored account's again from its file.
    static void reNotice();
    // Cancels every sign reminder.
    static void cancelNotice();

    // The sign reminders scheduled now (at most one after any of the operations above).
    static QList<LocalNotification> scheduledSignNotices();
    // The reminder for a time of day, and whether a scheduled notification is one.
    static LocalNotification signNotice(const QDateTime& fireDate);
    static bool isSignNotice(const LocalNotification& notification);
    // The reminder's time of day as the record screen's tip shows it ("08:30", "00:00").
    static QString noticeTimeText(const QDateTime& date);

private:
    QDateTime signDate_;
    int signReward_ = 0;
    QString signUserID_;
};
