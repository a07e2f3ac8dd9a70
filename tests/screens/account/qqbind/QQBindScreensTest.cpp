// The two binding screens of a QQ account, opened by page code through the router of the
// real application delegate on the test's window and virtual clock, against the loopback
// API server: the phone binding (page 507, presented) with its buttons and checks as a
// table, the exact requests, a success, a refusal, a reply that is not JSON and leaving
// without a number; the QQ account binding (page 520) with the QQ sign-in against the demo
// provider, results 0 and 28 both bound, a refusal, a malformed reply, a cancelled sign-in
// and the switch turned off.
#include "screens/account/QQTestPage.h"

#include "app/navigation/CustomNavigationController.h"
#include "core/ActivityEngnie.h"
#include "localplatform/demo/DemoQQProvider.h"
#include "platform/AlertPresenter.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "screens/account/bindsocial/BindSocialWebViewController.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "screens/account/qqbind/QQbindNumberViewController.h"
#include "support/HarnessTour.h"
#include "support/LaunchedClient.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/WindowAlertPresenter.h"

#include <gtest/gtest.h>

using account_test::BrowsingPage;
using account_test::kQQAppId;
using localplatform::ApiServer;
using localplatform::DemoQQProvider;

namespace {

// Expected texts come from the resource table by key, so rewording a string leaves the comparisons
// standing.
QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

// The fixture launches the real application signed in as the QQ account 30001 and adds a demo QQ
// provider and a scripted sign-in page. The tests then drive screens through the router and judge
// them by three things: what is on the window, what the API server received and what the settings
// hold.
class QQBindScreensTest : public pavo::test::LaunchedClientTest {
protected:
    // The order matters here. The account and its switches are stored before launch(), so the
    // application starts with them in place. The provider's URLs are read after start() has
    // succeeded. If that assertion fails, the test body is skipped but TearDown still runs, and by
    // then the provider object exists for its stop().
    void SetUp() override
    {
        LaunchedClientTest::SetUp();
        registerScreens();
        ui::installWindowAlertPresenter();
        // A QQ account without a number.
        settings::showSlidScreenFlag.setValue(true);
        // The client and the server get the same password. The code request carries its MD5, which
        // the success test compares with the digest of this literal.
        s.logIn(QStringLiteral("30001"), QStringLiteral("qq-pw"));
        api.server().setPassword("30001", "qq-pw");
        settings::qqLoginFlag.setValue(true);
        settings::showHiddenFunction.setValue(true);
        launch();

        provider = std::make_unique<DemoQQProvider>(kQQAppId, "Pavo");
        ASSERT_TRUE(provider->start());
        settings::qqAuthorizeUrl.setValue(QString::fromStdString(provider->authorizeUrl()));
        settings::qqTokenUrl.setValue(QString::fromStdString(provider->tokenUrl()));
        settings::qqUserInfoUrl.setValue(QString::fromStdString(provider->userInfoUrl()));
        QQSignInFlow::setAppId(QString::fromLatin1(kQQAppId));
        page = std::make_shared<BrowsingPage>();
        // The test keeps its own share of the page, so it can choose through `act` how the sign-in
        // ends and read from `opened` whether one was started.
        QQSignIn::setAuthorizationPage(page);
        s.h.finishAnimations();
    }
    // Open alerts are closed without animation while the application still stands. After the base
    // class has taken the application down, the page, the provider and the alert presenter are
    // withdrawn, so none of them carries over into the next test.
    void TearDown() override
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        LaunchedClientTest::TearDown();
        QQSignIn::setAuthorizationPage(nullptr);
        provider->stop();
        AlertPresenter::install(nullptr);
    }

    static ui::AlertView* topAlert() { return pavo::test::topAlert(); }
    void dismissAlert()
    {
        // A fatal assertion in a helper leaves just the helper, so the test goes on after a failed
        // tap. The closing animation is run to its end so that the following tap meets the screen
        // and not the alert.
        ASSERT_TRUE(pavo::test::tapAlertButton(s.h, 0));
        s.h.finishAnimations();
    }
    static QString boxText(QWidget* view) { return pavo::test::boxText(view); }
    void typeInto(ui::TextField* field, const QString& value)
    {
        s.h.tap(field);
        s.h.settle();
        // Selecting the old text makes the typed value replace it. An empty value has no
        // characters to type and so replaces nothing, which is why the table test clears the code
        // field itself.
        field->selectAll();
        s.h.type(value);
        s.h.finishAnimations();
    }

