#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <memory>
#include <mutex>

// Wall-clock time and the handset's time zone. Code that shows or compares dates reads
// them here, so that tests can fix both.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;          // in timeZone()
    virtual QTimeZone timeZone() const = 0;
    virtual qint64 monotonicMs() const = 0;      // never goes back
    // Names the span over which monotonicMs() counts (one boot of the machine): a reading
    // kept in a file compares with a later one only under the same name.
    virtual QString monotonicEpoch() const = 0;

    static Clock& shared();
    static void install(std::shared_ptr<Clock> clock);  // null restores the system clock
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QTimeZone timeZone() const override;
    qint64 monotonicMs() const override;
    QString monotonicEpoch() const override;  // the kernel's boot id
};

// A clock that moves only when told; its monotonic time starts at 0.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()),
                         QTimeZone zone = QTimeZone::utc());
    QDateTime now() const override;
    QTimeZone timeZone() const override;
    qint64 monotonicMs() const override;
    QString monotonicEpoch() const override;

    void advance(qint64 ms);
    // Moves the wall clock alone, as a person setting the time does.
    void setNow(const QDateTime& t);
    // A new boot: the monotonic time starts again at 0 under a new epoch.
    void reboot();
    void setTimeZone(const QTimeZone& zone);

private:
    mutable std::mutex mutex_;
    qint64 wallMs_;
    qint64 monoMs_ = 0;
    int boots_ = 1;
    QTimeZone zone_;
};
