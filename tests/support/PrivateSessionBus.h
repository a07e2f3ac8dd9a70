#pragma once

// A session bus of the test's own (a dbus-daemon it starts and stops) and a desktop
// notification service on it, answered from the test's process: what the client hands to
// the desktop's notifications arrives here, and the test clicks a notification as the
// desktop would. Header only; link Qt DBus (pavo_platform does).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include "support/WaitFor.h"

#include <functional>
#include <vector>

namespace pavo::test {

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when no dbus-daemon could be started (the test skips).
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// org.freedesktop.Notifications as a desktop runs it: keeps what it was asked to show
// and answers each with a new id.
class FakeNotificationService final : public QDBusVirtualObject {
public:
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kPath[] = "/org/freedesktop/Notifications";

    struct Shown {
        uint id;
        QString app, summary, body;
        QStringList actions;
    };
    std::vector<Shown> shown;

    explicit FakeNotificationService(const QString& busAddress)
        : name_(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name_);
        registered_ = bus.isConnected() && bus.registerVirtualObject(QLatin1String(kPath), this) &&
                      bus.registerService(QLatin1String(kService));
    }
    ~FakeNotificationService() override
    {
        QDBusConnection(name_).unregisterObject(QLatin1String(kPath));
        QDBusConnection::disconnectFromBus(name_);
    }

    bool registered() const { return registered_; }

    // The desktop says the subscriber clicked the notification `id`.
    bool click(uint id, const QString& action = QStringLiteral("default"))
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QStringLiteral("ActionInvoked"));
        signal << id << action;
        return QDBusConnection(name_).send(signal);
    }

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantList a = message.arguments();
        if (message.member() == QLatin1String("Notify") && a.size() >= 8) {
            const uint id = uint(shown.size() + 1);
            shown.push_back({id, a[0].toString(), a[3].toString(), a[4].toString(), a[5].toStringList()});
            return connection.send(message.createReply(QVariant::fromValue(id)));
        }
        if (message.member() == QLatin1String("GetCapabilities"))
            return connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
        return false;
    }

private:
    QString name_;
    bool registered_ = false;
};


} // namespace pavo::test
