// The client's own notifications on the desktop: when a daily one falls due (wall clock,
// summer time), the schedule kept in a file across runs and re-armed at start without
// showing late what fell due while the client was closed, delivery in front and behind,
// and the desktop's notification service on a private session bus with its click.
#include "platform/DesktopNotifier.h"
#include "platform/LocalNotifications.h"
#include "platform/PropertyList.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingNotifier.h"
#include "support/VirtualTime.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace pavo::test;

namespace {

// A named zone keeps the expected times the same whatever zone the machine is set to.
const QTimeZone kShanghai("Asia/Shanghai");

QDateTime at(int y, int m, int d, int h, int min, const QTimeZone& zone = kShanghai)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone);
}

// Stands for the client: the test sets whether it is in front, and each delivery is kept with its
// flag, true when a click opened the notification and false when it came straight to a client in
// front.
class Receiver final : public LocalNotificationReceiver {
public:
    bool isInForeground() const override { return foreground; }
    void didReceiveLocalNotification(const LocalNotification& n, bool opened) override
    {
        received.push_back({n, opened});
    }
    bool foreground = false;
    std::vector<std::pair<LocalNotification, bool>> received;
};


// The zone is taken from the fire date, so a date built in Berlin repeats by Berlin's wall clock.
// The user info mixes a string and a number, to show that both come back from the file.
LocalNotification daily(const QDateTime& fire, const QString& body = QStringLiteral("该签到了"))
{
    LocalNotification n;
    n.fireDate = fire;
    n.timeZone = fire.timeZone();
    n.repeatInterval = LocalNotification::Repeat::Day;
    n.alertBody = body;
    n.soundName = QLatin1String(LocalNotificationService::kDefaultSoundName);
    n.userInfo = {{"SignNotifyType", "kSignNotice"}, {"kLocalNotificationJumpPage", 521}};
    return n;
}

// Virtual time from a given moment, the schedule in a folder of the test's own.
class LocalNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { startAt(at(2026, 3, 2, 12, 0)); }
    void TearDown() override { DesktopNotifier::install(nullptr); }
    // Begins again at the given moment with a fresh recorder, so shown and clicks start empty. The
    // recorder is installed for the whole process, which is why TearDown takes it out.
    void startAt(const QDateTime& now)
    {
        time.reset();
        time.emplace(now);
        clock = time->clock;
        scheduler = time->scheduler;
        notifier = std::make_shared<RecordingNotifier>();
        DesktopNotifier::install(notifier);
    }
    // Moves the clock to `t` (forward), running what falls due on the way.
    void advanceTo(const QDateTime& t) { scheduler->advance(clock->now().msecsTo(t)); }
    // Each service built on this path reads the same file, which is how the tests stand in for a
    // later run or look at what was really written.
    QString path() const { return dir.filePath("LocalNotifications.plist"); }

    QTemporaryDir dir;
    std::optional<VirtualTime> time;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<VirtualScheduler> scheduler;
    std::shared_ptr<RecordingNotifier> notifier;
    Receiver receiver;
};

} // namespace

