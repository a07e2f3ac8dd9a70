// The page router over the packaged page table: tabs, web pages, the share panel, screens
// of the catalogue, unknown keys, the logged-out case, the alerts 10007 and 10008, and the
// addresses it opens outside the client. The router stands on a tab bar of its own on the
// test's window: no client is launched.
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PageJumpManger.h"
#include "app/shell/PageRouter.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/ShellLinks.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/WebsiteViewController.h"
#include "core/ArchivedList.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "support/UiHarness.h"
#include "ui/AlertView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// The screen a made-up entry of the catalogue opens, one type for each page code: here the
// router is what is tested; the groups' own entries are held to the page table by
// tests/screens/ScreenCatalogueTest.
class PageScreen : public ViewController {
public:
    // The one question that can be put to a screen without knowing its code at compile time;
    // codeOf reaches it through this base.
    virtual int code() const = 0;
};
// The catalogue registers screens by type, so each code needs a type of its own: ScreenOf<504> and
// ScreenOf<509> are unrelated classes that share only PageScreen.
template <int Code>
class ScreenOf : public PageScreen {
public:
    int code() const override { return Code; }
};

// Without arguments the entry has no condition and is pushed. The code serves twice, as the page
// code of the entry and as the number its screen reports, so a test can tell which entry was
// opened.
template <int Code>
void addScreen(QList<ScreenCondition> conditions = {}, ScreenPresentation presentation = ScreenPresentation::Push)
{
    ScreenCatalogue::add<ScreenOf<Code>>({.pageCodes = {Code}, .presentation = presentation, .conditions = conditions});
}

// Screens for a few codes of the page table: without a condition, behind the feature switch,
// the native help while the switch is off, and a presented one.
void addScreens()
{
    // The entries go into a catalogue shared by the process, which the fixture clears before and
    // after each test. A test that expects one of the conditional screens has to set the settings
    // named in its conditions first.
    addScreen<101>();
    addScreen<504>();
    addScreen<509>();
    addScreen<521>();
    addScreen<527>();
    addScreen<537>();
    addScreen<501>({ScreenCondition::featureSwitch()});
    addScreen<511>({ScreenCondition::featureSwitch()});
    // Two conditions: besides the switch, the stored tariff address must be empty for this screen
    // to open.
    addScreen<512>({ScreenCondition::featureSwitch(), ScreenCondition::empty(settings::tariffWebUrl)});
    addScreen<515>({ScreenCondition::featureSwitch()});
    addScreen<519>({ScreenCondition::featureSwitch()});
    addScreen<520>({ScreenCondition::featureSwitch()});
    // The opposite of the entries above: registered for the switch being off, while with the
    // switch on the router shows a web page for 513.
    addScreen<513>({ScreenCondition::off(settings::showHiddenFunction)});
    addScreen<507>({ScreenCondition::on(settings::qqLoginFlag)}, ScreenPresentation::Present);
}

// Gives -1 for a null pointer and for a screen that is not from addScreen, such as a web page, so
// a wrong screen fails a comparison without crashing the test.
int codeOf(ViewController* screen)
{
    auto* page = dynamic_cast<PageScreen*>(screen);
    return page ? page->code() : -1;
}

// Takes the place of the share service and writes down each call. "share:0:1" means show type 0
// with a view controller given; a null controller would end in 0.
class RecordingShare : public PavoShareService {
public:
    QStringList calls;
    void shareWithShowType(int showType, ViewController* vc) override
    {
        calls << QStringLiteral("share:%1:%2").arg(showType).arg(vc != nullptr);
    }
    void setSmsShareText(const QString& text) override { calls << QStringLiteral("sms:") + text; }
};

