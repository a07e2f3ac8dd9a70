// The demo operator's answers to a signed-in subscriber's account changes, through the real
// client's request path signed with the packaged keys: a new bound phone by a code texted to
// it, password recovery by SMS, and the password change (RC4 under the server key), after
// which the account logs in and signs its requests with the new password only.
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

namespace {

// Drives a signed-in client's account changes against a newly started demo operator in each test,
// and checks both the replies and the operator's own records. SetUp moves the settings into a
// temporary folder, starts the operator, points the client at it and then signs in. The request
// helpers build one form each and hand it to ask(), which sends it and pumps events until the
// matching notification brings the reply. The stored account id and password are what requests are
// signed with, so signIn() changes later signatures without telling the operator anything.
class DemoAccountChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        // The key changePassword() encrypts with. Without it the password cases would prove
        // nothing, so the setup stops here.
        key = QString::fromStdString(localplatform::packaged_password_key());
        ASSERT_FALSE(key.isEmpty());
        demo = packagedDemo(true);
        const std::string why = demo->start(withoutSip());
        // start() returns an empty text on success and the reason otherwise, which is printed on
        // failure.
        ASSERT_TRUE(why.empty()) << why;
        pointClientAtDemo(*demo);
        signIn(QString::fromStdString(account.uid), QString::fromStdString(account.password));
    }
    void TearDown() override
    {
        demo->stop();
        pavo::test::dropSettings();
    }
    static void signIn(const QString& uid, const QString& password)
    {
        settings::accountId.setValue(uid);
        settings::accountPassword.setValue(password);
    }
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        // The log must exist before the request goes out, or a quick reply could be missed.
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    QVariantMap askCode(const QString& password, const QString& number)
    {
        // Type 9 proves the password by its MD5 and names the number the code should go to.
        return ask(9, RequestForm::join({{"passwd", pavo_md5::shareUtility().md5(password)}, {"new_phone", number}}),
                   "kNotificationChangePhoneFinish");
    }
    QVariantMap bind(const QString& number, const QString& code)
    {
        return ask(10, RequestForm::join({{"new_phone", number}, {"code", code}}), "kNotificationBindNewPhoneFinish");
    }
    QVariantMap changePassword(const QString& oldPwd, const QString& newPwd)
    {
        // Both passwords travel encrypted and not hashed, so the operator can recover the new one
        // and judge its length.
        return ask(13,
                   RequestForm::join({{"old_passwd", pavo_rc4::RC4Encrypt(oldPwd, key)},
                                      {"new_passwd", pavo_rc4::RC4Encrypt(newPwd, key)}}),
                   "kNotificationModifyPwdFinish");
    }
    QVariantMap login(const QString& account, const QString& password)
    {
        return ask(7,
                   RequestForm::join({{"account", account}, {"passwd", pavo_md5::shareUtility().md5(password)},
                                      {"ptype", "x86_64"}, {"netmode", "wifi"}}),
                   "kNotificationPhoneLoginFinish");
    }
    QString codeTo(const QString& number) const
    {
        // Reads the code from the operator's sent messages, in place of the phone that would
        // receive it.
        return QString::fromStdString(demo->subscribers().lastCodeSentTo(number.toStdString()));
    }
    // A reply without the field reads as 0 as well, the same value as success.
    static int result(const QVariantMap& reply) { return reply.value("result").toInt(); }
    static QString reason(const QVariantMap& reply) { return reply.value("reason").toString(); }

    const localplatform::DemoAccount& account = localplatform::demo_account();
    QTemporaryDir dir;
    QString key;
    std::unique_ptr<DemoOperator> demo;
    WebServerController& api = WebServerController::sharedInstance();
};

} // namespace

