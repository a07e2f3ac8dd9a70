// The sign-in outcome: the account-login row end to end (keys, per-user database, activity,
// the delegate's refreshes, the login stack gone 2 s later), the balance keys, the dial
// modes of every entry point, failures, and one reply reaching two login screens.
#include "AccountTestSupport.h"

#include "core/AccountRecord.h"
#include "platform/SettingsStore.h"
#include "core/ActivityEngnie.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "screens/common/ThirtyMinutesTimerView.h"
#include "ui/ProgressHUD.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

using namespace account_test;

namespace {

// Checks what a sign-in reply leaves behind, by two routes. Some tests type into a presented login
// screen and let the server's prepared reply answer, which takes in the screen, its progress box
// and the delegate. The table tests hand a ready-made map straight to SignInOutcome::handleReply
// and then read the stored settings. Stored values outlive a loop pass, so several loops put known
// values back before the next reply. The fixture adds a count of CallRecordRefresh posts, taken by
// an observer that lives from SetUp to TearDown.
class SignInTableTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("CallRecordRefresh"),
                                                        [this](const Notification&) { ++callLogRefreshes; });
    }
    void TearDown() override
    {
        // The observer's callback captures this fixture, so it has to go before the fixture does.
        // Removing it ahead of the base's TearDown undoes SetUp in reverse order.
        NotificationCenter::defaultCenter().removeObserver(this);
        AccountTest::TearDown();
    }
    // Starts from zero in each test, because GoogleTest builds a new fixture object per test.
    int callLogRefreshes = 0;
};

// Holds seven delegate calls: the five requests, with clearLastAccountInfo before the user info
// and renewSignReminder at the end. Comparing the whole list checks order and count together, so a
// repeated or extra call fails too.
const QStringList kFiveRefreshes{"getRecharegeListData", "getTempletConfigure", "checkRechargeState",
                                 "clearLastAccountInfo", "getUserInfo",        "getAdInfoList",
                                 "renewSignReminder"};

} // namespace

TEST_F(SignInTableTest, TheAccountLoginRowSignsTheClientIn)
{
    // The two balances differ on purpose: with "12.50" and "3" in one reply, the stored login
    // balance shows which field was taken.
    server->setReply("account/nobind_login",
                     R"({"result":0,"reason":"欢迎回来","uid":"5001","mobile":"13800138000","email":"a@pavo.example",)"
                     R"("basicbalance":"12.50","balance":"3","first":"1"})");
    auto login = presentLogin();
    // A weak pointer watches the screen without keeping it alive, so the end of the test can tell
    // whether anything else still holds it.
    std::weak_ptr<LoginViewController> watched = login;
    ASSERT_TRUE(loginWith(*login, "13800138000", "secret-1"));

    // Keys.
    EXPECT_EQ(settings::accountId.value(), "5001");
    EXPECT_EQ(settings::accountPassword.value(), "secret-1") << "the typed password, kept in plain text";
    // The settings have to reach the disk before the file is opened, or the search for the
    // password would look at stale content.
    ASSERT_TRUE(SettingsStore::standard().flush());
    QFile settingsFile(dir.filePath("settings.plist"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settingsFile.readAll().contains("secret-1")) << "the password lives in the credential store";
    EXPECT_EQ(settings::mobile.value(), "13800138000");
    EXPECT_EQ(settings::email.value(), "a@pavo.example");
    EXPECT_EQ(settings::currentCountryCode.value(), "+86");
    EXPECT_EQ(settings::currentCountryName.value(), QStringLiteral("中国"));
    EXPECT_TRUE(settings::isChinaAccount.value());
    EXPECT_EQ(settings::dialModeType.value(), 2) << "the packaged \"auto\"";
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(AccountRecord::kLoginBalance).toString(), "12.50");
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(settings::newAccountFirstLoginFlag.key()).toString(), "1");
    // The per-user database (the call log told to read it), the bound-phone activity.
    EXPECT_TRUE(QFileInfo::exists(FMDataBaseManager::userDatabasePathForAccount("5001")));
    EXPECT_EQ(callLogRefreshes, 1) << "the call log kept the calls of the account before";
    // State 2 is expected for 1001 because the reply carries a mobile number; 1002, the activity a
    // QQ sign-in marks, has to stay at 0.
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, "5001"), 2);
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1002, "5001"), 0);
    // The delegate's five requests (goods, template, recharge state, user info, ads), in order.
    EXPECT_EQ(delegate->calls, kFiveRefreshes);
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), ui::HUDMode::Success);
    EXPECT_EQ(hud->labelText(), QStringLiteral("欢迎回来"));

    // The login stack stays up under the success text for 2 s of virtual time.
    delegate->calls.clear();
    // Stopping 1 ms short pins the delay from both sides: nothing may have run at 1999 ms, and the
    // whole completion must have run at 2000 ms.
    h.advance(1999);
    EXPECT_TRUE(delegate->calls.isEmpty());
    ASSERT_FALSE(watched.expired());
    h.advance(1);
    EXPECT_EQ(delegate->calls, (QStringList{"removeLoginStack", "makeMainWindowKeyAndVisible", "handleTokenReport",
                                            "setUserIsLogined YES", "getSysMessage"}));
    // The test's own strong reference has to be dropped first; while it is held, the weak pointer
    // could not expire even with the stack gone.
    login.reset();
    h.settle();
    h.settle();
    EXPECT_TRUE(watched.expired()) << "the login screen went with its stack";
    EXPECT_EQ(settings::dialModeType.value(), 2) << "the completion leaves the dial mode";
}

