// startup_bench: the client's cold start to its first window drawn, and its resident memory
// once started with no web page open, set beside Linphone desktop's on this machine.
//
// Each run starts the program anew with a home of its own (a first run: no settings, no
// databases, no caches of its own), the client on the demo operator's API server on
// loopback. On an X server (Xvfb, started here when it is installed) both programs are
// timed alike: from the fork to their first window mapped and viewable (xdotool asks the X
// server every 10 ms). Without Xvfb our client runs on the offscreen platform and the
// time is to its "first-frame" line (its first paint flushed); Linphone is then not run.
// On X each program runs in a D-Bus session of its own (Linphone desktop ends without one).
// Resident memory is VmRSS 4 s after the window appeared: past the client's activation
// requests (3 s after the launch). No web engine process may run by then (the library
// being mapped is reported apart: it is linked, not started).
// On X the client is then also worked by XTest (startup_call_driver: the program's launch in
// a driver of its own) through one sign-in, one direct call (with the demo operator's SIP
// peers, kamailio and sipp, installed) and one web page, and its resident memory told after
// each stage: before, during and 10 s after the web page also with the processes it started
// (the web engine's), beside Linphone desktop's. Then the same client goes twice through a
// person's long session (LongSession.h: every tab, a call, ten web pages, the message centre,
// the store, the settings, 10 s idle), and its own process's resident memory (VmRSS; the web
// page process has ended with the last page by then, and is told apart where it runs) is told
// after each: "after a long session" and "after the same session again" are the last lines.
//
//   startup_bench [RUNS] [--client PATH] [--linphone PATH | --no-linphone] [--offscreen]
//                 [--web-in-process] [--sessions N] [--heaptrack FILE]
#include "cli/Arguments.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "localplatform/process/PeerProcess.h"
#include "localplatform/process/ProcessTable.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kUsage =
    "usage: startup_bench [RUNS] [--client PATH] [--linphone PATH | --no-linphone] [--offscreen]\n"
    "                     [--web-in-process] [--sessions N] [--heaptrack FILE]\n"
    "  Cold start to the first window drawn and resident memory with no web page open, of\n"
    "  the client (goals: under 0.8 s and under 64 MB) and of Linphone desktop, RUNS times\n"
    "  each (1 to 50, default 5), each run a first run in a home of its own. On Xvfb (when\n"
    "  installed) both are timed to their first window mapped; otherwise the client alone\n"
    "  to its first frame on the offscreen platform.\n"
    "  --client PATH    the client program (default: the one built here)\n"
    "  --linphone PATH  Linphone desktop (default: /usr/bin/linphone when installed)\n"
    "  --no-linphone    the client only\n"
    "  --offscreen      the client alone on the offscreen platform, even with Xvfb installed\n"
    "  --web-in-process the web page shown by the engine in the client's own process (for a\n"
    "                   comparison; the client shows web pages in a process of their own)\n"
    "  --sessions N     long sessions of the worked client (0 to 5, default 2)\n"
    "  --heaptrack FILE the worked client under heaptrack (FILE.zst), ending without letting\n"
    "                   go of anything: what it held at the end is told as leaked; two such\n"
    "                   files with different --sessions compared (heaptrack_print -d) show\n"
    "                   what a session leaves behind\n"
    "  On X the client is then worked through a sign-in, a call (with the SIP peers) and a web\n"
    "  page, with the lines \"before the first web page: X MB\" and \"10 s after the last web\n"
    "  page: X MB\" (goals 64 and 80 MB); then through long sessions, two by default (every\n"
    "  tab, a call, ten web pages, the message centre, the store, the settings, 10 s idle), and the output\n"
    "  ends with \"after a long session: X MB\" and \"after the same session again: Y MB\", the\n"
    "  client's own process (goals: X at most 80, Y - X at most 2).\n";

bool executable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string which(const std::string& name)
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string p = std::string(dir) + "/" + name;
        if (executable(p))
            return p;
    }
    return {};
}

// Runs a short helper to its end; its output, or nothing when it failed.
std::optional<std::string> capture(const std::vector<std::string>& argv, const std::string& dir)
{
    localplatform::PeerProcess p;
    const std::string log = dir + "/capture.log";
    if (!p.start(argv, log, dir))
        return std::nullopt;
    const int status = p.wait_exit(5000);
    if (status != 0)
        return std::nullopt;
    return localplatform::read_file(log);
}