    // ---- the phone binding ----
    QQbindNumberViewController* openPhoneBinding()
    {
        // Page 507 is presented over the navigation controller, so the screen is looked up as the
        // presented controller and not on the stack. The result is null when there is no
        // navigation controller or another class is presented, hence the assertions in the
        // callers.
        app->router().localPageJumpWithUrl(QStringLiteral("507"), 0);
        s.h.finishAnimations();
        return nav() ? dynamic_cast<QQbindNumberViewController*>(nav()->presentedViewController()) : nullptr;
    }
    // A dynamic_cast of a null pointer gives null, so this also reads false when nothing is
    // presented at all.
    bool phoneBindingUp() { return nav() && dynamic_cast<QQbindNumberViewController*>(nav()->presentedViewController()); }

    // ---- the QQ account binding ----
    BindSocialWebViewController* openSocialBinding()
    {
        // Page 520 is pushed, unlike 507, so here the top of the stack is the screen to look for.
        app->router().localPageJumpWithUrl(QStringLiteral("520"), 0);
        s.h.finishAnimations();
        return nav() ? dynamic_cast<BindSocialWebViewController*>(nav()->topViewController()) : nullptr;
    }

    std::unique_ptr<DemoQQProvider> provider;
    std::shared_ptr<BrowsingPage> page;
};

} // namespace

// The rows run one after another on the same screen, so a button must also change back: the fourth
// row enables the binding button and the fifth, with its code emptied, has to disable it again.
TEST_F(QQBindScreensTest, TheBindingButtonsFollowWhatIsTypedAndTheCodeChecksItsNumber)
{
    QQbindNumberViewController* screen = openPhoneBinding();
    ASSERT_TRUE(screen) << "page 507 presents the binding for a QQ account without a number";
    EXPECT_EQ(screen->titleLabel()->text(), text("qq_bind_number_title"));
    // The back picture carries its own "返回": a title over it would be written twice.
    EXPECT_TRUE(screen->backButton()->titleForState(ui::StateNormal).isEmpty())
        << screen->backButton()->titleForState(ui::StateNormal).toStdString();
    EXPECT_FALSE(screen->getIdentifyNumber()->isEnabled());
    EXPECT_FALSE(screen->bindButton()->isEnabled());
    // The code button follows the length alone. Ten characters leave it off, while "+1391234567"
    // has 11 and "139123456789" has 12, so both enable it and are refused on the tap, with
    // different texts. The binding button needs a code as well: 13912345678 with "1234" turns it
    // on, and the same number without a code does not.
    const struct {
        const char* number;
        const char* code;
        bool getCode, bind;
        const char* codeTapShows;  // the text the code button's tap shows; null: it asks
    } cases[] = {
        {"1391234567", "", false, false, nullptr},
        {"1391234567", "1234", false, false, nullptr},
        {"13912345678", "", true, false, nullptr},
        {"13912345678", "1234", true, true, nullptr},
        {"+1391234567", "", true, false, "input_legal_phone"},
        {"139123456789", "", true, false, "qq_bind_number_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + "/" + c.code);
        typeInto(screen->numberTextField(), QString::fromLatin1(c.number));
        typeInto(screen->identifyNumberTextFiled(), QString::fromLatin1(c.code));
        if (!*c.code) {
            // The field is emptied directly because typing an empty value leaves the previous code
            // in place. The change handler is then called by hand so that the buttons are worked
            // out from the emptied field.
            screen->identifyNumberTextFiled()->setText(QString());
            screen->textFieldDidChange();
        }
        EXPECT_EQ(screen->getIdentifyNumber()->isEnabled(), c.getCode);
        EXPECT_EQ(screen->bindButton()->isEnabled(), c.bind);
        // Rows with null are not tapped. A tap on 13912345678 would really ask for a code and
        // upset the count of zero after the loop.
        if (c.codeTapShows) {
            s.h.tap(screen->getIdentifyNumber());
            s.h.finishAnimations();
            ui::AlertView* alert = topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), text(c.codeTapShows));
            EXPECT_EQ(alert->buttonTitleAtIndex(0), text("me_know"));
            dismissAlert();
        }
    }
    // The condition is false throughout, so this waits out its whole limit. A request sent by
    // mistake gets time to reach the server before the count is read.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(api.requestsTo("user/bind_req"), 0) << "no code asked for a number that fails its check";
}

