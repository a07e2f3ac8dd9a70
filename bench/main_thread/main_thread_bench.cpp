// What two pieces of work cost the main thread: settings writes and storing a chosen head
// photo. A settings write is on disk when it returns, so the store replaces and flushes its
// file on the thread that writes, the main thread for the client's screens and replies: its
// figures are what a person's window waits for. The photo is stored on a thread of its own,
// shown beside the same work done on the main thread. For each: the longest the main thread
// was held by one call, the total, and the time until the result was on disk.
//
//   - a sign-in's settings: 40 keys written one after the other, as the sign-in's replies
//     arrive;
//   - the day's system message of 1 MB stored, then 20 small writes after it (each replaces
//     the whole file, the message with it);
//   - a camera's photo (4000 x 3000) chosen as the head photo.
//
// The contact list's rebuild after a restore of 50,000 contacts is in contact_backup_bench.
//
//   main_thread_bench [RUNS]   (default 5; the figures are the median run's)
#include "cli/Arguments.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/SerialQueue.h"
#include "platform/SettingsStore.h"
#include "screens/more/tab/MoreViewController.h"
#include "screens/more/tab/UserHeadStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>

namespace {

const char* const kUsage =
    "usage: main_thread_bench [RUNS]\n"
    "  The main thread's time in settings writes (a sign-in's 40 keys; a 1 MB system message\n"
    "  and 20 small writes after it; each on disk when it returns) and in storing a chosen\n"
    "  4000 x 3000 head photo, as the client does it (on a thread of its own) and as done on\n"
    "  the main thread, with the time until each is on disk. RUNS: 1 to 20 (default 5); the\n"
    "  median run is shown.\n";

struct Figures {
    double longestMs = 0;  // the longest one call held the main thread
    double mainMs = 0;     // all calls together
    double durableMs = 0;  // from the first call until everything was on disk
};

// Times each call of `calls` on this (the main) thread, then `settled` (which waits until
// the work is on disk).
Figures timed(const std::vector<std::function<void()>>& calls, const std::function<void()>& settled)
{
    Figures f;
    QElapsedTimer all;
    all.start();
    for (const auto& call : calls) {
        QElapsedTimer one;
        one.start();
        call();
        const double ms = one.nsecsElapsed() / 1e6;
        f.longestMs = std::max(f.longestMs, ms);
        f.mainMs += ms;
    }
    settled();
    f.durableMs = all.nsecsElapsed() / 1e6;
    return f;
}

Figures median(std::vector<Figures> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.longestMs < b.longestMs; });
    return runs[runs.size() / 2];
}

void print(const char* what, const Figures& now)
{
    std::printf("  %-34s main thread: longest call %7.2f ms, in all %8.2f ms; on disk after %8.2f ms\n", what,
                now.longestMs, now.mainMs, now.durableMs);
}

void print(const char* what, const Figures& now, const Figures& before)
{
    print(what, now);
    print("  done on the main thread", before);
}

QString signInValue(int i)
{
    return QStringLiteral("value of the sign-in's key %1: ").arg(i) + QString(40, QLatin1Char('x'));
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 5;
    if (argc > 1 && cli::is_help(argv[1])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 2) {
        std::fprintf(stderr, "main_thread_bench: too many arguments\n%s", kUsage);
        return 64;
    }
    if (argc == 2 && !cli::read_int("main_thread_bench", "RUNS", argv[1], 1, 20, &runs)) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "main_thread_bench: no temporary folder\n");
        return 2;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));

    const QString messageText = QStringLiteral("今日系统消息").repeated(1024 * 1024 / 18);
    QImage photo(4000, 3000, QImage::Format_RGB32);
    {
        QRandomGenerator rng(3);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = 0xff000000u | ((x * 255 / photo.width()) << 16) | ((y * 255 / photo.height()) << 8) |
                          rng.bounded(64);
        }
    }

    std::vector<Figures> signIn, message, photoNow, photoBefore;
    for (int run = 0; run < runs; ++run) {
        const QString folder = dir.filePath(QStringLiteral("run-%1").arg(run));
        auto store = std::make_shared<SettingsStore>(folder + QStringLiteral("/settings.plist"),
                                                     CredentialStore::createFileStore(folder + QStringLiteral("/cred.plist")));
        SettingsStore::setStandard(store);

        std::vector<std::function<void()>> writes;
        for (int i = 0; i < 40; ++i) {
            const QString key = QStringLiteral("kSignIn%1").arg(i);
            writes.push_back([&store, key, i] { store->setValue(key, signInValue(i)); });
        }
        signIn.push_back(timed(writes, [] {}));

        writes.clear();
        writes.push_back([&] { store->setValue(QStringLiteral("kSystemMessage"), messageText); });
        for (int i = 0; i < 20; ++i)
            writes.push_back([&store, i] { store->setValue(QStringLiteral("kAfter"), i); });
        message.push_back(timed(writes, [] {}));

        // The head photo of account 10001, as the More tab's picker hands it over.
        settings::accountId.setValue(QStringLiteral("10001"));
        const QString stored = UserHeadStore::pathFor(QStringLiteral("10001"));
        QFile::remove(stored);
        auto more = std::make_shared<MoreViewController>();
        photoNow.push_back(timed({[&] { more->saveUserHead(photo); }}, [&] {
            // Stored on the screens' worker: done once the worker has run what came before.
            std::promise<void> done;
            SerialQueue::shared(QStringLiteral("pavo-screen-work")).post([&done] { done.set_value(); });
            done.get_future().wait();
        }));
        if (!QFile::exists(stored))
            std::fprintf(stderr, "main_thread_bench: the head photo was not stored\n");
        QFile::remove(stored);
        photoBefore.push_back(timed({[&] { UserHeadStore::saveUserHead(photo, QStringLiteral("10001")); }}, [] {}));
        more.reset();
        QCoreApplication::processEvents();
        SettingsStore::setStandard(nullptr);
        store.reset();
    }

    std::printf("main_thread_bench: %ld runs, the median run (by its longest call)\n", runs);
    print("a sign-in's 40 settings", median(signIn));
    print("1 MB message, then 20 writes", median(message));
    print("a 4000 x 3000 head photo", median(photoNow), median(photoBefore));
    const double worst = std::max({median(signIn).longestMs, median(message).longestMs, median(photoNow).longestMs});
    std::printf("goal: no call holds the main thread 100 ms or more: %s (longest %.2f ms)\n",
                worst < 100 ? "met" : "MISSED", worst);
    return 0;
}
