// The demo operator keeps its subscribers across its starts, as a platform does: a password
// changed, a phone bound, an account opened and money credited in one run hold in the next,
// through the real client's request path; a start without its state begins afresh.
#include "ApiTestSupport.h"

#include "core/PublicFunction.h"
#include "core/RequestForm.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"
#include "support/DemoApi.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace pavo::test;
using localplatform::DemoOperator;

namespace {

// Starts one operator after another over the same state file and checks that what subscribers
// changed in one run holds in the next. startOperator() stops the running operator, creates a new
// one, with or without the file, and points the client at it. The requests go through ask(), which
// waits for the notification with the reply. The temporary folder outlives the separate operators
// and so carries the state between them.
class DemoOperatorStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        key = QString::fromStdString(localplatform::packaged_password_key());
        ASSERT_FALSE(key.isEmpty());
    }
    void TearDown() override
    {
        // A test may have destroyed its operator already, or failed before creating one.
        if (demo)
            demo->stop();
        pavo::test::dropSettings();
    }
    // A new operator process, as `./run` starts one: with the state file, or afresh.
    void startOperator(bool keeping)
    {
        // The old operator stops before its successor starts, so two never work on the state file
        // at once.
        if (demo)
            demo->stop();
        demo = packagedDemo(true);
        DemoOperator::Options options = withoutSip();
        // Left unset, the operator begins from its packaged data, whatever file lies in the
        // folder.
        if (keeping)
            options.stateFile = statePath().toStdString();
        const std::string why = demo->start(options);
        ASSERT_TRUE(why.empty()) << why;
        // The address belongs to the operator just started, so the client has to be pointed again
        // after every start.
        pointClientAtDemo(*demo);
    }
    // Lies in subfolders the test has not created when the first operator starts.
    QString statePath() const { return dir.filePath("data/pavo-demo/operator.json"); }
    static void signIn(const QString& uid, const QString& password)
    {
        settings::accountId.setValue(uid);
        settings::accountPassword.setValue(password);
    }
    QVariantMap ask(int type, const QString& data, const QString& notification)
    {
        NotificationLog log{{notification}};
        api.requestHttpServer(0, type, {{"data", data}});
        EXPECT_TRUE(pumpUntil([&] { return log.count(notification) == 1; })) << type;
        return log.last(notification);
    }
    QVariantMap login(const QString& account, const QString& password)
    {
        return ask(7,
                   RequestForm::join({{"account", account}, {"passwd", pavo_md5::shareUtility().md5(password)},
                                      {"ptype", "x86_64"}, {"netmode", "wifi"}}),
                   "kNotificationPhoneLoginFinish");
    }
    static int result(const QVariantMap& reply) { return reply.value("result").toInt(); }

    const localplatform::DemoAccount& account = localplatform::demo_account();
    QTemporaryDir dir;
    QString key;
    std::unique_ptr<DemoOperator> demo;
    WebServerController& api = WebServerController::sharedInstance();
};

} // namespace