// The shell the router stands on: a tab bar of four screens (the first one the test's, when
// it gives one) in its navigation stack on the window, and the stored account.
class TabBarShell final : public PageRouter::Shell {
public:
    // Builds the smallest arrangement the router can work on. The tab bar is the root of the
    // navigation stack, so a stack of one screen means that nothing lies over the tabs.
    TabBarShell(Window& window, std::shared_ptr<ViewController> first)
    {
        tabs_ << (first ? first : std::make_shared<ViewController>());
        for (int i = 1; i < 4; ++i)
            tabs_ << std::make_shared<ViewController>();
        bar_ = std::make_shared<PavoTabBarController>();
        bar_->setViewControllers(tabs_);
        nav_ = std::make_shared<CustomNavigationController>(bar_);
        // Hidden to begin with, so a test can see that opening a screen brings the bar back.
        nav_->setNavigationBarHidden(true);
        bar_->customTabBar();
        window.setRootViewController(nav_);
        window.makeKeyAndVisible();
    }
    std::shared_ptr<PavoTabBarController> pavoTabBarController() const override { return bar_; }
    std::shared_ptr<CustomNavigationController> tabBarNavigation() const override { return nav_; }
    // An index outside the list gives a null pointer, because QList::value returns a default value
    // there.
    std::shared_ptr<ViewController> tabScreen(int index) const override { return tabs_.value(index); }
    // Both the id and the password must be stored. They are read on each call, so a test may sign
    // in before or after the shell is made.
    bool accountStored() const override
    {
        return !settings::accountId.value().isEmpty() && !settings::accountPassword.value().isEmpty();
    }

private:
    QList<std::shared_ptr<ViewController>> tabs_;
    std::shared_ptr<PavoTabBarController> bar_;
    std::shared_ptr<CustomNavigationController> nav_;
};

// Each test gets its own settings directory, window and recorded list of opened addresses. The
// shell and router are made only by launch, which lets a test prepare settings and catalogue
// entries first.
class Router : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UiHarness h;
    QList<QUrl> opened;
    std::unique_ptr<TabBarShell> shell;
    std::unique_ptr<PageRouter> router;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        PavoApplication::shared().reset();
        // Records the address and reports success, so no browser or dialler is started. It
        // captures the fixture and therefore must be removed by the reset in TearDown before the
        // fixture goes.
        PavoApplication::shared().setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // Starts from an empty catalogue, so a code has a screen only if the test added one.
        ScreenCatalogue::clear();
    }
    void TearDown() override
    {
        // Alerts a test left open are closed while the router still exists. Index 0 is the cancel
        // button of the router's alerts, so closing them routes no further page.
        for (AlertView* a : AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        // The router was built on the shell, so it goes first.
        router.reset();
        shell.reset();
        h.settle();
        ScreenCatalogue::clear();
        PavoApplication::shared().reset();
        // Comes last, so that the steps above can still read settings while screens and window
        // work are being cleared away.
        pavo::test::dropSettings();
    }

    // Stores the two values that accountStored asks for. Passing an empty one would leave the
    // client logged out.
    static void logIn(const QString& id = QStringLiteral("10086001"), const QString& password = QStringLiteral("secret"))
    {
        settings::accountId.setValue(id);
        settings::accountPassword.setValue(password);
    }
    // The tab bar on the window and its router; the first tab's screen the test's, if any.
    void launch(bool loggedIn = true, std::shared_ptr<ViewController> firstTab = nullptr)
    {
        // Signing in overwrites the stored id and password with the defaults. A test that needs an
        // account of its own calls logIn itself and then launch(false), which leaves what is
        // stored alone.
        if (loggedIn)
            logIn();
        shell = std::make_unique<TabBarShell>(h.window(), std::move(firstTab));
        router = std::make_unique<PageRouter>(*shell);
        h.finishAnimations();
    }
    static AlertView* alert(int tag) { return AlertView::visibleAlert(tag); }
    std::shared_ptr<CustomNavigationController> nav() const { return shell->tabBarNavigation(); }
    PavoTabBarController& tabs() const { return *shell->pavoTabBarController(); }
    ViewController* top() const { return nav()->topViewController(); }
    // Counts the tab bar too: 1 is the bare tab bar, 2 is one screen pushed over it.
    int depth() const { return int(nav()->viewControllers().size()); }
    // With type 0 the key is looked up as a page; type 1 hands the address to a program outside
    // the client, and type 2 is used below for the web screen. Animations are finished so that the
    // checks see the final stack.
    void route(const QString& key, int type = 0, const QString& title = QString())
    {
        router->localPageJumpWithUrl(key, type, title);
        h.finishAnimations();
    }
    // Returns to the bare tab bar between the passes of a loop, taking down a presented screen as
    // well as the pushed ones, so that each pass starts at depth 1.
    void back()
    {
        nav()->popToRootViewControllerAnimated(false);
        if (nav()->presentedViewController())
            nav()->dismissViewController(false);
        h.finishAnimations();
    }
};

} // namespace