TEST(LocalNotification, ADailyNotificationFallsDueAtItsWallClockTimeOfDay)
{
    const QTimeZone berlin("Europe/Berlin");
    // The next date is strictly later than "after": asked at exactly 08:30, a daily 08:30 answers
    // tomorrow. The Berlin row asks on 29 March 2026, the day the clocks go forward, and expects
    // 08:30 local time on the 30th, not an hour off.
    struct Case {
        const char* what;
        LocalNotification n;
        QDateTime after, expected;
    } cases[] = {
        {"not yet due: its own time", daily(at(2026, 3, 5, 8, 30)), at(2026, 3, 2, 12, 0), at(2026, 3, 5, 8, 30)},
        {"later today", daily(at(2026, 3, 1, 20, 0)), at(2026, 3, 2, 12, 0), at(2026, 3, 2, 20, 0)},
        {"passed today: tomorrow", daily(at(2026, 3, 1, 8, 30)), at(2026, 3, 2, 12, 0), at(2026, 3, 3, 8, 30)},
        {"exactly now: tomorrow", daily(at(2026, 3, 1, 8, 30)), at(2026, 3, 2, 8, 30), at(2026, 3, 3, 8, 30)},
        {"a date years ago", daily(at(2019, 7, 9, 7, 5)), at(2026, 3, 2, 12, 0), at(2026, 3, 3, 7, 5)},
        {"midnight", daily(at(2026, 3, 1, 0, 0)), at(2026, 3, 2, 12, 0), at(2026, 3, 3, 0, 0)},
        {"across summer time it keeps 08:30", daily(at(2026, 3, 20, 8, 30, berlin)), at(2026, 3, 29, 9, 0, berlin),
         at(2026, 3, 30, 8, 30, berlin)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.n.nextFireDate(c.after), c.expected) << c.what;

    // Without a repeat there is a single date: asked a month before, it is the answer; asked a day
    // after, the result is an invalid date.
    LocalNotification once = daily(at(2026, 3, 1, 8, 30));
    once.repeatInterval = LocalNotification::Repeat::None;
    EXPECT_FALSE(once.nextFireDate(at(2026, 3, 2, 12, 0)).isValid()) << "a one-time notification that passed";
    EXPECT_EQ(once.nextFireDate(at(2026, 2, 2, 12, 0)), at(2026, 3, 1, 8, 30));
    // On the day summer time begins 08:30 is still 08:30 local time (one hour less UTC).
    EXPECT_EQ(daily(at(2026, 3, 20, 8, 30, berlin)).nextFireDate(at(2026, 3, 28, 9, 0, berlin)).toUTC().time(),
              QTime(6, 30));
}

TEST_F(LocalNotificationsTest, TheScheduleOutlivesTheClientAndWhatFellDueWhileClosedIsNotShownLate)
{
    {
        DesktopLocalNotifications first(path());
        first.start(&receiver, "Pavo");
        // The fire date lies before the fixture's noon start, yet it is accepted, because a
        // repeating notification still has a next date.
        ASSERT_TRUE(first.scheduleLocalNotification(daily(at(2026, 3, 2, 8, 30))));
        EXPECT_EQ(first.nextFireDate(), at(2026, 3, 3, 8, 30)) << "08:30 has passed today";
        // A one-time notification for this evening, which the client will not see.
        LocalNotification once = daily(at(2026, 3, 2, 20, 0), "once");
        once.repeatInterval = LocalNotification::Repeat::None;
        ASSERT_TRUE(first.scheduleLocalNotification(once));
        EXPECT_EQ(first.scheduledLocalNotifications().size(), 2);
        // Stopping ends delivery but keeps the file. Both notifications fall due during the two
        // days that follow, and nothing may be shown for them.
        first.stop();
    }
    // The client was closed for two days; it starts again at 09:00.
    advanceTo(at(2026, 3, 4, 9, 0));
    EXPECT_TRUE(notifier->shown.isEmpty());

    DesktopLocalNotifications second(path());
    // Read before start(): the one-time notification that has passed is still listed, since it is
    // start() that drops it.
    const QList<LocalNotification> kept = second.scheduledLocalNotifications();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].alertBody, QStringLiteral("该签到了"));
    EXPECT_EQ(kept[0].userInfo.value("kLocalNotificationJumpPage").toInt(), 521);
    EXPECT_EQ(kept[0].userInfo.value("SignNotifyType").toString(), "kSignNotice");
    EXPECT_EQ(kept[0].timeZone, kShanghai);
    EXPECT_EQ(kept[0].soundName, QLatin1String(LocalNotificationService::kDefaultSoundName));

    second.start(&receiver, "Pavo");
    // A second of virtual time gives anything armed to fire at once the chance to show itself
    // before the check that nothing did.
    scheduler->advance(1000);
    EXPECT_TRUE(notifier->shown.isEmpty()) << "nothing shown late";
    EXPECT_EQ(second.scheduledLocalNotifications().size(), 1) << "the passed one-time notification is dropped";
    // A new object on the same path sees only what is on disk, so this shows that the drop was
    // saved and not just made in memory.
    EXPECT_EQ(DesktopLocalNotifications(path()).scheduledLocalNotifications().size(), 1) << "also from the file";
    EXPECT_EQ(second.nextFireDate(), at(2026, 3, 5, 8, 30));

    advanceTo(at(2026, 3, 5, 8, 29));
    EXPECT_TRUE(notifier->shown.isEmpty());
    advanceTo(at(2026, 3, 5, 8, 30));
    EXPECT_EQ(notifier->shown, QStringList{QStringLiteral("Pavo: 该签到了")});
    // Shown on the 5th, 6th and 7th at 08:30, which makes three; one long advance still runs each
    // day's notification on its way.
    advanceTo(at(2026, 3, 7, 9, 0));
    EXPECT_EQ(notifier->shown.size(), 3) << "every day at 08:30";
}

