// The packaged keys shared with the servers, and the client's HTTP layer limits.
#include "ApiTestSupport.h"

#include "platform/HttpClient.h"
#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "support/LogCapture.h"

#include <QProcess>
#include <QSet>
#include <QUrl>

#include <thread>

using namespace pavo::test;

TEST(ServerSecurity, PackagedConfigurationCarriesTheSharedKeys)
{
    // With nothing installed, current() has to fall back on the packaged section, which the last
    // check compares with a direct parse of that same section.
    ServerSecurity::install(std::nullopt);
    QString error;
    const ServerSecurity s = ServerSecurity::fromSection(
        Resources::propertyList("OEMConfigure").toMap().value("ios_server_security").toMap(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(s.signKeys.size(), 14);
    // A set drops duplicates, so 14 entries here mean that no key occurs twice in the list.
    EXPECT_EQ(QSet<QString>(s.signKeys.begin(), s.signKeys.end()).size(), 14);
    for (const QString& k : s.signKeys)
        EXPECT_EQ(k.size(), 16) << k.toStdString();
    EXPECT_EQ(s.getNumSignKey.size(), 12);
    EXPECT_EQ(s.addressListKey.size(), 17);
    EXPECT_EQ(s.getNumPort, 8081);
    EXPECT_FALSE(s.getNumHost.isEmpty());
    EXPECT_EQ(ServerSecurity::current().signKeys, s.signKeys);
}

// The index counts from 1, so signKey(1) is the first list entry. Index 14 lies outside the range,
// yet gives the same answer as the fallback because the last key is also the fourteenth.
TEST(ServerSecurity, KeyIndexOutsideOneToThirteenTakesTheLast)
{
    ServerSecurity s;
    // Each key is named after its 1-based position, so the returned text shows which entry was
    // picked.
    for (int i = 1; i <= 14; ++i)
        s.signKeys << QString("key-%1").arg(i);
    EXPECT_EQ(s.signKey(1), "key-1");
    EXPECT_EQ(s.signKey(13), "key-13");
    for (int i : {0, -1, 14, 1000})
        EXPECT_EQ(s.signKey(i), "key-14") << i;
    QString error;
    // A list of two keys is reported through the error text.
    ServerSecurity::fromSection({{"sign_keys", QVariantList{"a", "b"}}}, &error);
    EXPECT_FALSE(error.isEmpty());
    // A default-constructed object has no keys at all; the lookup then answers an empty string
    // instead of reaching into an empty list.
    EXPECT_TRUE(ServerSecurity().signKey(1).isEmpty());
}

class HttpClientTest : public ApiTest {};

TEST_F(HttpClientTest, OnlyHttpAndHttpsLeave)
{
    NotificationLog log{{"kNotificationUpdateVersionFinish"}};
    // Type 43 takes its server address from this parameter, so the file URL gets as far as the
    // HTTP layer. The refusal still arrives as an ordinary notification with result 9999, and the
    // loopback server sees no request.
    WebServerController::sharedInstance().requestHttpServer(0, 43, {{"mainHttpServer", "file:///etc"}});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationUpdateVersionFinish") == 1; }));
    EXPECT_EQ(log.last("kNotificationUpdateVersionFinish").value("result").toString(), "9999");
    EXPECT_TRUE(server->requests().empty());

    for (const char* bad : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1", "http://", "data:,x"})
        EXPECT_FALSE(HttpClient::isAllowedScheme(QUrl(bad))) << bad;
}

TEST_F(HttpClientTest, OverLongRepliesAndDownloadsAreRefused)
{
    // The padding alone is kMaxReplyBytes long, so the JSON around it pushes the body over the
    // limit. The text is well-formed and says result 0, so 9999 cannot be the server's own answer.
    server->setReply("user/wallet", "{\"result\":0,\"pad\":\"" + std::string(HttpClient::kMaxReplyBytes, 'x') + "\"}");
    NotificationLog log{{"kNotificationSearchBalanceFinish"}};
    WebServerController::sharedInstance().requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == 1; }, 10000));
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");

    server->serveFile("/big.png", std::string(2000, 'b'));
    HttpResponse r;
    // The last argument is the size limit in bytes: 2000 bytes against 1000 must fail and leave an
    // empty body, not the first 1000 bytes. join() returns after the thread has written r, so the
    // checks read it without a race.
    std::thread([&] { r = HttpClient::fetch(QUrl(QString::fromStdString(server->baseUrl() + "/big.png")), 5000, 5000, 1000); })
        .join();
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.body.isEmpty());
    // The same file under a limit of 4000 arrives whole, which ties the failure above to the limit
    // and not to the server or the address.
    std::thread([&] { r = HttpClient::fetch(QUrl(QString::fromStdString(server->baseUrl() + "/big.png")), 5000, 5000, 4000); })
        .join();
    EXPECT_FALSE(r.failed()) << r.error.toStdString();
    EXPECT_EQ(r.body.size(), 2000);
}

TEST_F(HttpClientTest, TlsPeersAreVerified)
{
    // A server whose certificate no trust store knows: the request must fail.
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1",
                              "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without openssl skips the test instead of failing it.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl cannot make a test certificate";
    TestApiServer tls(keys);
    ASSERT_TRUE(tls.startTls(dir.filePath("cert.pem").toStdString(), dir.filePath("key.pem").toStdString()));
    NotificationLog log{{"kNotificationSearchBalanceFinish"}};
    seed(settings::mainServerAddress.key(), QString::fromStdString(tls.baseUrl()));
    // The capture has to be in place before the request, or the handshake message would go by
    // unheard.
    LogCapture heard;
    WebServerController::sharedInstance().requestHttpServer(0, 11, {});
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationSearchBalanceFinish") == 1; }, 10000));
    EXPECT_EQ(log.last("kNotificationSearchBalanceFinish").value("result").toString(), "9999");
    EXPECT_TRUE(tls.requests().empty());
    // It failed in the handshake, on the certificate, and not for some other reason.
    const QStringList messages = heard.texts();
    EXPECT_TRUE(messages.join("\n").contains("certificate is self-signed")) << messages.join("\n").toStdString();

    tls.stop();
}
