// Registration without its screens: the input checks of the registration, the second step
// and the card opening as tables with their texts; the exact data of request types 2, 3, 6
// and 7 as the loopback API server receives them (each value escaped on its own, the e-mail
// password RC4-enciphered under "kPublicKey" and deciphered there, the login's MD5); how
// the replies read, a reply without "result" included; and what a phone registration and
// a card opening store.
#include "screens/account/AccountTestSupport.h"

#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "screens/account/activating/ActivatingFlow.h"
#include "screens/account/regist/RegistFlow.h"

using namespace account_test;

namespace {

// Looks the expected texts up by key, so the tables below depend on which message is chosen and
// not on its wording.
QString text(const char* key) { return Resources::localized(key); }

// The tests call the flow functions directly and, where a request is concerned, hand their data to
// the request service. What the server received is then compared with the exact string.
class RegistFlowTest : public AccountTest {
protected:
    // Sends `data` as request `type` and waits for the reply notification; the data field as
    // the server decoded the transport (what is left is the client's own escaping).
    std::string send(int type, const QString& data, const char* notification)
    {
        // The address of the local counter identifies the observer. The lambda refers to that
        // counter, so the observer has to be removed before the function returns.
        int replies = 0;
        NotificationCenter::defaultCenter().addObserver(&replies, QLatin1String(notification),
                                                        [&replies](const Notification&) { ++replies; });
        // The observer is in place before the request goes out, so a quick reply is counted too.
        WebServerController::sharedInstance().requestHttpServer(0, type, {{QStringLiteral("data"), data}});
        EXPECT_TRUE(until([&] { return replies > 0; })) << type;
        NotificationCenter::defaultCenter().removeObserver(&replies);
        const auto requests = server->requests();
        // A missing reply is a non-fatal failure, so the function goes on. With no request
        // recorded it returns an empty string instead of reading the last element of an empty
        // list.
        return requests.empty() ? std::string() : requests.back().form.at("data");
    }
    // Each value of a data field, decoded once, as the platform reads it.
    static std::map<std::string, std::string> fields(const std::string& data) { return ApiServer::formFields(data); }
};

} // namespace

// The length is judged before the characters. Anything but 11 characters, the empty number
// included, gives input_right_phone, and 11 characters that are not all plain digits give
// input_legal_phone. "+8613912345" has 11 with its plus sign, so it falls under the second rule.
TEST_F(RegistFlowTest, TheNumberChecksOfRegistrationAndCardOpening)
{
    const struct {
        QString number;
        QString message;  // null: passes
    } cases[] = {
        {"1391234567", text("input_right_phone")},    // 10 digits
        {"139123456789", text("input_right_phone")},  // 12
        {"", text("input_right_phone")},
        {"1391234567a", text("input_legal_phone")},   // 11 characters with a letter
        {"139 1234567", text("input_legal_phone")},
        {"+8613912345", text("input_legal_phone")},
        {QStringLiteral("１３９１２３４５６７８"), text("input_legal_phone")},  // full-width digits
        {"13912345678", QString()},
    };
    // The card password passed along is a good one, so any message from the card opening must come
    // from the number.
    for (const auto& c : cases) {
        EXPECT_EQ(RegistFlow::phoneProblem(c.number), c.message) << c.number.toStdString();
        // The card opening checks the number the same way first, then the card password.
        EXPECT_EQ(ActivatingFlow::inputProblem(c.number, "880000000000000001"), c.message) << c.number.toStdString();
    }
    EXPECT_EQ(ActivatingFlow::inputProblem("13912345678", ""), text("input_pwd"));
    EXPECT_EQ(ActivatingFlow::inputProblem("1391234567", ""), text("input_right_phone")) << "the number is checked first";
    // Two checks on the table itself: with an empty or a shared text, the rows could not tell a
    // right message from a wrong one.
    EXPECT_FALSE(text("input_right_phone").isEmpty());
    EXPECT_NE(text("input_right_phone"), text("input_legal_phone"));
}

