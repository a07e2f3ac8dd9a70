// The demo operator's QQ side through the real client's request path signed with the
// packaged keys: a QQ login opens an account for a QQ identity the provider vouches for and
// signs the same one in again, a binding ties the identity to a signed-in account (28 once
// it is; a QQ login then signs that account in, with its bound phone), and an account
// without a number binds one with a code sent by SMS.
#include "ApiTestSupport.h"

#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <regex>

using namespace pavo::test;
using localplatform::DemoOperator;

namespace {

// Each test runs an operator on its own settings directory, gets a token from the operator's QQ
// provider over HTTP in signInWithQQ, and hands it to the client through ask, which sends one
// typed request and returns the reply that its notification carries. The tests then compare the
// replies with what the operator itself has recorded. Requests made for an account (types 9, 10
// and 32) depend on signedInAs having stored its id and password beforehand.
class DemoQQTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        demo = packagedDemo();
        DemoOperator::Options options = withoutSip();
        const auto ids = localplatform::packaged_client_ids();
        // The operator and the test take the app id from the same packaged set: appId goes into
        // the authorize, token, login and bind requests, so it has to match what the provider was
        // started with.
        options.qqAppId = ids.qqAppId;
        options.appKey = ids.appKey;
        appId = QString::fromStdString(ids.qqAppId);
        // A fatal failure here skips the test body, but gtest still runs TearDown, so demo has to
        // exist by this point.
        ASSERT_FALSE(appId.isEmpty());
        const std::string why = demo->start(options);
        ASSERT_TRUE(why.empty()) << why;
        pointClientAtDemo(*demo);
    }
    void TearDown() override
    {
        demo->stop();
        pavo::test::dropSettings();
    }

    // A token as the client's sign-in gets one: the page allowed, the code exchanged with
    // the verifier.
    QString signInWithQQ()
    {
        // PKCE allows verifiers of 43 to 128 characters. 64 letters fit and need no escaping in
        // the form body below.
        const std::string verifier(64, 'v');
        // The S256 challenge is the SHA-256 of the verifier in URL-safe Base64: 32 bytes give 44
        // characters, 43 once the trailing = is dropped. Nothing in it needs escaping in the
        // query.
        const QByteArray challenge = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        httplib::Client qq(demo->qqProvider()->baseUrl());
        // The redirect holds "://", so it is percent-encoded once, and both the authorize and the
        // token request carry that same value.
        const std::string redirect =
            QUrl::toPercentEncoding("tencent" + appId + "://auth").toStdString();
        const auto page = qq.Get("/oauth2.0/authorize?response_type=code&client_id=" + appId.toStdString() +
                                 "&redirect_uri=" + redirect + "&scope=get_simple_userinfo&state=s1" +
                                 "&code_challenge=" + challenge.toStdString() + "&code_challenge_method=S256");
        std::smatch m;
        // The link is read from the page instead of being built here. The match keeps iterators
        // into page->body, so page must stay alive until m[1] has been read.
        if (!page || !std::regex_search(page->body, m, std::regex("id='allow' href='([^']+)'")))
            return {};
        const auto answer = qq.Get(m[1].str());
        // httplib does not follow redirects unless told to, which leaves the 302 visible here. Its
        // target has the app's own scheme, and only the code inside it is wanted.
        if (!answer || answer->status != 302)
            return {};
        const std::string location = answer->get_header_value("Location");
        const size_t at = location.find("code=");
        const std::string code = location.substr(at + 5, location.find('&', at) - at - 5);
        const auto token = qq.Post("/oauth2.0/token",
                                   "grant_type=authorization_code&client_id=" + appId.toStdString() + "&redirect_uri=" +
                                       redirect + "&code_verifier=" + verifier + "&code=" + code,
                                   "application/x-www-form-urlencoded");
        if (!token || token->status != 200)
            return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(token->body)).object().value("access_token").toString();
    }
    QString openId() const { return QString::fromStdString(demo->qqProvider()->openId()); }

    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        // The log is created before the request goes out, so a quick reply cannot be missed, and
        // it is new on each call, so a count of 1 means this request's reply. The wait uses EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    QVariantMap qqLogin(const QString& token)
    {
        // The three-argument arg fills all the markers in one pass, so a %1 inside a token would
        // stay as it is.
        return ask(31,
                   QStringLiteral("opentype=qq&appid=%1&openid=%2&accesstoken=%3&device_id=d&ptype=x86_64")
                       .arg(appId, openId(), token),
                   "kNotificationThirdLoginFininsh");
    }
    QVariantMap bind(const QString& token)
    {
        // The form names only the QQ identity. The account to bind is the one signedInAs stored.
        return ask(32, QStringLiteral("appid=%1&opentype=qq&openid=%2&accesstoken=%3").arg(appId, openId(), token),
                   "kNotificationThirdBindFininsh");
    }
    void signedInAs(const QString& uid, const QString& password)
    {
        settings::accountId.setValue(uid);
        settings::accountPassword.setValue(password);
    }
    static int result(const QVariantMap& reply) { return reply.value("result").toInt(); }

    // Members are destroyed in reverse order, so the operator is gone before its directory is
    // removed.
    QTemporaryDir dir;
    QString appId;
    std::unique_ptr<DemoOperator> demo;
    WebServerController& api = WebServerController::sharedInstance();
};

} // namespace