TEST_F(SignInTableTest, AReplyWithoutBasicBalanceOrFirstKeepsTheOldFlag)
{
    // Seeded with "0" because no reply below has a "first": the flag must still read "0" after
    // every case.
    PublicFunction::setLocalIdDataValue("0", settings::newAccountFirstLoginFlag.key());
    // Covers the choice of balance: "3.20" alone is used as it is, 8 in "basicbalance" beats 5 in
    // "balance", and with neither field the stored value is cleared. The second case also sends
    // its result as the string "0", which counts as success like the number.
    const struct {
        QVariantMap reply;
        QVariant balance;
    } cases[] = {
        {{{"result", 0}, {"uid", "7"}, {"balance", "3.20"}}, "3.20"},
        {{{"result", "0"}, {"uid", "7"}, {"balance", 5}, {"basicbalance", 8}}, 8},
        {{{"result", 0}, {"uid", "7"}}, QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.value("balance").toString().toStdString());
        // Put back for each case, so that a balance left by the previous reply cannot pass for
        // this one's, and so that the last case proves a removal.
        PublicFunction::setLocalIdDataValue("old", AccountRecord::kLoginBalance);
        const auto result = SignInOutcome::handleReply(SignInEntry::AccountLogin, c.reply,
                                                       {"+86", QStringLiteral("中国"), "pw1234", {}, {}}, nullptr, {});
        EXPECT_EQ(result, SignInOutcome::Result::SignedIn);
        EXPECT_EQ(PublicFunction::getLocalIdDataValue(AccountRecord::kLoginBalance), c.balance);
        EXPECT_EQ(PublicFunction::getLocalIdDataValue(settings::newAccountFirstLoginFlag.key()).toString(), "0");
    }
    // An empty "mobile" marks no bound phone.
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, "7"), 0);
}