TEST_F(RegistFlowTest, TheEmailAndSecondStepChecks)
{
    // Ten letters and six digits make 16, the longest password accepted; one more character makes
    // 17, the first length refused.
    const QString sixteen = "abcdefghij123456", seventeen = sixteen + "7";
    // The address is judged before the password, and an empty address has a text of its own. The
    // password may have 6 to 16 characters: 5 and 17 fail, 6 and 16 pass. An empty password gets
    // the same text as a short one here, whereas the second step asks for it with input_pwd.
    const struct {
        QString address, password, message;
    } email[] = {
        {"", "123456", text("input_email_tip")},
        {"li.lei.pavo.example", "123456", text("input_right_email")},
        {"li@pavo.example", "", text("input_right_pwd")},
        {"li@pavo.example", "12345", text("input_right_pwd")},
        {"li@pavo.example", seventeen, text("input_right_pwd")},
        {"li@pavo.example", sixteen, QString()},
        {"li@pavo.example", "123456", QString()},
    };
    // A null QString equals an empty one in Qt, so a passing row demands that there is no text,
    // not that the result is null.
    for (const auto& c : email)
        EXPECT_EQ(RegistFlow::emailProblem(c.address, c.password), c.message)
            << c.address.toStdString() << " / " << c.password.size();

    // The name is handed to the check and stands in the middle of the message for an empty
    // account, so the expected text is put together from the same three parts.
    const QString name = LoginViewController::softwareName();
    const struct {
        QString account, password, message;
    } second[] = {
        {"", "123456", text("please_putin") + name + text("input_account")},
        {"13912345678", "", text("input_pwd")},
        {"13912345678", "12345", text("input_right_pwd")},
        {"13912345678", seventeen, text("input_right_pwd")},
        {"13912345678", sixteen, QString()},
        {"1391234567a", "123456", QString()},  // the account's form is free here
        {"li@pavo.example", "123456", QString()},
    };
    for (const auto& c : second)
        EXPECT_EQ(RegistFlow::secondStepProblem(c.account, c.password, name), c.message)
            << c.account.toStdString() << " / " << c.password.size();
}

TEST_F(RegistFlowTest, TheCardPasswordKeepsNineteenCharactersAndSaysSoFromTheNineteenth)
{
    const QString twenty = "12345678901234567890";
    const struct {
        int typed;
        int kept;
        bool message;
    } cases[] = {{0, 0, false}, {1, 1, false}, {18, 18, false}, {19, 19, true}, {20, 19, true}};
    // Both sides of the limit are covered. 18 characters stay as they are without a message; 19
    // stay whole but bring it; 20 are cut to 19 and bring it too. The message therefore does not
    // mean that something was cut.
    for (const auto& c : cases) {
        const auto edit = ActivatingFlow::cardKeyEdited(twenty.left(c.typed));
        EXPECT_EQ(edit.kept, twenty.left(c.kept)) << c.typed;
        EXPECT_EQ(edit.tooLong, c.message) << c.typed;
    }
    EXPECT_FALSE(text("input_right_recharge_pwd").isEmpty());
}

TEST_F(RegistFlowTest, ThePhoneRegistrationReachesTheServerWithEachValueEscaped)
{
    // The values hold the characters that have a meaning in form data. Unescaped, "139&ptype=x"
    // would end the phone field early and add a second ptype.
    device->deviceId_ = "dev&id=1+2%";
    device->platform_ = "x86 64";
    const QString number = "139&ptype=x";  // what a desktop keyboard can put in the field
    const std::string data = send(RegistFlow::kPhoneRegisterType, RegistFlow::phoneRegisterData(number),
                                  RegistFlow::kPhoneRegisterFinish);
    EXPECT_EQ(server->requests().back().path, "account/reg");
    // A space goes out as %20 and a plus sign as %2B, so a decoder that reads "+" as a space still
    // gets both back as they were.
    EXPECT_EQ(data, "phone=139%26ptype%3Dx&device_id=dev%26id%3D1%2B2%25&ptype=x86%2064");
    const auto f = fields(data);
    // Decoding once gives back exactly three fields with their original values, so nothing was
    // escaped twice and no value broke into two.
    EXPECT_EQ(f, (std::map<std::string, std::string>{{"phone", "139&ptype=x"}, {"device_id", "dev&id=1+2%"},
                                                      {"ptype", "x86 64"}}));
}

