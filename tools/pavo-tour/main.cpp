// pavo-tour: a scripted tour of the real client on the demo operator, on an X server of its
// own (Xvfb, when installed) with a person's clicks and keys through the server's test
// extension, else on Qt's offscreen platform. It starts the demo operator (API server, kamailio behind the relay, the
// echoing far end) on loopback, launches the client on it in a home of its own (a first
// run), and runs the tour's steps: a PNG of the window after each in the pictures folder
// and one line per step. Exit status 0 only when every step did what it should; 1 when a
// step failed; 2 when the demo operator could not start; 64 usage.
//
//   pavo-tour [--out DIR] [--no-sip] [--keep] [--offscreen] [--password TEXT]
#include "TourDriver.h"
#include "TourSteps.h"
#include "XvfbServer.h"

#include "app/shell/PavoApplication.h"
#include "app/shell/PavoClientDelegate.h"
#include "cli/Arguments.h"
#include "client/ClientLaunch.h"
#include "engine/conductor/conductor.h"
#include "engine/media/file_audio_device.h"
#include "engine/media/wav_file.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kUsage =
    "usage: pavo-tour [--out DIR] [--no-sip] [--keep] [--offscreen] [--password TEXT]\n"
    "  Runs the client on the demo operator (loopback only) and tours it step by step: a\n"
    "  PNG of the window after each step and one line with the step's outcome. The client\n"
    "  runs on an X server of the tour's own (Xvfb, when installed) and every click, drag\n"
    "  and key goes through the server's test extension as a person's would; without Xvfb\n"
    "  it runs on Qt's offscreen platform. Exit status 0 only when every step did what it\n"
    "  should.\n"
    "  --out DIR    the pictures' folder (default: a new folder under $TMPDIR, named at the end)\n"
    "  --no-sip     the demo operator without its SIP side (no calls)\n"
    "  --keep       keep the client's home and the platform's logs (named at the end)\n"
    "  --offscreen  Qt's offscreen platform even when Xvfb is installed\n"
    "  --password TEXT  the password typed at the login (default: the demo account's); with\n"
    "               another the sign-in is refused and the steps that need it are not run\n";

struct TourOptions {
    std::string out, typedPassword;
    bool sip = true, keep = false, offscreen = false;
};

constexpr int kGoOn = -1;

// The command line into `o`; kGoOn, or the status to exit with at once.
int readOptions(int argc, char** argv, TourOptions& o)
{
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--out") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "pavo-tour: --out needs a folder\n%s", kUsage);
                return 64;
            }
            o.out = argv[++i];
        } else if (std::strcmp(argv[i], "--password") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "pavo-tour: --password needs a text\n%s", kUsage);
                return 64;
            }
            o.typedPassword = argv[++i];
        } else if (std::strcmp(argv[i], "--no-sip") == 0) {
            o.sip = false;
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            o.keep = true;
        } else if (std::strcmp(argv[i], "--offscreen") == 0) {
            o.offscreen = true;
        } else {
            std::fprintf(stderr, "pavo-tour: unknown argument %s\n%s", argv[i], kUsage);
            return 64;
        }
    }
    return kGoOn;
}

