// The demo operator's new subscribers, through the real client's request path signed with
// the packaged keys: a phone registration "sends" a password by SMS and the second step's
// login takes it; an e-mail registration deciphers the password with the server key and
// signs in at once; a prepaid card opens an account once. Every reply carries a Chinese
// reason, and an opened account's own signed requests are accepted.
#include "ApiTestSupport.h"

#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/TestSettings.h"
#include "support/DemoApi.h"

using namespace pavo::test;
using localplatform::DemoOperator;
using localplatform::DemoSms;

namespace {

// Each test opens accounts through the client's registration requests and follows them to a login,
// comparing the replies with the operator's own record of accounts and texted passwords. The
// register helpers, openWithCard and login build the forms, and ask sends them and waits for the
// reply. Every test gets a new operator, so the first account opened by phone, e-mail or card is
// expected to be 10002. Refused requests are mixed in to show that they change nothing.
class DemoSubscribersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        key = QString::fromStdString(localplatform::packaged_password_key());
        ASSERT_FALSE(key.isEmpty());
        demo = packagedDemo(true);
        // The sink is installed before the start, so no text can go out unseen. It captures this,
        // which ties it to the fixture's lifetime.
        demo->subscribers().setSmsSink([this](const DemoSms& sms) {
            std::lock_guard g(smsLock);
            sinkSaw.push_back(sms.phone);
        });
        const std::string why = demo->start(withoutSip());
        ASSERT_TRUE(why.empty()) << why;
        pointClientAtDemo(*demo);
    }
    void TearDown() override
    {
        // The operator has to stop while the fixture's members still exist, because the SMS sink
        // writes to them.
        demo->stop();
        pavo::test::dropSettings();
    }
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        // A new log for each call lets a test repeat the same request type and still wait for
        // exactly one reply.
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    QVariantMap registerPhone(const QString& number)
    {
        // The number is passed on unchecked, so a test can send a malformed one. The join keeps
        // characters such as & inside their value.
        return ask(2, RequestForm::join({{"phone", number}, {"device_id", "d"}, {"ptype", "x86_64"}}),
                   "kNotificationPhoneRegisterFinish");
    }
    QVariantMap registerEmail(const QString& address, const QString& password, const QString& withKey)
    {
        // Unlike a login, which sends an MD5, this sends the password enciphered, because the
        // operator has to recover the text to check its length and store it.
        return ask(3,
                   RequestForm::join({{"account", address}, {"passwd", pavo_rc4::RC4Encrypt(password, withKey)},
                                      {"device_id", "d"}, {"ptype", "x86_64"}}),
                   "kNotificationEmailRegisterFinish");
    }
    QVariantMap openWithCard(const QString& number, const QString& card)
    {
        return ask(6, RequestForm::join({{"phone", number}, {"cardkey", card}}), "kNotificationPaycardRegisterFinish");
    }
    QVariantMap login(const QString& account, const QString& password)
    {
        // The account may be a phone number, an account id or an e-mail address; the tests sign in
        // with all three.
        return ask(7,
                   RequestForm::join({{"account", account}, {"passwd", pavo_md5::shareUtility().md5(password)},
                                      {"ptype", "x86_64"}, {"netmode", "wifi"}}),
                   "kNotificationPhoneLoginFinish");
    }
    QString smsPasswordTo(const QString& number) const
    {
        // A phone or card registration does not return the password to the client, so the tests
        // read it from the operator's record of what it sent.
        return QString::fromStdString(demo->subscribers().lastPasswordSentTo(number.toStdString()));
    }
    static int result(const QVariantMap& reply) { return reply.value("result").toInt(); }
    static QString reason(const QVariantMap& reply) { return reply.value("reason").toString(); }

    QTemporaryDir dir;
    QString key;
    std::unique_ptr<DemoOperator> demo;
    std::mutex smsLock;
    // The phone numbers in the order in which the sink received them.
    std::vector<std::string> sinkSaw;
    WebServerController& api = WebServerController::sharedInstance();
};

} // namespace