TEST_F(Router, TheTableNamesEveryPageCode)
{
    const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
    QList<int> codes{100, 200, 300, 400, 500, 101, 309, 600, 650};
    for (int c = 401; c <= 402; ++c)
        codes << c;
    // Together with the codes above this makes 49: nine listed, 401 and 402, and the 38 from 501
    // to 538.
    for (int c = 501; c <= 538; ++c)
        codes << c;
    for (int c : codes) {
        EXPECT_EQ(PageRouter::pageCodeForKey(QString::number(c)), c) << c;
        EXPECT_TRUE(table.contains(QString::number(c))) << c;
    }
    // The keys of the tips' buttons: the recharge tab and the settings screen.
    EXPECT_EQ(PageRouter::pageCodeForKey(QStringLiteral("2000")), 300);
    // A key need not equal the code it leads to: "3029" gives 527, as "2000" gives 300. A key the
    // table lacks gives -1.
    EXPECT_EQ(PageRouter::pageCodeForKey(QStringLiteral("3029")), 527);
    EXPECT_EQ(PageRouter::pageCodeForKey(QStringLiteral("no-such-page")), -1);
}

// The codes the screens open by name are the table's: a code mistyped or gone from the table
// would open nothing.
TEST_F(Router, ThePageCodesScreensOpenAreTheTables)
{
    const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
    // Stops here if the table could not be loaded, so that one failure is reported and not one for
    // each code.
    ASSERT_FALSE(table.isEmpty());
    for (const char* code : pageCodes::all) {
        EXPECT_TRUE(table.contains(QString::fromLatin1(code))) << code;
        // The key and the code must agree as numbers too, so a table entry that sends a named code
        // to some other page is caught.
        EXPECT_EQ(PageRouter::pageCodeForKey(QString::fromLatin1(code)), QByteArray(code).toInt()) << code;
    }
}

TEST_F(Router, AScreenCodeOpensItsEntrysScreenPushedWithTheBarShown)
{
    addScreens();
    // Six of the codes below, 501, 511, 512, 515, 519 and 520, open only with the switch on. 512
    // also needs an empty tariff address, which the fresh settings provide.
    settings::showHiddenFunction.setValue(true);
    // Without a bound phone, 521 would ask to bind one and open no screen.
    settings::mobile.setValue(QStringLiteral("13800138000"));
    launch();
    for (int code : {101, 501, 504, 509, 511, 512, 515, 519, 520, 521, 527, 537}) {
        SCOPED_TRACE(code);
        route(QString::number(code));
        EXPECT_EQ(codeOf(top()), code);
        EXPECT_EQ(depth(), 2);
        // The shell hid the bar at the start, so it is visible here only because opening the
        // screen showed it.
        EXPECT_FALSE(nav()->isNavigationBarHidden());
        back();
    }
    // Opening the pages above leaves this mark in the settings; the loop does not tell which code
    // sets it.
    EXPECT_TRUE(settings::newBeforeFavourableTouch.value());
}