// The first sign-in of a new account opens its offer, which the dial tab's banner counts
// down. The bind tip's end date is not written there, whatever the operator's
// "dail_dismiss_hour" says: only the banner's delegate writes it, when the tip is tapped.
TEST_F(SignInTableTest, ANewAccountsFirstSignInOpensItsOfferPeriod)
{
    const struct {
        const char* what;
        SignInEntry entry;
        QVariant first;       // the reply's "first"; invalid: none
        QVariant tipSeconds;  // "kThirtyEndTipsInfoEndTime"; invalid: none stored
        bool offer;
    } cases[] = {
        {"first login", SignInEntry::AccountLogin, "1", 24 * 3600.0, true},
        {"first, as a number", SignInEntry::RegistrationSecondStep, 1, 24 * 3600.0, true},
        {"e-mail registration", SignInEntry::EmailRegistration, "1", QVariant(), true},
        {"tip shorter than the offer", SignInEntry::AccountLogin, "1", 600.0, true},
        {"a later login", SignInEntry::AccountLogin, "0", 24 * 3600.0, false},
        {"no word of it", SignInEntry::AccountLogin, QVariant(), 24 * 3600.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases sign in as account 61, so the end dates stored under its keys are removed
        // first; otherwise a "later login" would find the offer opened by an earlier case.
        for (const char* key : {"kThirtyMinutesEndDate", "kThirtyEndTipsInfoEndDate"})
            PublicFunction::setLocalIdDataValue(QVariant(), PublicFunction::userKey("61", QString::fromLatin1(key)));
        settings::bindTipSeconds.setValue(c.tipSeconds);
        QVariantMap reply{{"result", 0}, {"uid", "61"}};
        if (c.first.isValid())
            reply.insert("first", c.first);
        // Taken before the reply is handled, since the offer's end is measured from it: now plus
        // 30 * 60 = 1800 s. The length of the tip has no part in this, so the case with 600 s
        // expects the same 1800.
        const QDateTime now = Clock::shared().now();
        ASSERT_EQ(SignInOutcome::handleReply(c.entry, reply, {"+86", QStringLiteral("中国"), "pw1234", "n@x.example", {}},
                                             nullptr, {}),
                  SignInOutcome::Result::SignedIn);
        // A key with no value converts to an invalid QDateTime, which is how the cases without an
        // offer are recognised.
        const QDateTime offer = PublicFunction::getLocalIdDataValue(PublicFunction::userKey("61", "kThirtyMinutesEndDate")).toDateTime();
        const QDateTime tips =
            PublicFunction::getLocalIdDataValue(PublicFunction::userKey("61", "kThirtyEndTipsInfoEndDate")).toDateTime();
        EXPECT_EQ(offer.isValid(), c.offer);
        if (c.offer) {
            EXPECT_EQ(now.secsTo(offer), 30 * 60);
        }
        EXPECT_FALSE(tips.isValid()) << "the bind tip's end written at the sign-in";
        // Set before the banner is asked, so that the question is put for an account that has not
        // recharged and the cases differ by their offer.
        settings::isRechargedAccount.setValue(false);
        EXPECT_EQ(ThirtyMinutesTimerView::canShowTirtyMinutesInfo(), c.offer);
    }
}

TEST_F(SignInTableTest, EachEntryPointStoresItsDialMode)
{
    // For an account login with "+86", a server default of "2" wins over the packaged word;
    // without one, or with the unusable "7", the word decides: back is 0, direct 1, auto 2, and no
    // word gives 3. An account login with "+1" gives 1 despite "2" and "auto". The second
    // registration step takes the server's "0" over "auto", while the e-mail, SIM and QQ rows
    // expect 0, 2 and 1 against settings that say otherwise.
    const struct {
        SignInEntry entry;
        const char* code;
        const char* serverDefault;  // "kDefaultDialMode"; null: none
        const char* packaged;       // "ios_call_default_type"; null: none
        int expected;
    } cases[] = {
        {SignInEntry::AccountLogin, "+86", "2", "back", 2},
        {SignInEntry::AccountLogin, "+86", nullptr, "back", 0},
        {SignInEntry::AccountLogin, "+86", "7", "direct", 1},
        {SignInEntry::AccountLogin, "+86", nullptr, "auto", 2},
        {SignInEntry::AccountLogin, "+86", nullptr, nullptr, 3},
        {SignInEntry::AccountLogin, "+1", "2", "auto", 1},
        {SignInEntry::RegistrationSecondStep, "+86", "0", "auto", 0},
        {SignInEntry::EmailRegistration, "+86", "2", "auto", 0},
        {SignInEntry::SimRegistration, "+86", "0", "back", 2},
        {SignInEntry::LoginScreenQQ, "+86", "0", "back", 1},
        {SignInEntry::OtherLoginQQ, "+86", "0", "back", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.entry) << " " << c.code << " " << (c.serverDefault ? c.serverDefault : "-")
                                        << " " << (c.packaged ? c.packaged : "-"));
        // A null default is seeded as an empty string, which replaces the value of the case before
        // and stands for no server default.
        seed(settings::defaultDialMode.key(), c.serverDefault ? QString::fromLatin1(c.serverDefault) : QString());
        QVariantMap section;
        if (c.packaged)
            section.insert("ios_call_default_type", QString::fromLatin1(c.packaged));
        // Inserted even when empty: the insert replaces the section under this key, so the
        // packaged word of an earlier case does not linger.
        delegate->configuration.insert("ios_function_call", section);
        // The reply carries both "pwd" and "passwd", so one map satisfies the QQ and the SIM
        // entries, which refuse a success without their own password field.
        ASSERT_EQ(SignInOutcome::handleReply(c.entry, {{"result", 0}, {"uid", "9"}, {"pwd", "qq-pw"}, {"passwd", "sim-pw"}},
                                             {c.code, "X", "typed-pw", "e@x.example", "nick"}, nullptr, {}),
                  SignInOutcome::Result::SignedIn);
        EXPECT_EQ(settings::dialModeType.value(), c.expected);
    }
}

