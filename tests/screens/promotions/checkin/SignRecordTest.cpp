// Sign records and the daily reminder: the account's "signRecord.plist" (records added
// once per instant, other entries kept, an unreadable file moved aside, account ids that
// cannot name a folder refused), the reminder chosen, replaced, renewed for the account
// that signs in and cancelled, and the time of day as the tip shows it.
#include "screens/promotions/PromotionsTestSupport.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "app/shell/ScreenCatalogue.h"
#include "screens/account/SignInOutcome.h"
#include "screens/common/SignRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace promotions_test;

namespace {

// Reads the named account's file directly, so it works with nobody signed in and also shows
// entries that signRecordInfo does not return.
QVariantMap fileOf(const QString& account)
{
    return PropertyList::readFile(SignRecord::recordFilePath(account)).toMap();
}


} // namespace

TEST(SignRecord, TwoCheckInsOnOneDayAreTwoRecordsAndTheSameInstantIsKeptOnce)
{
    PromotionsWorld w;
    const QString id = QStringLiteral("10001");
    // Nobody is signed in yet: a record is filed under the user id it carries, not under the
    // current account.
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord(id, 5, at(2026, 3, 2, 9, 0, 1))));
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord(id, 0, at(2026, 3, 2, 21, 30))));
    // The instant alone decides: a different reward, 3 instead of 0, does not make it a new
    // record.
    EXPECT_FALSE(SignRecord::insertSignRecord(SignRecord(id, 3, at(2026, 3, 2, 21, 30)))) << "the same instant";

    const QVariantList list = fileOf(id).value("RecordList").toList();
    ASSERT_EQ(list.size(), 2);
    SignRecord first;
    // Reads an entry back through the class itself, which shows that writing and reading agree on
    // the keys and the date.
    first.createValueFromDict(list[0].toMap());
    EXPECT_EQ(first.signUserID(), id);
    EXPECT_EQ(first.signReward(), 5);
    EXPECT_EQ(first.signDate(), at(2026, 3, 2, 9, 0, 1));
    // Still 0, so the refused record did not overwrite the one that was there.
    EXPECT_EQ(list[1].toMap().value("kSignReward").toInt(), 0);

    // signRecordInfo takes no account and answers for the one signed in, so the sign-in is needed
    // from here on.
    PromotionsWorld::signIn(id);
    const auto info = SignRecord::signRecordInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->signDates, (QList<QDateTime>{at(2026, 3, 2, 9, 0, 1), at(2026, 3, 2, 21, 30)}));
    // Records alone leave the notice date invalid, which stands for no reminder chosen.
    EXPECT_FALSE(info->noticeDate.isValid());
}

