// The other-login screen through the window on the virtual clock: the QQ login against the
// demo operator's QQ provider on loopback (the page's side played by a small browser of the
// test's own that follows the provider's allow or deny link), request type 31 and the
// sign-in; each answer of the sign-in as its alert; the SIM registration with a SIM of a
// known and of an unknown operator, the number fetch, the SMS from a modem, and the
// type-5 poll against a server that always fails, that answers with success, and while
// the device is offline.
#include "screens/account/AccountTestSupport.h"
#include "screens/account/QQTestPage.h"

#include "core/ServerSecurity.h"
#include "core/SettingKeys.h"
#include "platform/SettingsStore.h"
#include "localplatform/demo/DemoQQProvider.h"
#include "platform/CredentialStore.h"
#include "platform/MessageComposer.h"
#include "platform/QQSignIn.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/account/other/OtherLoginCellViewCell.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "support/HarnessTour.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/MessageComposeViewController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include <QFile>

using namespace account_test;
using localplatform::DemoQQProvider;
using account_test::BrowsingPage;
using account_test::kQQAppId;

// Drives the other-login and login screens by taps and checks what leaves the client: requests at
// the loopback server, messages at the modem, alerts, boxes and stored settings. Two clocks run
// side by side. The client's timers move only with h.advance, while replies from the loopback
// servers arrive in real time, so a test waits for a reply with until and for a delay with
// advance. A test sets the replies, the page's act and the SIM first, then calls open and tapRow;
// sendTheSms follows a tap on row 1. SetUp installs the process-wide parts that TearDown takes out
// again.
void registerAccountScreens();

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

// A modem that sends every message at once.
class SendingModem final : public MessageComposer {
public:
    bool canSendText() override { return true; }
    QString messageHandler() override { return QString(); }
    // Declines the hand-off, so the composer's message has to come through sendThroughModem, where
    // the tests can read it.
    bool handOff(const TextMessage&, QString*) override { return false; }
    QString modemName() override { return QStringLiteral("Test Modem"); }
    // The message is recorded before done runs, and done runs inside this call, so whatever the
    // callback starts already finds the message in sent.
    void sendThroughModem(const TextMessage& message, SendDone done) override
    {
        sent.push_back(message);
        done(true, QString());
    }
    // Collects over the whole test; sendTheSms relies on it being empty beforehand.
    std::vector<TextMessage> sent;
};

