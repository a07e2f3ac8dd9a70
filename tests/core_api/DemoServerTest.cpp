// The demo's platform server: its fixtures and the packaged keys work with the client.
#include "ApiTestSupport.h"

#include "core/MutilPointDetectController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "support/TestSettings.h"

using namespace pavo::test;

// Runs the client against a local server that is given the packaged signing keys and the demo's
// fixtures. The default configuration and the login are requested first, and the account is then
// stored on both sides before the two requests signed for it. At the end every request the server
// saw must have a valid signature, and an address list enciphered here must decipher with the
// client's key.
TEST(DemoServer, PackagedKeysAndFixturesAnswerTheStartUpRequests)
{
    QTemporaryDir dir;
    pavo::test::useSettingsIn(dir.path());
    ServerSecurity::install(std::nullopt);  // the packaged keys, as the demo runs
    const QVariantMap section = Resources::propertyList("OEMConfigure").toMap().value("ios_server_security").toMap();
    ApiServerKeys keys;
    for (const QVariant& k : section.value("sign_keys").toList())
        keys.signKeys.push_back(k.toString().toStdString());
    keys.getNumSignKey = section.value("getnum_sign_key").toString().toStdString();
    TestApiServer server(keys);
    ASSERT_GT(server.loadFixtures(localplatform::api_fixtures()), 5);
    ASSERT_TRUE(server.start());
    // The base URL is read once the server has started, and these values must be stored before the
    // first request, which relies on them.
    const std::pair<SettingKey<QString>, QString> seeded[] = {
        {settings::mainServerAddress, QString::fromStdString(server.baseUrl())},
        {settings::brandId, "pavo"}, {settings::phoneType, "iphone-app"}, {settings::version, "1"},
        {settings::agwAnType, "1"}, {settings::agwKnType, "1"}};
    for (const auto& [key, value] : seeded)
        key.setValue(value);

    // One log serves both rounds. Each notification is expected once, so the second wait looks
    // only at the two names that the first did not.
    NotificationLog log{{"kNotificationDefaultConfigFinish", "kNotificationPhoneLoginFinish",
                         "kNotificationTempateConfigFinish", "kNotificationGetGoodsCGFFininsh"}};
    auto& api = WebServerController::sharedInstance();
    api.requestHttpServer(0, 23, {});
    api.requestHttpServer(0, 7, {{"data", "account=13800138000&passwd=x&ptype=p&netmode=wifi"}});
    ASSERT_TRUE(pumpUntil([&] {
        return log.count("kNotificationDefaultConfigFinish") == 1 && log.count("kNotificationPhoneLoginFinish") == 1;
    }));
    EXPECT_EQ(log.last("kNotificationPhoneLoginFinish").value("uid").toString(), "10001");
    // The value from the fixture must have reached the stored settings, not just the notification.
    EXPECT_EQ(settings::defaultSameFlag.value(), "demo-config-1");

    // Logged in, the account-signed requests pass the server's check too.
    settings::accountId.setValue("10001");
    // The client signs with this password and the server checks with its own copy, so the two must
    // be equal.
    settings::accountPassword.setValue("x");
    server.setPassword("10001", "x");
    api.requestHttpServer(0, 25, {});
    api.requestHttpServer(0, 28, {});
    ASSERT_TRUE(pumpUntil([&] {
        return log.count("kNotificationTempateConfigFinish") == 1 && log.count("kNotificationGetGoodsCGFFininsh") == 1;
    }));
    for (const auto& r : server.requests())
        EXPECT_TRUE(r.signatureOk) << r.path;
    EXPECT_EQ(settings::goodsRechargeList.value().toList().size(), 2);

    // The packaged address-list key deciphers the list the demo serves.
    const std::string list = "{\"urls\":[\"" + server.baseUrl() + "\"]}";
    // RC4 with the same key both enciphers and deciphers, so the list is enciphered here with the
    // packaged key and written as upper-case hex, the form in which the client takes it.
    const std::string hex =
        TestApiServer::hexUpper(TestApiServer::rc4(list, section.value("address_list_key").toString().toStdString()));
    EXPECT_EQ(MutilPointDetectController::candidatesOfList(QByteArray::fromStdString(hex),
                                                           ServerSecurity::current().addressListKey),
              QStringList{QString::fromStdString(server.baseUrl())});
    server.stop();
    pavo::test::dropSettings();
}