TEST_F(QQBindScreensTest, ACodeForTheNumberThenTheBindingStoresItAndTheScreenGoes)
{
    // The two replies carry different reasons, so the text in the box tells which of the two
    // requests has been answered.
    api.server().setReply("user/bind_req", R"({"result":0,"reason":"验证码已发送"})");
    api.server().setReply("user/bind_submit", R"({"result":0,"reason":"绑定成功"})");
    QQbindNumberViewController* screen = openPhoneBinding();
    ASSERT_TRUE(screen);
    typeInto(screen->numberTextField(), QStringLiteral("13912345678"));
    s.h.tap(screen->getIdentifyNumber());
    ASSERT_TRUE(pumpUntil([&] { return boxText(screen->view()) == QStringLiteral("验证码已发送"); }));
    // The whole string is compared, so the order of the fields is fixed too: the password's MD5
    // first, then the number.
    EXPECT_EQ(lastData("user/bind_req"), "passwd=" + ApiServer::md5Hex("qq-pw") + "&new_phone=13912345678");
    // The notice is run out on the virtual clock before the code field is tapped.
    s.h.advance(1000);
    s.h.finishAnimations();

    typeInto(screen->identifyNumberTextFiled(), QStringLiteral("864213"));
    ASSERT_TRUE(screen->bindButton()->isEnabled());
    s.h.tap(screen->bindButton());
    ASSERT_TRUE(pumpUntil([&] { return boxText(screen->view()) == QStringLiteral("绑定成功"); }));
    // The binding itself sends the number and the code and no password, unlike the request for the
    // code.
    EXPECT_EQ(lastData("user/bind_submit"), "new_phone=13912345678&code=864213");
    EXPECT_EQ(settings::mobile.value(), QStringLiteral("13912345678"));
    // The state of activity 1001 is kept by user id. It reads 2 after an accepted binding and
    // stays 0 in the test where the binding is refused.
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, QStringLiteral("30001")), 2);
    EXPECT_FALSE(settings::qqBindTipNeedShow.value());
    // Stopping at 999 and then adding 1 pins the delay to exactly 1000 on the virtual clock; a
    // shorter or a longer one fails one of the two checks.
    s.h.advance(999);
    EXPECT_TRUE(phoneBindingUp()) << "the success shows for 1 s";
    s.h.advance(1);
    s.h.finishAnimations();
    EXPECT_FALSE(phoneBindingUp());
    // The tip is checked a second time because leaving this screen without a number turns it on.
    // Leaving after a success must not do the same.
    EXPECT_FALSE(settings::qqBindTipNeedShow.value());
}

// The steps share one screen, and the request counts add up through the test: the refusal is the
// first submission, the unreadable body the second, and the count must still be 2 after the
// changed number.
TEST_F(QQBindScreensTest, ARefusedOrUnreadableBindingStoresNothing)
{
    api.server().setReply("user/bind_req", R"({"result":0,"reason":"验证码已发送"})");
    QQbindNumberViewController* screen = openPhoneBinding();
    ASSERT_TRUE(screen);
    typeInto(screen->numberTextField(), QStringLiteral("13912345678"));
    // A code has to be asked for first. The last part of the test depends on the screen knowing
    // which number that code belongs to.
    s.h.tap(screen->getIdentifyNumber());
    ASSERT_TRUE(pumpUntil([&] { return boxText(screen->view()) == QStringLiteral("验证码已发送"); }));
    s.h.advance(1000);
    s.h.finishAnimations();
    typeInto(screen->identifyNumberTextFiled(), QStringLiteral("000000"));

    // A refusal shows its reason; then a body that is not JSON.
    api.server().setReply("user/bind_submit", R"({"result":21,"reason":"验证码错误"})");
    s.h.tap(screen->bindButton());
    ASSERT_TRUE(pumpUntil([&] { return boxText(screen->view()) == QStringLiteral("验证码错误"); }));
    s.h.advance(1000);
    s.h.finishAnimations();
    api.server().setMode("user/bind_submit", ApiServer::Mode::Garbage);
    s.h.tap(screen->bindButton());
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("user/bind_submit") == 2; }));
    // The count shows that the request arrived, not that its reply came back. Real time is given
    // for the reply, and then virtual time for a notice to run out, before the window is checked
    // for a leftover box.
    pumpUntil([&] { return false; }, 300);
    s.h.advance(3000);
    s.h.finishAnimations();
    EXPECT_TRUE(boxText(screen->view()).isEmpty()) << "no box left holding the window";
    EXPECT_TRUE(settings::mobile.value().isEmpty());
    EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1001, QStringLiteral("30001")), 0);
    EXPECT_TRUE(phoneBindingUp());
    EXPECT_EQ(screen->identifyNumberTextFiled()->text(), QStringLiteral("000000")) << "the entries stay";

    // Another number than the code's: nothing is sent.
    typeInto(screen->numberTextField(), QStringLiteral("13987654321"));
    // 13987654321 has 11 digits as well, so its length passes and the button stays enabled. What
    // stops the binding is that the code was asked for 13912345678.
    s.h.tap(screen->bindButton());
    s.h.finishAnimations();
    ASSERT_TRUE(topAlert());
    dismissAlert();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(api.requestsTo("user/bind_submit"), 2);

    // Leaving without a number keeps the tip to bind one due.
    s.h.tap(screen->backButton());
    s.h.finishAnimations();
    EXPECT_FALSE(phoneBindingUp());
    EXPECT_TRUE(settings::qqBindTipNeedShow.value());
}

