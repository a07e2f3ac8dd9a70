/*
 * Runs the application delegate in a test against a window on virtual time, with its outside
 * effects written to lists. The constructor prepares an empty settings store and the recording
 * services; a test then adjusts the services, stores an account or offers screens, and calls
 * launch(). What the client does afterwards is read from the lists, whose order is the order of
 * the calls. end() shuts the client down but keeps the settings and the lists, so a further
 * launch() acts as a later start of the same installation.
 */
#pragma once

// One launch of the application delegate on the test's window and virtual time, with the
// services it drives recorded instead of run, and the settings in a fresh store.
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "support/UiHarness.h"
#include "support/TestSettings.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pavo::test {

// The recording lambdas hold `this`, so a fixture must stay where it was built. Members are
// destroyed in reverse order: the delegate goes first, the settings' directory last.
class Startup {
public:
    QTemporaryDir dir;
    UiHarness h;
    // The requests sent, by type, and every service call, by name, in order.
    QList<int> requests;
    // Runs in step with `requests` and `requestTimes`: entry i of each belongs to the same
    // request.
    QList<QVariantMap> requestInfos;
    QList<qint64> requestTimes;
    QStringList calls;
    QList<QUrl> opened;
    QList<int> terminations;
    PavoClientServices services = PavoClientServices::inert();
    std::unique_ptr<PavoClientDelegate> delegate;

    Startup()
    {
        pavo::test::useSettingsIn(dir.path());
        // The application, the screen catalogue and the alerts are shared by the whole process, so
        // remains of an earlier test are cleared here. Screens must therefore be offered after the
        // fixture is built.
        PavoApplication::shared().reset();
        ScreenCatalogue::clear();
        services.window = &h.window();
        services.request = [this](int, int type, const QVariantMap& info) {
            requests << type;
            requestInfos << info;
            requestTimes << h.clock().now().toMSecsSinceEpoch();
        };
        auto record = [this](const char* name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        services.stopCallEngine = record("stopCallEngine");
        services.stopContacts = record("stopContacts");
        services.closeDatabases = record("closeDatabases");
        services.findValidHttpServer = record("findValidHttpServer");
        services.stopTestHttpServer = record("stopTestHttpServer");
        services.selectOptimalVPS = record("selectOptimalVPS");
        services.loadAllContact = record("loadAllContact");
        services.registerForRemoteNotifications = record("registerForRemoteNotifications");
        services.startCallEngine = [this](const QString& platform, const QString& name, const QString& version) {
            calls << QStringLiteral("startCallEngine:%1:%2:%3").arg(platform, name, version);
        };
        services.loadRegionData = [this](const QString&) { calls << QStringLiteral("loadRegionData"); };
        services.createGloabDatabase = [this](const QString&) { calls << QStringLiteral("createGloabDatabase"); };
        services.createUserDatabase = [this](const QString& uid) { calls << QStringLiteral("createUserDatabase:") + uid; };
        // A null delegate is recorded under a name of its own, which lets a test see the detector
        // being released at shutdown.
        services.setDetectorDelegate = [this](MutilPointDetectControllerDelegate* d) {
            calls << (d ? QStringLiteral("detectorDelegate") : QStringLiteral("detectorDelegate:none"));
        };
    }

    ~Startup()
    {
        // The client ends while its settings are still there; they are dropped last.
        end();
        ScreenCatalogue::clear();
        pavo::test::dropSettings();
    }

    // The application's launch with this delegate, as the program's start does it.
    PavoClientDelegate& launch()
    {
        end();
        PavoApplication& app = PavoApplication::shared();
        app.setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The status is recorded and the process goes on, so a test can look at the client after
        // it has asked to end.
        app.setTerminateHandler([this](int status) { terminations << status; });
        // Changes made to `services` before this point reach the client.
        delegate = std::make_unique<PavoClientDelegate>(services);
        app.setDelegate(delegate.get());
        app.launch();
        h.settle();
        return *delegate;
    }

    // The launched client's end: termination and shutdown, then nothing left.
    void end()
    {
        // A second call does nothing, so a test may end the client itself before launch() or the
        // destructor does.
        if (!delegate)
            return;
        // The shutdown runs while the delegate is still alive to carry it out; only then is it
        // destroyed and the application reset.
        PavoApplication::shared().finish();
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        delegate.reset();
        PavoApplication::shared().reset();
        h.settle();
    }

    // Stores the account without telling a running client; the next launch() reads it.
    void logIn(const QString& id = QStringLiteral("10086001"), const QString& password = QStringLiteral("secret"))
    {
        SettingsStore::standard().setValue(settings::accountId.key(), id);
        SettingsStore::standard().setValue(settings::accountPassword.key(), password);
    }

    // The three lists are emptied together to keep their indexes in step.
    void clearRequests()
    {
        requests.clear();
        requestInfos.clear();
        requestTimes.clear();
    }

    static ui::AlertView* alert(int tag) { return ui::AlertView::visibleAlert(tag); }
    static int alertCount(int tag)
    {
        int n = 0;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            n += a->tag() == tag;
        return n;
    }
};

} // namespace pavo::test
