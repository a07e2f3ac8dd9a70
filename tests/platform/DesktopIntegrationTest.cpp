// The desktop's share of the client: the URL handler's desktop entry and its claims in
// mimeapps.list, and notifications through the freedesktop service on a private session
// bus (a dbus-daemon of the test's own, with a notification service in this process).
#include "platform/DesktopNotifier.h"
#include "platform/Scheduler.h"
#include "platform/UrlSchemeHandler.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool pumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    return pavo::test::pumpEventsUntil(done, [] { Scheduler::shared().runOnMain([] {}); }, ms);
}

// A notification service as a desktop runs one: it keeps what it was asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app, summary, body;
        QStringList actions;
    };
    std::vector<Shown> shown;
public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        shown.push_back({app, summary, body, actions});
        return uint(shown.size());
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

} // namespace

TEST(UrlSchemeHandler, TheDesktopEntryTakesTheUrlAndClaimsFreeSchemesOnly)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    // Another program already handles "adspace".
    {
        QFile f(config + "/mimeapps.list");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\nx-scheme-handler/adspace=other.desktop\n");
    }
    QString why;
    ASSERT_TRUE(UrlSchemeHandler::install("/opt/pavo/bin/pavo-client", {"adspace", "pavo", "bad scheme;x"}, &why)) << why.toStdString();
    const QString entry = readFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   "/applications/pavo-client.desktop");
    EXPECT_TRUE(entry.contains("Exec=\"/opt/pavo/bin/pavo-client\" %u\n"));
    EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/adspace;x-scheme-handler/pavo;\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("bad scheme"));
    EXPECT_EQ(UrlSchemeHandler::defaultHandler("adspace"), "other.desktop");
    EXPECT_EQ(UrlSchemeHandler::defaultHandler("pavo"), "pavo-client.desktop");
    // A second run changes nothing further.
    const QString before = readFile(config + "/mimeapps.list");
    ASSERT_TRUE(UrlSchemeHandler::install("/opt/pavo/bin/pavo-client", {"adspace", "pavo"}));
    EXPECT_EQ(readFile(config + "/mimeapps.list"), before);
}

TEST(FreedesktopNotifier, NotificationsGoToTheServiceAndTheirClickComesBack)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "no dbus-daemon on this machine";
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    // Before any service is on the bus, nothing is taken.
    {
        FreedesktopNotifier none(address);
        EXPECT_FALSE(none.notify("Pavo", "hello", {}));
    }

    QDBusConnection service = QDBusConnection::connectToBus(address, "fake-notifications");
    ASSERT_TRUE(service.isConnected());
    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject(FreedesktopNotifier::kPath, &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(FreedesktopNotifier::kService));

    FreedesktopNotifier notifier(address, "Pavo");
    int clicks = 0;
    ASSERT_TRUE(notifier.notify(QStringLiteral("Pavo"), QStringLiteral("充值 <b>优惠</b>"), [&clicks] { ++clicks; }));
    ASSERT_TRUE(pumpUntil([&] { return fake.shown.size() == 1; }));
    pumpUntil([] { return false; }, 100);  // the service's answer (its id) comes back
    EXPECT_EQ(fake.shown[0].app, "Pavo");
    EXPECT_EQ(fake.shown[0].body, QStringLiteral("充值 &lt;b&gt;优惠&lt;/b&gt;")) << "a push's text is never markup";
    EXPECT_TRUE(fake.shown[0].actions.contains("default"));

    // The desktop says the notification was clicked.
    QDBusMessage signal = QDBusMessage::createSignal(FreedesktopNotifier::kPath, FreedesktopNotifier::kService,
                                                     "ActionInvoked");
    signal << uint(1) << QString("default");
    ASSERT_TRUE(service.send(signal));
    EXPECT_TRUE(pumpUntil([&] { return clicks == 1; }));
    // A second signal for the same notification does nothing more.
    service.send(signal);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(clicks, 1);

    QDBusConnection::disconnectFromBus("fake-notifications");
    daemon.terminate();
    daemon.waitForFinished(5000);
}

#include "DesktopIntegrationTest.moc"
