// The one HTTP client's connections against a loopback server that holds requests: a
// request given up while its server still holds it (the push poll of a client that ended)
// leaves later requests a connection of their own, never one still waiting for the old
// answer. Qt carries at most six requests at a time to one server.
#include "localplatform/api/ApiServer.h"
#include "platform/HttpClient.h"
#include "support/WaitFor.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using localplatform::ApiServer;

namespace {

// Held until the test lets go (or the server stops); never answered meanwhile.
constexpr char kHeldPath[] = "/held";
constexpr char kAnsweredPath[] = "/answered";

class HttpConnectionReuseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HttpClient::Id id : started)
            HttpClient::shared().cancel(id);
        stopServer();
    }
    void stopServer()
    {
        if (server) {
            server->releaseStalled();
            server->stop();
        }
    }
    // A server of its own for each case: another origin, so no case inherits connections.
    void startServer()
    {
        stopServer();
        server = std::make_unique<ApiServer>(ApiServer::testKeys());
        ASSERT_TRUE(server->start());
        server->setMode(kHeldPath, ApiServer::Mode::Stall);
    }
    // A form POST without a time-out of its own: only its server ends it.
    HttpClient::Id post(const char* path, std::shared_ptr<HttpResponse> answer = nullptr)
    {
        const QByteArray body = "data=x";
        const HttpClient::Headers headers{{"Content-Type", "application/x-www-form-urlencoded"},
                                          {"Content-Length", QByteArray::number(body.size())}};
        const QUrl url(QString::fromStdString(server->baseUrl()) + QLatin1String(path));
        const HttpClient::Id id = HttpClient::shared().post(url, body, headers, 0, [answer](const HttpResponse& r) {
            if (answer)
                *answer = r;
        });
        started.push_back(id);
        return id;
    }
    std::unique_ptr<ApiServer> server;
    std::vector<HttpClient::Id> started;
};

} // namespace

// Clients that ended one after another, each leaving its poll held on the server: the
// requests after them are answered while every one of those polls is still held.
TEST_F(HttpConnectionReuseTest, RequestsGivenUpWhileHeldLeaveLaterRequestsAnswered)
{
    for (const int givenUp : {1, 5, 6, 9}) {
        SCOPED_TRACE(givenUp);
        startServer();
        for (int i = 0; i < givenUp; ++i) {
            const HttpClient::Id id = post(kHeldPath);
            ASSERT_TRUE(pavo::test::pumpEventsUntil([&] { return server->countFor(kHeldPath) == i + 1; }, nullptr, 10000))
                << "held request " << i << " never reached the server";
            HttpClient::shared().cancel(id);
        }
        // More than Qt carries at once, each waiting for its answer before the next.
        for (int i = 0; i < 8; ++i) {
            auto answer = std::make_shared<HttpResponse>();
            post(kAnsweredPath, answer);
            ASSERT_TRUE(pavo::test::pumpEventsUntil([&] { return answer->answered() || answer->failed(); }, nullptr, 10000))
                << "request " << i << " waited behind the requests given up";
            EXPECT_FALSE(answer->failed()) << answer->error.toStdString();
        }
        EXPECT_EQ(server->countFor(kHeldPath), givenUp) << "a request given up was sent again";
    }
}
