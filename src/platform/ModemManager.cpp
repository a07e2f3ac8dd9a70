/*
 * Talks to ModemManager over D-Bus to find a modem, read its SIM's operator code and send text
 * messages. Lookups block: modem() fetches the whole object tree in one call, then asks once more
 * for each SIM it looks at, and both sim() and sendSms() begin with it. The sending itself is
 * asynchronous and has two steps, making a message object on the modem and then telling that
 * object to send. No lookup is cached, so a modem plugged in or removed shows at the next call.
 */
#include "platform/ModemManager.h"

#include "platform/Installed.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QObject>

Q_LOGGING_CATEGORY(lcModem, "pavo.modem")

namespace {

constexpr char kObjectManager[] = "org.freedesktop.DBus.ObjectManager";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kModemInterface[] = "org.freedesktop.ModemManager1.Modem";
constexpr char kMessagingInterface[] = "org.freedesktop.ModemManager1.Modem.Messaging";
constexpr char kSimInterface[] = "org.freedesktop.ModemManager1.Sim";
constexpr char kSmsInterface[] = "org.freedesktop.ModemManager1.Sms";

Installed<ModemManager>& installedModems()
{
    static Installed<ModemManager> modems([] { return std::make_shared<ModemManager>(); });
    return modems;
}

// A value that is neither a path nor text gives an empty string, which modem() takes as no SIM.
QString objectPathOf(const QVariant& v)
{
    if (v.canConvert<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

// The interfaces of each object of a GetManagedObjects answer (a{oa{sa{sv}}}), by path.
QMap<QString, QMap<QString, QVariantMap>> managedObjects(const QDBusMessage& reply)
{
    QMap<QString, QMap<QString, QVariantMap>> objects;
    // An error or a timeout ends up as an empty map, so callers see it as a bus without modems.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return objects;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return objects;
    // Must stay const: the const overloads of beginMapEntry() and endMapEntry() read, the others
    // write.
    const QDBusArgument arg = first.value<QDBusArgument>();
    // The reading below relies on exactly this shape, so any other signature is turned away before
    // the first element is taken.
    if (arg.currentSignature() != QLatin1String("a{oa{sa{sv}}}"))
        return objects;
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        // The argument is a cursor: each entry has to be opened, read key first, and closed before
        // atEnd() can tell whether another follows.
        arg.beginMapEntry();
        arg >> path >> interfaces;
        arg.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    arg.endMap();
    return objects;
}

} // namespace

struct ModemManager::Impl {
    QString connectionName;
    QObject context;  // the replies of sends arrive on its thread, and die with it

    // A name that was never registered gives a connection that is not connected, which modem()
    // checks before it calls anything.
    QDBusConnection bus() const
    {
        return connectionName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(connectionName);
    }

    // Holds up the calling thread until the answer or the timeout. A failure comes back as an
    // error message rather than a reply, so callers check the type before they read the arguments.
    QDBusMessage call(const QString& path, const char* interface, const char* member, const QVariantList& args) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(interface),
                                                        QLatin1String(member));
        m.setArguments(args);
        return bus().call(m, QDBus::Block, kQueryTimeoutMs);
    }
};

ModemManager::ModemManager(QString connectionName) : d(std::make_unique<Impl>())
{
    d->connectionName = std::move(connectionName);
}

// Defined here because destroying `d` needs the complete Impl.
ModemManager::~ModemManager() = default;

ModemManager& ModemManager::shared() { return installedModems().get(); }

void ModemManager::install(std::shared_ptr<ModemManager> modems) { installedModems().install(std::move(modems)); }

// The code is a three-digit country part followed by a network part of two or three digits:
// "26201" gives "262" and "01", "310260" gives "310" and "260". Both stay text, since leading
// zeros count. The digits are compared by hand because QChar::isDigit() would also accept those of
// other scripts.
std::optional<SimInfo> ModemManager::simOfOperatorIdentifier(const QString& identifier)
{
    if (identifier.size() < 5 || identifier.size() > 6)
        return std::nullopt;
    for (const QChar c : identifier)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return SimInfo{identifier.left(3), identifier.mid(3)};
}