TEST(SignRecord, RecordsWithoutADateOrAnAccountThatCannotNameAFolderAreNotWritten)
{
    PromotionsWorld w;
    const QDateTime now = at(2026, 3, 2, 9, 0);
    // An id becomes a folder name, so one that is empty, hidden, a parent folder or has a slash in
    // it is refused, and so is a record without a date.
    const struct {
        const char* what;
        SignRecord record;
    } cases[] = {
        {"no user id", SignRecord(QString(), 5, now)},
        {"no date", SignRecord("10001", 5, QDateTime())},
        {"a parent folder", SignRecord("..", 5, now)},
        {"a path", SignRecord("../escape", 5, now)},
        {"a slash", SignRecord("a/b", 5, now)},
        {"a hidden name", SignRecord(".x", 5, now)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SignRecord::insertSignRecord(c.record)) << c.what;
    EXPECT_TRUE(SignRecord::recordFilePath("..").isNull());
    // Joined to the data folder unchecked, "../escape" would have landed beside it.
    EXPECT_FALSE(QFile::exists(QFileInfo(Paths::dataDir()).absolutePath() + "/escape"));
    // An empty id would have put the file directly in the data folder.
    EXPECT_FALSE(QFile::exists(Paths::dataDir() + "/signRecord.plist"));
    const QStringList folders = QDir(Paths::dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The record without a date had a valid id; it must be refused before the account's folder is
    // made.
    EXPECT_FALSE(folders.contains("10001"));

    // A reminder time for such a stored account is refused too.
    PromotionsWorld::signIn("../escape");
    EXPECT_FALSE(SignRecord::settingLastSignNotice(now));
    EXPECT_FALSE(SignRecord::signRecordInfo());
}

TEST(SignRecord, AnUnreadableFileIsMovedAsideAndOtherEntriesSurviveEveryWrite)
{
    PromotionsWorld w;
    const QString id = QStringLiteral("10001");
    PromotionsWorld::signIn(id);
    const QString path = SignRecord::recordFilePath(id);
    // No record has been written yet, so the account's folder has to be made by hand.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<plist><dict><key>RecordList</key>");  // cut off
    }
    EXPECT_FALSE(SignRecord::signRecordInfo()) << "an unreadable file counts as none";
    // The write succeeds in spite of the damaged file, which is renamed first, and starts a new
    // one.
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord(id, 5, at(2026, 3, 2, 9, 0))));
    // The ending of the name varies, so it is matched by pattern.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"signRecord.plist.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("<plist><dict><key>RecordList</key>")) << "never overwritten";

    // Someone else's entry in the file outlives records and reminder times.
    QVariantMap file = fileOf(id);
    file.insert("OtherEntry", QStringLiteral("kept"));
    // Checked before the file is opened, as opening it for writing empties it.
    ASSERT_FALSE(PropertyList::serialize(file).isEmpty());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PropertyList::serialize(file));
    }
    // The two calls below change different entries of one file, so each has to read it and write
    // back what it does not own.
    ASSERT_TRUE(SignRecord::settingLastSignNotice(at(2026, 3, 2, 8, 30)));
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord(id, 2, at(2026, 3, 3, 9, 0))));
    file = fileOf(id);
    EXPECT_EQ(file.value("OtherEntry").toString(), "kept");
    // One record from after the damaged file was moved aside and one from just now.
    EXPECT_EQ(file.value("RecordList").toList().size(), 2);
    EXPECT_EQ(file.value("RecordNoticeDate").toDateTime(), at(2026, 3, 2, 8, 30));
}

TEST(SignRecord, ChoosingATimeSchedulesOneDailyReminderAndChoosingAgainReplacesIt)
{
    PromotionsWorld w;
    PromotionsWorld::signIn("10001");
    // Someone else's notification stays through all of it.
    LocalNotification other;
    // Due on the 9th, after the stretch of time played below, so it is not among the reminders
    // counted there.
    other.fireDate = at(2026, 3, 9, 10, 0);
    other.alertBody = "other";
    ASSERT_TRUE(LocalNotificationService::shared().scheduleLocalNotification(other));

    const QDateTime half8 = at(2026, 3, 2, 8, 30);
    // Two separate steps: this one writes the time to the account's file, the next one schedules
    // the reminder.
    ASSERT_TRUE(SignRecord::settingLastSignNotice(half8));
    SignRecord::arrangeSignNoticeWithDate(half8);
    QList<LocalNotification> sign = SignRecord::scheduledSignNotices();
    ASSERT_EQ(sign.size(), 1);
    // The time has already passed when it is scheduled at noon, and the fire date is still kept as
    // chosen; the daily repeat finds the next time due.
    EXPECT_EQ(sign[0].fireDate, half8);
    EXPECT_EQ(sign[0].repeatInterval, LocalNotification::Repeat::Day);
    EXPECT_EQ(sign[0].timeZone, shanghai());
    EXPECT_EQ(sign[0].alertBody, Resources::localizedString("signNotice_notify"));
    EXPECT_EQ(sign[0].applicationIconBadgeNumber, 0);
    EXPECT_EQ(sign[0].soundName, QLatin1String(LocalNotificationService::kDefaultSoundName));
    EXPECT_EQ(sign[0].userInfo, (QVariantMap{{"SignNotifyType", "kSignNotice"}, {"kLocalNotificationJumpPage", 521}}));
    EXPECT_EQ(SignRecord::noticeTimeText(half8), "08:30");

    const QDateTime quarterPast9 = at(2026, 3, 2, 21, 15);
    ASSERT_TRUE(SignRecord::settingLastSignNotice(quarterPast9));
    SignRecord::arrangeSignNoticeWithDate(quarterPast9);
    sign = SignRecord::scheduledSignNotices();
    ASSERT_EQ(sign.size(), 1) << "replaced, never a second one";
    EXPECT_EQ(sign[0].fireDate, quarterPast9);
    // The new reminder and the other notification: replacing removes sign reminders and nothing
    // else.
    EXPECT_EQ(LocalNotificationService::shared().scheduledLocalNotifications().size(), 2);

    // The reminder comes every day at its time, while the client runs.
    RecordingNotifier& shown = *w.notifier;
    w.notifications->start(nullptr, "Pavo");
    // Runs from noon on the 2nd to 22:00 on the 4th, 58 hours, in which 21:15 comes three times.
    w.scheduler->advance(w.clock->now().msecsTo(at(2026, 3, 4, 22, 0)));
    EXPECT_EQ(shown.shown.size(), 3) << "21:15 on the 2nd, 3rd and 4th";
    EXPECT_EQ(shown.shown.value(0), "Pavo: " + Resources::localizedString("signNotice_notify"));

    SignRecord::cancelNotice();
    EXPECT_TRUE(SignRecord::scheduledSignNotices().isEmpty());
    EXPECT_EQ(LocalNotificationService::shared().scheduledLocalNotifications().size(), 1) << "only sign reminders go";
}

