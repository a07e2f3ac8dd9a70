// pavo-demo-platform: the demo operator on loopback, for the client's window (./run): the
// API server with the demo account's fixtures and, unless --no-sip, kamailio behind the
// relay with the demo account and a far end that answers and echoes. It prints where
// everything is, then "READY", and runs until interrupted; every peer it started, it stops.
// The SMS it sends to new subscribers (their passwords) go to its log (standard error) and,
// where the desktop has a notification service, show as desktop notifications.
#include "cli/Arguments.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QString>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Goes to standard output for help and to standard error after a bad argument. It also documents
// the lines announce() prints, so the two change together.
const char* const kUsage =
    "usage: pavo-demo-platform [--no-sip] [--keep DIR] [--state FILE] [--no-tariff-page]\n"
    "                          [--hide-functions] [--new-version | --force-update]\n"
    "                          [--expiring-certificate]\n"
    "  Runs the demo operator on 127.0.0.1 (ports of the system's choice) until interrupted,\n"
    "  and prints:\n"
    "    api-server URL        the platform API server (the client's --api-server)\n"
    "    voice-proxy HOST:PORT,HOST:PORT\n"
    "                          the operator's two voice proxies in front of kamailio, the\n"
    "                          second answering the clients' probes later (the client's\n"
    "                          --voice-proxy; the configuration names both too)\n"
    "    qq-provider URL       the QQ sign-in provider (the client learns it from the server)\n"
    "    feedback URL          the feedback service (likewise)\n"
    "    pushes URL            the page that sends the push list's pushes to the demo\n"
    "                          account's running clients (one goes by itself a few\n"
    "                          seconds after the account signs in)\n"
    "    account NUMBER PASSWORD\n"
    "    READY\n"
    "  and then, on standard error, each SMS it sends (a new subscriber's password).\n"
    "  --no-sip    the API server only\n"
    "  --keep DIR  the SIP peers' configuration and logs go to DIR and stay there\n"
    "  --state FILE      the operator keeps its subscribers in FILE across its starts, as a\n"
    "                    platform does (accounts, passwords, bound phones and QQ identities,\n"
    "                    the demo account's balance): read at the start when it exists,\n"
    "                    kept current while it runs; without it every start begins from the\n"
    "                    packaged data\n"
    "  --no-tariff-page  the operator publishes no tariff page: a client that never had one\n"
    "                    shows its packaged tariff\n"
    "  --hide-functions  the operator hides the functions a version under review must not\n"
    "                    show (the packaged help centre instead of the web one...)\n"
    "  --new-version     the operator announces a new version (1.1.0): the client offers it\n"
    "                    once a run (\"以后再说\" puts it off)\n"
    "  --force-update    the same, as a version every client must take: the client ends\n"
    "                    once its subscriber answers the alert, at every start\n"
    "  --expiring-certificate\n"
    "                    the certificate the clients are signed with runs out in 10 days:\n"
    "                    a client that has heard so reminds its subscriber at its next\n"
    "                    start, once a day\n";

// Long enough for the dial tab and the day's message to settle after a sign-in.
constexpr int kWelcomePushAfterMs = 5000;

// Where the platform answers, one line a service, and the demo account, then "READY".
void announce(localplatform::DemoOperator& demo, bool sip)
{
    std::printf("api-server %s\n", demo.apiUrl().c_str());
    // Without SIP there is no voice-proxy line at all, rather than an empty one, so a reader must
    // not wait for it.
    if (sip)
        std::printf("voice-proxy %s:%d,%s:%d\n", demo.voiceHost().c_str(), demo.slowVoicePort(), demo.voiceHost().c_str(),
                    demo.voicePort());
    std::printf("qq-provider %s\n", demo.qqProvider()->baseUrl().c_str());
    std::printf("feedback %s\n", demo.feedback()->baseUrl().c_str());
    std::printf("pushes %s/demo/pushes\n", demo.apiUrl().c_str());
    // The demo account as it stands (a password changed in an earlier run holds).
    std::printf("account %s %s\n", demo.accountChanges().demoMobile().c_str(),
                demo.accountChanges().demoPassword().c_str());
    std::printf("READY\n");
    // Standard output is buffered in whole blocks when it is a pipe or a file; without the flush a
    // program waiting for READY would not see it while this one runs.
    std::fflush(stdout);
}

} // namespace