TEST_F(Router, CodesWithoutAScreenOpenNothingAndAreLogged)
{
    settings::showHiddenFunction.setValue(true);
    launch();
    // Made after the launch, so the lines it holds come from the routing below.
    pavo::test::LogCapture log;
    // Screens of groups this build has not registered, and codes that have none at all.
    for (int code : {101, 504, 509, 521, 527, 537, 309, 401, 502, 503, 508, 516, 522, 523, 526, 529, 531, 532, 533, 538}) {
        SCOPED_TRACE(code);
        // Set so that 521 gets as far as the catalogue; without a phone it would raise the bind
        // alert, which the check for alerts below forbids.
        settings::mobile.setValue(QStringLiteral("13800138000"));
        route(QString::number(code));
        EXPECT_EQ(depth(), 1);
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        // The log line is what tells a code that was understood but has no screen from one that is
        // passed by silently.
        EXPECT_TRUE(log.texts().contains(QStringLiteral("page %1 opens no screen").arg(code))) << log.texts().join('\n').toStdString();
    }
    // Codes the router passes by: nothing, not even a line.
    for (int code : {534, 535, 600, 650}) {
        route(QString::number(code));
        EXPECT_EQ(depth(), 1);
        EXPECT_FALSE(log.texts().contains(QStringLiteral("page %1 opens no screen").arg(code)));
    }
    EXPECT_EQ(tabs().currentSelectedIndex(), 0);
}

TEST_F(Router, SwitchedOffScreensAreNone)
{
    // The screens are in the catalogue this time, so it is their conditions that keep them closed.
    addScreens();
    settings::showHiddenFunction.setValue(false);
    launch();
    for (int code : {501, 511, 512, 515, 519, 520}) {
        SCOPED_TRACE(code);
        route(QString::number(code));
        EXPECT_EQ(depth(), 1);
    }
    // The help centre is a native screen with the switch off, a web page with it on.
    route(QStringLiteral("513"));
    EXPECT_EQ(codeOf(top()), 513);
    back();
    // Changed while the router is in use: the next route must follow the new value, so the
    // conditions cannot have been settled when the entry was added or the router made.
    settings::showHiddenFunction.setValue(true);
    settings::helpWebUrl.setValue(QStringLiteral("https://help.pavo.example/"));
    route(QStringLiteral("513"));
    // The same key now leads to a web page that takes its address from the settings and its title
    // from the localized texts.
    auto* web = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url(), QStringLiteral("https://help.pavo.example/"));
    EXPECT_EQ(web->pageTitle(), Resources::localizedString(QStringLiteral("HelpCenter")));
}

TEST_F(Router, TabCodesSelectTheirTabWhileLoggedIn)
{
    launch();
        const struct {
        int code;
        int tab;
    } cases[] = {{200, 1}, {300, 2}, {400, 3}, {100, 0}, {500, 0}};
    // The order makes the tabs change: 200, 300 and 400 walk through tabs 1, 2 and 3, and 100 then
    // has to come back from tab 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // From a screen pushed over the tab bar: back to the tab bar first.
        nav()->pushViewController(std::make_shared<ViewController>(), false);
        route(QString::number(c.code));
        // The screen pushed above must be gone, not merely covered by the change of tab.
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(tabs().currentSelectedIndex(), c.tab);
    }
}

TEST_F(Router, TabCodesDoNothingWhileLoggedOut)
{
    launch(false);
    // A screen over the tab bar makes two effects visible: had a code been followed, the depth
    // would have dropped to 1 or the tab would have changed.
    nav()->pushViewController(std::make_shared<ViewController>(), false);
    for (int code : {200, 300, 400, 500, 650}) {
        route(QString::number(code));
        EXPECT_EQ(depth(), 2);
        EXPECT_EQ(tabs().currentSelectedIndex(), 0);
    }
}

TEST_F(Router, UnknownKeysSelectTheDialTab)
{
    // Logged out on purpose: unlike the tab codes, an unknown key falls back to the dial tab
    // without an account.
    launch(false);
    // Moves away from tab 0 first, since otherwise the fallback could not be seen.
    router->selectTab(3);
    route(QStringLiteral("no-such-page"));
    EXPECT_EQ(tabs().currentSelectedIndex(), 0);
    router->selectTab(2);
    route(QString());  // an empty target does nothing
    EXPECT_EQ(tabs().currentSelectedIndex(), 2);
}

