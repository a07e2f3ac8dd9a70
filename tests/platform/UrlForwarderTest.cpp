// One client per data folder: a URL given to a second start reaches the client that runs,
// as its URL callback; nothing else gets through the socket.
#include "platform/UrlForwarder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>

namespace {
// forward() blocks; the listening side needs the event loop meanwhile.
bool forwardWhileServing(const QString& url)
{
    auto result = std::async(std::launch::async, [url] { return UrlForwarder::forward(url); });
    QElapsedTimer t;
    t.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}
} // namespace

TEST(UrlForwarder, ASecondStartHandsItsUrlToTheRunningClient)
{
    EXPECT_FALSE(UrlForwarder::forward("pavo://safepay/?x"));  // nobody listens yet
    QList<QUrl> taken;
    UrlForwarder running;
    ASSERT_TRUE(running.listen([&](const QUrl& u) { taken << u; }));
    UrlForwarder second;
    EXPECT_FALSE(second.listen([](const QUrl&) {}));

    const QString url = "pavo://safepay/?%7B%22resultStatus%22%3A9000%7D";
    EXPECT_TRUE(forwardWhileServing(url));
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken[0].toString(QUrl::FullyEncoded), url);

    struct Case {
        const char* what;
        QString url;
    } refused[] = {
        {"no scheme", "just text"},
        {"two lines", "pavo://a\nadspace://b"},
        {"too long", "pavo://x/" + QString(UrlForwarder::kMaxUrlBytes, 'a')},
        {"empty", ""},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(forwardWhileServing(c.url)) << c.what;
    EXPECT_EQ(taken.size(), 1);
}

TEST(UrlForwarder, ANewClientListensOnceTheLastOneClosed)
{
    {
        UrlForwarder gone;
        ASSERT_TRUE(gone.listen([](const QUrl&) {}));
    }
    UrlForwarder next;
    EXPECT_TRUE(next.listen([](const QUrl&) {}));
}