// Holds the doubles that the screen reaches through static installs, next to the server, delegate
// and device of AccountTest. A test changes them between taps to choose the next outcome.
class OtherLoginScreenTest : public AccountTest {
protected:
    // The base runs first because the lines below use its server, delegate and device. A provider
    // that does not start is a fatal failure here, in which case googletest skips the test body
    // but still runs TearDown.
    void SetUp() override
    {
        AccountTest::SetUp();
        registerAccountScreens();
        SignInOutcome::setDelegate(delegate);
        // Works on a copy of the current values, so only the number fetch is redirected to the
        // test server and the remaining fields keep what the base installed.
        ServerSecurity security = ServerSecurity::current();
        security.getNumHost = QStringLiteral("127.0.0.1");
        security.getNumPort = server->port();
        security.getNumSignKey = QString::fromStdString(ApiServer::testKeys().getNumSignKey);
        ServerSecurity::install(security);

        provider = std::make_unique<DemoQQProvider>(kQQAppId, "Pavo");
        ASSERT_TRUE(provider->start());
        // The three QQ addresses are read from settings, and they are taken from the provider
        // after its start. Without them the sign-in would not reach the loopback provider.
        seed(settings::qqAuthorizeUrl.key(), QString::fromStdString(provider->authorizeUrl()));
        seed(settings::qqTokenUrl.key(), QString::fromStdString(provider->tokenUrl()));
        seed(settings::qqUserInfoUrl.key(), QString::fromStdString(provider->userInfoUrl()));
        QQSignInFlow::setAppId(QString::fromLatin1(kQQAppId));
        page = std::make_shared<BrowsingPage>();
        QQSignIn::setAuthorizationPage(page);
        modem = std::make_shared<SendingModem>();
        MessageComposer::install(modem);
        // This value comes back twice in the SMS tests: as the body of the message and as the sid
        // field of the account/mo_reg request.
        settings::moPhoneSid.setValue("S1700000000123");
        // A SIM of a known operator is the default, so a tap on row 1 gets as far as the composer
        // unless a test puts in another SIM.
        device->sim_ = SimInfo{QStringLiteral("460"), QStringLiteral("00")};
    }
    // The fixture's own reference to the screen is dropped before the base tears down, so it does
    // not keep the screen alive beyond that. The installed page and composer are cleared next, and
    // the provider stops last, when the screen can no longer be using it through this fixture.
    void TearDown() override
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        screen.reset();
        AccountTest::TearDown();
        QQSignIn::setAuthorizationPage(nullptr);
        MessageComposer::install(nullptr);
        provider->stop();
    }

    // The login screen, and over it the other-login screen as the registration screen
    // pushes it.
    OtherLoginTypeViewController& open()
    {
        // The login screen has to be presented first, since the push below goes onto its stack.
        presentLogin();
        auto other = std::make_shared<OtherLoginTypeViewController>();
        // The member shares ownership with the stack, which keeps the returned reference good
        // until TearDown resets it.
        screen = other;
        loginStack->pushViewController(other, false);
        h.finishAnimations();
        return *other;
    }
    // Needs open first. Row 0 is QQ and row 1 the SMS registration. A missing cell ends only this
    // helper, as an ASSERT returns from the function it stands in; the calling test goes on with a
    // failure recorded.
    void tapRow(int row)
    {
        ui::TableViewCell* cell = screen->listView()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        h.tap(cell);
        h.settle();
    }
    // Gives null when no alert is up, which lets it serve both as the condition of a wait and as
    // the check that no second alert followed.
    ui::AlertView* topAlert()
    {
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    // Looks for the box on the login stack's view, so the same helper serves the login screen and
    // the screen pushed over it. A missing box and a box without a label both read as empty text.
    QString boxText() const
    {
        ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
        return hud ? hud->labelText() : QString();
    }
    // The number fetch answered and the composer up: its send button tapped.
    bool sendTheSms()
    {
        // The composer appears only once the number fetch has been answered, and that answer comes
        // in real time. The helper returns false instead of asserting because an ASSERT cannot be
        // used in a function that returns a value.
        if (!until([&] { return screen->composer() != nullptr; }))
            return false;
        h.finishAnimations();
        h.tap(screen->composer()->sendButton());
        h.settle();
        h.finishAnimations();
        // Counts the messages of the whole test, so the helper is good for one call: a second SMS
        // would make the size 2 and the result false.
        return modem->sent.size() == 1;
    }

    std::unique_ptr<DemoQQProvider> provider;
    // The page's act decides how the next authorization ends; it stays as set until a test changes
    // it.
    std::shared_ptr<BrowsingPage> page;
    std::shared_ptr<SendingModem> modem;
    std::shared_ptr<OtherLoginTypeViewController> screen;
};

} // namespace

