// handover_bench: the running client's resident memory while later starts of the program
// hand it URLs. The desktop's handler for a contact's shortcut starts the program again with
// "pavossShortcut://contact?id=N": that start hands the URL to the client already running in
// the folder, which opens the contact's detail, and goes.
//
// The client is the real program in a folder of its own, signed in to the demo operator's
// account (its settings seeded as a sign-in leaves them, the operator's API server on
// loopback) with one contact, with a photo, in its address book; on the offscreen platform,
// or with --x on an Xvfb of the bench's own. STARTS later starts (default 1200), P at a time
// (default 1), name that contact (or with --ids each another id, most of them no contact).
// Prints the client's VmRSS after every 100 and the growth per 400 hand-overs after the first
// 400 (the first ones open screens for the first time).
//
//   handover_bench [STARTS] [--parallel P] [--ids | --url URL] [--x] [--client PATH]
#include "core/SettingKeys.h"
#include "cli/Arguments.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "localplatform/process/PeerProcess.h"
#include "localplatform/process/ProcessTable.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookLabel.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QDir>
#include <QImage>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: handover_bench [STARTS] [--parallel P] [--ids | --url URL] [--x] [--client PATH]\n"
    "  The running client (the real program, signed in to the demo operator's account, one\n"
    "  contact in its address book) while STARTS later starts of the program (1 to 10000,\n"
    "  default 1200), P at a time (1 to 16, default 1), hand it a contact's shortcut\n"
    "  (pavossShortcut://contact?id=N): its resident memory after every 100 and the growth\n"
    "  per 400 hand-overs after the first 400.\n"
    "  --ids  each start names another contact id (most of them no contact)\n"
    "  --url URL  each start hands over URL instead (an adspace link, the wallet's return...)\n"
    "  --x    the client on an Xvfb of the bench's own (default: the offscreen platform)\n"
    "  --client PATH  the client program (default: the one built here), another build's to\n"
    "         compare with\n";

// The client program itself in its keeper's group.
pid_t programIn(pid_t group, const std::string& name)
{
    for (const localplatform::GroupProcess& p : localplatform::group_processes(group))
        if (p.name == name.substr(0, 15))
            return p.pid;
    return -1;
}

// The folder as a sign-in of the demo account leaves it, with one contact (and its photo).
bool seedFolder(const std::string& data, const std::string& api, QString* why)
{
    const QString root = QString::fromStdString(data);
    const QString config = root + QStringLiteral("/config/pavo");
    if (!QDir().mkpath(config) || !QDir().mkpath(root + QStringLiteral("/data/pavo"))) {
        *why = QStringLiteral("cannot make the client's folders");
        return false;
    }
    const auto& account = localplatform::demo_account();
    {
        SettingsStore store(config + QStringLiteral("/settings.plist"),
                            CredentialStore::createFileStore(config + QStringLiteral("/credentials.plist")));
        store.setValue(settings::mainServerAddress.key(), QString::fromStdString(api));
        store.setValue(settings::accountId.key(), QString::fromStdString(account.uid));
        store.setValue(settings::mobile.key(), QString::fromStdString(account.mobile));
        store.setValue(settings::accountPassword.key(), QString::fromStdString(account.password));
        if (!store.flush()) {
            *why = store.lastError();
            return false;
        }
    }
    AddressBook::setDefaultPath(root + QStringLiteral("/data/pavo/AddressBook.sqlite"));
    auto book = AddressBook::create();
    if (!book) {
        *why = QStringLiteral("no address book");
        return false;
    }
    AddressBookPerson p;
    p.lastName = QStringLiteral("张");
    p.firstName = QStringLiteral("三");
    p.phones.append({AddressBookLabel::kMobile, QStringLiteral("13812345678")});
    QImage photo(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 600, y * 255 / 600, (x ^ y) & 255));
    QBuffer buffer(&p.imageData);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG");
    if (!book->addRecord(p) || !book->save()) {
        *why = QStringLiteral("the contact was not stored");
        return false;
    }
    return true;
}

struct Options {
    long starts = 1200, parallel = 1;
    bool ids = false, onX = false;
    std::string client = PAVO_CLIENT_PROGRAM;
    std::string fixedUrl;
};

// The command line into `o`: -1 when the benchmark goes on, else its exit status (0 after
// --help, 64 after a bad argument).
int readArguments(int argc, char** argv, Options* o)
{
    bool haveStarts = false;
    for (int i = 1; i < argc; ++i)
        if (cli::is_help(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--parallel") {
            if (i + 1 >= argc || !cli::read_int("handover_bench", "--parallel", argv[++i], 1, 16, &o->parallel)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
        } else if (a == "--ids") {
            o->ids = true;
        } else if (a == "--x") {
            o->onX = true;
        } else if (a == "--url") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "handover_bench: --url needs a URL\n%s", kUsage);
                return 64;
            }
            o->fixedUrl = argv[++i];
        } else if (a == "--client") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "handover_bench: --client needs a program\n%s", kUsage);
                return 64;
            }
            o->client = argv[++i];
        } else if (!haveStarts && !a.empty() && a[0] != '-') {
            if (!cli::read_int("handover_bench", "STARTS", argv[i], 1, 10000, &o->starts)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
            haveStarts = true;
        } else {
            std::fprintf(stderr, "handover_bench: unknown argument %s\n%s", a.c_str(), kUsage);
            return 64;
        }
    }
    return -1;
}