// The tour's own X server (never the user's display): the client's window on it, input
// through it; Qt's offscreen platform when there is none or it is not wanted.
void chooseDisplay(XvfbServer& xserver, bool offscreen, const std::string& run)
{
    std::string onX = offscreen ? "not asked for" : "";
    if (!offscreen) {
        std::filesystem::create_directories(run + "/x");
        onX = xserver.start(run + "/x", 1024, 768);
    }
    if (onX.empty()) {
        setenv("DISPLAY", xserver.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::printf("X server: Xvfb %s\n", xserver.display().c_str());
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("X server: none (%s): Qt's offscreen platform\n", onX.c_str());
    }
}

// Starts the demo operator with its logs in the run's folder; why it did not, else "".
std::string startDemo(localplatform::DemoOperator& demo, bool sip, const std::string& run)
{
    localplatform::DemoOperator::Options options;
    options.sip = sip;
    options.dir = run + "/platform";
    const localplatform::PackagedClientIds ids = localplatform::packaged_client_ids();
    options.qqAppId = ids.qqAppId;
    options.appKey = ids.appKey;
    options.pageKey = ids.pageKey;
    std::filesystem::create_directories(options.dir);
    if (std::string why = demo.start(options); !why.empty())
        return why;
    // What the platform texts a new subscriber goes to its log, as the demo operator's does.
    demo.subscribers().setSmsSink([](const localplatform::DemoSms& sms) {
        std::fprintf(stderr, "demo operator: sms to %s: %s\n", sms.phone.c_str(), sms.text.c_str());
    });
    std::printf("demo operator: api-server %s", demo.apiUrl().c_str());
    if (sip)
        std::printf(", voice proxies %s:%d and %s:%d (the second slower)", demo.voiceHost().c_str(), demo.voicePort(),
                    demo.voiceHost().c_str(), demo.slowVoicePort());
    std::printf("\n");
    return {};
}

// A tour has no sound card: the call's voice is a tone read from a file, and what comes
// back is written beside it, so that the echoing far end can be heard in the steps.
void useToneForVoice(const std::string& run)
{
    std::vector<int16_t> tone;
    for (int i = 0; i < 8000 * 4; ++i)
        tone.push_back(int16_t(std::lround(9000 * std::sin(2 * std::numbers::pi * 800 * i / 8000.0))));
    wav_write(run + "/sent.wav", 8000, 1, tone);
    Conductor::options co;
    co.device_factory = [run] {
        file_audio_device::options o;
        o.input_path = run + "/sent.wav";
        o.output_path = run + "/returned.wav";
        o.loop_input = true;
        return std::make_shared<file_audio_device>(o);
    };
    co.bind_ip = "127.0.0.1";
    Conductor::SetOptions(co);
}

// What the steps ask of the demo operator and its console.
void wireDemoOperator(TourContext& context, localplatform::DemoOperator& demo, bool sip)
{
    const auto& account = localplatform::demo_account();
    context.platform = &demo.api();
    context.demoNumber = [&demo] { return QString::fromStdString(demo.accountChanges().demoMobile()); };
    context.demoPassword = [&demo] { return QString::fromStdString(demo.accountChanges().demoPassword()); };
    context.publishTariffPage = [&demo](bool on) { demo.configuration().setPublishesTariffPage(on); };
    context.showHiddenFunctions = [&demo](bool on) { demo.configuration().setShowsHiddenFunctions(on); };
    context.announceUpdate = [&demo](localplatform::DemoConfiguration::Update update) {
        demo.configuration().setAnnouncesUpdate(update);
    };
    context.expireCertificate = [&demo](bool on) { demo.configuration().setCertificateExpiring(on); };
    context.fasterVoiceProxy = [&demo, sip] {
        return sip ? QStringLiteral("%1:%2").arg(QString::fromStdString(demo.voiceHost())).arg(demo.voicePort()) : QString();
    };
    context.releaseQQBindings = [&demo] {
        if (demo.qqAccounts())
            demo.qqAccounts()->releaseOtherBindings();
    };
    context.smsPasswordTo = [&demo](const QString& number) {
        return QString::fromStdString(demo.subscribers().lastPasswordSentTo(number.toStdString()));
    };
    context.smsCodeTo = [&demo](const QString& number) {
        return QString::fromStdString(demo.subscribers().lastCodeSentTo(number.toStdString()));
    };
    context.sendPush = [&demo, &account](const QString& row) {
        return QString::fromStdString(demo.pushes().send(row.toStdString(), account.uid));
    };
    context.pushOpened = [&demo](const QString& id) {
        for (const std::string& opened : demo.pushes().opened())
            if (opened == id.toStdString())
                return true;
        return false;
    };
}

// The client the tour drives, and the options it is launched with.
struct TourClient {
    ClientOptions options;
    std::unique_ptr<ClientSession> session;
    LaunchedClient launched;
};

// The steps' ways to launch the client, end it and start it again, and to ask how it is.
void wireClient(TourContext& context, TourClient& client, TourDriver& tour, const std::string& run)
{
    context.launch = [&client](QString* why) {
        client.session = std::make_unique<ClientSession>(client.options);
        // A tour opens nothing on the desktop: addresses meant for a browser or a dialler
        // are only named.
        PavoApplication::shared().setUrlOpener([](const QUrl& url) {
            std::fprintf(stderr, "pavo-tour: outside address, not opened: %s\n",
                         qPrintable(url.toDisplayString(QUrl::RemoveQuery)));
            return true;
        });
        client.launched = client.session->client();
        if (!client.session->launched() || !client.launched.window) {
            *why = QStringLiteral("the client did not launch");
            return false;
        }
        return true;
    };
    context.relaunch = [&context, &client, &tour](QString* why) {
        client.launched = LaunchedClient{};
        client.session.reset();
        tour.settle();
        return context.launch(why);
    };
    context.clientTermination = [&client] { return client.session ? client.session->terminationStatus() : -1; };
    context.relaunchFresh = [&context, &client, &tour, run](QString* why) {
        client.launched = LaunchedClient{};
        client.session.reset();
        tour.settle();
        // The session opens the settings of the new folder.
        client.options.dataFolder = QString::fromStdString(run + "/client-fresh");
        return context.launch(why);
    };
    context.signedIn = [&client] { return client.launched.delegate && client.launched.delegate->userIsLogined(); };
}

} // namespace

