#include "client/ClientLaunch.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/ImageScaleExtend.h"
#include "contact/ContactHeadCache.h"
#include "core/MutilPointDetectController.h"
#include "core/PublicFunction.h"
#include "core/SaveFailureNotice.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeHandler.h"
#include "ui/WindowAlertPresenter.h"
#include "ui/Window.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "ui/WebView.h"
#include "ui/remoteweb/RemoteWebBackend.h"

#include <QLibrary>
#include <QLoggingCategory>

QString clientUsage()
{
    return QStringLiteral(
        "usage: pavo-client [--api-server URL] [--voice-proxy HOST:PORT[,HOST:PORT...]]\n"
        "                   [--data-folder DIR] [--report-first-frame] [URL]\n"
        "  The Pavo client's window.\n"
        "  --api-server URL        the platform API server to use (http or https), instead of the\n"
        "                          packaged configuration's; URL/serverlist is its address list\n"
        "  --voice-proxy HOST:PORT[,HOST:PORT...]\n"
        "                          the operator's voice proxies until its server names others (as\n"
        "                          the server's list: every host with every port); the client\n"
        "                          probes them and calls through the one that answers first\n"
        "  --data-folder DIR       keep settings, databases and caches under DIR (created when\n"
        "                          missing) instead of the user's XDG folders\n"
        "  --report-first-frame    print \"first-frame\" once the window's first frame is drawn\n"
        "  URL                     a link for the client (an adspace: link, the wallet's return),\n"
        "                          opened once the window is up; the desktop's URL handler\n"
        "                          passes it so\n");
}

bool parseVoiceProxies(const QString& text, QList<ClientOptions::VoiceProxy>* proxies, QString* why)
{
    QList<ClientOptions::VoiceProxy> parsed;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const qsizetype colon = item.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? item.mid(colon + 1).toInt(&ok) : 0;
        if (colon <= 0 || !ok || port < 1 || port > 65535) {
            *why = QStringLiteral("expected HOST:PORT (port 1 to 65535), several separated by commas");
            return false;
        }
        parsed.append({item.left(colon), port});
    }
    *proxies = parsed;
    return true;
}

int parseClientOptions(int argc, char** argv, ClientOptions* options)
{
    auto fail = [](const QString& why) {
        std::fprintf(stderr, "pavo-client: %s\n%s", qPrintable(why), qPrintable(clientUsage()));
        return 64;
    };
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(qPrintable(clientUsage()), stdout);
            return 0;
        }
        if (a == QLatin1String("--report-first-frame")) {
            options->reportFirstFrame = true;
            continue;
        }
        if (a == QLatin1String("--data-folder")) {
            if (i + 1 >= argc || !*argv[i + 1])
                return fail(a + QStringLiteral(" needs a folder"));
            const QString dir = QString::fromLocal8Bit(argv[++i]);
            const QFileInfo info(dir);
            if (info.exists() && !info.isDir())
                return fail(QStringLiteral("--data-folder %1: not a folder").arg(dir));
            options->dataFolder = info.absoluteFilePath();
            continue;
        }
        if (a == QLatin1String("--api-server") || a == QLatin1String("--voice-proxy")) {
            if (i + 1 >= argc)
                return fail(a + QStringLiteral(" needs a value"));
            const QString v = QString::fromLocal8Bit(argv[++i]);
            if (a == QLatin1String("--api-server")) {
                const QUrl url(v, QUrl::StrictMode);
                const QString scheme = url.scheme();
                if (!url.isValid() || url.host().isEmpty() ||
                    (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
                    return fail(QStringLiteral("--api-server %1: not an http or https address").arg(v));
                options->apiServer = v.endsWith(QLatin1Char('/')) ? v.chopped(1) : v;
            } else {
                QString why;
                if (!parseVoiceProxies(v, &options->voiceProxies, &why))
                    return fail(QStringLiteral("--voice-proxy %1: %2").arg(v, why));
            }
            continue;
        }
        if (!a.startsWith(QLatin1Char('-')) && options->openUrl.isEmpty()) {
            const QUrl url(a, QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty())
                return fail(QStringLiteral("%1: not a URL").arg(a));
            options->openUrl = a;
            continue;
        }
        return fail(QStringLiteral("unknown argument %1").arg(a));
    }
    return -1;
}

