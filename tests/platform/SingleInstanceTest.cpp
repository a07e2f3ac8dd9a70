// One client per data folder: the first start holds the folder; a URL given to a later
// start reaches it intact, a start without one brings it forward, and nothing else gets
// through the socket. (The program itself, second start and killed client included, is
// tested in tests/client.)
#include "platform/SingleInstance.h"
#include "support/WaitFor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace {

// claim() blocks; the first client needs its event loop meanwhile.
SingleInstance::Role claimWhileServing(const QString& folder, const QString& message, QString* error = nullptr)
{
    auto result = std::async(std::launch::async, [folder, message, error] {
        SingleInstance later(folder);
        const SingleInstance::Role role = later.claim(message, 5000);
        if (error)
            *error = later.error();
        return role;
    });
    pavo::test::pumpEventsUntil(
        [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000);
    return result.get();
}

} // namespace

TEST(SingleInstance, ALaterStartHandsItsUrlOrNothingToTheFirst)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    SingleInstance first(folder);
    ASSERT_EQ(first.claim("", 1000), SingleInstance::Role::First) << "nobody holds the folder yet";
    QStringList taken;
    first.setReceiver([&](const QString& m) { taken << m; });

    const QString url = "pavo://safepay/?%7B%22resultStatus%22%3A9000%7D";
    EXPECT_EQ(claimWhileServing(folder, url), SingleInstance::Role::HandedOver);
    EXPECT_EQ(claimWhileServing(folder, ""), SingleInstance::Role::HandedOver);
    EXPECT_EQ(taken, (QStringList{url, ""}));

    struct Case {
        const char* what;
        QString message;
    } refused[] = {
        {"no scheme", "just text"},
        {"two lines", "pavo://a\nadspace://b"},
        {"too long", "pavo://x/" + QString(SingleInstance::kMaxMessageBytes, 'a')},
    };
    for (const Case& c : refused) {
        QString why;
        EXPECT_EQ(claimWhileServing(folder, c.message, &why), SingleInstance::Role::BadMessage) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    EXPECT_EQ(taken.size(), 2);
}

// A folder that cannot be made is told at once with the system's reason, never taken for a
// client that runs there.
TEST(SingleInstance, AFolderThatCannotBeMadeIsToldWithTheSystemsReason)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* what;
        QString folder;
        QString refused;  // the path the system refused
        int code;
    } cases[] = {
        {"a file in its place", dir.filePath("a-file"), dir.filePath("a-file"), ENOTDIR},
        {"a file on its way", dir.filePath("a-file/config/pavo"), dir.filePath("a-file"), ENOTDIR},
        {"a name too long", dir.filePath(QString(300, QLatin1Char('n'))), dir.filePath(QString(300, QLatin1Char('n'))),
         ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance instance(c.folder);
        EXPECT_EQ(instance.claim("", 10000), SingleInstance::Role::CannotMakeFolder);
        EXPECT_EQ(instance.error(), QStringLiteral("cannot make the folder %1: %2: %3")
                                        .arg(c.folder, c.refused, QString::fromLocal8Bit(std::strerror(c.code))));
    }
}

TEST(SingleInstance, MessagesBeforeTheReceiverWaitForIt)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim("", 1000), SingleInstance::Role::First);
    EXPECT_EQ(claimWhileServing(dir.path(), "adspace://inline?param=1"), SingleInstance::Role::HandedOver);
    QStringList taken;
    first.setReceiver([&](const QString& m) { taken << m; });
    EXPECT_EQ(taken, QStringList{"adspace://inline?param=1"});
}

TEST(SingleInstance, ANewClientHoldsTheFolderOnceTheLastOneEnded)
{
    QTemporaryDir dir;
    {
        SingleInstance gone(dir.path());
        ASSERT_EQ(gone.claim("", 1000), SingleInstance::Role::First);
    }
    SingleInstance next(dir.path());
    EXPECT_EQ(next.claim("", 1000), SingleInstance::Role::First);
}

TEST(SingleInstance, AStartThatFindsTheFolderHeldButNoAnswerGivesUp)
{
    // The folder's holder never turns its event loop: the later start waits its time and
    // reports it instead of starting a second client.
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim("", 1000), SingleInstance::Role::First);
    auto result = std::async(std::launch::async, [folder = dir.path()] {
        SingleInstance later(folder);
        return later.claim("pavo://x", 300);
    });
    EXPECT_EQ(result.get(), SingleInstance::Role::Failed);
}

// A burst of starts before the client is ready to take their URLs (it is still starting):
// the latest few wait for it, not every one.
TEST(SingleInstance, OnlyTheLatestMessagesWaitForTheReceiver)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim("", 1000), SingleInstance::Role::First);
    QStringList sent;
    for (int i = 0; i < 3 * int(SingleInstance::kMaxWaiting); ++i) {
        sent << QStringLiteral("pavossShortcut://contact?id=%1").arg(i);
        ASSERT_EQ(claimWhileServing(dir.path(), sent.last()), SingleInstance::Role::HandedOver) << i;
    }
    QStringList taken;
    first.setReceiver([&](const QString& m) { taken << m; });
    EXPECT_EQ(taken, sent.mid(sent.size() - SingleInstance::kMaxWaiting));
}

// Each hand-over is a connection, its answer and the caller's time limit: once a caller has
// its answer and has gone, nothing of its hand-over is left in the client, however many come.
TEST(SingleInstance, NothingOfAHandOverOutlivesItsCaller)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim("", 1000), SingleInstance::Role::First);
    int taken = 0;
    first.setReceiver([&](const QString&) { ++taken; });
    // Timers started without a parent of their own belong to the event dispatcher.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_TRUE(dispatcher);
    const qsizetype timersBefore = dispatcher->children().size();
    const int starts = 40;
    for (int i = 0; i < starts; ++i)
        ASSERT_EQ(claimWhileServing(dir.path(), QStringLiteral("pavossShortcut://contact?id=%1").arg(i)),
                  SingleInstance::Role::HandedOver);
    EXPECT_EQ(taken, starts);
    pavo::test::pumpEventsUntil([&] { return first.openConnections() == 0; },
                                [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }, 3000);
    EXPECT_EQ(first.openConnections(), 0) << "connections of callers that have gone";
    // Well within the callers' time limit (5 s): a timer per hand-over would still be here.
    EXPECT_LE(dispatcher->children().size(), timersBefore) << "timers of hand-overs that are over";
}