TEST_F(Router, SignInWithoutABoundPhoneAsksToBindThenToActivate)
{
    // The settings are new, so the account that launch signs in has no mobile number, which is
    // what brings up the question.
    launch();
    route(QStringLiteral("521"));
    AlertView* bind = alert(PageRouter::kBindPhoneAlertTag);
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->title(), QStringLiteral("提示"));
    EXPECT_EQ(bind->message(), QStringLiteral("绑定手机后才能签到，请先绑定手机"));
    EXPECT_EQ(bind->buttonTitleAtIndex(0), QStringLiteral("取消"));
    EXPECT_EQ(bind->buttonTitleAtIndex(1), QStringLiteral("立刻绑定"));
    // The question takes the place of the screen; nothing is pushed behind it.
    EXPECT_EQ(depth(), 1);

    // "Bind now" routes page 507: no bind screen for an account that never recharged.
    bind->clickButtonAtIndex(1);
    h.finishAnimations();
    // The second alert has its own tag, which tells the two questions apart. It appears because
    // page 507 was routed by the first one's button.
    AlertView* activate = alert(PageRouter::kActivateAlertTag);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(activate->title(), Resources::localizedString(QStringLiteral("tip")));
    EXPECT_EQ(activate->message(), Resources::localizedString(QStringLiteral("un_charge_account_bindNumber")));
    EXPECT_EQ(activate->buttonTitleAtIndex(0), Resources::localizedString(QStringLiteral("canner")));
    EXPECT_EQ(activate->buttonTitleAtIndex(1), Resources::localizedString(QStringLiteral("active_now")));

    // "Activate now" routes page 400: the More tab.
    activate->clickButtonAtIndex(1);
    h.finishAnimations();
    EXPECT_EQ(tabs().currentSelectedIndex(), 3);

    // The cancel buttons route nothing.
    route(QStringLiteral("521"));
    // The earlier alert was answered, so routing 521 again has to raise a new one. Its button 0
    // must not lead on to the activation question.
    alert(PageRouter::kBindPhoneAlertTag)->clickButtonAtIndex(0);
    h.finishAnimations();
    EXPECT_EQ(alert(PageRouter::kActivateAlertTag), nullptr);
}

TEST_F(Router, AScreenOfAPresentedEntryIsPresented)
{
    // Entry 507 is registered here and its condition, a QQ sign-in, is met below, so the route
    // reaches a screen and not the activation alert.
    addScreens();
    settings::qqLoginFlag.setValue(true);
    launch();
    route(QStringLiteral("507"));
    // A presented screen does not join the navigation stack, so the depth stays at 1 and the
    // screen is found through presentedViewController.
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(codeOf(nav()->presentedViewController()), 507);
}

TEST_F(Router, ShareOpensThePanelWithTheStoredText)
{
    auto share = std::make_shared<RecordingShare>();
    // The service is process-wide, so the test takes it out again further down, which also gives
    // it the case without a service.
    PavoShareService::install(share);
    settings::shareTextSms.setValue(QStringLiteral("来试试"));
    launch(false);
    route(QStringLiteral("518"));
    // The list fixes the order as well: the panel is opened first and the stored text is handed
    // over after it. No account is needed for this.
    EXPECT_EQ(share->calls, (QStringList{QStringLiteral("share:0:1"), QStringLiteral("sms:来试试")}));
    PavoShareService::install(nullptr);
    route(QStringLiteral("518"));  // no share service in this build: nothing
    EXPECT_EQ(depth(), 1);
}

