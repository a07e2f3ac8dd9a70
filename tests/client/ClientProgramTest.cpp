// The program: started in a folder of its own, it draws its window; asked to stop (SIGTERM,
// SIGINT), it shuts down in order and exits 0 with its settings on disk; its X server gone,
// it ends with Qt's exit status, its engine let go in order.
#include "app/shell/PavoClientDelegate.h"
#include "client/ClientLaunch.h"
#include "core/SettingKeys.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "ui/Window.h"
#ifdef PAVO_X_SERVER_TESTS
#include "XvfbServer.h"
#endif

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace {

// What the client stores at its start (on the discard port's server) is on disk and reads back.
void expectStoredStateKept(const QString& data)
{
    const QString settings = data + QStringLiteral("/config/pavo/settings.plist");
    ASSERT_TRUE(QFile::exists(settings));
    SettingsStore store(settings, CredentialStore::createFileStore(data + QStringLiteral("/unused.plist")));
    EXPECT_EQ(store.value(settings::phoneType.key()).toString(), QStringLiteral("iphone-app"));
    EXPECT_EQ(store.value(settings::mainServerAddress.key()).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/data/pavo/gloab.db")));
}

TEST(ClientProgram, AStopSignalEndsItInOrderWithItsSettingsKept)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string dir = localplatform::make_run_dir("pavo-client-program");
        ASSERT_FALSE(dir.empty());
        const QString data = QString::fromStdString(dir) + QStringLiteral("/data");
        localplatform::PeerProcess client;
        // Nothing listens on the discard port: the requests fail at once.
        ASSERT_TRUE(client.start({PAVO_CLIENT_PROGRAM, "--data-folder", data.toStdString(), "--api-server",
                                  "http://127.0.0.1:9", "--report-first-frame"},
                                 dir + "/client.log", dir));
        EXPECT_EQ(client.wait_log_line("first-frame", 30000), "first-frame") << client.log();
        ASSERT_EQ(::kill(client.pid(), signal), 0);
        EXPECT_EQ(client.wait_exit(20000), 0) << client.log();

        expectStoredStateKept(data);
        std::filesystem::remove_all(dir);
    }
}

