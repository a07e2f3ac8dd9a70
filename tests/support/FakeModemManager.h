/*
 * Plays the modem service by answering each D-Bus call according to its object path and method
 * name. A client lists the objects, follows the modem's Sim path to read the operator, then has an
 * SMS created and sent. Create appends to a list and returns a path ending in the entry's index,
 * which Send reads back to find it. The test's thread and the answering thread share that list and
 * the failure switch under one mutex. Setup failures show only in registered(), so check it before
 * relying on the service.
 */
#pragma once

// ModemManager as a machine with a cellular modem runs it, on a bus of the test's own
// (PrivateSessionBus): one modem, a SIM with an operator identifier (or none), and the
// messaging interface, which keeps every SMS it is asked to make and send. It answers from
// a thread of its own, so that the client may ask it with blocking calls from the main
// thread. Header only; link Qt DBus (pavo_platform does).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QUuid>

#include <mutex>
#include <vector>

namespace pavo::test {

using DBusInterfaces = QMap<QString, QVariantMap>;
using DBusManagedObjects = QMap<QDBusObjectPath, DBusInterfaces>;

class FakeModemManager final : public QDBusVirtualObject {
public:
    static constexpr char kRoot[] = "/org/freedesktop/ModemManager1";
    static constexpr char kModem[] = "/org/freedesktop/ModemManager1/Modem/0";
    static constexpr char kSim[] = "/org/freedesktop/ModemManager1/SIM/0";

    // A refused message stays in the list with `sent` false, so a test can tell created from
    // delivered.
    struct Sms {
        QString number, text;
        bool sent = false;
    };

    // `operatorId` "46000"; empty: the modem holds no SIM.
    FakeModemManager(const QString& busAddress, const QString& operatorId)
        : name_(QStringLiteral("fake-modemmanager-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
          operatorId_(operatorId)
    {
        // The nested maps of the GetManagedObjects reply cannot be marshalled until both types are
        // registered.
        qDBusRegisterMetaType<DBusInterfaces>();
        qDBusRegisterMetaType<DBusManagedObjects>();
        // The unique name gives each instance a connection of its own, apart from any the client
        // holds in this process.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name_);
        // Stops at the first failure. The service name is claimed last, so whoever sees it finds
        // the objects in place; SubPath also brings calls for the modem, SIM and SMS paths here.
        registered_ = bus.isConnected() &&
                      bus.registerVirtualObject(QLatin1String(kRoot), this, QDBusConnection::SubPath) &&
                      bus.registerService(QStringLiteral("org.freedesktop.ModemManager1"));
        // Calls are answered in the object's thread (with what registering made of it).
        thread_.start();
        moveToThread(&thread_);
    }
    ~FakeModemManager() override
    {
        QDBusConnection(name_).unregisterObject(QLatin1String(kRoot), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(name_);
        // The thread must have ended before its QThread member is destroyed, as Qt aborts on one
        // still running.
        thread_.quit();
        thread_.wait();
    }

    bool registered() const { return registered_; }
    void setSendFails(bool on)
    {
        std::lock_guard g(lock_);
        sendFails_ = on;
    }
    // Returns a copy, so later calls do not alter what the test holds.
    std::vector<Sms> messages() const
    {
        std::lock_guard g(lock_);
        return sms_;
    }

    QString introspect(const QString&) const override { return QString(); }
    // Holds the lock for the whole call; each branch sends a reply, an error included.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override
    {
        std::lock_guard g(lock_);
        const QString member = m.member();
        if (m.path() == QLatin1String(kRoot) && member == QLatin1String("GetManagedObjects")) {
            // A D-Bus object path cannot be empty, so "/" stands for no SIM.
            QVariantMap modem{{QStringLiteral("Manufacturer"), QStringLiteral("Pavo")},
                              {QStringLiteral("Model"), QStringLiteral("LTE X1")},
                              {QStringLiteral("Sim"), QVariant::fromValue(QDBusObjectPath(
                                                          operatorId_.isEmpty() ? QStringLiteral("/") : QString::fromLatin1(kSim)))}};
            DBusInterfaces interfaces{{QStringLiteral("org.freedesktop.ModemManager1.Modem"), modem},
                                      {QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging"), {}}};
            DBusManagedObjects objects{{QDBusObjectPath(QString::fromLatin1(kModem)), interfaces}};
            return connection.send(m.createReply(QVariant::fromValue(objects)));
        }
        // Whatever property is asked for, the answer is the operator identifier; with no SIM the
        // call falls through to the unknown method error.
        if (m.path() == QLatin1String(kSim) && member == QLatin1String("Get") && !operatorId_.isEmpty())
            return connection.send(m.createReply(QVariant::fromValue(QDBusVariant(operatorId_))));
        if (m.path() == QLatin1String(kModem) && member == QLatin1String("Create") && !m.arguments().isEmpty()) {
            const QVariantMap props = qdbus_cast<QVariantMap>(m.arguments().constFirst());
            sms_.push_back({props.value(QStringLiteral("number")).toString(), props.value(QStringLiteral("text")).toString()});
            // Entries are never removed, so an index stays valid: the first message gets SMS/0,
            // the second SMS/1.
            const QString path = QStringLiteral("/org/freedesktop/ModemManager1/SMS/%1").arg(sms_.size() - 1);
            return connection.send(m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        }
        if (m.path().startsWith(QLatin1String("/org/freedesktop/ModemManager1/SMS/")) && member == QLatin1String("Send")) {
            // For a path ending in SMS/1 the last section is "1", so the second entry is meant.
            const size_t i = m.path().section(QLatin1Char('/'), -1).toULong();
            if (sendFails_ || i >= sms_.size())
                return connection.send(m.createErrorReply(QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Failed"),
                                                          QStringLiteral("the network refused the message")));
            sms_[i].sent = true;
            return connection.send(m.createReply());
        }
        return connection.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
    }

private:
    QString name_;
    QString operatorId_;
    QThread thread_;
    // Written only in the constructor before the thread starts, so it is read without the lock.
    bool registered_ = false;
    mutable std::mutex lock_;
    bool sendFails_ = false;
    std::vector<Sms> sms_;
};

} // namespace pavo::test
