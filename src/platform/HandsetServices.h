#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

// Handset services that have no desktop counterpart: the status bar's style and network
// indicator, the application badge, the proximity sensor, the idle timer, remote-control
// events (a headset's buttons) and key clicks. The desktop backend does the nearest real
// thing; the recording backend keeps what was asked, for tests.
class HandsetServices {
public:
    enum StatusBarStyle { StatusBarStyleDefault = 0, StatusBarStyleLightContent = 1 };
    enum class RemoteControlEvent { Play, Pause, TogglePlayPause, Stop, NextTrack, PreviousTrack };

    // Posted (through NotificationCenter) when the proximity state changes.
    static constexpr const char* kProximityStateDidChange = "UIDeviceProximityStateDidChangeNotification";
    // The handset's keyboard click, played through the sound player.
    static constexpr int kInputClickSoundId = 1104;

    virtual ~HandsetServices() = default;

    virtual void setStatusBarStyle(int style) = 0;
    virtual int statusBarStyle() const = 0;
    virtual void setNetworkActivityIndicatorVisible(bool visible) = 0;
    virtual bool isNetworkActivityIndicatorVisible() const = 0;

    virtual void setApplicationIconBadgeNumber(int number) = 0;
    virtual int applicationIconBadgeNumber() const = 0;

    virtual void setProximityMonitoringEnabled(bool on) = 0;
    virtual bool isProximityMonitoringEnabled() const = 0;
    // True while something is near the sensor (the handset at the ear).
    virtual bool proximityState() const = 0;

    virtual void setIdleTimerDisabled(bool disabled) = 0;
    virtual bool isIdleTimerDisabled() const = 0;

    virtual void beginReceivingRemoteControlEvents() = 0;
    virtual void endReceivingRemoteControlEvents() = 0;
    virtual bool isReceivingRemoteControlEvents() const = 0;
    // Who gets the remote-control events while they are received.
    void setRemoteControlHandler(std::function<void(RemoteControlEvent)> handler);
    // A remote-control event came in (the window's media keys); dropped unless received.
    void remoteControlReceived(RemoteControlEvent event);

    virtual void playInputClick() = 0;

    static HandsetServices& shared();
    static void install(std::shared_ptr<HandsetServices> services);  // null: the desktop one

private:
    mutable std::mutex handlerMutex_;
    std::function<void(RemoteControlEvent)> handler_;
};

// The desktop: no status bar (the style is only kept), the badge goes to a listener (the
// window shows it in its title), no proximity sensor (never near), the idle timer and
// remote-control switches are kept and logged, key clicks through the sound player.
class DesktopHandsetServices : public HandsetServices {
public:
    void setStatusBarStyle(int style) override;
    int statusBarStyle() const override { return statusBarStyle_; }
    void setNetworkActivityIndicatorVisible(bool visible) override { activity_ = visible; }
    bool isNetworkActivityIndicatorVisible() const override { return activity_; }
    void setApplicationIconBadgeNumber(int number) override;
    int applicationIconBadgeNumber() const override { return badge_; }
    void setProximityMonitoringEnabled(bool on) override;
    bool isProximityMonitoringEnabled() const override { return proximity_; }
    bool proximityState() const override { return false; }
    void setIdleTimerDisabled(bool disabled) override;
    bool isIdleTimerDisabled() const override { return idleDisabled_; }
    void beginReceivingRemoteControlEvents() override { remote_ = true; }
    void endReceivingRemoteControlEvents() override { remote_ = false; }
    bool isReceivingRemoteControlEvents() const override { return remote_; }
    void playInputClick() override;

    // Told of every badge change (the window's title).
    void setBadgeListener(std::function<void(int)> listener);

private:
    int statusBarStyle_ = StatusBarStyleDefault;
    bool activity_ = false;
    int badge_ = 0;
    bool proximity_ = false, idleDisabled_ = false, remote_ = false;
    std::function<void(int)> badgeListener_;
};

// Keeps every request as a line ("badge 3", "proximity on"...) and lets a test move the
// proximity sensor.
class RecordingHandsetServices : public HandsetServices {
public:
    void setStatusBarStyle(int style) override;
    int statusBarStyle() const override { return statusBarStyle_; }
    void setNetworkActivityIndicatorVisible(bool visible) override;
    bool isNetworkActivityIndicatorVisible() const override { return activity_; }
    void setApplicationIconBadgeNumber(int number) override;
    int applicationIconBadgeNumber() const override { return badge_; }
    void setProximityMonitoringEnabled(bool on) override;
    bool isProximityMonitoringEnabled() const override { return proximity_; }
    bool proximityState() const override { return near_; }
    void setIdleTimerDisabled(bool disabled) override;
    bool isIdleTimerDisabled() const override { return idleDisabled_; }
    void beginReceivingRemoteControlEvents() override;
    void endReceivingRemoteControlEvents() override;
    bool isReceivingRemoteControlEvents() const override { return remote_; }
    void playInputClick() override;

    // The sensor sees something near (or not); posts the change while monitoring is on.
    void setNear(bool near);
    QStringList calls;

private:
    int statusBarStyle_ = StatusBarStyleDefault;
    bool activity_ = false;
    int badge_ = 0;
    bool proximity_ = false, near_ = false, idleDisabled_ = false, remote_ = false;
};
