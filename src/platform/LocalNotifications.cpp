/*
 * Keeps a list of scheduled notifications in a file and delivers each when it falls due. The list
 * is read on first use and written back whole after a change. One timer serves the whole list: it
 * is set for the earliest due date, and its firing collects what is due, works out the next dates,
 * sets the timer again and then delivers. Notifications can be scheduled and cancelled before
 * start(), but no timer runs until then.
 */
#include "platform/LocalNotifications.h"

#include "platform/Clock.h"
#include "platform/DesktopNotifier.h"
#include "platform/DictionaryFile.h"
#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLocalNotify, "pavo.localnotify")

namespace {

Installed<LocalNotificationService>& installedNotifications()
{
    static Installed<LocalNotificationService> service([] { return std::make_shared<DesktopLocalNotifications>(); });
    return service;
}

// The schedule file: the list under one key, each notification a dictionary.
constexpr char kScheduledKey[] = "Scheduled";
constexpr char kIdentifier[] = "identifier";
constexpr char kFireDate[] = "fireDate";
constexpr char kTimeZone[] = "timeZone";
constexpr char kRepeat[] = "repeatInterval";
constexpr char kRepeatDay[] = "day";
constexpr char kAlertBody[] = "alertBody";
constexpr char kBadge[] = "applicationIconBadgeNumber";
constexpr char kSound[] = "soundName";
constexpr char kUserInfo[] = "userInfo";

// The fire date is stored in UTC, so the zone must travel with it for a daily repeat to find its
// local time again: 09:00 at two hours ahead of UTC is written as 07:00.
QVariantMap notificationDictionary(const LocalNotification& n)
{
    QVariantMap d{{kIdentifier, n.identifier},
                  {kFireDate, n.fireDate.toUTC()},
                  {kRepeat, n.repeatInterval == LocalNotification::Repeat::Day ? QString(kRepeatDay) : QString("")},
                  {kAlertBody, n.alertBody.isNull() ? QString("") : n.alertBody},
                  {kBadge, qint64(n.applicationIconBadgeNumber)},
                  {kSound, n.soundName.isNull() ? QString("") : n.soundName},
                  {kUserInfo, n.userInfo}};
    // A missing key reads back as an invalid zone, for which nextFireDate() uses the clock's zone.
    if (n.timeZone.isValid())
        d.insert(kTimeZone, QString::fromLatin1(n.timeZone.id()));
    return d;
}

bool fromDictionary(const QVariant& value, LocalNotification* n)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap d = value.toMap();
    const QVariant fire = d.value(kFireDate);
    // The fire date is the one field an entry cannot do without; the others fall back to defaults.
    if (fire.typeId() != QMetaType::QDateTime || !fire.toDateTime().isValid())
        return false;
    n->identifier = d.value(kIdentifier).toString();
    n->fireDate = fire.toDateTime();
    const QByteArray zone = d.value(kTimeZone).toString().toLatin1();
    n->timeZone = zone.isEmpty() ? QTimeZone() : QTimeZone(zone);
    n->repeatInterval = d.value(kRepeat).toString() == QLatin1String(kRepeatDay) ? LocalNotification::Repeat::Day
                                                                                : LocalNotification::Repeat::None;
    n->alertBody = d.value(kAlertBody).toString();
    n->applicationIconBadgeNumber = d.value(kBadge).toInt();
    n->soundName = d.value(kSound).toString();
    n->userInfo = d.value(kUserInfo).toMap();
    // Cancelling goes by identifier, so entries without one would all be cancelled together.
    if (n->identifier.isEmpty())
        n->identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return true;
}

} // namespace

// Returns the first due date strictly later than `after`, or an invalid one when none is left.
// Being strict matters to fire(), which passes the present moment: a daily notification due
// exactly now moves on to another day and is not delivered twice.
QDateTime LocalNotification::nextFireDate(const QDateTime& after) const
{
    if (!fireDate.isValid())
        return {};
    if (fireDate > after)
        return fireDate;
    if (repeatInterval == Repeat::None)
        return {};
    // Daily: the same wall-clock time of day, on the first day it still lies ahead.
    const QTimeZone zone = timeZone.isValid() ? timeZone : Clock::shared().timeZone();
    const QTime at = fireDate.toTimeZone(zone).time();
    QDate day = after.toTimeZone(zone).date();
    // Tries the current day in the zone and the two after it. For 09:00 daily, asked at 10:00 on
    // the 5th, the 5th is already past and the 6th is returned. The third try covers a day on
    // which that time gives no valid date.
    for (int i = 0; i < 3; ++i, day = day.addDays(1)) {
        const QDateTime candidate(day, at, zone);
        if (candidate.isValid() && candidate > after)
            return candidate;
    }
    return {};
}