// The two rounds differ just in the result number of the reply. They run in one application, so
// settings, request counts and analytics carry over from the first round to the second.
TEST_F(QQBindScreensTest, ResultsZeroAndTwentyEightBothBindTheQQAccount)
{
    for (const char* result : {"0", "28"}) {
        SCOPED_TRACE(result);
        // The binding, the nickname and activity 1002 are set back before the screen opens.
        // Otherwise the second round would find the switch already on, and its final checks could
        // pass on what the first round stored.
        settings::qqBindFlag.setValue(false);
        SettingsStore::standard().remove(settings::qqNickName.key());
        ActivityEngnie::modifyActivityWithID(1002, 0, QStringLiteral("30001"));
        api.server().setReply("user/third_bind",
                               std::string(R"({"result":)") + result + R"(,"reason":"绑定成功"})");
        BindSocialWebViewController* screen = openSocialBinding();
        ASSERT_TRUE(screen) << "page 520 with the feature switch on";
        ASSERT_TRUE(screen->qqSwitch());
        EXPECT_FALSE(screen->qqSwitch()->isOn());
        // Requests add up over the rounds, from 0 to 1 and then from 1 to 2, so the wait is for
        // one more than before.
        const int before = api.requestsTo("user/third_bind");
        s.h.tap(screen->qqSwitch());
        ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("user/third_bind") == before + 1; }));
        ASSERT_TRUE(pumpUntil([&] { return boxText(nav()->view()) == QStringLiteral("绑定成功"); }));
        // The open id comes from the provider and the token from the screen's own sign-in, which
        // ties the request to the sign-in that has just run.
        EXPECT_EQ(lastData("user/third_bind"), "appid=" + std::string(kQQAppId) + "&opentype=qq&openid=" +
                                                   provider->openId() + "&accesstoken=" +
                                                   screen->qqSignIn()->accessToken().toStdString());
        EXPECT_FALSE(settings::qqBindFlag.value()) << "stored 2 s later";
        s.h.advance(2000);
        s.h.finishAnimations();
        EXPECT_TRUE(settings::qqBindFlag.value());
        EXPECT_EQ(settings::qqNickName.value(), QString::fromStdString(provider->user().nickname));
        EXPECT_EQ(ActivityEngnie::judgeActivityStateWithID(1002, QStringLiteral("30001")), 2);
        // The switch is asked from the screen again after the update instead of being kept in a
        // pointer from before it.
        ASSERT_TRUE(screen->qqSwitch());
        EXPECT_TRUE(screen->qqSwitch()->isOn());
        EXPECT_EQ(screen->nickNameLabel()->text(), QString::fromStdString(provider->user().nickname));
        // The count goes on across the rounds: the first character is '0' for "0", which expects
        // 1, and '2' for "28", which expects 2.
        EXPECT_EQ(analytics->count("BindSocialWeb_click_openQQ"), result[0] == '0' ? 1 : 2);
        s.h.key(Qt::Key_Escape);
        s.h.finishAnimations();
    }
}

