#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <memory>
#include <vector>

// A notification the client schedules for itself: when it fires, how it repeats, what it
// shows and what it carries back to the client when the subscriber opens it.
struct LocalNotification {
    enum class Repeat { None, Day };

    QDateTime fireDate;
    // The zone whose wall clock a repeating notification keeps (08:30 stays 08:30 across
    // a change of summer time); invalid: the clock's zone.
    QTimeZone timeZone;
    Repeat repeatInterval = Repeat::None;
    QString alertBody;
    int applicationIconBadgeNumber = 0;
    QString soundName;
    QVariantMap userInfo;
    // Given by the service when the notification is scheduled; names it for cancelling.
    QString identifier;

    // The first time it fires strictly after `after`; invalid when it fires no more.
    QDateTime nextFireDate(const QDateTime& after) const;
};

// Who hears of the client's notifications: the application object.
class LocalNotificationReceiver {
public:
    virtual ~LocalNotificationReceiver() = default;
    // True while the client is in front: a notification that falls due then is handed over
    // without being shown, as a handset does.
    virtual bool isInForeground() const = 0;
    // A notification fell due while the client was in front (`opened` false), or the
    // subscriber opened one that was shown (`opened` true).
    virtual void didReceiveLocalNotification(const LocalNotification& notification, bool opened) = 0;
};

// The handset's local notifications: list, schedule and cancel. Main thread only.
class LocalNotificationService {
public:
    static constexpr char kDefaultSoundName[] = "UILocalNotificationDefaultSoundName";

    virtual ~LocalNotificationService() = default;

    virtual QList<LocalNotification> scheduledLocalNotifications() = 0;
    // Keeps the notification (with a new identifier); false when it cannot be kept (a user
    // information that is no property list, no fire date, a schedule that cannot be written).
    virtual bool scheduleLocalNotification(const LocalNotification& notification) = 0;
    // By identifier; an unknown one does nothing.
    virtual void cancelLocalNotification(const LocalNotification& notification) = 0;
    virtual void cancelAllLocalNotifications() = 0;

    // From now on notifications fall due and reach `receiver` (not owned; stop() before it
    // goes); `title` heads the ones that are shown. Until then the schedule is only kept.
    virtual void start(LocalNotificationReceiver* receiver, const QString& title) = 0;
    virtual void stop() = 0;

    static LocalNotificationService& shared();
    // Installs the process-wide service; null restores the desktop one.
    static void install(std::shared_ptr<LocalNotificationService> service);
};

// The desktop: the schedule is kept in a property-list file (so it survives the client)
// and armed on the scheduler while the client runs; what falls due while the client is not
// in front goes to the desktop's notification service (DesktopNotifier), whose click comes
// back as `opened`. What fell due while the client was closed is not shown late: at
// start a daily notification waits for its next time, a one-time one that passed is
// dropped.
class DesktopLocalNotifications final : public LocalNotificationService {
public:
    static constexpr char kScheduleFileName[] = "LocalNotifications.plist";
    // Timers never wait longer than this before the clock is read again, so that a change
    // of the wall clock (summer time, a corrected clock) delays nothing by much.
    static constexpr qint64 kLongestWaitMs = 15 * 60 * 1000;

    // `scheduleFile` empty: kScheduleFileName in the client's data folder.
    explicit DesktopLocalNotifications(QString scheduleFile = QString());
    ~DesktopLocalNotifications() override;

    QList<LocalNotification> scheduledLocalNotifications() override;
    bool scheduleLocalNotification(const LocalNotification& notification) override;
    void cancelLocalNotification(const LocalNotification& notification) override;
    void cancelAllLocalNotifications() override;
    void start(LocalNotificationReceiver* receiver, const QString& title) override;
    void stop() override;

    QString scheduleFile() const { return path_; }
    // When the next notification falls due (invalid: none, or not started).
    QDateTime nextFireDate() const;

private:
    struct Entry;
    void load();
    bool save();
    void arm();
    void fire();
    void deliver(const LocalNotification& notification);

    QString path_;
    bool loaded_ = false;
    bool started_ = false;
    QString readOnlyBecause_;  // an unreadable file that could not be moved aside
    QVariantMap otherEntries_;  // what else the file holds: kept on every write
    std::vector<std::unique_ptr<Entry>> entries_;
    LocalNotificationReceiver* receiver_ = nullptr;
    QString title_;
    quint64 timer_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
