#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class Clock;
class PavoClientDelegate;
class PavoTabBarController;
class QWidget;
class Scheduler;

namespace ui {
class Window;
}

// How the client program starts: its options, where they point it, and the run of the
// application with its delegate. The program's main (main.cpp) uses runClient(); a driver
// that works the client from its own code (the headless tour, tests) uses ClientSession.
//
// One client per process: the client's services are process-wide singletons, created on
// first use in the folders the options name.
//
// Qt WebEngine is not linked: the first web page loads it as the module pavo-webengine.so
// (beside the program, else where the build put it), which takes the web view from the
// program; linking pavo_client therefore exports the program's symbols (-rdynamic). Without
// the module, web screens stay blank and say so in the log.
struct ClientOptions {
    // The API server to use instead of the packaged configuration's address; its
    // "/serverlist" is the address list the server detection reads. Written to the
    // settings before the launch, like an address the detection found.
    QString apiServer;
    // The operator's voice proxies, as its server's configuration names them: stored as the
    // proxy lists (every host with every port) until the server names others. The client
    // probes them at its launch, as it probes every list, and calls through the one that
    // answers first.
    struct VoiceProxy {
        QString host;
        int port = 0;
    };
    QList<VoiceProxy> voiceProxies;
    // Prints "first-frame" on stdout once the window's first frame is drawn (for the
    // start-up benchmark).
    bool reportFirstFrame = false;
    // The folder the client keeps everything in: settings and credentials in
    // <dataFolder>/config/pavo, databases in <dataFolder>/data/pavo, caches in
    // <dataFolder>/cache/pavo (through XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME).
    // Empty: the user's XDG folders. An absolute path; created when missing. It takes
    // effect only when nothing of the client has run yet in the process.
    QString dataFolder;
    // A URL handed over on the command line (the desktop's URL handler runs
    // "pavo-client URL"): opened by the delegate once the launch is done, as another
    // program's URL would be.
    QString openUrl;
};

// "HOST:PORT[,HOST:PORT...]" (ports 1 to 65535) into `proxies`; false, with why, for
// anything else.
bool parseVoiceProxies(const QString& text, QList<ClientOptions::VoiceProxy>* proxies, QString* why);

// Reads the command line into `options`. -1 when the program goes on; otherwise its exit
// status (0 after --help, 64 after a bad argument, with the reason on stderr).
int parseClientOptions(int argc, char** argv, ClientOptions* options);
QString clientUsage();

// Points the process at the options' data folder (before anything else of the client),
// then writes the server addresses of the options into the settings store.
void applyClientOptions(const ClientOptions& options);

// Process-wide set-up once the QApplication exists: the window's alerts, the web engine's
// loader (the engine starts with the first web page), and the screens' registration (once).
void prepareClientProcess();

// Prints "first-frame" once `window` has drawn its first frame.
void reportFirstFrame(QWidget* window);

// The whole client: options applied, process prepared, the delegate launched and the
// main loop run until the window closes, the client terminates itself, or SIGINT or
// SIGTERM arrives; then the orderly shutdown. Returns the process's exit status (0 after
// a signal too: the client ended as asked). One client per data folder: when one runs
// there already, the options' URL is handed to it (SingleInstance) and this returns 0
// at once. A start that cannot go on says why on stderr and returns the status of its kind
// (docs/tools.md): 64 a URL that cannot be handed over, 69 a client that does not answer,
// 73 a folder that cannot take the lock, 74 a folder that cannot be made.
int runClient(const ClientOptions& options);

// What a driver gets of a launched client.
struct LaunchedClient {
    // The main window (320 x 480 points), shown; the first-run pages and the login stack
    // lie on it as the launch left them.
    ui::Window* window = nullptr;
    // The tab bar over the four tab screens (selectTabBarIndex, the tab screens).
    std::shared_ptr<PavoTabBarController> tabBar;
    // The application delegate (the page router, selectTab, userIsLogined, ...).
    PavoClientDelegate* delegate = nullptr;
};

// The client launched inside a driver's process, without a main loop of its own: the
// driver runs Qt's loop (or pumps its virtual scheduler) and works the window.
//
//   QApplication app(argc, argv);               // QT_QPA_PLATFORM=offscreen headless
//   ClientOptions options;
//   options.dataFolder = runDir + "/client";     // a fresh folder: a first launch
//   options.apiServer = "http://127.0.0.1:" + QString::number(apiPort);
//   ClientSession session(options);              // or (options, scheduler, clock)
//   LaunchedClient client = session.client();
//   ... tap client.window, client.tabBar->selectTabBarIndex(1), grab PNGs ...
//   // ~ClientSession: termination, the orderly shutdown (call engine, contact threads,
//   // stores), and the application object back to its state before the launch.
//
// The launch is the program's: the same options, screens, settings seeding, window and
// activation (the activation requests go out 3 s later on the scheduler). Addresses the
// client opens outside itself go to the desktop (xdg-open) unless the driver puts in its
// own opener after the launch: PavoApplication::shared().setUrlOpener(...). The
// application's state follows the window; a driver can also move it itself
// (PavoApplication::shared().enterBackground(), becomeActive()).
class ClientSession {
public:
    // `scheduler` and `clock` (both or neither): installed as the process's shared ones
    // before the launch, e.g. a VirtualScheduler that the driver advances; the real ones
    // come back when the session ends. `launchOptions`: what a push launch would carry.
    explicit ClientSession(const ClientOptions& options, std::shared_ptr<Scheduler> scheduler = nullptr,
                           std::shared_ptr<Clock> clock = nullptr, const QVariantMap& launchOptions = {});
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    LaunchedClient client() const;
    // The launch returned YES.
    bool launched() const { return launched_; }
    // The client asked to end (a forced update): the status it asked for, else -1.
    int terminationStatus() const;

private:
    std::unique_ptr<PavoClientDelegate> delegate_;
    bool installedTime_ = false;
    bool launched_ = false;
};