TEST_F(OtherLoginScreenTest, ShowsItsTwoWaysWithTheirRewards)
{
    OtherLoginTypeViewController& other = open();
    // The cast gives null for a title view of another class, and the assertion then stops the test
    // before the text is read.
    auto* title = dynamic_cast<ui::Label*>(other.navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Pavo电话")) << "the packaged software name, then \"电话\"";
    ASSERT_EQ(other.listView()->numberOfRowsInSection(0), 2);
    const struct {
        int row;
        const char* main;
        const char* sub;
    } rows[] = {{0, "QQ", "领取0.1元话费"}, {1, "发送短信", "领取0.6元话费"}};
    for (const auto& r : rows) {
        // Checks the cell's class as well as its presence, because the two labels exist only on
        // this type.
        auto* cell = dynamic_cast<OtherLoginCellViewCell*>(other.listView()->cellForRowAtIndexPath({0, r.row}));
        ASSERT_TRUE(cell) << r.row;
        EXPECT_EQ(cell->mainLabel()->text(), QString::fromUtf8(r.main));
        EXPECT_EQ(cell->subLabel()->text(), QString::fromUtf8(r.sub));
        EXPECT_EQ(cell->frame().height(), 60);
    }
}

TEST_F(OtherLoginScreenTest, EachFailedSignInAnswerShowsItsAlertAndSendsNothing)
{
    // An allowed login can still fail: in the first case the page follows the allow link but the
    // provider hands out an empty token. Closing the page and denying on it end in the same
    // message, while a page that does not load is reported as a network problem.
    const struct {
        BrowsingPage::Act act;
        bool emptyToken;
        const char* alert;
    } cases[] = {
        {BrowsingPage::Act::Allow, true, "登录失败！"},
        {BrowsingPage::Act::Close, false, "用户取消登录"},
        {BrowsingPage::Act::Deny, false, "用户取消登录"},
        {BrowsingPage::Act::FailToLoad, false, "无网络连接，请设置网络"},
    };
    // All cases run on one screen, so each pass also shows that the previous failure left it ready
    // for another tap.
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        page->act = c.act;
        // Set on every pass, otherwise the empty token of the first case would carry over into the
        // later ones.
        provider->setEmptyToken(c.emptyToken);
        tapRow(0);
        ASSERT_TRUE(until([&] { return topAlert() != nullptr; }));
        ui::AlertView* alert = topAlert();
        EXPECT_EQ(alert->message(), QString::fromUtf8(c.alert));
        EXPECT_TRUE(alert->title().isEmpty());
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
        ASSERT_TRUE(pavo::test::tapAlertButton(h, 0));
        h.settle();
        EXPECT_TRUE(topAlert() == nullptr) << "one answer, one alert";
        EXPECT_TRUE(boxText().isEmpty());
    }
    // Read after the loop, so it covers all four cases together.
    EXPECT_EQ(server->countFor("account/third_login"), 0);
    // The click is counted per tap whatever the outcome: four cases, four taps, a count of 4.
    EXPECT_EQ(analytics->count("RegPage_Click_QQLoginBtn"), 4);
    EXPECT_TRUE(settings::qqLoginToken.value().isEmpty());
}

TEST_F(OtherLoginScreenTest, AQQSignInLogsInTheBoundAccountWithTheTokenInTheCredentialStore)
{
    server->setReply("account/third_login", R"({"result":0,"reason":"登录成功","uid":"30001","pwd":"qq-pw","mobile":""})");
    open();
    tapRow(0);
    ASSERT_TRUE(until([&] { return server->countFor("account/third_login") == 1; }));
    std::string data;
    // The loop keeps the last match, which is the only one here because the wait above ended at a
    // count of exactly 1.
    for (const auto& r : server->requests())
        if (r.path == "account/third_login")
            data = r.form.at("data");
    const QString token = SettingsStore::standard().value(settings::qqLoginToken.key()).toString();
    ASSERT_FALSE(token.isEmpty());
    // Asks the provider whether it issued this token for this open id, which ties the stored value
    // to the real exchange and not just to some non-empty text.
    EXPECT_TRUE(provider->tokenIsValid(provider->openId(), token.toStdString()));
    // The whole string is compared, so the order of the fields is fixed along with their values.
    EXPECT_EQ(data, "opentype=qq&appid=" + std::string(kQQAppId) + "&openid=" + provider->openId() +
                        "&accesstoken=" + token.toStdString() + "&device_id=" + PublicFunction::getDeviceID().toStdString() +
                        "&ptype=" + PublicFunction::getPlatformInfo().toStdString());
    // The token and the open id are secrets: kept out of the settings file.
    SettingsStore::standard().flush();
    QFile plist(dir.filePath("settings.plist"));
    if (plist.open(QIODevice::ReadOnly)) {
        // The raw bytes are searched, so the check does not depend on the key under which a value
        // might have been written.
        const QByteArray bytes = plist.readAll();
        EXPECT_FALSE(bytes.contains(token.toUtf8()));
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(provider->openId())));
    }
    ASSERT_TRUE(until([&] { return boxText() == QStringLiteral("登录成功"); }));
    // The success box stays up for a while before the login stack is removed; 2000 ms on the
    // client's clock cover that delay.
    h.advance(2000);
    h.settle();
    EXPECT_TRUE(delegate->calls.contains("removeLoginStack"));
    EXPECT_EQ(settings::accountId.value(), "30001");
    // The nickname can only come from the provider's user information, as the reply set above has
    // no such field.
    EXPECT_EQ(settings::qqNickName.value(), QString::fromStdString(provider->user().nickname));
    EXPECT_TRUE(settings::qqLoginFlag.value());
}