namespace {

// Points the process's folders at the options' data folder.
void applyDataFolder(const ClientOptions& options)
{
    if (!options.dataFolder.isEmpty()) {
        const QString root = QDir(options.dataFolder).absolutePath();
        const struct {
            const char* variable;
            const char* sub;
        } folders[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
        for (const auto& f : folders) {
            const QString path = root + QLatin1Char('/') + QLatin1String(f.sub);
            Paths::ensurePrivateDir(path);
            qputenv(f.variable, QFile::encodeName(path));
        }
        // A settings store opened before (an earlier session of this process, in another
        // folder) is not this folder's: the store is made anew from here at its first use.
        SettingsStore::setStandard(nullptr);
    }
}

} // namespace

void applyClientOptions(const ClientOptions& options)
{
    applyDataFolder(options);
    if (!options.apiServer.isEmpty()) {
        settings::mainServerAddress.setValue(options.apiServer);
        MutilPointDetectController::shareInstance().setAddressListUrl(options.apiServer + QStringLiteral("/serverlist"));
    }
    // The proxy to call through is the probes' choice, never the launch's: a proxy named
    // here may be one that does not answer.
    if (!options.voiceProxies.isEmpty()) {
        QVariantList hosts, ports;
        for (const ClientOptions::VoiceProxy& p : options.voiceProxies) {
            if (!hosts.contains(p.host))
                hosts.append(p.host);
            if (!ports.contains(QString::number(p.port)))
                ports.append(QString::number(p.port));
        }
        settings::vpsHostArray.setValue(hosts);
        settings::vpsPortArray.setValue(ports);
    }
}

// Qt's own setter of the global shared context (exported by Qt GUI, declared only in its
// private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

Q_LOGGING_CATEGORY(lcClient, "pavo.client")

using MakeWebBackend = ui::WebViewBackend* (*)(ui::WebView*);

// The web engine's module, loaded once, with the first web page.
MakeWebBackend loadWebEngine()
{
#ifdef PAVO_WEBENGINE_MODULE
    // The engine's sandbox cannot start for root. Turned off by the engine's own switch (its
    // environment variable would also print a line on the terminal).
    if (::geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    // The web view shares textures with the window through Qt's global shared OpenGL
    // context. Made at start (Qt::AA_ShareOpenGLContexts before the application) it loads
    // the software renderer (about 50 MB) into every client; made here it is loaded only
    // by a client that opens a web page, before the engine looks for it.
    if (!QOpenGLContext::globalShareContext()) {
        auto* shared = new QOpenGLContext(QCoreApplication::instance());
        if (shared->create())
            qt_gl_set_global_share_context(shared);
        else
            qCWarning(lcClient) << "no shared OpenGL context: web pages may stay blank";
    }
    const QString name = QStringLiteral("pavo-webengine.so");
    for (const QString& path : {QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                                QStringLiteral(PAVO_WEBENGINE_MODULE)}) {
        if (!QFile::exists(path))
            continue;
        QLibrary module(path);
        auto make = reinterpret_cast<MakeWebBackend>(module.resolve("pavo_make_web_engine_backend"));
        if (make)
            return make;
        qCWarning(lcClient).noquote() << "the web engine module did not load:" << module.errorString();
    }
    qCWarning(lcClient) << "no web engine: web pages are not shown";
#endif
    return nullptr;
}

// The web pages' program: beside the client's, else where the build put it.
QString webPageProgram()
{
#ifdef PAVO_WEB_PAGE_PROGRAM
    for (const QString& path : {QCoreApplication::applicationDirPath() + QStringLiteral("/pavo-web-page"),
                                QStringLiteral(PAVO_WEB_PAGE_PROGRAM)})
        if (QFileInfo(path).isExecutable())
            return path;
    qCWarning(lcClient) << "no web page program: the web engine runs in the client";
#endif
    return QString();
}

} // namespace

void prepareClientProcess()
{
    // Each thread of the client and its libraries (SIP, voice, network, D-Bus, the address
    // book's loaders) would otherwise take a malloc arena of its own on its first
    // allocation, each keeping the memory its thread freed: two serve them all.
    mallopt(M_ARENA_MAX, 2);
    // The terminal gets the client's warnings; its progress lines (the debug and info
    // messages of its "pavo.*" categories) are for its developers, who turn them on with
    // QT_LOGGING_RULES (which takes precedence), e.g. QT_LOGGING_RULES="pavo.*=true". So is
    // the web engine's report of its graphics set-up at the first page.
    QLoggingCategory::setFilterRules(
        QStringLiteral("pavo.*.debug=false\npavo.*.info=false\nqt.webenginecontext.info=false"));
    ui::installWindowAlertPresenter();
    // A settings file the disk refuses is told to the person once, in the window.
    SaveFailureNotice::install();
    // Contacts' heads are kept at the size they are shown (at most 120 points, drawn at
    // twice that); their photos stay in the address book alone.
    ContactHeadCache::setHeadMaker([](const QByteArray& photo) { return ImageScaleExtend::headImageData(photo, 240); });
    // Web pages are shown by a process of their own, started with the first page and ended
    // with the last: the engine's memory is never the client's. PAVO_WEB_PAGES=in-process
    // loads the engine into the client instead (the memory benchmark's comparison).
    const QString pageProgram = qgetenv("PAVO_WEB_PAGES") == "in-process" ? QString() : webPageProgram();
    ui::setWebPageProgram(pageProgram);
    // The web engine starts with the first web page, not before.
    ui::WebView::setBackendFactory([pageProgram](ui::WebView* web) -> std::unique_ptr<ui::WebViewBackend> {
        // The brand's scheme is known once the launch has read the configuration.
        static const bool schemes = (ui::WebView::setClientSchemes(PavoClientDelegate::urlSchemes()), true);
        (void)schemes;
        if (!pageProgram.isEmpty())
            return ui::makeRemoteWebBackend(web);
        static const MakeWebBackend make = loadWebEngine();
        return make ? std::unique_ptr<ui::WebViewBackend>(make(web)) : nullptr;
    });
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerScreens();
    }
}