bool mapsHold(pid_t pid, const std::string& text)
{
    return localplatform::read_file("/proc/" + std::to_string(pid) + "/maps").find(text) != std::string::npos;
}

// Resident kB of the mappings whose path holds `text` (smaps).
long residentOfMappings(pid_t pid, const std::string& text)
{
    std::istringstream smaps(localplatform::read_file("/proc/" + std::to_string(pid) + "/smaps"));
    long kb = 0;
    bool counting = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("Rss:", 0) == 0) {
            if (counting)
                kb += std::atol(line.c_str() + 4);
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            counting = line.find(text) != std::string::npos;  // a mapping's header line
        }
    }
    return kb;
}

struct Sample {
    double seconds = -1;  // to the first window (or first frame); -1: never
    long rssKb = -1;
    bool webEngine = false;      // a web engine process runs
    bool webEngineLinked = false; // the web engine's library is mapped
    long webEngineRssKb = 0;      // resident pages of the web engine's libraries
};

struct Subject {
    std::string name;
    std::string process;  // its process's command name (it runs under a D-Bus session)
    std::vector<std::string> argv;
};

class Bench {
public:
    std::string dir;
    std::string display;  // ":N" on Xvfb; empty: offscreen
    int sessions = 2;      // long sessions of the worked client
    std::string heaptrackFile;  // the worked client runs under heaptrack, writing here