LocalNotificationService& LocalNotificationService::shared() { return installedNotifications().get(); }

void LocalNotificationService::install(std::shared_ptr<LocalNotificationService> service)
{
    installedNotifications().install(std::move(service));
}

// ---- the desktop ----

struct DesktopLocalNotifications::Entry {
    LocalNotification notification;
    QDateTime next;  // when it falls due next (armed only)
};

DesktopLocalNotifications::DesktopLocalNotifications(QString scheduleFile) : path_(std::move(scheduleFile))
{
    if (path_.isEmpty())
        path_ = Paths::dataDir() + QLatin1Char('/') + QLatin1String(kScheduleFileName);
}

DesktopLocalNotifications::~DesktopLocalNotifications() { stop(); }

void DesktopLocalNotifications::load()
{
    if (loaded_)
        return;
    // Set before the file is read, so a file that cannot be used is not tried again on every call.
    loaded_ = true;
    DictionaryFile::Opened opened = DictionaryFile::open(path_);
    if (!opened.setAsideTo.isEmpty())
        qCWarning(lcLocalNotify) << "the notification schedule was unreadable, moved to" << opened.setAsideTo;
    // A refusal is kept for save(), which then leaves the file as it is.
    readOnlyBecause_ = opened.refusal;
    if (!readOnlyBecause_.isEmpty())
        qCWarning(lcLocalNotify).noquote() << readOnlyBecause_;
    otherEntries_ = opened.values;
    // Taking the list out leaves the file's other keys behind, and save() writes them back
    // unchanged.
    const QVariantList list = otherEntries_.take(kScheduledKey).toList();
    for (const QVariant& v : list) {
        auto e = std::make_unique<Entry>();
        if (fromDictionary(v, &e->notification))
            entries_.push_back(std::move(e));
        else
            qCWarning(lcLocalNotify) << "a scheduled notification without a fire date is dropped";
    }
}

bool DesktopLocalNotifications::save()
{
    if (!readOnlyBecause_.isEmpty()) {
        qCWarning(lcLocalNotify).noquote() << "the notification schedule is not written:" << readOnlyBecause_;
        return false;
    }
    QVariantList list;
    for (const auto& e : entries_)
        list << notificationDictionary(e->notification);
    QVariantMap all = otherEntries_;
    all.insert(kScheduledKey, list);
    QFileInfo info(path_);
    Paths::ensurePrivateDir(info.absolutePath());
    QString error;
    if (DictionaryFile::write(path_, all, &error))
        return true;
    qCWarning(lcLocalNotify).noquote() << "the notification schedule was not written:" << error;
    return false;
}

QList<LocalNotification> DesktopLocalNotifications::scheduledLocalNotifications()
{
    load();
    QList<LocalNotification> out;
    for (const auto& e : entries_)
        out << e->notification;
    return out;
}

bool DesktopLocalNotifications::scheduleLocalNotification(const LocalNotification& notification)
{
    load();
    QString why;
    if (!notification.fireDate.isValid()) {
        qCWarning(lcLocalNotify) << "a notification without a fire date is not scheduled";
        return false;
    }
    // Checked before the entry joins the list, because save() writes all entries as one property
    // list.
    if (!PropertyList::isPropertyListValue(notification.userInfo, &why)) {
        qCWarning(lcLocalNotify).noquote() << "a notification's user information is no property list:" << why;
        return false;
    }
    auto e = std::make_unique<Entry>();
    e->notification = notification;
    // The copy gets a fresh identifier whatever the caller set, and it is not handed back. To
    // cancel, a caller needs the notification as listed by scheduledLocalNotifications().
    e->notification.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e->next = notification.nextFireDate(Clock::shared().now());
    entries_.push_back(std::move(e));
    // An entry that could not be stored is taken out again, so that a failure leaves the list as
    // it was. It is still the last one, so pop_back() removes the right entry.
    if (!save()) {
        entries_.pop_back();
        return false;
    }
    arm();
    return true;
}