TEST_F(DemoOperatorStateTest, WhatSubscribersChangedHoldsAtTheNextStartAndAFreshStartForgetsIt)
{
    const QString uid = QString::fromStdString(account.uid);
    const QString newNumber = "13911112222";
    startOperator(true);
    signIn(uid, "123456");
    // Taken before the credit, as the base for the comparison after the restart.
    const QString balanceBefore = ask(11, "", "kNotificationSearchBalanceFinish").value("balance").toString();
    // A new bound phone, a new password, money credited, and a new subscriber.
    ASSERT_EQ(result(ask(9, RequestForm::join({{"passwd", pavo_md5::shareUtility().md5("123456")}, {"new_phone", newNumber}}),
                         "kNotificationChangePhoneFinish")),
              0);
    // The code exists only once the request above was accepted.
    const QString code = QString::fromStdString(demo->subscribers().lastCodeSentTo(newNumber.toStdString()));
    ASSERT_EQ(result(ask(10, RequestForm::join({{"new_phone", newNumber}, {"code", code}}), "kNotificationBindNewPhoneFinish")),
              0);
    ASSERT_EQ(result(ask(13,
                         RequestForm::join({{"old_passwd", pavo_rc4::RC4Encrypt("123456", key)},
                                            {"new_passwd", pavo_rc4::RC4Encrypt("654321", key)}}),
                         "kNotificationModifyPwdFinish")),
              0);
    // The amount is in hundredths: 1000 adds 10.00 to the balance. The text is looked for again
    // after the restart.
    demo->payments().credit(1000, "测试充值");
    signIn(QString(), QString());  // a registration is no account's request
    ASSERT_EQ(result(ask(2, RequestForm::join({{"phone", "13912345678"}, {"device_id", "d"}, {"ptype", "x86_64"}}),
                         "kNotificationPhoneRegisterFinish")),
              0);
    // The operator chose this password and sent it by text, so the message is where the test can
    // learn it.
    const QString subscriberPassword = QString::fromStdString(demo->subscribers().lastPasswordSentTo("13912345678"));
    ASSERT_FALSE(subscriberPassword.isEmpty());

    // The operator stops and starts again on its state, as the next `./run` does.
    startOperator(true);
    // All permission bits except the owner's; a single one set on the file fails the check.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(statePath()).permissions() & others) << "the state holds passwords: its owner's alone";
    EXPECT_EQ(result(login(newNumber, "654321")), 0) << "the new number and password";
    // Code 3 says the account was found and the password was wrong, so the new number itself has
    // been kept.
    EXPECT_EQ(result(login(newNumber, "123456")), 3) << "the old password is gone";
    // Code 2 means no such account, even with the right password: the old number was not kept
    // beside the new one.
    EXPECT_EQ(result(login("13800138000", "654321")), 2) << "the old number is no account's";
    EXPECT_EQ(result(login("13912345678", subscriberPassword)), 0) << "the subscriber opened last time";
    // The stored sign-in was cleared for the registration, so the balance request needs it set
    // again.
    signIn(uid, "654321");
    const QVariantMap wallet = ask(11, "", "kNotificationSearchBalanceFinish");
    ASSERT_EQ(result(wallet), 0) << "requests signed with the new password pass";
    EXPECT_EQ(wallet.value("phone").toString(), newNumber);
    // The balances are texts with decimals. Rounding to whole hundredths keeps floating-point
    // error out of the comparison: 25.80 becomes 2580, and 35.80 must give 3580.
    EXPECT_EQ(int(std::lround(wallet.value("balance").toString().toDouble() * 100)),
              int(std::lround(balanceBefore.toDouble() * 100)) + 1000);
    EXPECT_EQ(demo->payments().movements().back().item, "测试充值");
    signIn(uid, "123456");
    ask(11, "", "kNotificationSearchBalanceFinish");
    // The reply is ignored; what counts is how the operator judged the signature of this latest
    // request.
    EXPECT_FALSE(demo->api().requests().back().signatureOk) << "the old password signs nothing";

    // A start from the packaged data: the demo account as it was packaged.
    startOperator(false);
    // The old number and the old password work together again, so neither change reached the
    // packaged data.
    EXPECT_EQ(result(login("13800138000", "123456")), 0);
    EXPECT_NE(result(login("13912345678", subscriberPassword)), 0);
}

TEST_F(DemoOperatorStateTest, AStateThatIsNoneOfItsOwnIsRefusedNotOverwritten)
{
    // No operator has run yet, so the test makes the folder itself.
    QDir().mkpath(QFileInfo(statePath()).absolutePath());
    QFile f(statePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a state");
    // Closed before the start, so that the operator finds the whole text on disk.
    f.close();
    demo = packagedDemo(true);
    DemoOperator::Options options = withoutSip();
    options.stateFile = statePath().toStdString();
    // Started directly, because startOperator() asserts success and this start has to fail.
    const std::string why = demo->start(options);
    // The refusal must name --fresh, and not merely be some error.
    EXPECT_NE(why.find("--fresh"), std::string::npos) << why;
    // Destroyed before the file is read again, so a write on the way out would show as well.
    // TearDown accepts the empty pointer.
    demo.reset();
    QFile again(statePath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("not a state"));
}
