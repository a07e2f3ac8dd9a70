/*
 * Holds the process-wide handset backend and implements its desktop and recording variants.
 * Callers reach the backend through shared(), which creates the desktop one when none is
 * installed. Remote-control events pass through the base class, which asks the backend whether
 * they are wanted and then calls the handler. One mutex guards the installed backend and another
 * the handler; the backends' own fields have no lock.
 */
#include "platform/HandsetServices.h"

#include "platform/NotificationCenter.h"
#include "platform/SoundPlayer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHandset, "pavo.handset")

namespace {
std::mutex& servicesMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<HandsetServices>& installedServices()
{
    static std::shared_ptr<HandsetServices> s;
    return s;
}
} // namespace

HandsetServices& HandsetServices::shared()
{
    // The lock covers the lookup, not the use of the result: the reference is good only while
    // something still owns that backend, so fetch it anew after install().
    std::lock_guard lk(servicesMutex());
    auto& s = installedServices();
    if (!s)
        s = std::make_shared<DesktopHandsetServices>();
    return *s;
}

void HandsetServices::install(std::shared_ptr<HandsetServices> services)
{
    std::lock_guard lk(servicesMutex());
    // Null only empties the slot; the next shared() call fills it with a new desktop backend.
    installedServices() = std::move(services);
}

void HandsetServices::setRemoteControlHandler(std::function<void(RemoteControlEvent)> handler)
{
    std::lock_guard lk(handlerMutex_);
    handler_ = std::move(handler);
}

void HandsetServices::remoteControlReceived(RemoteControlEvent event)
{
    if (!isReceivingRemoteControlEvents())
        return;
    std::function<void(RemoteControlEvent)> h;
    {
        // Copied under the lock and called outside it, so a handler may replace itself through
        // setRemoteControlHandler() without deadlock.
        std::lock_guard lk(handlerMutex_);
        h = handler_;
    }
    if (h)
        h(event);
}

// ---- Desktop ----

void DesktopHandsetServices::setStatusBarStyle(int style) { statusBarStyle_ = style; }

void DesktopHandsetServices::setApplicationIconBadgeNumber(int number)
{
    // Negative numbers count as no badge: -3 is kept and announced as 0.
    badge_ = std::max(0, number);
    if (badgeListener_)
        badgeListener_(badge_);
}

void DesktopHandsetServices::setBadgeListener(std::function<void(int)> listener)
{
    badgeListener_ = std::move(listener);
    // A new listener hears the current badge at once, so one set before it was attached is not
    // missed.
    if (badgeListener_)
        badgeListener_(badge_);
}

void DesktopHandsetServices::setProximityMonitoringEnabled(bool on)
{
    // No sensor here: the screen never turns off at the ear.
    proximity_ = on;
    qCDebug(lcHandset) << "proximity monitoring" << on;
}

void DesktopHandsetServices::setIdleTimerDisabled(bool disabled)
{
    idleDisabled_ = disabled;
    qCDebug(lcHandset) << "idle timer disabled" << disabled;
}

void DesktopHandsetServices::playInputClick() { SoundPlayer::shared().playSystemSound(kInputClickSoundId); }

// ---- Recording ----

void RecordingHandsetServices::setStatusBarStyle(int style)
{
    statusBarStyle_ = style;
    calls.append(QStringLiteral("statusBarStyle %1").arg(style));
}

void RecordingHandsetServices::setNetworkActivityIndicatorVisible(bool visible)
{
    activity_ = visible;
    calls.append(visible ? "networkActivity on" : "networkActivity off");
}

void RecordingHandsetServices::setApplicationIconBadgeNumber(int number)
{
    badge_ = std::max(0, number);
    // Records the number after clamping, so a request for -2 reads "badge 0".
    calls.append(QStringLiteral("badge %1").arg(badge_));
}

void RecordingHandsetServices::setProximityMonitoringEnabled(bool on)
{
    proximity_ = on;
    calls.append(on ? "proximity on" : "proximity off");
}

void RecordingHandsetServices::setIdleTimerDisabled(bool disabled)
{
    idleDisabled_ = disabled;
    // The line names the timer's state, not the argument: disabled = true gives "idleTimer off".
    calls.append(disabled ? "idleTimer off" : "idleTimer on");
}

void RecordingHandsetServices::beginReceivingRemoteControlEvents()
{
    remote_ = true;
    calls.append("remoteControl begin");
}

void RecordingHandsetServices::endReceivingRemoteControlEvents()
{
    remote_ = false;
    calls.append("remoteControl end");
}

void RecordingHandsetServices::playInputClick() { calls.append("inputClick"); }

void RecordingHandsetServices::setNear(bool near)
{
    if (near_ == near)
        return;
    // Stored before the post, so observers that read proximityState() see the new value. With
    // monitoring off the state still changes silently, and switching monitoring on later does not
    // announce it.
    near_ = near;
    if (proximity_)
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kProximityStateDidChange));
}