TEST_F(Router, WebPagesCarryTheAccountEscapedAndAreNeverLogged)
{
    // The stored address is a template: the first %@ takes the account id, the second the
    // enciphered password.
    PublicFunction::setLocalDataString(QStringLiteral("http://pages.pavo.example/detail?uid=%@&pwd=%@"),
                                       "kAccountDetailWebURL");
    PublicFunction::setLocalDataString(QStringLiteral("http://pages.pavo.example/bills?uid=%@&pwd=%@"),
                                       "kAccountPayListWebURL");
    settings::favorableTipUrl.setValue(QStringLiteral("https://www.pavo.example/tips"));
    // An id made to break a query. Put in unescaped, "uid=a&b=c d&pwd=..." would parse as three
    // fields, uid, b and pwd; escaped, it stays one value and the count below is 2.
    logIn(QStringLiteral("a&b=c d"), QStringLiteral("hunter2"));
    // Started before the launch, so that what is logged while launching is checked along with the
    // routes.
    pavo::test::LogCapture log;
    launch(false);
    // The server's value is used.
    settings::webSiteUrl.setValue(QStringLiteral("https://www.pavo.example/"));
    // Worked out from the stored password, hence after logIn. It must not be empty: each log line
    // contains the empty string, and the comparison of the pwd field would prove nothing.
    const QString cipher = PavoCommonFun::getRc4Pwd();
    ASSERT_FALSE(cipher.isEmpty());

    const struct {
        int code;
        QString title;
        QString path;
    } cases[] = {
        {524, Resources::localizedString(QStringLiteral("account_detail")), QStringLiteral("/detail")},
        {505, Resources::localizedString(QStringLiteral("check_cost")), QStringLiteral("/bills")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        route(QString::number(c.code));
        auto* web = dynamic_cast<WebsiteViewController*>(top());
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->pageTitle(), c.title);
        const QUrl url(web->url());
        EXPECT_EQ(url.path(), c.path);
        const QUrlQuery query(url);
        // One uid field holding the whole account id: it cannot add fields of its own.
        EXPECT_EQ(query.queryItems().size(), 2);
        // Decoded fully, because the default form may leave escapes such as %26 in the value.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), QStringLiteral("a&b=c d"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("pwd")), cipher);
        back();
    }
    route(QStringLiteral("528"));
    auto* site = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->pageTitle(), QStringLiteral("Pavo官网"));
    EXPECT_EQ(site->url(), QStringLiteral("https://www.pavo.example/"));
    back();
    route(QStringLiteral("536"));
    site = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->pageTitle(), QStringLiteral("Pavo小常识"));
    EXPECT_EQ(site->url(), QStringLiteral("https://www.pavo.example/tips"));

    // Checked once after all the pages were opened. Looking for "uid=" catches a logged address
    // even if the password in it had been cut out.
    for (const QString& line : log.texts()) {
        EXPECT_FALSE(line.contains(cipher)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("uid="))) << line.toStdString();
    }
}

TEST_F(Router, TheRechargeAdsPhonePageCarriesEscapedValues)
{
    RechargeCellNode ad;
    // The flag "y" makes the ad lead to its address; "n" further down turns the same ad into one
    // that opens nothing.
    ad.jumpFlag = QStringLiteral("y");
    ad.jumpURL = QStringLiteral("https://shop.pavo.example/phone");
    settings::rechargeAdViewInfo.setValue(ArchivedList::archive(ad));
    // The "&x=1" would become a fourth field if the number were not escaped. The plus sign and the
    // space must survive as well, since a plus in a query is often read as a space.
    settings::mobile.setValue(QStringLiteral("+86 138&x=1"));
    settings::phoneType.setValue(QStringLiteral("iphone-app"));  // as the launch stores it
    launch();
    route(QStringLiteral("402"));
    auto* web = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->pageTitle(), Resources::localizedString(QStringLiteral("send_phone_withMoney")));
    const QUrlQuery query{QUrl(web->url())};
    EXPECT_EQ(query.queryItems().size(), 3);
    // The id that launch stored by default; the phone and pv fields come from the two settings
    // above.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("uid")), QStringLiteral("10086001"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded), QStringLiteral("+86 138&x=1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pv")), QStringLiteral("iphone-app"));
    back();
    // An ad that leads nowhere: nothing.
    ad.jumpFlag = QStringLiteral("n");
    // The setting holds an archived copy, so changing the node alone would not reach the router;
    // it has to be archived again.
    settings::rechargeAdViewInfo.setValue(ArchivedList::archive(ad));
    route(QStringLiteral("402"));
    EXPECT_EQ(depth(), 1);
}