TEST_F(OtherLoginScreenTest, AFailedUserInformationStillLogsInWithoutANickname)
{
    provider->setUserInfoFails(true);
    // A refusal keeps the login screens up, so the nickname can be read afterwards. What the test
    // establishes is that the sign-in request goes out although the user information failed; the
    // server then answers it with result 5 and its reason.
    server->setReply("account/third_login", R"({"result":5,"reason":"账号被冻结"})");
    open();
    tapRow(0);
    ASSERT_TRUE(until([&] { return server->countFor("account/third_login") == 1; }));
    ASSERT_TRUE(until([&] { return boxText() == QStringLiteral("账号被冻结"); }));
    EXPECT_TRUE(screen->nickName().isEmpty());
    h.advance(2000);
    h.settle();
    EXPECT_TRUE(boxText().isEmpty()) << "the refusal's box goes";
    EXPECT_FALSE(delegate->calls.contains("removeLoginStack"));
}

TEST_F(OtherLoginScreenTest, WithoutASimOfAKnownOperatorTheSimRowOnlyAlerts)
{
    // No SIM at all, then a known country with an unknown network, then a network code that is
    // known under 460 but combined with another country. Together they show that both parts of the
    // pair count.
    const std::optional<SimInfo> sims[] = {std::nullopt, SimInfo{QStringLiteral("460"), QStringLiteral("99")},
                                           SimInfo{QStringLiteral("310"), QStringLiteral("00")}};
    open();
    for (const auto& sim : sims) {
        // The SIM changes while the screen is already open, and open ran with a known one, so the
        // alert also shows that the operator is looked up at the tap.
        device->sim_ = sim;
        tapRow(1);
        // Read without a wait: this alert depends on no reply.
        ui::AlertView* alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), text("register"));
        EXPECT_EQ(alert->message(), text("auto_reg_sim_error"));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), text("sure"));
        ASSERT_TRUE(pavo::test::tapAlertButton(h, 0));
        h.settle();
    }
    h.advance(1000);
    // A condition that stays false makes until use up its limit, which gives a request already on
    // its way the time to reach the server before the counts are read.
    until([] { return false; }, 300);
    EXPECT_EQ(server->countFor("/getnum"), 0);
    EXPECT_TRUE(modem->sent.empty());
}

TEST_F(OtherLoginScreenTest, TheSmsGoesToTheFetchedNumberAndASucceedingPollSignsIn)
{
    // This number has to reappear as the SMS recipient and in the stored setting below.
    server->setGetNumReply(R"({"result":0,"number":"10690000123"})");
    server->setReply("account/mo_reg", R"({"result":0,"reason":"注册成功","uid":"40001","passwd":"sim-pw","mobile":"13900139000"})");
    open();
    tapRow(1);
    ASSERT_TRUE(sendTheSms());
    EXPECT_EQ(modem->sent[0].recipients, QStringList{QStringLiteral("10690000123")});
    EXPECT_EQ(modem->sent[0].body, QStringLiteral("S1700000000123"));
    EXPECT_EQ(settings::moPhoneNumber.value(), "10690000123");
    EXPECT_EQ(boxText(), text("auto_reg_info"));
    // One millisecond short of the pause. At 1999 ms no poll may have gone out, and the single
    // millisecond added below completes the 2000 and releases the first one.
    h.advance(1999);
    until([] { return false; }, 300);
    EXPECT_EQ(server->countFor("account/mo_reg"), 0) << "the platform has 2 s for the SMS";
    h.advance(1);
    ASSERT_TRUE(until([&] { return delegate->calls.contains("removeLoginStack") || server->countFor("account/mo_reg") > 0; }));
    std::string data;
    for (const auto& r : server->requests())
        if (r.path == "account/mo_reg")
            data = r.form.at("data");
    EXPECT_EQ(data, "sid=S1700000000123&device_id=" + PublicFunction::getDeviceID().toStdString() +
                        "&ptype=" + PublicFunction::getPlatformInfo().toStdString());
    // The reply comes in real time (later on a loaded machine); the success's own delay runs
    // on the client's clock once it has come.
    ASSERT_TRUE(until([&] { return delegate->calls.contains("removeLoginStack") || !screen->simPoll().isPolling(); }));
    h.advance(3000);
    h.settle();
    ASSERT_TRUE(until([&] { return delegate->calls.contains("removeLoginStack"); }));
    EXPECT_EQ(settings::accountId.value(), "40001");
    EXPECT_EQ(settings::mobile.value(), "13900139000");
    // Another 3000 ms have passed since the first reply, more than the 2000 ms between polls, so a
    // poll left running would have shown up as a second request.
    EXPECT_EQ(server->countFor("account/mo_reg"), 1);
    EXPECT_FALSE(screen->simPoll().isPolling()) << "the poll's timers stop with the success";
}

