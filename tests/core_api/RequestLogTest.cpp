// What the request log may show: never passwords, card PINs, receipts, tokens or
// signatures.
#include "ApiTestSupport.h"

#include "core/NetPhoneServerController.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "support/LogCapture.h"

#include <QLoggingCategory>

using namespace pavo::test;

// Calls the masking functions directly, without a server. A masked value becomes three asterisks
// whatever its length, while the field name, the order of the fields and the values of other
// fields stay, so a log line remains usable for tracing a request.
TEST(RequestLogRedaction, SecretFieldsAreMasked)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"account=138&passwd=hunter2&ptype=x", "account=138&passwd=***&ptype=x"},
        {"old_passwd=a&new_passwd=b", "old_passwd=***&new_passwd=***"},
        {"cardno=1234&cardpwd=9999&subbank=", "cardno=***&cardpwd=***&subbank="},
        {"receipt=abc&transacton_id=7", "receipt=***&transacton_id=7"},
        {"openid=o&accesstoken=t", "openid=o&accesstoken=***"},
        {"pv=i&sign=0123abcd&auth_type=key", "pv=i&sign=***&auth_type=key"},
        {"phone=1&cardkey=K", "phone=1&cardkey=***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetPhoneServerController::redactedForm(c.in), QString::fromLatin1(c.out));
    // The token sits one map deeper than the password, so masking has to descend into nested maps
    // and not stop at the top level.
    const QVariantMap reply{{"result", 0}, {"passwd", "p"}, {"uid", "9"}, {"nested", QVariantMap{{"tk", "t"}}}};
    const QVariantMap red = NetPhoneServerController::redactedReply(reply);
    EXPECT_EQ(red.value("passwd").toString(), "***");
    EXPECT_EQ(red.value("uid").toString(), "9");
    EXPECT_EQ(red.value("nested").toMap().value("tk").toString(), "***");
}

// Needs a suite name of its own, because GoogleTest does not allow TEST and TEST_F in the same
// suite and the masking test above runs without a fixture.
class RequestLogTest : public ApiTest {};

// Each planted secret contains the same marker, so one search per log line covers the password,
// the token, the card number, its PIN and the password in a reply.
TEST_F(RequestLogTest, NoSecretReachesTheLogDuringRequests)
{
    // Switches on all levels of the pavo categories, so that debug lines are examined as well. The
    // capture has to start before the login to hear everything that follows.
    QLoggingCategory::setFilterRules("pavo.*=true");
    LogCapture heard;
    login("4242", "Pa55-SeCrEt");
    settings::agwTkType.setValue("ToKeN-SeCrEt");
    server->setSigning(1, 1, "ToKeN-SeCrEt");
    server->setReply("account/mo_reg", R"({"result":0,"mobile":"138","uid":"4242","passwd":"Reply-SeCrEt"})");
    NotificationLog log{{"kNotificationPhoneLoginFinish", "kNotificationRechargeFininsh",
                         "kNotificationSimRegisterMoRegFinish"}};
    auto& api = WebServerController::sharedInstance();
    api.requestHttpServer(0, 7, {{"data", "account=4242&passwd=Pa55-SeCrEt&ptype=x&netmode=wifi"}});
    api.requestHttpServer(0, 30, {{"data", "account=4242&paytype=1&goodsid=2&src=a&wmlflag=0&cardno=Card-SeCrEt"
                                           "&cardpwd=Pin-SeCrEt&subbank="}});
    api.requestHttpServer(0, 5, {{"data", "sid=1&device_id=d&ptype=p"}});
    // Types 7, 30 and 5 end with one notification each, so three entries mean that all the replies
    // have been handled and their log lines written.
    ASSERT_TRUE(pumpUntil([&] { return log.all().size() == 3; }));
    QLoggingCategory::setFilterRules(QString());

    const QStringList lines = heard.texts();
    EXPECT_FALSE(lines.isEmpty());  // the request addresses are logged
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("SeCrEt")) << line.toStdString();
        // Signatures are computed per request and cannot carry the marker, so they are taken from
        // the forms the server received. Requests without a form are skipped, since at() would
        // throw for the missing field.
        for (const auto& r : server->requests()) {
            if (!r.form.empty()) {
                EXPECT_FALSE(line.contains(QString::fromStdString(r.form.at("sign")))) << line.toStdString();
            }
        }
    }
}