TEST_F(RegistFlowTest, TheEmailRegistrationCarriesThePasswordEncipheredUnderThePublicKey)
{
    const QString key = "demo-server-key";
    // The address has its own "+", "&" and "=", and the password also has characters outside
    // ASCII, so the cipher has to work on UTF-8 bytes.
    const QString address = QStringLiteral("li.lei+1&x=y@pavo.example"), password = QStringLiteral("ab&=+%密码");
    const std::string data = send(RegistFlow::kEmailRegisterType, RegistFlow::emailRegisterData(address, password, key),
                                  RegistFlow::kEmailRegisterFinish);
    EXPECT_EQ(server->requests().back().path, "account/email_reg");
    const auto f = fields(data);
    // Four fields show that no "&" inside a value split it. The assertion is fatal because the
    // lookups after it throw on a missing name.
    ASSERT_EQ(f.size(), 4u) << data;
    EXPECT_EQ(f.at("account"), address.toStdString());
    // Searching backwards from position 0 can match at the start alone, which makes this a test of
    // the prefix.
    EXPECT_EQ(data.rfind("account=li.lei%2B1%26x%3Dy%40pavo.example&passwd=", 0), 0u) << data;
    // Upper-case hex of RC4 over the password's UTF-8 bytes, deciphered with the server's own RC4.
    const std::string cipher = f.at("passwd");
    EXPECT_EQ(cipher, ApiServer::hexUpper(ApiServer::rc4(password.toUtf8().toStdString(), key.toStdString())));
    EXPECT_EQ(data.find(password.toUtf8().toStdString()), std::string::npos) << "never in the clear";
    EXPECT_EQ(f.at("device_id"), PublicFunction::getDeviceID().toStdString());
    EXPECT_EQ(f.at("ptype"), PublicFunction::getPlatformInfo().toStdString());

    // The result is checked for null, which Qt keeps apart from an empty string, so a caller can
    // tell that there is no data to send.
    EXPECT_TRUE(RegistFlow::emailRegisterData(address, password, QString()).isNull()) << "no key, nothing to send";
}

TEST_F(RegistFlowTest, TheCardOpeningAndTheSecondStepLoginReachTheServer)
{
    const std::string card = send(RegistFlow::kCardRegisterType,
                                  ActivatingFlow::cardRegisterData("13912345678", "8800+0000&0000=01%"),
                                  RegistFlow::kCardRegisterFinish);
    EXPECT_EQ(server->requests().back().path, "account/paycard_reg");
    // The card key travels readable but escaped: "+" becomes %2B, "&" becomes %26, "=" becomes %3D
    // and "%" becomes %25.
    EXPECT_EQ(card, "phone=13912345678&cardkey=8800%2B0000%260000%3D01%25");
    EXPECT_EQ(fields(card).at("cardkey"), "8800+0000&0000=01%") << "the card key as typed: no digest, no cipher";

    const std::string login = send(RegistFlow::kLoginType, AccountRecord::loginRequestData("139&x=1", "123456"),
                                   RegistFlow::kPhoneLoginFinish);
    EXPECT_EQ(server->requests().back().path, "account/nobind_login");
    // The literal is the MD5 of "123456" in lower-case hex, while the cipher of the e-mail
    // registration is written in upper case.
    EXPECT_EQ(login, "account=139%26x%3D1&passwd=e14fcd72fc01736928c70c08a0328de5&ptype=" +
                         PublicFunction::getPlatformInfo().toStdString() + "&netmode=wifi");
}

// What counts is whether "result" is present and reads as zero. The string "0" succeeds like the
// number 0, and "x" is a failure because the key is there. Without the key the reason is ignored,
// so "无结果" gives way to regist_fail. A success shows for 2 seconds, the other outcomes for 1.
TEST_F(RegistFlowTest, HowThePhoneRegistrationsReplyReads)
{
    using Kind = RegistFlow::Reply::Kind;
    const struct {
        QVariantMap reply;
        Kind kind;
        QString text;
        double seconds;
    } cases[] = {
        {{{"result", 0}, {"reason", ""}}, Kind::Succeeded, text("regist_success"), 2.0},
        {{{"result", "0"}}, Kind::Succeeded, text("regist_success"), 2.0},
        {{{"result", 0}, {"reason", QStringLiteral("短信已发送")}}, Kind::Succeeded, QStringLiteral("短信已发送"), 2.0},
        {{{"result", 3}, {"reason", ""}}, Kind::Failed, text("regist_fail"), 1.0},
        {{{"result", 3}, {"reason", QStringLiteral("已注册")}}, Kind::Failed, QStringLiteral("已注册"), 1.0},
        {{{"result", "x"}, {"reason", QStringLiteral("怪")}}, Kind::Failed, QStringLiteral("怪"), 1.0},
        {{{"reason", QStringLiteral("无结果")}}, Kind::NoResult, text("regist_fail"), 1.0},
        {{}, Kind::NoResult, text("regist_fail"), 1.0},
    };
    for (const auto& c : cases) {
        const auto r = RegistFlow::phoneRegisterReply(c.reply);
        EXPECT_EQ(r.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.seconds, c.seconds);
    }
}