TEST_F(DemoQQTest, AQQLoginOpensAnAccountOnceAndBindsAPhoneWithAnSmsCode)
{
    const QString token = signInWithQQ();
    ASSERT_FALSE(token.isEmpty());
    // The forged token is tried first, so the "1" in first below also shows that the refusal left
    // no account behind.
    EXPECT_EQ(result(qqLogin("forged")), 5);
    const QVariantMap first = qqLogin(token);
    ASSERT_EQ(result(first), 0) << first.value("reason").toString().toStdString();
    EXPECT_EQ(first.value("uid").toString(), "30001");
    const QString password = first.value("pwd").toString();
    EXPECT_EQ(password.size(), 6);
    EXPECT_EQ(first.value("mobile").toString(), "");
    EXPECT_EQ(first.value("first").toString(), "1");
    EXPECT_EQ(qqLogin(token).value("first").toString(), "0");

    // The new account binds a number: its own signed requests, its password's MD5, the code.
    signedInAs("30001", password);
    // Type 9 asks for the code. It takes the password's MD5, while signedInAs stores the password
    // itself.
    const auto request = [&](const QString& md5, const QString& phone) {
        return ask(9, RequestForm::join({{"passwd", md5}, {"new_phone", phone}}), "kNotificationChangePhoneFinish");
    };
    // One thing is wrong at a time: the password gives 3, a number of ten digits gives 4, and with
    // both right the code is sent.
    EXPECT_EQ(result(request(pavo_md5::shareUtility().md5("wrong1"), "13912345678")), 3);
    EXPECT_EQ(result(request(pavo_md5::shareUtility().md5(password), "1391234567")), 4);
    EXPECT_EQ(result(request(pavo_md5::shareUtility().md5(password), "13912345678")), 0);
    const QString code = QString::fromStdString(demo->qqAccounts()->lastCodeSentTo("13912345678"));
    ASSERT_EQ(code.size(), 6);
    const auto submit = [&](const QString& phone, const QString& c) {
        return ask(10, RequestForm::join({{"new_phone", phone}, {"code", c}}), "kNotificationBindNewPhoneFinish");
    };
    // The wrong code must differ from the real one: if the code happens to be 000000, 111111 is
    // sent instead.
    EXPECT_EQ(result(submit("13912345678", "000000" == code ? "111111" : "000000")), 6);
    EXPECT_EQ(result(submit("13912345679", code)), 6) << "the code is for the number it was sent to";
    // The code is still accepted after two refusals, so a failed try does not use it up.
    EXPECT_EQ(result(submit("13912345678", code)), 0);
    EXPECT_EQ(demo->qqAccounts()->mobileOf("30001"), "13912345678");
    EXPECT_EQ(qqLogin(token).value("mobile").toString(), "13912345678");
}

TEST_F(DemoQQTest, ABindingTiesTheIdentityToTheSignedInAccountAndTheNextQQLoginSignsThatIn)
{
    const QString token = signInWithQQ();
    ASSERT_FALSE(token.isEmpty());
    const auto& account = localplatform::demo_account();
    signedInAs(QString::fromStdString(account.uid), QString::fromStdString(account.password));
    // The forged token comes before the real one, so the 0 that follows also shows that the
    // refusal bound nothing.
    EXPECT_EQ(result(bind("forged")), 5);
    EXPECT_EQ(result(bind(token)), 0);
    EXPECT_EQ(result(bind(token)), 28) << "bound already";
    EXPECT_EQ(demo->qqAccounts()->openIdBoundTo(account.uid), demo->qqProvider()->openId());
    // Without a binding this login would open an account of its own, as in the test above. Here it
    // must return the demo account's id and password.
    const QVariantMap login = qqLogin(token);
    EXPECT_EQ(login.value("uid").toString().toStdString(), account.uid);
    EXPECT_EQ(login.value("pwd").toString().toStdString(), account.password);
    EXPECT_EQ(login.value("mobile").toString().toStdString(), demo->accountChanges().demoMobile())
        << "the account's bound phone";
}

TEST_F(DemoQQTest, TheConsoleLetsGoOfABindingToTheOperatorsAccountAndTheNextQQLoginOpensAnAccount)
{
    const QString token = signInWithQQ();
    ASSERT_FALSE(token.isEmpty());
    const auto& account = localplatform::demo_account();
    signedInAs(QString::fromStdString(account.uid), QString::fromStdString(account.password));
    // These two asserts prove that the binding works before it is released, so the different
    // account further down can only come from the release.
    ASSERT_EQ(result(bind(token)), 0);
    ASSERT_EQ(qqLogin(token).value("uid").toString().toStdString(), account.uid);

    demo->qqAccounts()->releaseOtherBindings();
    EXPECT_EQ(demo->qqAccounts()->openIdBoundTo(account.uid), "");
    // The same token still signs in after the release, so only the binding has gone. The empty
    // mobile shows that the demo account's number did not carry over.
    const QVariantMap login = qqLogin(token);
    EXPECT_NE(login.value("uid").toString().toStdString(), account.uid);
    EXPECT_EQ(login.value("mobile").toString(), "");
}