    Sample runOnce(const Subject& s, int index)
    {
        const std::string home = dir + "/" + s.name + "-home-" + std::to_string(index);
        fs::create_directories(home);
        std::vector<std::string> argv = {"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                         "XDG_DATA_HOME=" + home + "/.local/share",
                                         "XDG_CACHE_HOME=" + home + "/.cache", "PAVO_CREDENTIALS_FILE_ONLY=1"};
        if (display.empty()) {
            argv.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            argv.push_back("DISPLAY=" + display);
            argv.push_back("QT_QPA_PLATFORM=xcb");
        }
        // Linphone desktop ends at once without a D-Bus session: both get one of their own.
        if (!display.empty()) {
            argv.push_back("dbus-run-session");
            argv.push_back("--");
        }
        argv.insert(argv.end(), s.argv.begin(), s.argv.end());
        Sample out;
        localplatform::PeerProcess p;
        const auto start = Clock::now();
        if (!p.start(argv, home + "/output.log", home))
            return out;
        pid_t subject = -1;  // the program itself, once it is found in the group
        const auto deadline = start + std::chrono::seconds(20);
        while (Clock::now() < deadline && p.running()) {
            bool shown = false;
            if (display.empty()) {
                shown = localplatform::read_file(home + "/output.log").find("first-frame\n") != std::string::npos;
                if (!shown)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                if (subject < 0)
                    for (const auto& [pid, comm, state] : localplatform::group_processes(p.group()))
                        if (comm == s.process)
                            subject = pid;
                if (subject > 0) {
                    const auto found = capture({"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible",
                                                "--pid", std::to_string(subject)},
                                               home);
                    shown = found && !found->empty();
                }
                if (!shown)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (shown) {
                out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
        }
        if (subject < 0)
            for (const auto& [pid, comm, state] : localplatform::group_processes(p.group()))
                if (comm == s.process)
                    subject = pid;
        if (out.seconds >= 0 && subject > 0) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            out.rssKb = localplatform::resident_kb(subject);
            out.webEngineLinked = mapsHold(subject, "libQt6WebEngineCore") || mapsHold(subject, "libQt5WebEngineCore");
            out.webEngineRssKb = residentOfMappings(subject, "WebEngine");
            for (const auto& [pid, comm, state] : localplatform::group_processes(p.group()))
                out.webEngine |= comm.rfind("QtWebEngineProc", 0) == 0;
        } else if (out.seconds < 0) {
            std::fprintf(stderr, "  %s run %d: no window within 20 s; its output:\n%s\n", s.name.c_str(), index,
                         localplatform::read_file(home + "/output.log").c_str());
        }
        p.stop();
        return out;
    }

    // The client worked by XTest through a sign-in, a call (with `voice`) and a web page; its
    // resident memory at each stage. The stages' figures in MB (with the processes it started
    // where the driver told them), by stage.
    std::map<std::string, double> workedStages(const std::string& driver, localplatform::DemoOperator& demo, bool voice,
                                               bool webInProcess)
    {
        std::map<std::string, double> out;
        const std::string home = dir + "/call-home";
        fs::create_directories(home);
        const auto& account = localplatform::demo_account();
        std::vector<std::string> args{"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                      "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                                      "PAVO_CREDENTIALS_FILE_ONLY=1", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
        if (webInProcess)
            args.push_back("PAVO_WEB_PAGES=in-process");
        if (!heaptrackFile.empty()) {
            for (const std::string& a : {std::string("heaptrack"), std::string("-o"), heaptrackFile})
                args.push_back(a);
        }
        for (const std::string& a : {driver, std::string("--data-folder"), home + "/client", std::string("--api-server"),
                                     demo.apiUrl(), std::string("--account"), account.mobile, std::string("--password"),
                                     account.password})
            args.push_back(a);
        args.push_back("--sessions");
        args.push_back(std::to_string(sessions));
        if (!heaptrackFile.empty()) {
            args.push_back("--end-holding");
            args.push_back("yes");
        }
        if (voice) {
            args.push_back("--voice-proxy");
            args.push_back(demo.voiceHost() + ":" + std::to_string(demo.slowVoicePort()) + "," + demo.voiceHost() + ":" +
                           std::to_string(demo.voicePort()));
        }
        localplatform::PeerProcess p;
        if (!p.start(args, home + "/output.log", home)) {
            std::printf("worked by XTest: the driver did not start\n");
            return out;
        }
        // The long sessions take a few minutes each.
        const int status = p.wait_exit(1200000);
        const std::string log = localplatform::read_file(home + "/output.log");
        std::istringstream lines(log);
        std::printf("\npavo-client worked through XTest (one run%s):\n", webInProcess ? ", web engine in the client" : "");
        for (std::string line; std::getline(lines, line);) {
            // The long sessions' failed steps, their summaries and the kinds of memory after them.
            if ((line.rfind("session ", 0) == 0 && (line.find(": FAILED") != std::string::npos ||
                                                     line.find(" steps, ") != std::string::npos)) ||
                line.rfind("memory ", 0) == 0) {
                std::printf("  %s\n", line.c_str());
                continue;
            }
            char stage[32] = {};
            long kb = 0, withChildren = -1;
            const int n = std::sscanf(line.c_str(), "rss %31s %ld %ld", stage, &kb, &withChildren);
            if (n < 2)
                continue;
            if (n == 3) {
                std::printf("  %-12s %6.1f MB, with the processes it started %6.1f MB\n", stage, kb / 1024.0,
                            withChildren / 1024.0);
                out[stage] = withChildren / 1024.0;
                out[std::string(stage) + ":own"] = kb / 1024.0;
            } else {
                std::printf("  %-12s %6.1f MB\n", stage, kb / 1024.0);
                out[stage] = kb / 1024.0;
            }
        }
        if (status != 0)
            std::printf("  the driver ended with %d; its output:\n%s\n", status, log.c_str());
        return out;
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Summary {
    double startMedian = -1, startMin = -1, rssMedianMb = -1;
    int webEngineRuns = 0, webEngineLinkedRuns = 0, failed = 0;
};

Summary measure(Bench& bench, const Subject& s, int runs)
{
    std::vector<double> starts, rss;
    Summary sum;
    for (int i = 0; i < runs; ++i) {
        const Sample x = bench.runOnce(s, i);
        std::printf("  %-10s run %d: start %s, resident %s%s%s\n", s.name.c_str(), i + 1,
                    x.seconds < 0 ? "-" : (std::to_string(int(x.seconds * 1000)) + " ms").c_str(),
                    x.rssKb < 0 ? "-" : (std::to_string(x.rssKb / 1024) + " MB").c_str(),
                    x.webEngineLinked
                        ? (", web engine libraries mapped (" + std::to_string(x.webEngineRssKb / 1024) + " MB of it)").c_str()
                        : "",
                    x.webEngine ? ", web engine process running" : "");
        std::fflush(stdout);
        if (x.seconds < 0) {
            ++sum.failed;
            continue;
        }
        starts.push_back(x.seconds);
        if (x.rssKb >= 0)
            rss.push_back(x.rssKb / 1024.0);
        sum.webEngineRuns += x.webEngine;
        sum.webEngineLinkedRuns += x.webEngineLinked;
    }
    if (!starts.empty()) {
        sum.startMedian = median(starts);
        sum.startMin = *std::min_element(starts.begin(), starts.end());
    }
    sum.rssMedianMb = median(rss);
    return sum;
}

struct Options {
    long runs = 5;
    std::string client = PAVO_CLIENT_PROGRAM;
    std::string linphone = "/usr/bin/linphone";
    bool withLinphone = true;
    bool offscreen = false;
    bool webInProcess = false;
    long sessions = 2;
    std::string heaptrackFile;
};

// The command line into `o`: -1 when the benchmark goes on, else its exit status (0 after
// --help, 64 after a bad argument).
int readArguments(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        if (cli::is_help(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    bool haveRuns = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--client" || a == "--linphone") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "startup_bench: %s needs a program\n%s", a.c_str(), kUsage);
                return 64;
            }
            (a == "--client" ? o->client : o->linphone) = argv[++i];
            if (!executable(a == "--client" ? o->client : o->linphone)) {
                std::fprintf(stderr, "startup_bench: %s %s: not an executable program\n", a.c_str(), argv[i]);
                return 64;
            }
        } else if (a == "--no-linphone") {
            o->withLinphone = false;
        } else if (a == "--offscreen") {
            o->offscreen = true;
        } else if (a == "--web-in-process") {
            o->webInProcess = true;
        } else if (a == "--sessions" || a == "--heaptrack") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "startup_bench: %s needs a value\n%s", a.c_str(), kUsage);
                return 64;
            }
            if (a == "--heaptrack") {
                o->heaptrackFile = argv[++i];
                if (which("heaptrack").empty()) {
                    std::fprintf(stderr, "startup_bench: --heaptrack: heaptrack is not installed\n");
                    return 64;
                }
            } else if (!cli::read_int("startup_bench", "--sessions", argv[++i], 0, 5, &o->sessions)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
        } else if (!haveRuns && !a.empty() && a[0] != '-') {
            if (!cli::read_int("startup_bench", "RUNS", argv[i], 1, 50, &o->runs)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
            haveRuns = true;
        } else {
            std::fprintf(stderr, "startup_bench: unknown argument %s\n%s", a.c_str(), kUsage);
            return 64;
        }
    }
    return -1;
}

// The starts and resident memory of both programs.
void printStarts(const Summary& mine, const std::optional<Summary>& theirs, const Options& o, bool onX)
{
    auto line = [](const char* name, const Summary& s) {
        std::printf("%-16s start median %4.0f ms (best %4.0f ms)   resident median %5.1f MB   failed runs %d\n",
                    name, s.startMedian * 1000, s.startMin * 1000, s.rssMedianMb, s.failed);
    };
    std::printf("\n");
    line("pavo-client", mine);
    if (theirs)
        line("linphone-desktop", *theirs);
    else if (!o.withLinphone)
        std::printf("linphone-desktop: not run (--no-linphone)\n");
    else if (!onX)
        std::printf("linphone-desktop: not run (offscreen: it cannot be timed alike there)\n");
    else
        std::printf("linphone-desktop: not installed (%s; scripts/bootstrap bench)\n", o.linphone.c_str());
}

// The figures against the goals: the client's starts and resident memory, and its memory
// around the web page and over the long sessions (`worked`, by stage).
void report(const Summary& mine, const std::optional<Summary>& theirs, int runs, const std::map<std::string, double>& worked)
{
    const bool startOk = mine.startMedian >= 0 && mine.startMedian < 0.8;
    const bool rssOk = mine.rssMedianMb >= 0 && mine.rssMedianMb < 64;
    std::printf("goals: start under 0.8 s %s; resident under 64 MB %s; web engine started in %d of %d runs "
                "(library mapped in %d)\n",
                startOk ? "met" : "MISSED", rssOk ? "met" : "MISSED", mine.webEngineRuns, runs,
                mine.webEngineLinkedRuns);
    if (theirs)
        std::printf("beside linphone-desktop: resident median %.1f MB\n", theirs->rssMedianMb);
    // The client with the processes it started (a web page's engine), before and after.
    auto figure = [&](const char* stage) {
        const auto it = worked.find(stage);
        return it == worked.end() ? std::string("-") : std::to_string(int(it->second + 0.5));
    };
    std::printf("during the web page: %s MB\n", figure("during-web").c_str());
    std::printf("before the first web page: %s MB\n", figure("before-web").c_str());
    std::printf("10 s after the last web page: %s MB\n", figure("after-web").c_str());
    // The client's own process (VmRSS): the web page process has ended with the last page.
    const auto own = [&](const char* stage) {
        const auto it = worked.find(std::string(stage) + ":own");
        return it == worked.end() ? -1.0 : it->second;
    };
    const double once = own("session-1"), twice = own("session-2");
    std::printf("after a long session: %s MB\n", once < 0 ? "-" : std::to_string(int(once + 0.5)).c_str());
    std::printf("after the same session again: %s MB\n", twice < 0 ? "-" : std::to_string(int(twice + 0.5)).c_str());
    if (once >= 0 && twice >= 0)
        std::printf("goals: the second session adds at most 2 MB %s (%+.1f MB); after one session at most 80 MB %s\n",
                    twice - once <= 2 ? "met" : "MISSED", twice - once, once <= 80 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (const int status = readArguments(argc, argv, &o); status >= 0)
        return status;
    if (!executable(o.client)) {
        std::fprintf(stderr, "startup_bench: the client %s is not built (scripts/build --target pavo-client)\n",
                     o.client.c_str());
        return 2;
    }

    Bench bench;
    bench.sessions = int(o.sessions);
    bench.heaptrackFile = o.heaptrackFile;
    bench.dir = localplatform::make_run_dir("pavo-startup-bench");
    if (bench.dir.empty()) {
        std::fprintf(stderr, "startup_bench: cannot make a folder under $TMPDIR\n");
        return 2;
    }
    std::string listKey;
    const localplatform::ApiServerKeys keys = localplatform::packaged_api_keys(&listKey);
    localplatform::DemoOperator demo(keys, listKey);
    localplatform::DemoOperator::Options options;
    // The client's packaged ids: the account's pages and the store answer the real client.
    const localplatform::PackagedClientIds ids = localplatform::packaged_client_ids();
    options.qqAppId = ids.qqAppId;
    options.appKey = ids.appKey;
    options.pageKey = ids.pageKey;
    // With its SIP peers when they are installed (for the call), else the API server alone.
    options.dir = bench.dir + "/platform";
    fs::create_directories(options.dir);
    std::string sipWhy = demo.start(options);
    if (!sipWhy.empty()) {
        options.sip = false;
        if (const std::string why = demo.start(options); !why.empty()) {
            std::fprintf(stderr, "startup_bench: the demo operator did not start: %s\n", why.c_str());
            return 2;
        }
    }

    // An X server of our own when one can be had: the only way to time both programs alike.
    localplatform::PeerProcess xvfb;
    if (!o.offscreen && !which("Xvfb").empty() && !which("xdotool").empty() && !which("dbus-run-session").empty()) {
        if (xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                       bench.dir + "/xvfb.log", bench.dir)) {
            for (int i = 0; i < 200 && bench.display.empty() && xvfb.running(); ++i) {
                std::istringstream log(localplatform::read_file(bench.dir + "/xvfb.log"));
                for (std::string line; std::getline(log, line);)
                    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                        bench.display = ":" + line;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        if (bench.display.empty())
            std::fprintf(stderr, "startup_bench: Xvfb did not start; offscreen instead\n");
    }
    const bool onX = !bench.display.empty();
    std::printf("startup_bench: %ld runs each, %s\n", o.runs,
                onX ? ("on Xvfb " + bench.display + ", to the first window mapped").c_str()
                    : "offscreen, to the first frame drawn");

    Subject ours{"pavo", fs::path(o.client).filename().string().substr(0, 15),
                 {o.client, "--api-server", demo.apiUrl(), "--report-first-frame"}};
    const Summary mine = measure(bench, ours, int(o.runs));
    std::optional<Summary> theirs;
    if (o.withLinphone && onX && executable(o.linphone))
        theirs = measure(bench, Subject{"linphone", fs::path(o.linphone).filename().string().substr(0, 15), {o.linphone}},
                         int(o.runs));
    printStarts(mine, theirs, o, onX);
    std::map<std::string, double> worked;
    if (!onX)
        std::printf("after a call and a web page: not measured (offscreen)\n");
    else if (!executable(PAVO_CALL_DRIVER))
        std::printf("after a call and a web page: not measured (startup_call_driver is not built)\n");
    else {
        if (!sipWhy.empty())
            std::printf("no call (no SIP peers: %s)\n", sipWhy.substr(0, sipWhy.find('\n')).c_str());
        worked = bench.workedStages(PAVO_CALL_DRIVER, demo, sipWhy.empty(), o.webInProcess);
    }
    report(mine, theirs, int(o.runs), worked);

    demo.stop();
    xvfb.stop();
    std::error_code ec;
    fs::remove_all(bench.dir, ec);
    return mine.failed == 0 ? 0 : 1;
}
