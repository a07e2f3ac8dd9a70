// The tour of the real client as ./run runs it without a display, on both of its paths (an
// X server of its own with input through XTest, and Qt's offscreen platform): every step ok,
// one PNG of the window per step. A refused sign-in stops the steps that need an account
// with one line; and a tour killed outright leaves none of its platform's processes behind.
#include "DocumentedSteps.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#ifdef PAVO_TOUR_PATH

namespace {

// The processes whose working folder or command line lies under `dir` (the tour, its
// keeper, and every peer the tour's platform started in its run folder), as "pid name".
std::vector<std::string> processesUnder(const std::string& dir)
{
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == getpid())
            continue;
        // Its working folder there, or a file there on its command line (kamailio's
        // configuration: kamailio works in "/").
        std::error_code error;
        const std::string cwd = std::filesystem::read_symlink("/proc/" + pid + "/cwd", error).string();
        const std::string command = localplatform::read_file("/proc/" + pid + "/cmdline");
        if ((error || cwd.rfind(dir, 0) != 0) && command.find(dir) == std::string::npos)
            continue;
        std::string name = localplatform::read_file("/proc/" + pid + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        found.push_back(pid + " " + name);
    }
    closedir(proc);
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "; ";
    return text;
}

// Runs the tour with `options` in a folder of its own; its exit status and its output.
struct TourRun {
    std::string dir;
    int status = -1;
    QString log;
};

TourRun runTour(const std::vector<std::string>& options, int timeoutMs)
{
    TourRun run;
    run.dir = localplatform::make_run_dir("pavo-tour-test");
    if (run.dir.empty())
        return run;
    localplatform::PeerProcess tour;
    std::vector<std::string> argv{PAVO_TOUR_PATH, "--out", run.dir + "/pictures"};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!tour.start(argv, run.dir + "/tour.log", run.dir))
        return run;
    run.status = tour.wait_exit(timeoutMs);
    run.log = QString::fromStdString(tour.log());
    return run;
}

// The steps the tour ran are the ones docs/tour.md lists, in its order: a step added or
// renamed without its line there fails, naming it.
void expectTheDocListsTheSteps(const QStringList& ran)
{
    const QStringList documented = documentedSteps();
    ASSERT_FALSE(documented.isEmpty()) << "docs/tour.md has no step list between its markers";
    const DocDifference d = differenceFromTheDoc(documented, ran);
    EXPECT_TRUE(d.missing.isEmpty()) << "steps the tour ran that docs/tour.md does not list: "
                                     << d.missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(d.extra.isEmpty()) << "steps docs/tour.md lists that the tour did not run: "
                                   << d.extra.join(QStringLiteral(", ")).toStdString();
    if (d.missing.isEmpty() && d.extra.isEmpty()) {
        EXPECT_EQ(documented, ran) << "docs/tour.md lists the steps in another order than the tour runs them";
    }
}

// Every step ok, its picture in the folder, the client's home gone, and docs/tour.md lists
// the steps it ran.
void expectEveryStepPassed(const TourRun& run)
{
    EXPECT_EQ(run.status, 0) << run.log.toStdString();
    QStringList steps, names;
    const QRegularExpression line(QStringLiteral("^step (\\d\\d+) (\\S+): (ok|FAILED)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(run.log); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(3), "ok") << m.captured(0).toStdString();
        steps << m.captured(1) + "-" + m.captured(2) + ".png";
        names << m.captured(2);
    }
    expectTheDocListsTheSteps(names);
    ASSERT_GE(steps.size(), 9) << run.log.toStdString();
    EXPECT_EQ(steps.first(), "01-launch.png");
    EXPECT_TRUE(steps.contains("05-first-run-pages-gone.png")) << steps.join(' ').toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("tour: %1 steps, 0 failed; pictures in %2/pictures")
                                     .arg(steps.size())
                                     .arg(QString::fromStdString(run.dir))))
        << run.log.toStdString();
    const QStringList pictures = QDir(QString::fromStdString(run.dir + "/pictures")).entryList({"*.png"}, QDir::Files, QDir::Name);
    QStringList byName = steps;  // a hundredth step's number has three digits
    byName.sort();
    EXPECT_EQ(pictures, byName);
    for (const QString& p : pictures)
        EXPECT_EQ(QImage(QString::fromStdString(run.dir + "/pictures/") + p).size(), QSize(320, 480)) << p.toStdString();
    // The tour keeps only its pictures.
    EXPECT_FALSE(std::filesystem::exists(run.dir + "/client"));
}