// Works in a fixed order: arguments, blocked signals, keys, folder, operator, announcement, event
// loop, teardown. Exits with 0 after help or an interrupt, 64 for a bad command line, 1 when the
// keys or the folder fail, and 2 when the operator does not start.
int main(int argc, char** argv)
{
    bool sip = true, tariffPage = true, hiddenFunctions = true, certificateExpiring = false;
    auto update = localplatform::DemoConfiguration::Update::None;
    std::string keep, stateFile;
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--no-sip") == 0) {
            sip = false;
        } else if (std::strcmp(argv[i], "--no-tariff-page") == 0) {
            tariffPage = false;
        } else if (std::strcmp(argv[i], "--hide-functions") == 0) {
            hiddenFunctions = false;
        } else if (std::strcmp(argv[i], "--new-version") == 0 || std::strcmp(argv[i], "--force-update") == 0) {
            // The third character tells the two options apart: 'n' of --new-version gives Offered,
            // 'f' of --force-update gives Forced.
            const auto asked = argv[i][2] == 'n' ? localplatform::DemoConfiguration::Update::Offered
                                                 : localplatform::DemoConfiguration::Update::Forced;
            // Repeating the same option passes; only the other one after it is refused, in either
            // order.
            if (update != localplatform::DemoConfiguration::Update::None && update != asked) {
                std::fprintf(stderr, "pavo-demo-platform: --new-version and --force-update exclude each other\n%s", kUsage);
                return 64;
            }
            update = asked;
        } else if (std::strcmp(argv[i], "--expiring-certificate") == 0) {
            certificateExpiring = true;
        } else if (std::strcmp(argv[i], "--state") == 0) {
            // An empty name is refused too, because an empty stateFile is how main says that no
            // --state was given.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "pavo-demo-platform: --state needs a file\n%s", kUsage);
                return 64;
            }
            stateFile = argv[++i];
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            // An empty folder name would read below as no --keep, and the run would use a
            // temporary folder and delete it at the end.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "pavo-demo-platform: --keep needs a folder\n%s", kUsage);
                return 64;
            }
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "pavo-demo-platform: unknown argument %s\n%s", argv[i], kUsage);
            return 64;
        }
    }
    // Interrupts are taken synchronously below, once the platform runs.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before the operator starts, since a new thread inherits the mask of the one that
    // creates it. A thread with these signals open would take the default action and end the
    // process before demo.stop() and the folder's removal.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string listKey;
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    // Checked before the folder is made, so that this return leaves nothing to remove.
    if (keys.signKeys.size() != 14) {
        std::fprintf(stderr, "pavo-demo-platform: the operator configuration holds no complete signing key table\n");
        return 1;
    }
    std::error_code ec;
    const std::string dir = keep.empty() ? localplatform::make_run_dir("pavo-demo") : keep;
    // create_directories also returns false for a folder that already exists, but then leaves ec
    // clear; only false together with an error is a failure. So --keep can name the folder of an
    // earlier run.
    if (dir.empty() || (!keep.empty() && !std::filesystem::create_directories(dir, ec) && ec)) {
        std::fprintf(stderr, "pavo-demo-platform: cannot make a folder for the SIP peers\n");
        return 1;
    }
    localplatform::DemoOperator demo(keys, listKey, localplatform::packaged_password_key());
    localplatform::DemoOperator::Options options;
    options.sip = sip;
    options.dir = dir;
    const localplatform::PackagedClientIds ids = localplatform::packaged_client_ids();
    options.qqAppId = ids.qqAppId;
    options.appKey = ids.appKey;
    options.tariffPage = tariffPage;
    options.hiddenFunctions = hiddenFunctions;
    options.update = update;
    options.certificateExpiring = certificateExpiring;
    options.pageKey = ids.pageKey;
    options.welcomePushAfterMs = kWelcomePushAfterMs;
    options.stateFile = stateFile;
    if (const std::string why = demo.start(options); !why.empty()) {
        std::fprintf(stderr, "pavo-demo-platform: %s\n", why.c_str());
        // Only the folder made for this run goes; one named by --keep stays, with any logs the
        // failed start left there.
        if (keep.empty())
            std::filesystem::remove_all(dir, ec);
        return 2;
    }
    announce(demo, sip);

    // The main thread runs the event loop of the desktop notifications; a thread of its own
    // takes the interrupt and ends the loop.
    QCoreApplication app(argc, argv);
    // Copies what it needs from the message into QStrings, as the notification is shown later,
    // when the reference may no longer be valid.
    const auto showSms = [](const localplatform::DemoSms& sms) {
        std::fprintf(stderr, "sms to %s: %s\n", sms.phone.c_str(), sms.text.c_str());
        std::fflush(stderr);
        const QString title = QStringLiteral("短信 %1").arg(QString::fromStdString(sms.phone));
        const QString text = QString::fromStdString(sms.text);
        // Queued, so that the notification runs in the main thread's event loop whichever thread
        // hands over the message, and the sender does not wait for the desktop.
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [title, text] { DesktopNotifier::shared().notify(title, text, {}); },
                                  Qt::QueuedConnection);
    };
    demo.subscribers().setSmsSink(showSms);
    demo.qqAccounts()->setSmsSink(showSms);
    std::thread interrupt([&stopSignals] {
        int signal = 0;
        // Returns for whichever of the three signals comes first, even one sent while the platform
        // was starting: being blocked, it stayed pending.
        sigwait(&stopSignals, &signal);
        // Queued, as a quit called before exec() runs would be lost; the event waits in the queue
        // until the loop starts.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    // The quit comes from this thread, so it is about to end. Destroying a std::thread that was
    // not joined would terminate the program.
    interrupt.join();
    // The loop has ended, so a notification queued from now on would not be shown; the sinks go
    // before the operator stops.
    demo.subscribers().setSmsSink({});
    demo.qqAccounts()->setSmsSink({});
    demo.stop();
    // Comes after stop(), as the peers have their configuration and logs in this folder while they
    // run.
    if (keep.empty())
        std::filesystem::remove_all(dir, ec);
    return 0;
}