TEST_F(DemoAccountChangesTest, ANewNumberIsBoundWithTheCodeTextedToIt)
{
    const QString number = "13911112222";
    // Each row breaks one rule and keeps the rest valid, so the code names the check that refused
    // it. The second number has 10 digits, and the third is the account's present one.
    const struct {
        QString password, number;
        int result;
        QString reason;
    } refused[] = {
        {"654321", number, 3, QStringLiteral("密码错误，请重新输入")},
        {"123456", "1391111222", 4, QStringLiteral("手机号码格式不正确")},
        {"123456", "13800138000", 5, QStringLiteral("该号码已是您绑定的手机号")},
    };
    for (const auto& c : refused) {
        const QVariantMap reply = askCode(c.password, c.number);
        EXPECT_EQ(result(reply), c.result) << c.number.toStdString();
        EXPECT_EQ(reason(reply), c.reason) << c.number.toStdString();
    }
    EXPECT_TRUE(demo->subscribers().messages().empty()) << "no code for a refused request";
    // The number is acceptable, but the refused requests above must not have left a code that
    // could be used with it.
    EXPECT_EQ(result(bind(number, "000000")), 7) << "no code asked for yet";

    const QVariantMap asked = askCode("123456", number);
    ASSERT_EQ(result(asked), 0) << reason(asked).toStdString();
    EXPECT_EQ(reason(asked), QStringLiteral("验证码已发送到13911112222，请查收"));
    // Must be read after the accepted request; before it nothing was sent to this number.
    const QString code = codeTo(number);
    ASSERT_EQ(code.size(), 6);
    EXPECT_NE(demo->subscribers().messages().back().text.find(code.toStdString()), std::string::npos);

    // The code differs from run to run, so the wrong one is picked against it: 111111, or 222222
    // should the real code happen to be 111111.
    const QString wrong = code == "111111" ? "222222" : "111111";
    const QVariantMap refusedCode = bind(number, wrong);
    EXPECT_EQ(result(refusedCode), 8);
    EXPECT_EQ(reason(refusedCode), QStringLiteral("验证码错误，请重新输入"));
    // Asks the operator itself, since a refusal in the reply alone would not show that the number
    // stayed.
    EXPECT_EQ(demo->accountChanges().demoMobile(), account.mobile) << "nothing bound on a wrong code";

    // The same code still works after a wrong attempt: one failure does not use it up.
    const QVariantMap bound = bind(number, code);
    ASSERT_EQ(result(bound), 0) << reason(bound).toStdString();
    EXPECT_EQ(demo->accountChanges().demoMobile(), number.toStdString());
    // Gives 7, as when no code was asked for, and not the 8 of a wrong code.
    EXPECT_EQ(result(bind(number, code)), 7) << "a code is good once";

    // The new number logs in and the reply names it; the old one no longer does.
    const QVariantMap byNew = login(number, "123456");
    EXPECT_EQ(result(byNew), 0) << reason(byNew).toStdString();
    EXPECT_EQ(byNew.value("mobile").toString(), number);
    EXPECT_NE(result(login("13800138000", "123456")), 0);
    // The old number is free again for a registration, the new one taken.
    EXPECT_FALSE(demo->subscribers().isNumberTaken("13800138000"));
    // The number counts as taken from the binding on, so a registration cannot claim the account's
    // new phone.
    EXPECT_TRUE(demo->subscribers().isNumberTaken(number.toStdString()));
}

TEST_F(DemoAccountChangesTest, APasswordChangeTakesTheNewPasswordForLoginsAndSignatures)
{
    // The first row has a valid new password, so only the old one can be at fault. The other two
    // lie just outside the 6 to 16 range, with 5 and 17 characters.
    const struct {
        QString oldPwd, newPwd;
        int result;
        QString reason;
    } refused[] = {
        {"1234567", "abcdef", 3, QStringLiteral("旧密码错误，请重新输入")},
        {"123456", "abcde", 4, QStringLiteral("密码长度应为6到16位")},
        {"123456", "abcdefghijklmnopq", 4, QStringLiteral("密码长度应为6到16位")},
    };
    for (const auto& c : refused) {
        const QVariantMap reply = changePassword(c.oldPwd, c.newPwd);
        EXPECT_EQ(result(reply), c.result) << c.newPwd.toStdString();
        EXPECT_EQ(reason(reply), c.reason) << c.newPwd.toStdString();
    }
    // Written by hand because changePassword() encrypts properly. Values that are no encrypted
    // password get their own code 6, apart from the 3 of a wrong old password.
    const QVariantMap garbled = ask(13, "old_passwd=XYZ&new_passwd=00", "kNotificationModifyPwdFinish");
    EXPECT_EQ(result(garbled), 6);

    // The old password is still 123456, so the refusals above changed nothing. The new one holds &
    // and =, which separate fields in a form, and must arrive whole.
    const QVariantMap changed = changePassword("123456", "new&pw=1");
    ASSERT_EQ(result(changed), 0) << reason(changed).toStdString();
    EXPECT_EQ(reason(changed), QStringLiteral("密码修改成功，请牢记新密码"));
    EXPECT_EQ(demo->accountChanges().demoPassword(), "new&pw=1");

    EXPECT_EQ(result(login("13800138000", "123456")), 3) << "the old password fails";
    EXPECT_EQ(result(login("13800138000", "new&pw=1")), 0);

    // Requests signed with the new password pass; with the old one they are refused.
    signIn(QString::fromStdString(account.uid), "new&pw=1");
    EXPECT_EQ(result(ask(11, "", "kNotificationSearchBalanceFinish")), 0);
    EXPECT_TRUE(demo->api().requests().back().signatureOk);
    signIn(QString::fromStdString(account.uid), "123456");
    ask(11, "", "kNotificationSearchBalanceFinish");
    // The balance reply is not looked at; the operator's record of the latest request tells
    // whether the signature matched.
    EXPECT_FALSE(demo->api().requests().back().signatureOk);
}

TEST_F(DemoAccountChangesTest, RecoveryTextsThePasswordToTheBoundNumber)
{
    // Recovery names the account by its phone number and carries no password.
    const QVariantMap found = ask(12, RequestForm::join({{"account", "13800138000"}}), "kNotificationPhoneFindPwdFinish");
    ASSERT_EQ(result(found), 0) << reason(found).toStdString();
    EXPECT_EQ(reason(found), QStringLiteral("密码已通过短信发送到您绑定的手机，请查收"));
    // The text holds the password as it was; recovery does not set a new one.
    EXPECT_EQ(demo->subscribers().lastPasswordSentTo("13800138000"), account.password);

    const QVariantMap unknown = ask(12, RequestForm::join({{"account", "13900000000"}}), "kNotificationPhoneFindPwdFinish");
    EXPECT_EQ(result(unknown), 2);
    EXPECT_EQ(reason(unknown), QStringLiteral("该账号不存在或未绑定手机"));
    // Only the first request sent a text, so an unknown account causes none.
    EXPECT_EQ(demo->subscribers().messages().size(), 1u);
}