TEST_F(Router, OutsideTheClientOnlyWebPagesAndTelephoneNumbers)
{
    launch();
    const struct {
        const char* target;
        bool opened;
    } cases[] = {
        {"https://www.pavo.example/a", true}, {"http://www.pavo.example/b", true}, {"tel:10086", true},
        {"tel:+86-10-62345678", true},        {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
        {"smb://host/share", false},          {"/usr/bin/xterm", false},          {"mailto:a@pavo.example", false},
        // A telephone address is a number, nothing after it nor around it.
        {"tel:10086;touch /tmp/x", false},    {"tel:10086;phone-context=x", false}, {"tel:10086?x=1", false},
        {"tel:10086#1", false},               {"tel://10086", false},              {"tel:", false},
        {"tel:+-", false},                    {"tel:10086%20x", false},           {"tel:１００８６", false},
    };
    for (const auto& c : cases) {
        // Emptied for each target, so the count of 1 or 0 belongs to this one alone.
        opened.clear();
        route(QString::fromLatin1(c.target), 1);
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << c.target;
        EXPECT_EQ(depth(), 1);
    }
    // The store's review page (page 514) opens outside; nothing is pushed.
    opened.clear();
    route(QStringLiteral("514"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toString().contains(QString::fromLatin1(PageJumpManger::kAppStoreId)));
    EXPECT_EQ(depth(), 1);
}

TEST_F(Router, OtherJumpTypesShowTheAddressInTheWebScreen)
{
    // Logged out, since showing a given address needs no account.
    launch(false);
    route(QStringLiteral("https://news.pavo.example/1"), 2, QStringLiteral("新闻"));
    auto* web = dynamic_cast<WebsiteViewController*>(top());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->pageTitle(), QStringLiteral("新闻"));
    EXPECT_EQ(web->url(), QStringLiteral("https://news.pavo.example/1"));
}

TEST_F(Router, TheWebScreenShowsWebAddressesOnly)
{
    launch(false);
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>", "about:blank",
                                "ftp://pavo.example/a", "/etc/passwd", "http://", "", "HTTPS://"}) {
        route(QString::fromUtf8(address), 2, QStringLiteral("新闻"));
        EXPECT_EQ(depth(), 1) << address;
    }
    // An accepted address after the refused ones: the upper-case scheme is no obstacle, and the
    // earlier refusals were not due to the jump type.
    route(QStringLiteral("HTTPS://news.pavo.example/2"), 2, QStringLiteral("新闻"));
    EXPECT_NE(dynamic_cast<WebsiteViewController*>(top()), nullptr);
}

TEST_F(Router, AdspaceLinksRouteTheirPage)
{
    launch();
    // The parameter is JSON in escaped form, with the page as a number: 400 is the More tab, index
    // 3.
    router->handleCommonJumpProtocol(QStringLiteral("adspace://inline?param=") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("{\"page\":400}"))));
    h.finishAnimations();
    EXPECT_EQ(tabs().currentSelectedIndex(), 3);
    // Here the JSON is unescaped and the page is a string. "2000" is a key of the table that leads
    // to code 300, so tab 2 is selected.
    router->handleCommonJumpProtocol(QStringLiteral("adspace://inline?param={\"page\":\"2000\"}"));
    EXPECT_EQ(tabs().currentSelectedIndex(), 2);
    // Text that cannot be parsed leaves the page at 0, which the table does not know, so the dial
    // tab is selected as for any unknown key.
    router->handleCommonJumpProtocol(QStringLiteral("adspace://inline?param=not json"));
    EXPECT_EQ(tabs().currentSelectedIndex(), 0);  // page 0: an unknown key
}