TEST_F(DemoSubscribersTest, APhoneRegistrationTextsThePasswordAndTheLoginTakesIt)
{
    const QVariantMap registered = registerPhone("13912345678");
    EXPECT_EQ(result(registered), 0);
    EXPECT_EQ(reason(registered), QStringLiteral("注册成功，密码已通过短信发送到您的手机，请查收"));
    EXPECT_FALSE(registered.contains("uid")) << "a phone registration signs nobody in";

    const QString password = smsPasswordTo("13912345678");
    ASSERT_EQ(password.size(), 6);
    const auto sms = demo->subscribers().messages();
    ASSERT_EQ(sms.size(), 1u);
    // The text itself must contain the password that the later login uses, not merely have been
    // sent.
    EXPECT_NE(sms[0].text.find(password.toStdString()), std::string::npos) << sms[0].text;
    EXPECT_EQ(sinkSaw, std::vector<std::string>{"13912345678"});

    // The last row has a second phone field hidden in the number. The refusal with 2 shows that
    // the & stayed inside one malformed value; split in two, the form would also have carried a
    // well-formed number.
    const struct {
        QString number;
        int result;
        QString reason;
    } refused[] = {
        {"13912345678", 3, QStringLiteral("该手机号码已注册，请直接登录")},
        {"13800138000", 3, QStringLiteral("该手机号码已注册，请直接登录")},  // the demo account's
        {"1391234567a", 2, QStringLiteral("手机号码格式不正确")},
        {"1391234567", 2, QStringLiteral("手机号码格式不正确")},
        {"1391234567&phone=13911112222", 2, QStringLiteral("手机号码格式不正确")},
    };
    for (const auto& c : refused) {
        const QVariantMap reply = registerPhone(c.number);
        EXPECT_EQ(result(reply), c.result) << c.number.toStdString();
        EXPECT_EQ(reason(reply), c.reason) << c.number.toStdString();
    }
    EXPECT_EQ(demo->subscribers().messages().size(), 1u) << "only the one registration was texted";

    // One extra character makes the password wrong. The next login still reports first as "1", so
    // a refused attempt does not count as the first sign-in.
    EXPECT_EQ(result(login("13912345678", password + "0")), 3);
    const QVariantMap first = login("13912345678", password);
    EXPECT_EQ(result(first), 0);
    EXPECT_EQ(reason(first), QStringLiteral("登录成功"));
    EXPECT_EQ(first.value("uid").toString(), "10002");
    EXPECT_EQ(first.value("mobile").toString(), "13912345678");
    EXPECT_EQ(first.value("first").toString(), "1");
    EXPECT_EQ(login("10002", password).value("first").toString(), "0") << "by account id, a second time";

    // Signed in, the new account's own requests are signed with its password.
    settings::accountId.setValue("10002");
    settings::accountPassword.setValue(password);
    // The balance request sends no data, so the account is known only from the stored settings,
    // which must be in place before it goes out.
    const QVariantMap wallet = ask(11, "", "kNotificationSearchBalanceFinish");
    EXPECT_EQ(result(wallet), 0) << reason(wallet).toStdString();
    // The check covers every request since the start, the refused registrations and the failed
    // login included.
    for (const auto& r : demo->api().requests())
        EXPECT_TRUE(r.signatureOk) << r.path;
}

TEST_F(DemoSubscribersTest, AnEmailRegistrationDeciphersThePasswordAndSignsInAtOnce)
{
    // The address and the password use characters with a meaning of their own in a form: &, =, +
    // and %. Unescaped, "&x=y%" would start another field and the + would be read as a space.
    const QString address = "li.lei+1&x=y%@pavo.example";
    const QString password = "ab&=+%12";
    const QVariantMap registered = registerEmail(address, password, key);
    ASSERT_EQ(result(registered), 0) << reason(registered).toStdString();
    EXPECT_EQ(reason(registered), QStringLiteral("注册成功"));
    EXPECT_EQ(registered.value("uid").toString(), "10002");
    EXPECT_EQ(registered.value("email").toString(), address) << "every character arrived inside its value";
    EXPECT_TRUE(demo->subscribers().messages().empty()) << "no SMS for an e-mail registration";
    // The operator holds the plain password again, so enciphering, sending and deciphering gave
    // back all 8 characters.
    EXPECT_EQ(demo->subscribers().passwordOf("10002"), password.toStdString());

    const struct {
        QString address, password, key;
        int result;
        QString reason;
    } refused[] = {
        {address, password, key, 3, QStringLiteral("该邮箱已注册，请直接登录")},
        {"han.mei@pavo.example", "12345678901234567", key, 4, QStringLiteral("密码长度应为6到16位")},
        {"han.mei@pavo.example", "12345", key, 4, QStringLiteral("密码长度应为6到16位")},
        {"han.mei.pavo.example", password, key, 2, QStringLiteral("邮箱地址格式不正确")},
    };
    for (const auto& c : refused) {
        const QVariantMap reply = registerEmail(c.address, c.password, c.key);
        EXPECT_EQ(result(reply), c.result) << c.address.toStdString() << " " << c.password.toStdString();
        EXPECT_EQ(reason(reply), c.reason) << c.address.toStdString();
    }
    // A password that is not hex cannot have been enciphered by a client.
    const QVariantMap garbled = ask(3, "account=a%40b&passwd=XYZ&device_id=d&ptype=p", "kNotificationEmailRegisterFinish");
    EXPECT_EQ(result(garbled), 6);
    EXPECT_EQ(reason(garbled), QStringLiteral("参数错误"));

    EXPECT_EQ(result(login(address, password)), 0) << "the address logs in with the password";
    // 16 characters are enough.
    EXPECT_EQ(result(registerEmail("han.mei@pavo.example", "1234567890123456", key)), 0);
}