TEST(TourProgram, EveryStepPassesThroughXAndLeavesItsPicture)
{
    const TourRun run = runTour({}, 450000);
    ASSERT_FALSE(run.dir.empty());
    // Where Xvfb is installed (./run and ./test install it), the tour's input goes through it.
    if (std::filesystem::exists("/usr/bin/Xvfb")) {
        EXPECT_TRUE(run.log.contains(QStringLiteral("input: through the X server's test extension (XTest)")))
            << run.log.toStdString();
    }
    expectEveryStepPassed(run);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(run.dir);
}

TEST(TourProgram, EveryStepPassesOffscreen)
{
    const TourRun run = runTour({"--offscreen"}, 450000);
    ASSERT_FALSE(run.dir.empty());
    EXPECT_TRUE(run.log.contains(QStringLiteral("input: through the window's QWindow (platform offscreen)")))
        << run.log.toStdString();
    expectEveryStepPassed(run);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(run.dir);
}

TEST(TourProgram, ARefusedSignInStopsTheStepsThatNeedItWithOneLine)
{
    const TourRun run = runTour({"--offscreen", "--no-sip", "--password", "654321"}, 450000);
    ASSERT_FALSE(run.dir.empty());
    // A failed tour, not a crash.
    EXPECT_EQ(run.status, 1) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QRegularExpression(QStringLiteral("^step \\d\\d login-signed-in: FAILED \\(not logged in"),
                                                    QRegularExpression::MultilineOption)))
        << run.log.toStdString();
    const QRegularExpression notRun(QStringLiteral("^tour: the client is not signed in: the steps that need it are not run \\((.*)\\)$"),
                                    QRegularExpression::MultilineOption);
    EXPECT_EQ(run.log.count(notRun), 1) << run.log.toStdString();
    const QStringList skipped = notRun.match(run.log).captured(1).split(QStringLiteral(", "));
    for (const char* group : {"systemMessageTour", "tabBarTour", "storeTour", "moreTour"})
        EXPECT_TRUE(skipped.contains(QLatin1String(group))) << group;
    // None of their steps ran; the fresh start's registration did.
    for (const char* step : {"system-message", "tab-contacts", "dial-search-pinyin", "store-goods"})
        EXPECT_FALSE(run.log.contains(QStringLiteral(" %1: ").arg(QLatin1String(step)))) << step;
    EXPECT_TRUE(run.log.contains(QStringLiteral(" register-fresh-start: "))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QRegularExpression(QStringLiteral("^tour: \\d+ steps, \\d+ failed, \\d+ groups not run; "),
                                                    QRegularExpression::MultilineOption)))
        << run.log.toStdString();
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(run.dir);
}

TEST(TourProgram, KilledOutrightItLeavesNoneOfItsPlatformsProcesses)
{
    const std::string dir = localplatform::make_run_dir("pavo-tour-kill");
    ASSERT_FALSE(dir.empty());
    localplatform::PeerProcess tour;
    // Its run folder (and so its peers' working folders) under the test's folder.
    ASSERT_TRUE(tour.start({"env", "TMPDIR=" + dir, PAVO_TOUR_PATH, "--out", dir + "/pictures"}, dir + "/tour.log", dir));
    ASSERT_FALSE(tour.wait_log_line("demo operator: api-server", 60000).empty()) << tour.log();
    // The platform's peers run: the X server, the relay, sipp and kamailio's processes.
    std::vector<std::string> peers;
    auto running = [&](const std::string& name) {
        return std::any_of(peers.begin(), peers.end(), [&](const std::string& p) { return p.ends_with(" " + name); });
    };
    pavo::test::waitFor([&] {
        peers = processesUnder(dir);
        return running("kamailio") && running("sipp") && running("pavo-sip-relay");
    }, 30000, 50);
    ASSERT_TRUE(running("kamailio") && running("sipp") && running("pavo-sip-relay")) << joined(peers);

    ASSERT_EQ(::kill(tour.pid(), SIGKILL), 0);
    EXPECT_EQ(tour.wait_exit(10000), 128 + SIGKILL);
    std::vector<std::string> left;
    pavo::test::waitFor([&] {
        left = processesUnder(dir);
        return left.empty();
    }, 10000, 50);
    EXPECT_TRUE(left.empty()) << "left running: " << joined(left) << " (of " << joined(peers) << ")";
    for (const std::string& p : left)  // not left for the machine either way
        ::kill(std::stoi(p), SIGKILL);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace

#endif
