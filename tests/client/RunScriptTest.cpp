// ./run with a display: the demo operator in the background and the client's window in front.
// Killed outright (SIGKILL, which no trap sees), the script leaves neither behind: the client
// does not run on against a stopped operator.
#ifdef PAVO_X_SERVER_TESTS
#include "XvfbServer.h"

#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "localplatform/process/ProcessTable.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Process = localplatform::GroupProcess;

// The live processes of process group `group` (zombies count as ended).
std::vector<Process> processesOfGroup(pid_t group)
{
    std::vector<Process> live = localplatform::group_processes(group);
    std::erase_if(live, [](const Process& p) { return p.ended(); });
    return live;
}

bool has(const std::vector<Process>& list, const std::string& name)
{
    for (const Process& p : list)
        if (p.name == name)
            return true;
    return false;
}

std::string names(const std::vector<Process>& list)
{
    std::string text;
    for (const Process& p : list)
        text += std::to_string(p.pid) + " " + p.name + "; ";
    return text;
}

void writeExecutable(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

} // namespace

TEST(RunScript, KilledOutrightWithTheWindowUpItLeavesNeitherClientNorOperator)
{
    if (XvfbServer::program().empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb, in scripts/packages-run.txt)";
    const std::string dir = localplatform::make_run_dir("pavo-run-script");
    ASSERT_FALSE(dir.empty());
    XvfbServer x;
    ASSERT_EQ(x.start(dir), "");

    // The checkout's script, its set-up and build left out: this test's build made what it runs.
    const std::string checkout = dir + "/checkout";
    std::filesystem::create_directories(checkout + "/scripts");
    std::filesystem::copy_file(std::string(PAVO_SOURCE_DIR) + "/run", checkout + "/run");
    ::chmod((checkout + "/run").c_str(), 0755);
    writeExecutable(checkout + "/scripts/bootstrap", "#!/bin/sh\nexit 0\n");
    writeExecutable(checkout + "/scripts/build", "#!/bin/sh\nexit 0\n");
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);

    localplatform::PeerProcess script;
    ASSERT_TRUE(script.start({"env", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "BUILD_DIR=" + std::string(PAVO_BUILD_DIR),
                              "TMPDIR=" + dir, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                              "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                              "PAVO_CREDENTIALS_FILE_ONLY=1", checkout + "/run"},
                             dir + "/run.log", dir));
    // The window is up once the client has started on the operator and written its settings.
    const pid_t group = script.group();
    const std::string settings = home + "/config/pavo/settings.plist";
    ASSERT_TRUE(pavo::test::waitFor([&] {
        const auto live = processesOfGroup(group);
        return has(live, "pavo-client") && has(live, "pavo-demo-platf") && std::filesystem::exists(settings);
    }, 60000, 50)) << names(processesOfGroup(group)) << "\n" << script.log();

    ASSERT_EQ(::kill(script.pid(), SIGKILL), 0);
    EXPECT_EQ(script.wait_exit(10000), 128 + SIGKILL);
    // The operator goes at once; the client shuts down in order, within its own time.
    const bool gone = pavo::test::waitFor([&] {
        const auto live = processesOfGroup(group);
        return !has(live, "pavo-client") && !has(live, "pavo-demo-platf");
    }, 30000, 50);
    EXPECT_TRUE(gone) << "left running: " << names(processesOfGroup(group)) << "\n" << script.log();

    // Whatever is left is stopped here, by its group.
    for (const Process& p : processesOfGroup(group))
        ::kill(p.pid, SIGKILL);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(dir);
}
#endif