TEST_F(LocalNotificationsTest, InFrontTheReceiverGetsItUnshownBehindItsClickOpensIt)
{
    DesktopLocalNotifications service(path());
    service.start(&receiver, "Pavo");
    ASSERT_TRUE(service.scheduleLocalNotification(daily(at(2026, 3, 2, 13, 0))));

    // In front, the receiver is called directly with the flag false and the desktop is not asked
    // to show anything.
    receiver.foreground = true;
    advanceTo(at(2026, 3, 2, 13, 0));
    EXPECT_TRUE(notifier->shown.isEmpty());
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_FALSE(receiver.received[0].second);

    receiver.foreground = false;
    advanceTo(at(2026, 3, 3, 13, 0));
    ASSERT_EQ(notifier->shown.size(), 1);
    EXPECT_EQ(receiver.received.size(), 1u) << "nothing until the click";
    // Runs the callback that was handed over with the notification, as the desktop's click would.
    notifier->clicks[0]();
    ASSERT_EQ(receiver.received.size(), 2u);
    EXPECT_TRUE(receiver.received[1].second);
    EXPECT_EQ(receiver.received[1].first.userInfo.value("kLocalNotificationJumpPage").toInt(), 521);

    // No service on the desktop: nothing is shown, nothing is opened, the schedule goes on.
    notifier->answers = false;
    // A notification that could not be shown must not break the chain: the 4th passes unseen and
    // the 5th is armed all the same.
    advanceTo(at(2026, 3, 4, 13, 0));
    EXPECT_EQ(receiver.received.size(), 2u);
    EXPECT_EQ(service.nextFireDate(), at(2026, 3, 5, 13, 0));

    // A click that comes after the service stopped reaches nobody.
    notifier->answers = true;
    advanceTo(at(2026, 3, 5, 13, 0));
    // The desktop can keep a notification on screen after the service has stopped, so its callback
    // may still run and must then do nothing.
    service.stop();
    notifier->clicks.back()();
    EXPECT_EQ(receiver.received.size(), 2u);
}

TEST_F(LocalNotificationsTest, CancellingOneLeavesTheOthersAndCancellingAllLeavesNone)
{
    DesktopLocalNotifications service(path());
    service.start(&receiver, "Pavo");
    ASSERT_TRUE(service.scheduleLocalNotification(daily(at(2026, 3, 2, 13, 0), "a")));
    ASSERT_TRUE(service.scheduleLocalNotification(daily(at(2026, 3, 2, 14, 0), "b")));
    QList<LocalNotification> all = service.scheduledLocalNotifications();
    ASSERT_EQ(all.size(), 2);
    // daily() sets no identifier, so the service gives each its own. The listed copies carry it,
    // and the one to cancel is taken from that list.
    EXPECT_NE(all[0].identifier, all[1].identifier);

    service.cancelLocalNotification(all[0]);
    all = service.scheduledLocalNotifications();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].alertBody, "b");
    // This moment is past both 13:00 and 14:00, so seeing "b" alone shows that the cancelled one
    // no longer fires.
    advanceTo(at(2026, 3, 2, 14, 30));
    EXPECT_EQ(notifier->shown, QStringList{"Pavo: b"});

    // "b" has been shown already but repeats daily, so it is still scheduled here. Cancelling has
    // to empty the file, clear the next date and leave no timer behind.
    service.cancelAllLocalNotifications();
    EXPECT_TRUE(DesktopLocalNotifications(path()).scheduledLocalNotifications().isEmpty());
    EXPECT_FALSE(service.nextFireDate().isValid());
    EXPECT_EQ(scheduler->pendingTimers(), 0);
}