TEST_F(Router, HandedOverLinksOpenOneScreenOfAKindAtATime)
{
    addScreens();
    // Lets the entry for 507 open. The mobile number stays unset, so that 521 asks its question
    // each time.
    settings::qqLoginFlag.setValue(true);
    launch();
    // Builds the link as it would be handed over, with the JSON percent-encoded: page 504 becomes
    // {"page":504} in the param field.
    auto link = [](int page) {
        return QUrl(QStringLiteral("adspace://inline?param=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("{\"page\":%1}").arg(page))));
    };
    // Three pushed kinds, one presented, and the sign-in's question to bind a phone.
    const int pages[] = {504, 509, 537, 507, 521};
    std::weak_ptr<ViewController> firstBalance;
    // 400 links are 80 rounds of the five pages, so each kind is opened again 79 times after its
    // first. Without replacement the stack would grow by three screens a round, to 241 with the
    // tab bar.
    for (int i = 0; i < 400; ++i) {
        router->handleHandedOverLink(link(pages[i % 5]).toString(QUrl::FullyEncoded));
        h.finishAnimations();
        if (i == 0)
            firstBalance = nav()->topViewController()->weak_from_this();
    }
    EXPECT_EQ(depth(), 4) << "the tab and one screen of each pushed kind";
    QList<int> codes;
    // The first element is the tab bar, so it is skipped. The order is that of the last round,
    // since a repeated kind is put on top again.
    for (const auto& screen : nav()->viewControllers().mid(1))
        codes << codeOf(screen.get());
    EXPECT_EQ(codes, (QList<int>{504, 509, 537}));
    ViewController* presented = nav()->presentedViewController();
    // Asserted before the next check follows the pointer, which would be null if nothing were
    // presented.
    ASSERT_EQ(codeOf(presented), 507);
    EXPECT_EQ(presented->presentedViewController(), nullptr) << "one presented screen of its kind";
    int questions = 0;
    // Counted over all visible alerts, because asking for one by its tag would not show that there
    // are several.
    for (AlertView* alert : AlertView::visibleAlerts())
        questions += alert->tag() == PageRouter::kBindPhoneAlertTag;
    EXPECT_EQ(questions, 1);
    // Gives late releases time to run. The weak pointer refers to the very first 504 screen, which
    // the second round replaced.
    h.advance(1000);
    EXPECT_TRUE(firstBalance.expired()) << "a screen replaced is let go";

    // A link of a kind already open puts its screen on top in place of the old one.
    ViewController* feedbackBefore = nav()->viewControllers().last().get();
    router->handleHandedOverLink(link(504).toString(QUrl::FullyEncoded));
    h.finishAnimations();
    EXPECT_EQ(depth(), 4);
    EXPECT_EQ(codeOf(top()), 504);
    // The stack was tab, 504, 509, 537 and is now tab, 509, 537, 504. The former top screen has
    // moved from index 3 to 2 and is still the same object, so only the linked kind was renewed.
    EXPECT_EQ(nav()->viewControllers()[2].get(), feedbackBefore);
}

namespace {

// A first tab that is both a screen and a dial pad to the router. It records each request to show
// or hide the plate; the remaining methods are there only because the interface requires them.
class DialScreen : public ViewController, public PavoDialTabScreen {
public:
    QList<bool> plates;
    void showDialPlate(bool show) override { plates << show; }
    QString t9pushKeyStr() const override { return QString(); }
    QString dialPlateNumberText() const override { return QString(); }
    void startCallWithPhoneNumber(const QString&, const QString&, int) override {}
};

} // namespace

TEST_F(Router, TheDialCodeOpensAHiddenDialPlate)
{
    auto dial = std::make_shared<DialScreen>();
    // Handed over as the first tab, which is where page 100 leads.
    launch(true, dial);
    // The plate shown: the code only returns to the tab bar.
    route(QStringLiteral("100"));
    // An empty list means that the plate was not touched at all, not even told to show again.
    EXPECT_TRUE(dial->plates.isEmpty());
    // The plate hidden: the code opens it.
    tabs().changeFirstButtonImage(true);
    // The hidden state was set on the tab bar's first button just above, not on the screen, so
    // that is where the router has to learn it from.
    route(QStringLiteral("100"));
    // Exactly one request, and it is to show: the first route to page 100 added nothing to the
    // list.
    EXPECT_EQ(dial->plates, QList<bool>{true});
}