int main(int argc, char** argv)
{
    TourOptions o;
    if (const int status = readOptions(argc, argv, o); status != kGoOn)
        return status;

    // A home of its own: the tour is always the client's first run, and leaves the user's
    // own settings, databases and keyring alone.
    const std::string run = localplatform::make_run_dir("pavo-tour");
    if (run.empty()) {
        std::fprintf(stderr, "pavo-tour: cannot make a folder under $TMPDIR\n");
        return 2;
    }
    setenv("PAVO_CREDENTIALS_FILE_ONLY", "1", 1);
    XvfbServer xserver;
    chooseDisplay(xserver, o.offscreen, run);
    const std::string out = o.out.empty() ? run + "/pictures" : o.out;

    std::string listKey;
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    localplatform::DemoOperator demo(keys, listKey, localplatform::packaged_password_key());
    if (const std::string why = startDemo(demo, o.sip, run); !why.empty()) {
        std::fprintf(stderr, "pavo-tour: the demo operator did not start: %s\n", why.c_str());
        if (!o.keep)
            std::filesystem::remove_all(run);
        return 2;
    }
    useToneForVoice(run);

    // The web engine (the first web page loads it) shares the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pavo"));

    TourClient client;
    client.options.dataFolder = QString::fromStdString(run + "/client");
    // The voice proxies come with the operator's configuration, as on a handset: the client
    // probes them and calls through the one that answers first.
    client.options.apiServer = QString::fromStdString(demo.apiUrl());
    TourDriver::Client where;
    where.window = [&client] { return client.launched.window; };
    where.tabs = [&client] { return client.launched.tabBar.get(); };
    TourDriver tour(where, QString::fromStdString(out));

    const auto& account = localplatform::demo_account();
    TourContext context;
    context.account = QString::fromStdString(account.mobile);
    context.password = QString::fromStdString(o.typedPassword.empty() ? account.password : o.typedPassword);
    wireDemoOperator(context, demo, o.sip);
    wireClient(context, client, tour, run);
    runTourSteps(tour, context);

    client.launched = LaunchedClient{};
    client.session.reset();  // the client's orderly shutdown
    // What the shutdown posted to the main thread (screens released later) runs now: left
    // for the application object's destructor, it would deadlock there.
    tour.settle();
    demo.stop();
    tour.throughX();
    std::printf("input: through %s\n", qPrintable(tour.inputPath()));
    tour.summary();
    if (o.keep)
        std::printf("client home and platform logs kept in %s\n", run.c_str());
    else if (out.rfind(run, 0) == 0)
        std::filesystem::remove_all(run + "/client"), std::filesystem::remove_all(run + "/client-fresh"),
            std::filesystem::remove_all(run + "/platform");
    else
        std::filesystem::remove_all(run);
    return tour.exitStatus();
}
