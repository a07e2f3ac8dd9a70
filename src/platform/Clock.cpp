/*
 * Supplies the process-wide clock, a SystemClock unless another was installed, and implements the
 * real and the hand-driven kind. ManualClock keeps wall time and monotonic time as two counts
 * under one mutex, so a test can move them while other threads read. advance() moves both,
 * setNow() only the first, and reboot() resets only the second.
 */
#include "platform/Clock.h"

#include "platform/Installed.h"

#include <QFile>

#include <chrono>

namespace {
Installed<Clock>& installedClock()
{
    static Installed<Clock> clock([] { return std::make_shared<SystemClock>(); });
    return clock;
}
} // namespace

Clock& Clock::shared()
{
    return installedClock().get();
}

void Clock::install(std::shared_ptr<Clock> clock)
{
    installedClock().install(std::move(clock));
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }
QTimeZone SystemClock::timeZone() const { return QTimeZone::systemTimeZone(); }
qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString SystemClock::monotonicEpoch() const
{
    // steady_clock counts from the boot; the kernel names each boot.
    static const QString id = [] {
        // Read once per process, since the id cannot change while it runs; a failed read stays an
        // empty name.
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
    }();
    return id;
}

// Only the instant of the start is kept, not its zone: 12:00 UTC with a zone of UTC+8 reads back
// as 20:00.
ManualClock::ManualClock(QDateTime start, QTimeZone zone) : wallMs_(start.toMSecsSinceEpoch()), zone_(std::move(zone)) {}

QDateTime ManualClock::now() const
{
    std::lock_guard lk(mutex_);
    return QDateTime::fromMSecsSinceEpoch(wallMs_, zone_);
}

QTimeZone ManualClock::timeZone() const
{
    std::lock_guard lk(mutex_);
    return zone_;
}

qint64 ManualClock::monotonicMs() const
{
    std::lock_guard lk(mutex_);
    return monoMs_;
}

QString ManualClock::monotonicEpoch() const
{
    std::lock_guard lk(mutex_);
    return QStringLiteral("manual-boot-%1").arg(boots_);
}

void ManualClock::reboot()
{
    std::lock_guard lk(mutex_);
    // The wall time stays. The first reboot turns manual-boot-1 into manual-boot-2, which marks
    // older readings as not comparable.
    monoMs_ = 0;
    ++boots_;
}

void ManualClock::advance(qint64 ms)
{
    std::lock_guard lk(mutex_);
    wallMs_ += ms;
    monoMs_ += ms;
}

void ManualClock::setNow(const QDateTime& t)
{
    std::lock_guard lk(mutex_);
    wallMs_ = t.toMSecsSinceEpoch();
}

void ManualClock::setTimeZone(const QTimeZone& zone)
{
    std::lock_guard lk(mutex_);
    zone_ = zone;
}