void DesktopLocalNotifications::cancelLocalNotification(const LocalNotification& notification)
{
    load();
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
        return e->notification.identifier == notification.identifier;
    });
    if (entries_.size() == before)
        return;
    save();
    arm();
}

void DesktopLocalNotifications::cancelAllLocalNotifications()
{
    load();
    if (entries_.empty())
        return;
    entries_.clear();
    save();
    arm();
}

void DesktopLocalNotifications::start(LocalNotificationReceiver* receiver, const QString& title)
{
    load();
    receiver_ = receiver;
    title_ = title;
    // A second call while running only changes the receiver and title and sets the timer again;
    // due dates are left alone.
    if (!started_) {
        started_ = true;
        // What fell due while the client was closed is not shown late.
        const QDateTime now = Clock::shared().now();
        const auto before = entries_.size();
        // Entries read from the file have no due date until this point. A single notification
        // whose date has passed gets none and is removed below, while a daily one moves to its
        // next occurrence.
        for (auto& e : entries_)
            e->next = e->notification.nextFireDate(now);
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->next.isValid(); });
        if (entries_.size() != before)
            save();
    }
    arm();
}

void DesktopLocalNotifications::stop()
{
    // With this cleared, nextFireDate() returns nothing and arm() sets no timer. The entries stay,
    // and the next start() works out their due dates afresh.
    started_ = false;
    receiver_ = nullptr;
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
}

QDateTime DesktopLocalNotifications::nextFireDate() const
{
    if (!started_)
        return {};
    QDateTime first;
    for (const auto& e : entries_)
        if (e->next.isValid() && (!first.isValid() || e->next < first))
            first = e->next;
    return first;
}

// Called after each change to the list. The old timer is cancelled first, so at most one is
// pending; a timer id of 0 means none.
void DesktopLocalNotifications::arm()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
    const QDateTime next = nextFireDate();
    if (!next.isValid())
        return;
    // A date that has just passed gives a negative wait, raised to 0 so that it fires at once. A
    // date beyond the longest wait is reached in stages: the timer fires with nothing due, and
    // fire() calls arm() again.
    const qint64 wait = std::clamp<qint64>(Clock::shared().now().msecsTo(next), 0, kLongestWaitMs);
    std::weak_ptr<int> alive = life_;
    timer_ = Scheduler::shared().after(wait, [this, alive] {
        if (!alive.lock())
            return;
        // This timer has already run, so its id is forgotten before arm() could try to cancel it.
        timer_ = 0;
        fire();
    });
}

void DesktopLocalNotifications::fire()
{
    const QDateTime now = Clock::shared().now();
    std::vector<LocalNotification> due;
    bool dropped = false;
    for (auto& e : entries_) {
        if (!e->next.isValid() || e->next > now)
            continue;
        // Copied, because the receiver may schedule or cancel during delivery and so change the
        // list.
        due.push_back(e->notification);
        e->next = e->notification.nextFireDate(now);
        dropped = dropped || !e->next.isValid();
    }
    // The file holds no due dates, so a daily notification moving on needs no write; only a
    // removal does.
    if (dropped) {
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->next.isValid(); });
        save();
    }
    // Set before delivery, so that whatever a receiver changes works on a list and timer already
    // up to date.
    arm();
    for (const LocalNotification& n : due)
        deliver(n);
}

void DesktopLocalNotifications::deliver(const LocalNotification& notification)
{
    // In the foreground the receiver is told directly, with false. Otherwise a desktop
    // notification is shown, and the receiver hears of it, with true, only through the callback.
    if (receiver_ && receiver_->isInForeground()) {
        receiver_->didReceiveLocalNotification(notification, false);
        return;
    }
    // The callback may come much later, so it checks that this object still exists and that stop()
    // has not cleared the receiver.
    std::weak_ptr<int> alive = life_;
    const bool shown = DesktopNotifier::shared().notify(title_, notification.alertBody, [this, alive, notification] {
        if (alive.lock() && receiver_)
            receiver_->didReceiveLocalNotification(notification, true);
    });
    if (!shown)
        qCInfo(lcLocalNotify) << "no notification service: a notification that fell due is not shown";
}