// A start that cannot go on says why, with the system's reason, under an exit status of its
// own (docs/tools.md), never as a client that runs already.
TEST(ClientProgram, AStartThatCannotGoOnSaysWhyUnderItsOwnStatus)
{
    const std::string dir = localplatform::make_run_dir("pavo-client-cannot-start");
    ASSERT_FALSE(dir.empty());
    // A data folder whose "config" is a file: no settings folder can be made in it.
    const std::string blocked = dir + "/blocked";
    std::filesystem::create_directories(blocked);
    QFile file(QString::fromStdString(blocked + "/config"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } cases[] = {
        {"its settings folder cannot be made", {"--data-folder", blocked}, 74,
         "pavo-client: cannot make the folder " + blocked + "/config/pavo: " + blocked + "/config: " +
             std::strerror(ENOTDIR)},
        {"a URL too long to hand over", {"--data-folder", dir + "/long", "pavo://x/" + std::string(17 * 1024, 'a')}, 64,
         "pavo-client: not a URL that can be handed over"},
        {"an unknown argument", {"--no-such-switch"}, 64, "pavo-client: unknown argument --no-such-switch"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{PAVO_CLIENT_PROGRAM, "--api-server", "http://127.0.0.1:9"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        localplatform::PeerProcess client;
        ASSERT_TRUE(client.start(argv, dir + "/start-" + std::to_string(n++) + ".log", dir));
        EXPECT_EQ(client.wait_exit(20000), c.status) << client.log();
        EXPECT_NE(client.log().find(c.says), std::string::npos) << client.log();
    }
    std::filesystem::remove_all(dir);
}

#ifdef PAVO_X_SERVER_TESTS
TEST(ClientProgram, ABrokenXConnectionEndsItCleanlyWithItsSettingsKept)
{
    if (XvfbServer::program().empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb, in scripts/packages-run.txt)";
    const std::string dir = localplatform::make_run_dir("pavo-client-x");
    ASSERT_FALSE(dir.empty());
    XvfbServer x;
    ASSERT_EQ(x.start(dir), "");
    const QString data = QString::fromStdString(dir) + QStringLiteral("/data");
    localplatform::PeerProcess client;
    ASSERT_TRUE(client.start({"env", "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", PAVO_CLIENT_PROGRAM,
                              "--data-folder", data.toStdString(), "--api-server", "http://127.0.0.1:9",
                              "--report-first-frame"},
                             dir + "/client.log", dir));
    ASSERT_EQ(client.wait_log_line("first-frame", 30000), "first-frame") << client.log();

    // The X server goes away under the client: Qt ends the program (exit status 1), and the
    // engine's threads are let go in order on the way out, not torn down running.
    ASSERT_EQ(::kill(x.pid(), SIGKILL), 0);
    EXPECT_EQ(client.wait_exit(20000), 1) << client.log();
    EXPECT_EQ(client.log().find("terminate called"), std::string::npos) << client.log();

    expectStoredStateKept(data);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(dir);
}
#endif

TEST(ClientProgram, ASecondStartHandsItsUrlToTheRunningClientAndExits)
{
    const std::string dir = localplatform::make_run_dir("pavo-client-second");
    ASSERT_FALSE(dir.empty());
    const std::string data = dir + "/data";
    auto start = [&](localplatform::PeerProcess& p, const std::string& log, std::vector<std::string> extra) {
        // The hand-over is told on the client's own category, off by default: on here.
        std::vector<std::string> argv{"env", "QT_LOGGING_RULES=pavo.client.info=true", PAVO_CLIENT_PROGRAM,
                                      "--data-folder", data, "--api-server", "http://127.0.0.1:9"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return p.start(argv, dir + "/" + log, dir);
    };
    localplatform::PeerProcess first;
    ASSERT_TRUE(start(first, "first.log", {"--report-first-frame"}));
    ASSERT_EQ(first.wait_log_line("first-frame", 30000), "first-frame") << first.log();

    // The desktop's URL handler starts the program again with a link: it hands the link
    // over and goes, well before a client of its own could have drawn anything.
    const std::string link = "adspace://inline?param=%7B%22page%22%3A2000%7D";
    localplatform::PeerProcess second;
    ASSERT_TRUE(start(second, "second.log", {"--report-first-frame", link}));
    EXPECT_EQ(second.wait_exit(15000), 0) << second.log();
    EXPECT_EQ(second.log().find("first-frame"), std::string::npos) << "a second client ran";
    EXPECT_EQ(first.wait_log_line("pavo.client: handed over by another start: " + link, 10000),
              "pavo.client: handed over by another start: " + link)
        << first.log();
    // Started without a link, it brings the running client forward.
    localplatform::PeerProcess third;
    ASSERT_TRUE(start(third, "third.log", {}));
    EXPECT_EQ(third.wait_exit(15000), 0) << third.log();
    EXPECT_FALSE(first.wait_log_line("pavo.client: handed over by another start: (no URL)", 10000).empty());

    // Killed outright, the client leaves its lock and socket behind: the next start is
    // the client all the same.
    ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
    first.wait_exit(10000);
    localplatform::PeerProcess after;
    ASSERT_TRUE(start(after, "after.log", {"--report-first-frame"}));
    EXPECT_EQ(after.wait_log_line("first-frame", 30000), "first-frame") << after.log();
    ASSERT_EQ(::kill(after.pid(), SIGTERM), 0);
    EXPECT_EQ(after.wait_exit(20000), 0) << after.log();
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(ClientProgram, ClosingTheWindowEndsTheRun)
{
    QTemporaryDir dir;
    ClientOptions options;
    options.dataFolder = dir.path();
    options.apiServer = QStringLiteral("http://127.0.0.1:9");
    bool closed = false;
    // Once the loop runs and the client is up: the user closes the window.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&closed, &poll] {
        PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
        if (d && d->window()) {
            poll.stop();
            closed = d->window()->close();
        }
    });
    poll.start(10);
    // A run that does not end would hang here: the test's time limit catches it.
    EXPECT_EQ(runClient(options), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(PavoClientDelegate::sharePavoClientDelegate(), nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("config/pavo/settings.plist"))));
}

} // namespace
