/*
 * Keeps the check-ins credited to an account, and the time of its daily reminder, in one
 * dictionary file per account, and schedules the matching local notification. Both writers take
 * the same path: prepare the folder, open the file, change one key and write the whole dictionary
 * back, so the records and the reminder time do not erase each other. Adding a record goes by the
 * record's own user id, while reading and the reminder time go by the account id in the settings.
 * Storing a reminder time and scheduling it are separate steps; reNotice rebuilds the schedule
 * from the stored time.
 */
#include "screens/common/SignRecord.h"

#include "app/shell/PavoApplication.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SafeName.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/DictionaryFile.h"
#include "platform/Paths.h"
#include "platform/Resources.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSignRecord, "pavo.signrecord")

namespace {

constexpr char kNoticeTextKey[] = "signNotice_notify";

QString storedAccountId() { return settings::accountId.value(); }

// The account's file, its folder created (owner-only) when missing; null when the account
// cannot name a folder or the folder cannot be made.
QString preparedRecordFile(const QString& accountId)
{
    const QString path = SignRecord::recordFilePath(accountId);
    if (path.isNull())
        return {};
    if (!Paths::ensurePrivateDir(QFileInfo(path).absolutePath())) {
        qCWarning(lcSignRecord) << "the account's folder cannot be made for" << path;
        return {};
    }
    return path;
}

// The file's dictionary for a writer: what it holds, or nothing after an unreadable file
// was moved aside; none at all when such a file could not be moved (it must stay).
std::optional<QVariantMap> openForWriting(const QString& path)
{
    DictionaryFile::Opened opened = DictionaryFile::open(path);
    if (!opened.refusal.isEmpty()) {
        qCWarning(lcSignRecord).noquote() << opened.refusal;
        return std::nullopt;
    }
    if (!opened.setAsideTo.isEmpty())
        qCWarning(lcSignRecord) << "an unreadable record file was moved to" << opened.setAsideTo;
    return opened.values;
}

// Logs why a write failed and leaves the callers a plain yes or no, which they return as their own
// result.
bool write(const QString& path, const QVariantMap& values)
{
    QString error;
    if (DictionaryFile::write(path, values, &error))
        return true;
    qCWarning(lcSignRecord).noquote() << "the record file was not written:" << error;
    return false;
}

// Takes a value only when it is stored as a date. QVariant would also parse a text into one; here
// a text, a number or a missing key gives an invalid date, which the callers treat as none.
QDateTime dateValue(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

} // namespace

// An empty map marks a record that must not be stored; insertSignRecord checks for it before it
// touches the disk. The date goes out in UTC, so the file does not depend on the time zone it was
// written in.
QVariantMap SignRecord::createDictValue() const
{
    if (!signDate_.isValid() || signUserID_.isEmpty())
        return {};
    return {{kSignUserID, signUserID_}, {kSignReward, qint64(signReward_)}, {kSignDate, signDate_.toUTC()}};
}

// Overwrites all three fields, so nothing of an earlier record stays behind when a key is absent.
void SignRecord::createValueFromDict(const QVariantMap& dict)
{
    signDate_ = dateValue(dict.value(kSignDate));
    signReward_ = int(ReplyValue::integerValue(dict.value(kSignReward)));
    const QVariant id = dict.value(kSignUserID);
    signUserID_ = id.isValid() ? ReplyValue::text(id) : QString();
}

// Leaves creating the folder to preparedRecordFile, so a reader can ask for the path of an account
// that has no folder yet. The id is checked because it becomes a folder name.
QString SignRecord::recordFilePath(const QString& accountId)
{
    QString why;
    const QString folder = SafeName::childPath(Paths::dataDir(), accountId, &why);
    if (folder.isNull()) {
        qCWarning(lcSignRecord).noquote() << "no record file for the account id:" << why;
        return {};
    }
    return folder + QLatin1Char('/') + QLatin1String(kRecordFileName);
}

bool SignRecord::insertSignRecord(const SignRecord& record)
{
    const QVariantMap entry = record.createDictValue();
    if (entry.isEmpty())
        return false;
    const QString path = preparedRecordFile(record.signUserID());
    if (path.isNull())
        return false;
    std::optional<QVariantMap> file = openForWriting(path);
    if (!file)
        return false;
    QVariantList list = file->value(kRecordList).toList();
    // QDateTime compares instants, not zones: 08:00 at UTC+8 equals a stored 00:00 UTC of the same
    // day. A match returns before the write, so inserting the same record twice leaves one entry,
    // whatever the reward.
    for (const QVariant& stored : list)
        if (dateValue(stored.toMap().value(kSignDate)) == record.signDate())
            return false;
    list << entry;
    file->insert(kRecordList, list);
    return write(path, *file);
}

std::optional<SignRecord::Info> SignRecord::signRecordInfo()
{
    const QString id = storedAccountId();
    if (id.isEmpty())
        return std::nullopt;
    const QString path = recordFilePath(id);
    if (path.isNull() || !QFileInfo::exists(path))
        return std::nullopt;
    DictionaryFile::Opened opened = DictionaryFile::open(path);
    // A writer goes on with an empty dictionary once a bad file was moved aside. A reader reports
    // none instead, so its caller can tell this from a readable file that holds no records.
    if (!opened.setAsideTo.isEmpty() || !opened.refusal.isEmpty()) {
        qCWarning(lcSignRecord) << "the record file of the account is unreadable";
        return std::nullopt;
    }
    Info info;
    info.noticeDate = dateValue(opened.values.value(kRecordNoticeDate));
    for (const QVariant& stored : opened.values.value(kRecordList).toList()) {
        // Entries without a proper date are left out, so signDates can be shorter than the stored
        // list.
        const QDateTime date = dateValue(stored.toMap().value(kSignDate));
        if (date.isValid())
            info.signDates << date;
    }
    return info;
}

// Changes the file only: the notification follows when arrangeSignNoticeWithDate or reNotice is
// called. The insert replaces an earlier time and leaves the record list as it was.
bool SignRecord::settingLastSignNotice(const QDateTime& date)
{
    if (!date.isValid())
        return false;
    const QString id = storedAccountId();
    if (id.isEmpty())
        return false;
    const QString path = preparedRecordFile(id);
    if (path.isNull())
        return false;
    std::optional<QVariantMap> file = openForWriting(path);
    if (!file)
        return false;
    file->insert(kRecordNoticeDate, date.toUTC());
    return write(path, *file);
}

void SignRecord::arrangeSignNoticeWithDate(const QDateTime& date)
{
    // An invalid date returns before the cancel, so a reminder already scheduled stays.
    if (!date.isValid())
        return;
    cancelNotice();
    if (!LocalNotificationService::shared().scheduleLocalNotification(signNotice(date)))
        qCWarning(lcSignRecord) << "the daily sign-in reminder could not be scheduled";
}

void SignRecord::reNotice()
{
    // Comes before the file is read: after a change of account the former account's reminder must
    // go even when the new one has no file or no time chosen.
    cancelNotice();
    const std::optional<Info> info = signRecordInfo();
    if (!info || !info->noticeDate.isValid())
        return;
    // A time in the past is fine: the reminder fires at that time of day from now on.
    if (!LocalNotificationService::shared().scheduleLocalNotification(signNotice(info->noticeDate)))
        qCWarning(lcSignRecord) << "the daily sign-in reminder could not be scheduled";
}

QList<LocalNotification> SignRecord::scheduledSignNotices()
{
    QList<LocalNotification> out;
    for (const LocalNotification& n : LocalNotificationService::shared().scheduledLocalNotifications())
        if (isSignNotice(n))
            out << n;
    return out;
}

// Walks the list that scheduledSignNotices built, not the service's own, and so leaves other local
// notifications alone.
void SignRecord::cancelNotice()
{
    for (const LocalNotification& n : scheduledSignNotices())
        LocalNotificationService::shared().cancelLocalNotification(n);
}

// Repeating by day makes the time of day the part that counts. The user information does two jobs:
// kSignNotifyType is the mark by which isSignNotice finds the reminder again, and the page code
// tells the application delegate where to jump.
LocalNotification SignRecord::signNotice(const QDateTime& fireDate)
{
    LocalNotification n;
    n.fireDate = fireDate;
    n.timeZone = Clock::shared().timeZone();
    n.repeatInterval = LocalNotification::Repeat::Day;
    n.alertBody = Resources::localizedString(QLatin1String(kNoticeTextKey));
    n.applicationIconBadgeNumber = 0;
    n.soundName = QLatin1String(LocalNotificationService::kDefaultSoundName);
    n.userInfo = {{kSignNotifyType, QLatin1String(kSignNotice)}, {PavoApplicationDelegate::kLocalNotificationJumpPage, kCheckInPageCode}};
    return n;
}

bool SignRecord::isSignNotice(const LocalNotification& notification)
{
    return notification.userInfo.value(kSignNotifyType).toString() == QLatin1String(kSignNotice);
}

// Stored dates are in UTC, so the date is moved to the clock's zone first: 00:30 UTC reads "08:30"
// at UTC+8.
QString SignRecord::noticeTimeText(const QDateTime& date)
{
    // Hours 00 to 23: midnight reads "00:00", not "24:00".
    return date.toTimeZone(Clock::shared().timeZone()).toString(QStringLiteral("HH:mm"));
}