TEST_F(LocalNotificationsTest, WhatCannotBeKeptIsRefusedAndAnUnreadableScheduleIsMovedAside)
{
    {
        // The damaged file has to be closed, and so written out, before the service that reads it
        // is built; the inner scope sees to that.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a property list");
    }
    DesktopLocalNotifications service(path());
    EXPECT_TRUE(service.scheduledLocalNotifications().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({"LocalNotifications.plist.unreadable-*"});
    EXPECT_EQ(aside.size(), 1) << "kept for recovery";

    LocalNotification noDate = daily(QDateTime());
    // Without a valid date there is no moment to arm, so the notification is refused.
    EXPECT_FALSE(service.scheduleLocalNotification(noDate));
    LocalNotification badInfo = daily(at(2026, 3, 2, 13, 0));
    // A QSize has no form in a property list. The whole notification is refused rather than kept
    // without that value, and the schedule stays empty.
    badInfo.userInfo.insert("x", QVariant::fromValue(QSize(1, 1)));
    EXPECT_FALSE(service.scheduleLocalNotification(badInfo));
    EXPECT_TRUE(service.scheduledLocalNotifications().isEmpty());

    // With the unreadable file moved away its name is free again: a new schedule is written there
    // and can be read back.
    ASSERT_TRUE(service.scheduleLocalNotification(daily(at(2026, 3, 2, 13, 0))));
    EXPECT_EQ(DesktopLocalNotifications(path()).scheduledLocalNotifications().size(), 1);
}

TEST_F(LocalNotificationsTest, TheDesktopsNotificationServiceShowsItAndItsClickComesBack)
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    FakeNotificationService desktop(bus.address());
    ASSERT_TRUE(desktop.registered());
    // Takes the place of the fixture's recorder, so from here on notifications travel over the
    // private bus.
    DesktopNotifier::install(std::make_shared<FreedesktopNotifier>(bus.address(), "Pavo"));
    auto pump = [this] { scheduler->runPending(); };

    DesktopLocalNotifications service(path());
    service.start(&receiver, "Pavo");
    ASSERT_TRUE(service.scheduleLocalNotification(daily(at(2026, 3, 2, 13, 0), "今天还没签到哦")));
    advanceTo(at(2026, 3, 2, 13, 0));
    // Advancing virtual time only sends the request; it reaches the service once real events are
    // pumped.
    ASSERT_TRUE(pumpEventsUntil([&] { return desktop.shown.size() == 1; }, pump));
    EXPECT_EQ(desktop.shown[0].app, "Pavo");
    EXPECT_EQ(desktop.shown[0].summary, "Pavo");
    EXPECT_EQ(desktop.shown[0].body, QStringLiteral("今天还没签到哦"));
    EXPECT_TRUE(desktop.shown[0].actions.contains("default"));
    // The condition never holds, so this simply pumps for 100 ms. The click names the notification
    // by its id, which the notifier must have received before it can tell whose click it is.
    pumpEventsUntil([] { return false; }, pump, 100);  // the service's id comes back

    ASSERT_TRUE(desktop.click(desktop.shown[0].id));
    ASSERT_TRUE(pumpEventsUntil([&] { return !receiver.received.empty(); }, pump));
    EXPECT_TRUE(receiver.received[0].second);
    EXPECT_EQ(receiver.received[0].first.userInfo.value("kLocalNotificationJumpPage").toInt(), 521);
    service.stop();
    // The bus and the fake service are locals and end before TearDown runs, so the notifier that
    // uses them is taken out here.
    DesktopNotifier::install(nullptr);
}