TEST_F(OtherLoginScreenTest, AServerThatAlwaysFailsGetsAFewSpacedPollsThenTheError)
{
    server->setReply("account/mo_reg", R"({"result":3,"reason":"尚未收到短信"})");
    open();
    tapRow(1);
    ASSERT_TRUE(sendTheSms());
    h.advance(OtherLoginFlow::kPauseAfterSmsMs);
    // Time moves on in small steps, each after the replies out have come back.
    std::vector<qint64> sentAt;
    // Runs 10 s past the deadline to catch polls that go on too long. Waiting for the outstanding
    // reply before each step keeps the client's clock still meanwhile, so a slow machine does not
    // stretch the gaps. A poll is noted at the first step that sees it: one sent between 1900 and
    // 2000 is recorded as 2000.
    for (qint64 elapsed = 0; elapsed < SimRegistrationPoll::kDeadlineMs + 10000; elapsed += 100) {
        const int before = int(sentAt.size());
        ASSERT_TRUE(until([&] { return !screen->simPoll().isWaitingForReply(); }));
        const int now = server->countFor("account/mo_reg");
        for (int i = before; i < now; ++i)
            sentAt.push_back(elapsed);
        h.advance(100);
    }
    // At least two polls are needed, or the loop over the gaps below would check nothing.
    ASSERT_GE(sentAt.size(), 2u);
    // One poll at the start, one for each 2 s of the deadline and one to spare: with a deadline of
    // 30 s that is 1 + 15 + 1 = 17 at most.
    EXPECT_LE(int(sentAt.size()), 1 + int(SimRegistrationPoll::kDeadlineMs / 2000) + 1);
    for (size_t i = 1; i < sentAt.size(); ++i) {
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 2000) << "poll " << i << " followed the one before too soon";
        EXPECT_LE(sentAt[i] - sentAt[i - 1], 3100) << "poll " << i;
    }
    EXPECT_FALSE(screen->simPoll().isPolling());
    EXPECT_LE(sentAt.back(), SimRegistrationPoll::kDeadlineMs + 3100);
    EXPECT_FALSE(delegate->calls.contains("removeLoginStack"));
}

TEST_F(OtherLoginScreenTest, OfflineThePollSendsNothingAndEndsAtItsDeadline)
{
    server->setReply("account/mo_reg", R"({"result":3,"reason":"尚未收到短信"})");
    open();
    tapRow(1);
    ASSERT_TRUE(sendTheSms());
    // The network goes only after the SMS is out, because the number fetch before it needs a
    // connection.
    device->network_ = NetworkKind::None;
    // The pause after the SMS, then the poll's 30 s.
    for (int i = 0; i < 320; ++i) {
        h.advance(100);
        h.settle();
        // After step i, (i + 1) * 100 ms have passed. Steps 0 to 19 lie in the 2 s pause, where
        // the poll need not have begun. From step 20 (2100 ms) to step 318 (31900 ms) it must be
        // running even though nothing can be sent. Step 319 lands on 32000 ms, the deadline
        // itself, where either state is accepted.
        EXPECT_TRUE(screen->simPoll().isPolling() || i < 20 || i == 319) << i;
    }
    until([] { return false; }, 300);
    EXPECT_EQ(server->countFor("account/mo_reg"), 0);
    EXPECT_FALSE(screen->simPoll().isPolling());
    EXPECT_EQ(boxText(), text("auto_reg_error"));
    h.advance(1000);
    h.settle();
    EXPECT_TRUE(boxText().isEmpty());
}

TEST_F(OtherLoginScreenTest, ACancelledComposerLeavesTheScreenIdle)
{
    open();
    tapRow(1);
    ASSERT_TRUE(until([&] { return screen->composer() != nullptr; }));
    h.finishAnimations();
    h.key(Qt::Key_Escape);
    h.settle();
    h.finishAnimations();
    // Longer than the 2 s pause after an SMS, so a poll started in spite of the cancelling would
    // be running by now.
    h.advance(5000);
    h.settle();
    EXPECT_TRUE(modem->sent.empty());
    EXPECT_TRUE(boxText().isEmpty());
    EXPECT_FALSE(screen->simPoll().isPolling());
    EXPECT_EQ(server->countFor("account/mo_reg"), 0);
}