TEST_F(SignInTableTest, EntryPointsWriteTheirOwnKeys)
{
    // Three passwords compete here, one typed and two in the reply, and each has its own text, so
    // the stored one names its source.
    const QVariantMap reply{{"result", 0},        {"uid", "42"},         {"mobile", "13900139000"}, {"email", "r@x.example"},
                            {"pwd", "from-qq"},   {"passwd", "from-sim"}, {"balance", "1"}};
    // The code is "+44", so the row that still expects a China account, the second registration
    // step, shows that this entry does not go by the code passed in.
    const SignInInput input{"+44", QStringLiteral("英国"), "typed-pw", "typed@x.example", QStringLiteral("小企鹅")};
    const struct {
        SignInEntry entry;
        const char* password;
        const char* email;  // null: removed
        const char* mobile;
        bool china;
        int qqActivity;
        int phoneActivity;
    } cases[] = {
        {SignInEntry::AccountLogin, "typed-pw", "r@x.example", "13900139000", false, 0, 2},
        {SignInEntry::LoginScreenQQ, "from-qq", nullptr, "13900139000", false, 2, 2},
        {SignInEntry::RegistrationSecondStep, "typed-pw", nullptr, "13900139000", true, 0, 2},
        {SignInEntry::EmailRegistration, "typed-pw", "typed@x.example", "kept", false, 0, 0},
        {SignInEntry::SimRegistration, "from-sim", nullptr, "13900139000", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.entry));
        // The starting values tell three results apart: "kept" means the mobile was left alone, as
        // in the e-mail registration, an empty e-mail means the old one was removed, and other
        // text was written by this sign-in.
        settings::mobile.setValue("kept");
        settings::email.setValue("old@x.example");
        settings::qqLoginFlag.setValue(false);
        // The cases share account 42, so a state of 2 from an earlier one would hide a missing or
        // a wrong mark in the next.
        ActivityEngnie::modifyActivityWithID(1001, 0, "42");
        ActivityEngnie::modifyActivityWithID(1002, 0, "42");
        ASSERT_EQ(SignInOutcome::handleReply(c.entry, reply, input, nullptr, {}), SignInOutcome::Result::SignedIn);
        EXPECT_EQ(settings::accountId.value(), "42");
        EXPECT_EQ(settings::accountPassword.value(), c.password);
        EXPECT_EQ(settings::email.value(), c.email ? QString::fromLatin1(c.email) : QString(""));
        EXPECT_EQ(settings::mobile.value(), c.mobile);
        EXPECT_EQ(settings::isChinaAccount.value(), c.china);
        EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1002, "42"), c.qqActivity);
        EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, "42"), c.phoneActivity);
        EXPECT_EQ(settings::qqLoginFlag.value(), c.entry == SignInEntry::LoginScreenQQ);
    }
    // Read after the whole loop, so the nickname from the input must still stand once the later
    // entries have signed in.
    EXPECT_EQ(settings::qqNickName.value(), QStringLiteral("小企鹅"));
}