// An Xvfb of the run's own, started in `dir`: its display (":N"), empty when it did not start.
std::string startXvfb(localplatform::PeerProcess& xvfb, const std::string& dir)
{
    if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, dir + "/xvfb.log", dir))
        return {};
    std::string display;
    for (int i = 0; i < 200 && display.empty() && xvfb.running(); ++i) {
        std::istringstream log(localplatform::read_file(dir + "/xvfb.log"));
        for (std::string line; std::getline(log, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                display = ":" + line;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return display;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (const int status = readArguments(argc, argv, &o); status >= 0)
        return status;
    if (access(o.client.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "handover_bench: the client %s is not built\n", o.client.c_str());
        return 2;
    }
    // Pictures only (the contact's photo): no window, no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string dir = localplatform::make_run_dir("pavo-handover-bench");
    if (dir.empty()) {
        std::fprintf(stderr, "handover_bench: cannot make a folder under $TMPDIR\n");
        return 2;
    }
    std::string listKey;
    localplatform::DemoOperator demo(localplatform::packaged_api_keys(&listKey), listKey);
    localplatform::DemoOperator::Options options;
    options.sip = false;
    if (const std::string why = demo.start(options); !why.empty()) {
        std::fprintf(stderr, "handover_bench: the demo operator did not start: %s\n", why.c_str());
        return 2;
    }
    const std::string data = dir + "/client";
    QString why;
    if (!seedFolder(data, demo.apiUrl(), &why)) {
        std::fprintf(stderr, "handover_bench: %s\n", qPrintable(why));
        return 2;
    }

    localplatform::PeerProcess xvfb;
    std::string display;
    if (o.onX && (display = startXvfb(xvfb, dir)).empty()) {
        std::fprintf(stderr, "handover_bench: Xvfb did not start\n");
        return 2;
    }
    std::vector<std::string> env{"env", "HOME=" + dir, "PAVO_CREDENTIALS_FILE_ONLY=1",
                                 "QT_LOGGING_RULES=pavo.client.info=true"};
    if (o.onX) {
        env.push_back("DISPLAY=" + display);
        env.push_back("QT_QPA_PLATFORM=xcb");
    } else {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    }
    auto argvOf = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> a = env;
        for (const std::string& s : {o.client, std::string("--data-folder"), data, std::string("--api-server"), demo.apiUrl()})
            a.push_back(s);
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    localplatform::PeerProcess first;
    if (!first.start(argvOf({"--report-first-frame"}), dir + "/client.log", dir) ||
        first.wait_log_line("first-frame", 60000).empty()) {
        std::fprintf(stderr, "handover_bench: the client did not start:\n%s\n", first.log().c_str());
        return 2;
    }
    const pid_t program = programIn(first.group(), fs::path(o.client).filename().string());
    std::this_thread::sleep_for(std::chrono::seconds(8));  // signed in, its first requests answered
    std::printf("handover_bench: %ld later starts, %ld at a time, %s, %s\n", o.starts, o.parallel,
                !o.fixedUrl.empty() ? ("each handing over " + o.fixedUrl).c_str()
                : o.ids               ? "each naming another contact id"
                                    : "each naming the one contact",
                o.onX ? ("on Xvfb " + display).c_str() : "offscreen");
    std::printf("  before the first: %6.1f MB\n", localplatform::resident_kb(program) / 1024.0);
    std::fflush(stdout);

    std::vector<double> at;  // MB after every 100
    long done = 0, refused = 0;
    while (done < o.starts) {
        const long batch = std::min(o.parallel, o.starts - done);
        std::vector<std::unique_ptr<localplatform::PeerProcess>> later;
        for (long k = 0; k < batch; ++k) {
            const long n = done + k + 1;
            const std::string url =
                !o.fixedUrl.empty() ? o.fixedUrl : "pavossShortcut://contact?id=" + std::to_string(o.ids ? n : 1);
            later.push_back(std::make_unique<localplatform::PeerProcess>());
            later.back()->start(argvOf({url}), dir + "/later-" + std::to_string(k) + ".log", dir);
        }
        for (auto& p : later)
            refused += p->wait_exit(30000) != 0;
        done += batch;
        if (done / 100 != (done - batch) / 100) {
            at.push_back(localplatform::resident_kb(program) / 1024.0);
            std::printf("  after %5ld:      %6.1f MB\n", done - done % 100, at.back());
            std::fflush(stdout);
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));  // the last callers' time limits over
    const double end = localplatform::resident_kb(program) / 1024.0;
    std::printf("  6 s after the last: %6.1f MB\n", end);
    size_t taken = 0;
    for (size_t p = 0; (p = first.log().find("handed over by another start: ", p)) != std::string::npos; ++p)
        ++taken;
    std::printf("hand-overs taken by the client: %zu of %ld (%ld starts did not end well)\n", taken, o.starts, refused);
    if (o.starts >= 800 && at.size() >= 8) {
        const double after400 = at[3];
        const double per400 = (end - after400) / (double(o.starts - 400) / 400.0);
        std::printf("growth per 400 hand-overs after the first 400: %+.2f MB (%.1f MB after 400, %.1f MB at the end)\n",
                    per400, after400, end);
    }
    first.stop();
    demo.stop();
    xvfb.stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return refused == 0 && taken == size_t(o.starts) ? 0 : 1;
}