// The reason "开户成功" alone opens nothing: without "result" it is replaced by the failure text. A
// failure with no reason gets that same text.
TEST_F(RegistFlowTest, HowTheCardOpeningsReplyReads)
{
    using Kind = ActivatingFlow::Reply::Kind;
    const struct {
        QVariantMap reply;
        Kind kind;
        QString text;
    } cases[] = {
        {{{"result", 0}, {"reason", QStringLiteral("开户成功")}, {"uid", "10002"}}, Kind::Opened, QStringLiteral("开户成功")},
        {{{"result", 5}, {"reason", QStringLiteral("该卡已被使用")}}, Kind::Failed, QStringLiteral("该卡已被使用")},
        {{{"result", 5}}, Kind::Failed, text("regist_fail")},
        {{{"reason", QStringLiteral("开户成功")}}, Kind::NoResult, text("regist_fail")},
    };
    for (const auto& c : cases) {
        const auto r = ActivatingFlow::reply(c.reply);
        EXPECT_EQ(r.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(r.text, c.text);
    }
}

TEST_F(RegistFlowTest, APhoneRegistrationStoresTheNumberButNoAccount)
{
    // The registration reply brings no account here, so the number and the country are stored
    // while the id and the password stay empty, and that does not count as signed in.
    RegistFlow::storePhoneRegistration("+86", QStringLiteral("中国"), "13912345678");
    EXPECT_EQ(settings::mobile.value(), "13912345678");
    EXPECT_EQ(settings::currentCountryCode.value(), "+86");
    EXPECT_EQ(settings::currentCountryName.value(), QStringLiteral("中国"));
    EXPECT_TRUE(settings::isChinaAccount.value());
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    EXPECT_TRUE(settings::accountPassword.value().isEmpty());
    EXPECT_FALSE(AccountRecord::isSignedIn());

    // A second registration shows that the flag for China is written again from the country code
    // and does not keep its earlier value.
    RegistFlow::storePhoneRegistration("+1", QStringLiteral("加拿大"), "6045550100");
    EXPECT_FALSE(settings::isChinaAccount.value());
}

TEST_F(RegistFlowTest, ACardOpeningStoresTheAccountIdAndNumberOnly)
{
    // The id comes from the reply's "uid" and the number from what was typed. No password is
    // stored, which leaves the account unfinished.
    ActivatingFlow::storeOpenedAccount({{"result", 0}, {"uid", "10002"}}, "13912345678");
    EXPECT_EQ(settings::accountId.value(), "10002");
    EXPECT_EQ(settings::mobile.value(), "13912345678");
    EXPECT_TRUE(settings::accountPassword.value().isEmpty());
    EXPECT_FALSE(AccountRecord::isSignedIn()) << "half an account signs nobody in";

    // The id is replaced by 10003 while the number from the first opening has to survive, because
    // the second one passes an empty number.
    ActivatingFlow::storeOpenedAccount({{"result", 0}, {"uid", "10003"}}, "");
    EXPECT_EQ(settings::mobile.value(), "13912345678") << "an empty number field leaves the stored one";

    // A process that ends here starts with the login screen: the id goes, the number stays.
    EXPECT_TRUE(AccountRecord::dropUnfinishedSignIn());
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    EXPECT_EQ(settings::mobile.value(), "13912345678");
    // The second call reports false: the id went with the first call, so there is nothing
    // unfinished left to drop.
    EXPECT_FALSE(AccountRecord::dropUnfinishedSignIn());
    // With both an id and a password stored the account is complete, and the same call must leave
    // it alone.
    settings::accountId.setValue("10001");
    settings::accountPassword.setValue("123456");
    EXPECT_FALSE(AccountRecord::dropUnfinishedSignIn()) << "a whole account stays";
    EXPECT_EQ(settings::accountId.value(), "10001");
}