TEST_F(DemoSubscribersTest, APrepaidCardOpensOneAccountAndTextsItsPassword)
{
    const auto& cards = localplatform::demo_cards();
    // Two cards are needed: the first is spent on the account, and the second stays unspent for
    // the rows where the number is at fault.
    ASSERT_GE(cards.size(), 2u);
    const QString card = QString::fromStdString(cards[0].key);
    const QVariantMap opened = openWithCard("13712345678", card);
    ASSERT_EQ(result(opened), 0) << reason(opened).toStdString();
    EXPECT_EQ(opened.value("uid").toString(), "10002");
    EXPECT_TRUE(reason(opened).startsWith(QStringLiteral("开户成功！"))) << reason(opened).toStdString();
    const QString password = smsPasswordTo("13712345678");
    ASSERT_EQ(password.size(), 6);

    // The first two rows use a number without an account, so only the card can be the reason:
    // spent gives 5, unknown gives 4. The last two use an unspent card, so only the number can be:
    // registered gives 3, nine digits gives 2.
    const struct {
        QString number, card;
        int result;
        QString reason;
    } refused[] = {
        {"13712340000", card, 5, QStringLiteral("该卡已被使用")},
        {"13712340000", "880000000000009999", 4, QStringLiteral("卡密码错误，请核对后重试")},
        {"13712345678", QString::fromStdString(cards[1].key), 3, QStringLiteral("该手机号码已注册，请登录后充值")},
        {"137123400", QString::fromStdString(cards[1].key), 2, QStringLiteral("手机号码格式不正确")},
    };
    for (const auto& c : refused) {
        const QVariantMap reply = openWithCard(c.number, c.card);
        EXPECT_EQ(result(reply), c.result) << c.number.toStdString() << " " << c.card.toStdString();
        EXPECT_EQ(reason(reply), c.reason) << c.number.toStdString();
    }

    const QVariantMap signedIn = login("13712345678", password);
    EXPECT_EQ(result(signedIn), 0);
    // The balance comes from the card that opened the account; the refused attempts made since
    // then have not changed it.
    EXPECT_EQ(signedIn.value("basicbalance").toString(), QString::fromStdString(cards[0].value)) << "the card's value";
    // The demo account still logs in beside the new ones.
    EXPECT_EQ(result(login("13800138000", "123456")), 0);
}

TEST_F(DemoSubscribersTest, ASimRegistrationAnswersWithTheAccountOnceTheSmsArrived)
{
    // The client repeats this request with its session id until the operator has received the SMS
    // carrying the same id.
    auto poll = [&](const QString& sid) {
        return ask(5, RequestForm::join({{"sid", sid}, {"device_id", "d"}, {"ptype", "x86_64"}}),
                   "kNotificationSimRegisterMoRegFinish");
    };
    // Asked before any SMS has arrived, the operator must answer with a failure and no uid, so
    // that the client does not take the reply for an opened account.
    const QVariantMap early = poll("S1700000001234");
    EXPECT_NE(result(early), 0);
    EXPECT_EQ(reason(early), QStringLiteral("尚未收到您的注册短信，请稍候"));
    EXPECT_FALSE(early.contains("uid"));

    demo->subscribers().smsReceived("13955556666", "S1700000001234");
    // The operator has now been handed the SMS, which links the number to the session id. The poll
    // sends only the id, so the mobile in the reply must come from that link.
    const QVariantMap opened = poll("S1700000001234");
    ASSERT_EQ(result(opened), 0) << reason(opened).toStdString();
    const QString uid = opened.value("uid").toString();
    const QString password = opened.value("passwd").toString();
    EXPECT_FALSE(uid.isEmpty()) << "a success names the account it opened";
    EXPECT_EQ(password.size(), 6);
    EXPECT_EQ(opened.value("mobile").toString(), "13955556666");
    EXPECT_TRUE(demo->subscribers().messages().empty()) << "the password comes in the reply, not by SMS";
    // The reply lost and asked for again: the same account, not a second one.
    const QVariantMap again = poll("S1700000001234");
    // Asking again with the same session id must return the stored account and password. A new
    // password here would lock out a client that had kept the first reply.
    EXPECT_EQ(again.value("uid").toString(), uid);
    EXPECT_EQ(again.value("passwd").toString(), password);
    // The account signs in with what the reply gave.
    EXPECT_EQ(login("13955556666", password).value("uid").toString(), uid);

    // A number that has an account already opens none; a request without a session id neither.
    demo->subscribers().smsReceived("13800138000", "S1700000009999");
    // The SMS arrived, but its number belongs to the demo account, so the reply gives the reason
    // instead of an account.
    EXPECT_EQ(reason(poll("S1700000009999")), QStringLiteral("该手机号码已注册，请直接登录"));
    EXPECT_EQ(result(poll("")), 2);
}