// Prefers the first modem whose SIM gives a valid operator code, and falls back to the first modem
// of all. With one lacking a SIM at ".../Modem/0" and one having it at ".../Modem/1", the second
// is returned. The map is sorted by path as text, so ".../10" comes before ".../2".
std::optional<ModemManager::Modem> ModemManager::modem() const
{
    if (!d->bus().isConnected())
        return std::nullopt;
    const auto objects = managedObjects(d->call(QLatin1String(kPath), kObjectManager, "GetManagedObjects", {}));
    std::optional<Modem> first;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto modemIt = it.value().constFind(QLatin1String(kModemInterface));
        if (modemIt == it.value().cend())
            continue;
        Modem m;
        m.path = it.key();
        // Trimming removes the joining space when either part is missing; with both missing the
        // name is empty.
        m.name = (modemIt->value(QStringLiteral("Manufacturer")).toString() + QLatin1Char(' ') +
                  modemIt->value(QStringLiteral("Model")).toString())
                     .trimmed();
        m.canMessage = it.value().contains(QLatin1String(kMessagingInterface));
        m.simPath = objectPathOf(modemIt->value(QStringLiteral("Sim")));
        // "/" is how a D-Bus property says that there is no object, so there is nothing to ask.
        if (!m.simPath.isEmpty() && m.simPath != QLatin1String("/")) {
            const QDBusMessage reply =
                d->call(m.simPath, kProperties, "Get", {QLatin1String(kSimInterface), QStringLiteral("OperatorIdentifier")});
            // Get wraps its answer in a variant, which has to be opened first. A malformed code
            // leaves `sim` unset, and the search goes on to the next modem.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                m.sim = simOfOperatorIdentifier(reply.arguments().constFirst().value<QDBusVariant>().variant().toString());
        }
        if (m.sim)
            return m;
        if (!first)
            first = m;
    }
    return first;
}

std::optional<SimInfo> ModemManager::sim() const
{
    const auto m = modem();
    return m ? m->sim : std::nullopt;
}

// Call it on the thread this object was made on, with an event loop running: the watchers become
// children of `context`. Without a usable modem `done` runs before this returns, otherwise later
// from the event loop. If the ModemManager is destroyed in between, `done` is not called.
void ModemManager::sendSms(const QString& number, const QString& text,
                           std::function<void(bool sent, const QString& error)> done)
{
    const auto m = modem();
    if (!m || !m->canMessage) {
        done(false, QStringLiteral("no modem that sends messages"));
        return;
    }
    QDBusMessage create = QDBusMessage::createMethodCall(QLatin1String(kService), m->path,
                                                         QLatin1String(kMessagingInterface), QStringLiteral("Create"));
    create << QVariantMap{{QStringLiteral("number"), number}, {QStringLiteral("text"), text}};
    QDBusConnection bus = d->bus();
    auto* created = new QDBusPendingCallWatcher(bus.asyncCall(create, kQueryTimeoutMs), &d->context);
    QObject* context = &d->context;
    // The lambda takes its own copies of `bus` and `done`, as this function has returned by the
    // time the answer comes.
    QObject::connect(created, &QDBusPendingCallWatcher::finished, context,
                     [created, done, bus, context](QDBusPendingCallWatcher*) mutable {
                         // Deletion is put off to the event loop, since the watcher is still
                         // emitting the signal and is read on the next line.
                         created->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *created;
                         if (reply.isError()) {
                             qCWarning(lcModem).noquote() << "the modem made no message:" << reply.error().message();
                             done(false, reply.error().message());
                             return;
                         }
                         // Create only stores the message and answers with its path; Send is
                         // called on that new object, with a timeout of its own.
                         const QDBusMessage send = QDBusMessage::createMethodCall(
                             QLatin1String(kService), reply.value().path(), QLatin1String(kSmsInterface),
                             QStringLiteral("Send"));
                         auto* sent = new QDBusPendingCallWatcher(bus.asyncCall(send, kSendTimeoutMs), context);
                         QObject::connect(sent, &QDBusPendingCallWatcher::finished, context,
                                          [sent, done](QDBusPendingCallWatcher*) {
                                              sent->deleteLater();
                                              const QDBusPendingReply<> result = *sent;
                                              if (result.isError()) {
                                                  qCWarning(lcModem).noquote()
                                                      << "the modem did not send the message:" << result.error().message();
                                                  done(false, result.error().message());
                                                  return;
                                              }
                                              // Send returns no value, so the absence of an error
                                              // is all that counts as sent.
                                              done(true, QString());
                                          });
                     });
}
