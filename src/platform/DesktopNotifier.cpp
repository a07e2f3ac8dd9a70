/*
 * Shows notifications through the freedesktop service on D-Bus and runs a callback when one is
 * clicked. notify() sends the request without waiting; the service's reply brings an id, under
 * which the callback is kept. The service's later signals carry that id through SignalSink back to
 * the notifier, which either hands the callback to the main thread or drops it. The notifier in
 * use is a shared one, created on first need and replaceable.
 */
#include "platform/DesktopNotifier.h"

#include "platform/Scheduler.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QUuid>
#include <QVariantMap>

#include <mutex>

Q_LOGGING_CATEGORY(lcNotify, "pavo.notify")

namespace {

std::mutex gLock;
// Guarded by gLock. Null means that the next shared() call creates the freedesktop notifier.
std::shared_ptr<DesktopNotifier> gInstalled;

// Receives the service's signals for one notifier.
class SignalSink : public QObject {
    Q_OBJECT
public:
    explicit SignalSink(FreedesktopNotifier* owner) : owner_(owner) {}
public slots:
    void onActionInvoked(uint id, const QString& key) { owner_->actionInvoked(id, key); }
    void onClosed(uint id, uint reason) { owner_->notificationClosed(id, reason); }

private:
    FreedesktopNotifier* owner_;
};

// A notification leaves only its title and text to the service; nothing else of a push.
constexpr int kTimeoutMs = -1;  // the service's own
constexpr char kDefaultAction[] = "default";

} // namespace

DesktopNotifier& DesktopNotifier::shared()
{
    std::lock_guard g(gLock);
    if (!gInstalled)
        gInstalled = std::make_shared<FreedesktopNotifier>();
    return *gInstalled;
}

void DesktopNotifier::install(std::shared_ptr<DesktopNotifier> notifier)
{
    std::lock_guard g(gLock);
    // This gives up the former notifier, so a reference taken earlier from shared() lasts only
    // while someone else still owns that object.
    gInstalled = std::move(notifier);
}

struct FreedesktopNotifier::Impl {
    QString name;  // the connection's name (a private bus) or empty for the session bus
    QString appName;
    std::unique_ptr<SignalSink> sink;
    // Callbacks by notification id, from the service's reply until the click or the close. There
    // is no lock: the reply handler and both slots run on the sink's thread.
    QHash<uint, std::function<void()>> pending;
    bool subscribed = false;

    QDBusConnection bus() const { return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name); }
};

FreedesktopNotifier::FreedesktopNotifier(const QString& busAddress, const QString& appName) : d(std::make_unique<Impl>())
{
    d->appName = appName;
    if (!busAddress.isEmpty()) {
        // Qt finds connections by name across the process, so a random part keeps two notifiers on
        // private buses apart. If connecting fails, notify() finds the bus not connected and
        // returns false.
        d->name = QStringLiteral("pavo-notify-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(busAddress, d->name);
    }
    d->sink = std::make_unique<SignalSink>(this);
}

FreedesktopNotifier::~FreedesktopNotifier()
{
    // Only a private connection is closed; the session bus is shared with the rest of the process.
    if (!d->name.isEmpty())
        QDBusConnection::disconnectFromBus(d->name);
}

bool FreedesktopNotifier::notify(const QString& title, const QString& body, std::function<void()> activated)
{
    QDBusConnection bus = d->bus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kService)).value()) {
        qCInfo(lcNotify) << "no notification service on the bus";
        return false;
    }
    // Subscribed once, at the first call that finds the service, and before the request goes out,
    // so that its signals already have a receiver.
    if (!d->subscribed) {
        const QString iface = QLatin1String(kService);
        bus.connect(QString(), QLatin1String(kPath), iface, QStringLiteral("ActionInvoked"), d->sink.get(),
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString(), QLatin1String(kPath), iface, QStringLiteral("NotificationClosed"), d->sink.get(),
                    SLOT(onClosed(uint, uint)));
        d->subscribed = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                      QLatin1String(kService), QStringLiteral("Notify"));
    // The text is shown as plain text: a push's text is never markup.
    QString plain = body.toHtmlEscaped();
    // The order and types are fixed by the Notify method. The uint 0 replaces no earlier
    // notification, the empty string is the icon, and the actions are pairs of key and label.
    call << d->appName << uint(0) << QString() << title << plain
         << QStringList{QLatin1String(kDefaultAction), QStringLiteral("查看")} << QVariantMap() << kTimeoutMs;
    // Asked without waiting: the window never stalls on the desktop's service.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), d->sink.get());
    // The handler's captures are const, so the callback sits behind a shared pointer from which it
    // can still be moved.
    auto onClick = std::make_shared<std::function<void()>>(std::move(activated));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, d->sink.get(), [this, watcher, onClick] {
        const QDBusPendingReply<uint> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError()) {
            qCInfo(lcNotify) << "the notification service refused:" << reply.error().message();
            return;
        }
        d->pending.insert(reply.value(), std::move(*onClick));
    });
    return true;
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& actionKey)
{
    auto it = d->pending.find(id);
    if (it == d->pending.end())
        return;
    // Taken out before it runs, so a repeated signal for the same id finds nothing and one
    // notification opens its push at most once.
    std::function<void()> activated = std::move(it.value());
    d->pending.erase(it);
    (void)actionKey;  // the default action and "查看" both open the push
    if (activated)
        Scheduler::shared().runOnMain(std::move(activated));
}

// Closing without a click forgets the callback unrun. After a click the entry is already gone and
// this does nothing.
void FreedesktopNotifier::notificationClosed(uint id, uint) { d->pending.remove(id); }

#include "DesktopNotifier.moc"
