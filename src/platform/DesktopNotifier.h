#pragma once

#include <QString>

#include <functional>
#include <memory>

// Notifications on the desktop, where the handset's system would show a push: the
// freedesktop notification service on the session bus when one answers. A click on a
// notification runs its activation on the main thread.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // False when no service took the notification (the caller shows it in its window).
    virtual bool notify(const QString& title, const QString& body, std::function<void()> activated) = 0;

    // The freedesktop service unless another notifier was installed.
    static DesktopNotifier& shared();
    static void install(std::shared_ptr<DesktopNotifier> notifier);  // null: the freedesktop one
};

// org.freedesktop.Notifications on the session bus (or the bus named by `busAddress`).
class FreedesktopNotifier final : public DesktopNotifier {
public:
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kPath[] = "/org/freedesktop/Notifications";

    explicit FreedesktopNotifier(const QString& busAddress = QString(), const QString& appName = QStringLiteral("Pavo"));
    ~FreedesktopNotifier() override;
    bool notify(const QString& title, const QString& body, std::function<void()> activated) override;

    // Called by the bus: a notification's action was invoked, or it closed.
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