// The login screen creates no QQ sign-in (its QQ button stays hidden), yet answers one it is
// given exactly as the other-login screen does.
TEST_F(OtherLoginScreenTest, TheLoginScreenAnswersAQQSignInItIsGiven)
{
    auto login = presentLogin();
    EXPECT_FALSE(login->qqSignIn()) << "nothing on the screen creates one";
    EXPECT_TRUE(login->qqLoginButton()->isHidden());
    // Each call builds a new sign-in with the login screen in both of its roles and hands over
    // ownership, replacing the one before. The screen must own it before authorize is called on
    // it.
    auto signIn = [&] {
        login->setQQSignIn(std::make_unique<QQSignIn>(QQSignInFlow::config(), login.get(), login.get()));
        login->qqSignIn()->authorize(QQSignInFlow::loginPermissions());
    };

    const struct {
        BrowsingPage::Act act;
        bool emptyToken;
        const char* alert;
    } failures[] = {
        {BrowsingPage::Act::Allow, true, "登录失败！"},
        {BrowsingPage::Act::Close, false, "用户取消登录"},
        {BrowsingPage::Act::FailToLoad, false, "无网络连接，请设置网络"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.alert);
        page->act = c.act;
        provider->setEmptyToken(c.emptyToken);
        signIn();
        ASSERT_TRUE(until([&] { return topAlert() != nullptr; }));
        EXPECT_EQ(topAlert()->message(), QString::fromUtf8(c.alert));
        EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        ASSERT_TRUE(pavo::test::tapAlertButton(h, 0));
        h.settle();
        EXPECT_TRUE(boxText().isEmpty());
        // The screen has to leave its signing-in state after a failure; the next pass starts
        // another sign-in on the same screen.
        EXPECT_FALSE(login->isLogining());
    }
    // Zero here is also what makes the wait for a count of 1 below mean the successful sign-in.
    EXPECT_EQ(server->countFor("account/third_login"), 0);

    // The last failure left the page on FailToLoad, so the act is put back before the attempt that
    // should succeed.
    page->act = BrowsingPage::Act::Allow;
    provider->setEmptyToken(false);
    server->setReply("account/third_login", R"({"result":0,"reason":"登录成功","uid":"30001","pwd":"qq-pw","mobile":""})");
    signIn();
    ASSERT_TRUE(until([&] { return server->countFor("account/third_login") == 1; }));
    std::string data;
    for (const auto& r : server->requests())
        if (r.path == "account/third_login")
            data = r.form.at("data");
    const QString token = SettingsStore::standard().value(settings::qqLoginToken.key()).toString();
    EXPECT_TRUE(provider->tokenIsValid(provider->openId(), token.toStdString()));
    EXPECT_EQ(SettingsStore::standard().value(settings::qqLoginOpenId.key()).toString().toStdString(), provider->openId());
    EXPECT_EQ(data, "opentype=qq&appid=" + std::string(kQQAppId) + "&openid=" + provider->openId() +
                        "&accesstoken=" + token.toStdString() + "&device_id=" + PublicFunction::getDeviceID().toStdString() +
                        "&ptype=" + PublicFunction::getPlatformInfo().toStdString());
    // The box is awaited before the clock moves, since advancing 2000 ms takes the login stack
    // away.
    ASSERT_TRUE(until([&] { return boxText() == text("login_successed"); })) << boxText().toStdString();
    EXPECT_EQ(login->nickName(), QString::fromStdString(provider->user().nickname));
    h.advance(2000);
    h.settle();
    EXPECT_TRUE(delegate->calls.contains("removeLoginStack"));
    EXPECT_EQ(settings::accountId.value(), "30001");
    // The password stored is the one from the reply's pwd field; the user entered none.
    EXPECT_EQ(settings::accountPassword.value(), "qq-pw");
    EXPECT_EQ(settings::qqNickName.value(), QString::fromStdString(provider->user().nickname));
    EXPECT_TRUE(settings::qqLoginFlag.value());
    EXPECT_EQ(settings::dialModeType.value(), 1);
}