namespace {

// Waits for the window's first paint, then for the turn of the loop that flushes it.
class FirstFrameReporter : public QObject {
public:
    explicit FirstFrameReporter(QWidget* window) : window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::printf("first-frame\n");
                std::fflush(stdout);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    bool reported_ = false;
};

} // namespace

void reportFirstFrame(QWidget* window)
{
    if (window)
        new FirstFrameReporter(window);
}

namespace {

// SIGINT and SIGTERM end the main loop like a quit, so that the shutdown still runs: the
// handler only writes a byte, which the loop reads.
int gSignalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> stopOnSignals()
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte;
        while (::read(gSignalPipe[0], &byte, 1) > 0) {
        }
        PavoApplication::shared().terminate(0);
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return notifier;
}

// Screens let go after the loop (the window's, the tabs') are released by posted work;
// it must run while the application still exists: Qt's own clean-up cannot delete a
// widget from inside its posted-event list.
void releasePendingWork()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

namespace {

// How long a second start waits for the running client to take its URL.
constexpr int kHandOverTimeoutMs = 10000;
// The exit statuses of a start that cannot go on (docs/tools.md lists them). A URL that
// cannot be handed over is a bad argument (EX_USAGE).
constexpr int kBadArgumentStatus = 64;
// A client runs in the folder but does not take the URL (EX_UNAVAILABLE).
constexpr int kOtherClientStatus = 69;
// The folder cannot take the client's lock: a full disk, a read-only one (EX_CANTCREAT).
constexpr int kCannotLockStatus = 73;
// The client's folder cannot be made (EX_IOERR).
constexpr int kCannotMakeFolderStatus = 74;

int startFailureStatus(SingleInstance::Role role)
{
    switch (role) {
    case SingleInstance::Role::CannotLock:
        return kCannotLockStatus;
    case SingleInstance::Role::CannotMakeFolder:
        return kCannotMakeFolderStatus;
    case SingleInstance::Role::BadMessage:
        return kBadArgumentStatus;
    default:
        return kOtherClientStatus;
    }
}

// A URL another start of the program handed over (the wallet's return, a link of the
// client's own): opened as one from another program, and the window comes forward.
void takeHandedOverUrl(PavoClientDelegate& delegate, const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    qCInfo(lcClient).noquote() << "handed over by another start:" << (text.isEmpty() ? QStringLiteral("(no URL)") : text);
    if (!text.isEmpty() && url.isValid() && !url.scheme().isEmpty())
        delegate.openURL(url, QString());
    if (QWidget* window = delegate.window() ? delegate.window()->window() : nullptr) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// The desktop's URL handler for the client's schemes runs this program with the URL.
void registerUrlHandler()
{
    QString why;
    if (!UrlSchemeHandler::install(QCoreApplication::applicationFilePath(), PavoClientDelegate::urlSchemes(), &why))
        qWarning().noquote() << "the URL handler is not registered:" << why;
}

} // namespace

int runClient(const ClientOptions& options)
{
    const std::unique_ptr<QSocketNotifier> stopSignals = stopOnSignals();
    // Before anything of the client is written: a client already running in this folder
    // takes the URL, and this program goes.
    applyDataFolder(options);
    SingleInstance instance(Paths::configDir());
    const SingleInstance::Role role = instance.claim(options.openUrl, kHandOverTimeoutMs);
    switch (role) {
    case SingleInstance::Role::HandedOver:
        qCInfo(lcClient).noquote() << "the client already running here took over"
                                   << (options.openUrl.isEmpty() ? QStringLiteral("(no URL)") : options.openUrl);
        return 0;
    case SingleInstance::Role::First:
        break;
    default:
        // The start cannot go on: why, with the system's reason, under the status of its kind.
        std::fprintf(stderr, "pavo-client: %s\n", qPrintable(instance.error()));
        return startFailureStatus(role);
    }
    applyClientOptions(options);
    prepareClientProcess();
    PavoApplication& app = PavoApplication::shared();
    int status = 0;
    {
        PavoClientDelegate delegate;
        app.setDelegate(&delegate);
        app.launch();
        registerUrlHandler();
        if (!options.openUrl.isEmpty())
            delegate.openURL(QUrl(options.openUrl), QString());
        instance.setReceiver([&delegate](const QString& url) { takeHandedOverUrl(delegate, url); });
        if (options.reportFirstFrame)
            reportFirstFrame(delegate.window());
        status = app.isTerminating() ? app.terminationStatus() : QCoreApplication::exec();
        app.finish();
        app.setDelegate(nullptr);
    }
    releasePendingWork();
    return app.isTerminating() ? app.terminationStatus() : status;
}

// ---- a driver's session ----

ClientSession::ClientSession(const ClientOptions& options, std::shared_ptr<Scheduler> scheduler,
                             std::shared_ptr<Clock> clock, const QVariantMap& launchOptions)
{
    applyClientOptions(options);
    if (scheduler || clock) {
        installedTime_ = true;
        Clock::install(std::move(clock));
        Scheduler::install(std::move(scheduler));
    }
    prepareClientProcess();
    delegate_ = std::make_unique<PavoClientDelegate>();
    PavoApplication& app = PavoApplication::shared();
    app.reset();
    // The driver's loop is not the client's to end: a termination is recorded, and the
    // orderly shutdown follows when the session ends.
    app.setTerminateHandler([](int) {});
    app.setDelegate(delegate_.get());
    launched_ = app.launch(launchOptions);
    if (options.reportFirstFrame)
        reportFirstFrame(delegate_->window());
}

ClientSession::~ClientSession()
{
    PavoApplication& app = PavoApplication::shared();
    app.finish();
    delegate_.reset();
    app.reset();
    releasePendingWork();
    if (installedTime_) {
        Scheduler::install(nullptr);
        Clock::install(nullptr);
    }
}

LaunchedClient ClientSession::client() const
{
    LaunchedClient c;
    c.window = delegate_->window();
    c.tabBar = delegate_->pavoTabBarController();
    c.delegate = delegate_.get();
    return c;
}

int ClientSession::terminationStatus() const
{
    const PavoApplication& app = PavoApplication::shared();
    return app.isTerminating() ? app.terminationStatus() : -1;
}