TEST_F(SignInTableTest, AFailedReplyShowsItsTextForOneSecondAndWritesNothing)
{
    // The text depends on the result as well as the reason: 3 shows the reply's own reason, "x" is
    // no number and gives the general failure text even though a reason came with it, and 5
    // without a reason falls back to the login's default.
    const struct {
        const char* reply;
        QString text;
    } cases[] = {
        {R"({"result":3,"reason":"密码错误"})", QStringLiteral("密码错误")},
        {R"({"result":"x","reason":"怪答复"})", QString::fromUtf8(WebServerController::kFailureReason)},
        {R"({"result":5})", QStringLiteral("登录失败，请稍后重试")},
    };
    // One screen serves all three cases, so each failure must leave it ready for another attempt.
    auto login = presentLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server->setReply("account/nobind_login", c.reply);
        delegate->calls.clear();
        ASSERT_TRUE(loginWith(*login, "13800138000", "secret-1"));
        ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->mode(), ui::HUDMode::Error);
        EXPECT_EQ(hud->labelText(), c.text);
        EXPECT_TRUE(delegate->calls.isEmpty());
        EXPECT_TRUE(settings::accountId.value().isEmpty());
        EXPECT_TRUE(settings::accountPassword.value().isEmpty());
        EXPECT_EQ(login->accountTextField()->text(), "13800138000") << "the screen keeps its input";
        // After one second the box must be gone and the screen no longer logging in, which the
        // next pass relies on.
        h.advance(1000);
        h.settle();
        EXPECT_FALSE(ui::ProgressHUD::HUDForView(loginStack->view()));
        EXPECT_FALSE(login->isLogining());
    }
}

TEST_F(SignInTableTest, ATransportFailureShowsTheNetworkText)
{
    // The request gets no usable answer here, and the text expected is the same one that a reply
    // with an unreadable result shows.
    server->setMode("account/nobind_login", ApiServer::Mode::Drop);
    auto login = presentLogin();
    ASSERT_TRUE(loginWith(*login, "13800138000", "secret-1"));
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), QString::fromUtf8(WebServerController::kFailureReason));
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(SignInTableTest, OneReplyReachingTwoLoginScreensActsOnce)
{
    server->setReply("account/nobind_login", R"({"result":0,"reason":"ok","uid":"77","mobile":"13800138000"})");
    auto below = presentLogin();
    auto above = std::make_shared<LoginViewController>();
    // Both screens are now alive in one stack while only the upper one sends a request; a lower
    // screen that also acted on the reply would double the list of refreshes.
    loginStack->pushViewController(above, false);
    h.finishAnimations();
    ASSERT_TRUE(loginWith(*above, "13800138000", "secret-1"));
    EXPECT_EQ(delegate->calls, kFiveRefreshes) << "the refreshes were asked for once";
    EXPECT_EQ(server->countFor("account/nobind_login"), 1);

    // A login reply nobody asked for (the delegate's re-login) moves no screen.
    delegate->calls.clear();
    // Posted by hand with no login under way, and with uid 88, so that a screen acting on it would
    // show both in the delegate's calls and in the stored account, which must stay 77.
    NotificationCenter::defaultCenter().post("kNotificationPhoneLoginFinish", nullptr,
                                             {{"result", 0}, {"uid", "88"}, {"mobile", "1"}});
    EXPECT_TRUE(delegate->calls.isEmpty());
    EXPECT_EQ(settings::accountId.value(), "77");
    // Runs out the delay of the first, real login. A count of one shows that neither the second
    // screen nor the stray notification queued another removal.
    h.advance(2000);
    EXPECT_EQ(delegate->calls.count("removeLoginStack"), 1);
}