TEST_F(QQBindScreensTest, SwitchingOffForgetsTheBindingAndSendsNothing)
{
    // The binding is stored before the screen opens, so the switch and the nickname shown come
    // from the settings and not from a sign-in.
    settings::qqBindFlag.setValue(true);
    settings::qqNickName.setValue(QStringLiteral("老王"));
    BindSocialWebViewController* screen = openSocialBinding();
    ASSERT_TRUE(screen && screen->qqSwitch());
    EXPECT_TRUE(screen->qqSwitch()->isOn()) << "bound at an earlier login";
    EXPECT_EQ(screen->nickNameLabel()->text(), QStringLiteral("老王"));
    s.h.tap(screen->qqSwitch());
    s.h.finishAnimations();
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(settings::qqBindFlag.value());
    EXPECT_TRUE(settings::qqNickName.value().isEmpty());
    ASSERT_TRUE(screen->qqSwitch());
    EXPECT_FALSE(screen->qqSwitch()->isOn());
    EXPECT_TRUE(screen->nickNameLabel()->text().isEmpty());
    EXPECT_EQ(api.requestsTo("user/third_bind"), 0);
    // Switching off must not start a sign-in either, so the page was not opened once.
    EXPECT_EQ(page->opened, 0);
}

// Three failures follow each other on one screen. Each has to end with the switch off, because the
// next one begins by tapping it on again.
TEST_F(QQBindScreensTest, AFailedSignInOrBindingTurnsTheSwitchBackOff)
{
    BindSocialWebViewController* screen = openSocialBinding();
    ASSERT_TRUE(screen);
    // The sign-in cancelled: its alert, the switch off, nothing sent.
    page->act = BrowsingPage::Act::Close;
    s.h.tap(screen->qqSwitch());
    // The cancelled sign-in reports back some time after the tap, so the test waits for its alert
    // before reading the text.
    ASSERT_TRUE(pumpUntil([&] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("用户取消登录"));
    dismissAlert();
    EXPECT_FALSE(screen->qqSwitch()->isOn());

    // A refusal and a body that is not JSON: the notice goes, the switch turns back off.
    page->act = BrowsingPage::Act::Allow;
    api.server().setReply("user/third_bind", R"({"result":5,"reason":"该QQ已绑定其他账号"})");
    s.h.tap(screen->qqSwitch());
    ASSERT_TRUE(pumpUntil([&] { return boxText(nav()->view()) == QStringLiteral("该QQ已绑定其他账号"); }));
    // The switch is still on while the refusal's notice shows and goes back with it after 2000 on
    // the virtual clock.
    EXPECT_TRUE(screen->qqSwitch()->isOn());
    s.h.advance(2000);
    s.h.finishAnimations();
    EXPECT_FALSE(screen->qqSwitch()->isOn());
    api.server().setMode("user/third_bind", ApiServer::Mode::Garbage);
    s.h.tap(screen->qqSwitch());
    // Two requests are expected, the refused one and this one, since the cancelled sign-in sent
    // none.
    ASSERT_TRUE(pumpUntil([&] { return api.requestsTo("user/third_bind") == 2; }));
    pumpUntil([] { return false; }, 300);
    s.h.advance(2000);
    s.h.finishAnimations();
    EXPECT_FALSE(screen->qqSwitch()->isOn());
    EXPECT_TRUE(boxText(nav()->view()).isEmpty());
    EXPECT_FALSE(settings::qqBindFlag.value());
}

// The tour's QQ steps over the harness: the provider's page here is the test's browser.
#include "screens/account/qq/QQTourSteps.h"

TEST_F(QQBindScreensTest, TheQQTourStepsPass)
{
    // The reply is set before the tour starts, because its steps bind the account against this
    // same server.
    api.server().setReply("user/third_bind", R"({"result":0,"reason":"绑定成功"})");
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get());
    EXPECT_TRUE(qqTourSteps(tour));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    // An empty failure list would also come from a tour that ended early, so the number of passed
    // steps is checked as well.
    EXPECT_EQ(tour.passed.size(), 4);
    EXPECT_EQ(api.requestsTo("user/third_bind"), 1);
    EXPECT_EQ(nav()->viewControllers().size(), 1) << "back at the tabs";
}