TEST(SignRecord, ASignInRenewsTheReminderOfTheAccountThatSignsIn)
{
    PromotionsWorld w;
    // Account A chose 07:45 a week ago; account B never chose a time.
    PromotionsWorld::signIn("20002");
    // The time is stored for the account signed in at this moment, so each account signs in before
    // its data is written.
    ASSERT_TRUE(SignRecord::settingLastSignNotice(at(2026, 2, 23, 7, 45)));
    PromotionsWorld::signIn("30003");
    // Gives B a file that holds a record but no reminder time, so renewing has to cope with the
    // missing entry.
    ASSERT_TRUE(SignRecord::insertSignRecord(SignRecord("30003", 1, at(2026, 3, 1, 9, 0))));
    // Scheduled reminders are not separated by account, so this one would reach B if the sign-in
    // did not remove it.
    SignRecord::arrangeSignNoticeWithDate(at(2026, 3, 1, 22, 0));  // left over from before

    // B signs in through the sign-in outcome's hook: B has no reminder, none stays.
    registerAccountScreens();
    // The sign-in code reaches the reminder through this delegate, which registering the account
    // screens has set.
    ASSERT_TRUE(SignInOutcome::delegate());
    SignInOutcome::delegate()->renewSignReminder();
    EXPECT_TRUE(SignRecord::scheduledSignNotices().isEmpty());

    // A signs in: A's reminder, at A's time, also though the date lies in the past.
    PromotionsWorld::signIn("20002");
    SignInOutcome::delegate()->renewSignReminder();
    const QList<LocalNotification> sign = SignRecord::scheduledSignNotices();
    ASSERT_EQ(sign.size(), 1);
    // The stored date goes in unchanged, a week old as it is.
    EXPECT_EQ(sign[0].fireDate, at(2026, 2, 23, 7, 45));
    w.notifications->start(nullptr, "Pavo");
    // At noon on 2 March 07:45 has gone by, so the next time is on the 3rd and the missed days are
    // not made up.
    EXPECT_EQ(w.notifications->nextFireDate(), at(2026, 3, 3, 7, 45)) << "nothing fires late: tomorrow at 07:45";
    // The delegate is shared by the whole process and would otherwise stay set for the tests that
    // follow.
    SignInOutcome::setDelegate(nullptr);

    // Without a stored account, renewing only cancels.
    PromotionsWorld::signIn(QString());
    // A's reminder is still scheduled at this point, so the empty list afterwards shows that it
    // was cancelled.
    SignRecord::reNotice();
    EXPECT_TRUE(SignRecord::scheduledSignNotices().isEmpty());
}

TEST(SignRecord, TheTipShowsTheTimeOfDayWithMidnightAsZeroHours)
{
    PromotionsWorld w;
    const struct {
        QDateTime date;
        const char* text;
    } cases[] = {
        {at(2026, 3, 2, 8, 30), "08:30"},
        {at(2026, 3, 2, 0, 0), "00:00"},
        {at(2026, 3, 2, 0, 5), "00:05"},
        {at(2026, 3, 2, 23, 59), "23:59"},
        {QDateTime(QDate(2026, 3, 2), QTime(0, 30), QTimeZone::utc()), "08:30"},  // shown in the handset's zone
    };
    // Shanghai is eight hours ahead of UTC, so 00:30 UTC in the last row reads "08:30". The rows
    // at 00:00 and 00:05 pin the leading zeros and rule out "24:00".
    for (const auto& c : cases)
        EXPECT_EQ(SignRecord::noticeTimeText(c.date), QString::fromLatin1(c.text)) << c.text;
}