TEST_F(SignInTableTest, ASuccessWithoutItsAccountSignsNobodyIn)
{
    // An account needs a non-empty uid, and a missing, empty or list-valued one fails. The QQ and
    // SIM entries also need the password from the reply: uid "42" alone is refused for QQ, and so
    // is an empty "passwd" for SIM. A typed password does not make up for either.
    const struct {
        SignInEntry entry;
        QVariantMap reply;
    } cases[] = {
        {SignInEntry::AccountLogin, {{"result", 0}, {"reason", QStringLiteral("登录成功")}, {"mobile", "13800138000"}}},
        {SignInEntry::AccountLogin, {{"result", 0}, {"uid", ""}}},
        {SignInEntry::RegistrationSecondStep, {{"result", 0}, {"uid", QVariantList{}}}},
        {SignInEntry::EmailRegistration, {{"result", 0}, {"reason", QStringLiteral("注册成功")}}},
        {SignInEntry::LoginScreenQQ, {{"result", 0}, {"uid", "42"}}},
        {SignInEntry::OtherLoginQQ, {{"result", 0}, {"pwd", "qq-pw"}}},
        {SignInEntry::SimRegistration, {{"result", 0}, {"reason", QStringLiteral("注册请求已受理")}}},
        {SignInEntry::SimRegistration, {{"result", 0}, {"uid", "42"}, {"passwd", ""}}},
    };
    const SignInInput input{"+86", QStringLiteral("中国"), "typed-pw", "e@x.example", "nick"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.entry) << " " << QJsonDocument::fromVariant(c.reply).toJson().toStdString());
        delegate->calls.clear();
        bool completed = false;
        EXPECT_EQ(SignInOutcome::handleReply(c.entry, c.reply, input, nullptr, [&] { completed = true; }),
                  SignInOutcome::Result::NoAccount);
        // Moves past the 2 s after which a successful login completes, so a completion that was
        // merely delayed would be caught as well.
        h.advance(2000);
        EXPECT_FALSE(completed);
        EXPECT_TRUE(settings::accountId.value().isEmpty());
        EXPECT_TRUE(settings::accountPassword.value().isEmpty());
        EXPECT_TRUE(delegate->calls.isEmpty()) << "nothing refreshed for nobody";
        // The notice is built from the result passed in, so NoAccount gives an error with its own
        // text even where the reply's reason speaks of success.
        const SignInOutcome::Notice notice = SignInOutcome::notice(c.entry, c.reply, SignInOutcome::Result::NoAccount);
        EXPECT_FALSE(notice.success);
        EXPECT_EQ(notice.text, QString::fromUtf8(SignInOutcome::kNoAccountText));
    }

    // Through the login screen: the box says so, and the screen can try again.
    server->setReply("account/nobind_login", R"({"result":0,"reason":"登录成功"})");
    auto login = presentLogin();
    ASSERT_TRUE(loginWith(*login, "13800138000", "secret-1"));
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), ui::HUDMode::Error);
    EXPECT_EQ(hud->labelText(), QString::fromUtf8(SignInOutcome::kNoAccountText));
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    // The error box lasts one second, as for a refused login; after that the screen is free again
    // and still holds the typed number.
    h.advance(1000);
    h.settle();
    EXPECT_FALSE(login->isLogining());
    EXPECT_EQ(login->accountTextField()->text(), "13800138000");
}
