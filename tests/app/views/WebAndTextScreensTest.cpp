// The web screen (its page, the loading indicator and its limits, the bottom button) and
// the text screen (file or text, its button going back or routing).
#include "app/shell/StartupFixture.h"

#include "app/views/CommonShowTextViewController.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PageJumpManger.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/DeviceInfo.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/TextView.h"
#include "ui/WebView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using pavo::test::Startup;
using pavo::test::UiHarness;
using namespace ui;

namespace {

QString tr(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

// The title a screen shows in the client's navigation bar.
QString shownTitle(ViewController& vc)
{
    // A title view that is absent or of another type gives an empty string, so a wrong title fails
    // the comparison instead of crashing the test.
    auto* label = dynamic_cast<Label*>(vc.navigationItem().titleView());
    return label ? label->text() : QString();
}

// A navigation stack on the window with a screen at its root, the web screen pushed on it.
struct WebScreen {
    // Members are built in the order they are declared and destroyed in reverse, so the harness
    // exists before the controllers and outlives them.
    UiHarness h;
    std::shared_ptr<CustomNavigationController> nav =
        std::make_shared<CustomNavigationController>(std::make_shared<ViewController>());
    std::shared_ptr<WebsiteViewController> web;

    explicit WebScreen(bool bottom = false, const QString& address = QStringLiteral("https://help.pavo.example/a"))
        : web(PageJumpManger::webScreen(QStringLiteral("帮助"), address))
    {
        h.window().setRootViewController(nav);
        // The bar is hidden before the push, so a test that finds it shown knows the web screen
        // did that.
        nav->setNavigationBarHidden(true);
        web->setIsNeedBottomButton(bottom);
        web->setBottomButtontextStr(QStringLiteral("开通会员"));
        nav->pushViewController(web, false);
        h.settle();
    }
    // The cast gives null if the harness supplies another kind of backend, so tests check it
    // before relying on it.
    RecordingWebBackend* backend() const { return dynamic_cast<RecordingWebBackend*>(web->mainWebView()->backend()); }
};

} // namespace

TEST(WebScreen, LoadsItsAddressOnceUnderABlockingIndicator)
{
    WebScreen w;
    ASSERT_NE(w.backend(), nullptr);
    EXPECT_EQ(w.backend()->history, (QList<QUrl>{QUrl(QStringLiteral("https://help.pavo.example/a"))}));
    EXPECT_TRUE(w.backend()->scalesPageToFit);
    EXPECT_EQ(shownTitle(*w.web), QStringLiteral("帮助"));
    EXPECT_FALSE(w.nav->isNavigationBarHidden());
    ProgressHUD* hud = w.web->loadingIndicator();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->labelText(), tr("waiting"));
    EXPECT_TRUE(hud->isBlocking());
    // The indicator sits in the navigation controller's view, not in the web screen's own, so
    // looking for it under web->view() would find nothing.
    EXPECT_TRUE(w.nav->view()->isAncestorOf(hud));
    EXPECT_TRUE(w.web->isLoadTimerRunning());

    w.backend()->finishLoad();
    w.h.advance(1000);
    EXPECT_EQ(w.web->loadingIndicator(), nullptr);
    EXPECT_FALSE(w.web->isLoadTimerRunning());

    // Back from a screen pushed over it: no reload, no indicator, and the bar hid meanwhile.
    w.nav->pushViewController(std::make_shared<ViewController>(), false);
    w.h.settle();
    EXPECT_TRUE(w.nav->isNavigationBarHidden());
    w.nav->popViewControllerAnimated(false);
    w.h.settle();
    // The history still holds the one entry from the first appearance: appearing again must not
    // start a second load.
    EXPECT_EQ(w.backend()->history.size(), 1);
    EXPECT_EQ(w.web->loadingIndicator(), nullptr);
    EXPECT_FALSE(w.nav->isNavigationBarHidden());
}

TEST(WebScreen, LeavesTheStacksBarAsItFoundIt)
{
    // Popped by its back button, or by a drag (no animation): the screen below gets the bar
    // it had, and whatever it shows for itself as it appears comes after.
    for (bool hidden : {false, true})
        for (bool animated : {false, true}) {
            SCOPED_TRACE(std::string(hidden ? "found hidden" : "found shown") + (animated ? ", slid" : ""));
            UiHarness h;
            auto nav = std::make_shared<CustomNavigationController>(std::make_shared<ViewController>());
            h.window().setRootViewController(nav);
            nav->setNavigationBarHidden(hidden);
            nav->pushViewController(PageJumpManger::webScreen(QStringLiteral("帮助"), QStringLiteral("https://help.pavo.example/a")),
                                    animated);
            h.finishAnimations();
            // The bar must be shown in between whichever way it was found. Without this check, a
            // screen that never touched the bar would pass the last one too.
            EXPECT_FALSE(nav->isNavigationBarHidden());
            nav->popViewControllerAnimated(animated);
            h.finishAnimations();
            EXPECT_EQ(nav->isNavigationBarHidden(), hidden);
        }
}

TEST(WebScreen, AFailedLoadFreesTheScreenAtOnceWithTheNetworkError)
{
    WebScreen w;
    // The pointer is taken before the failure and read after it, so the indicator already on
    // screen must turn into the error message rather than be replaced by a second one.
    ProgressHUD* hud = w.web->loadingIndicator();
    ASSERT_NE(hud, nullptr);
    w.backend()->failLoad(QStringLiteral("host not found"));
    w.h.settle();
    EXPECT_FALSE(w.web->isLoadTimerRunning());
    EXPECT_EQ(hud->labelText(), tr("net_error"));
    // Gone after its second, not after the 30 s limit.
    w.h.advance(1500);
    EXPECT_EQ(w.web->loadingIndicator(), nullptr);
    // Looking in the view itself shows that the indicator has really left it, and not merely that
    // the screen has forgotten its pointer.
    EXPECT_EQ(ProgressHUD::HUDForView(w.nav->view()), nullptr);
}

TEST(WebScreen, AnAddressThatIsNoWebPageIsNotLoaded)
{
    // The list covers other schemes, a bare path without a scheme, and an https address without a
    // host, so checking the scheme alone would not be enough.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(document.cookie)", "data:text/html,<b>x</b>",
                                "about:blank", "ftp://pavo.example/a", "/etc/passwd", "https://"}) {
        SCOPED_TRACE(address);
        WebScreen w(false, QString::fromUtf8(address));
        ASSERT_NE(w.backend(), nullptr);
        // This looks at every recorded call, not just the loads in history: for a refused address
        // the backend must be asked nothing at all.
        EXPECT_TRUE(w.backend()->calls.isEmpty()) << w.backend()->calls.join(", ").toStdString();
        EXPECT_EQ(w.web->pageNotice(), QString::fromUtf8(WebsiteViewController::kRefusedAddressText));
        EXPECT_EQ(w.web->loadingIndicator(), nullptr);
        EXPECT_FALSE(w.web->isLoadTimerRunning());
    }
    // The scheme is matched whatever its case. QUrl turns it into lower case, which is why the
    // history holds "http".
    WebScreen w(false, QStringLiteral("HTTP://help.pavo.example/b"));
    EXPECT_EQ(w.backend()->history, (QList<QUrl>{QUrl(QStringLiteral("http://help.pavo.example/b"))}));
    EXPECT_EQ(w.web->pageNotice(), QString());
}

TEST(WebScreen, APageWhoseProcessEndedSaysSoAtOnceWhateverItWasDoing)
{
    // The two passes differ in what must be cleaned up: while loading, the indicator and its timer
    // are still active, and after the load only the notice has to appear.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "after its load" : "while it loads");
        WebScreen w(true);
        if (loaded)
            w.backend()->finishLoad();
        w.h.advance(1000);
        EXPECT_EQ(w.web->pageNotice(), QString());
        w.backend()->endPage(QStringLiteral("killed"));
        w.h.settle();
        EXPECT_TRUE(w.web->mainWebView()->hasPageEnded());
        EXPECT_FALSE(w.web->isLoadTimerRunning());
        EXPECT_EQ(w.web->loadingIndicator(), nullptr);
        EXPECT_EQ(w.web->pageNotice(), QString::fromUtf8(WebsiteViewController::kPageEndedText));
        // Over the page, the client's own button still over that.
        Label* notice = nullptr;
        // The label is found by its text among all the widgets below the screen's view, so it may
        // sit at any depth.
        for (QWidget* v : w.web->view()->findChildren<QWidget*>())
            if (auto* l = dynamic_cast<Label*>(v); l && l->text() == QString::fromUtf8(WebsiteViewController::kPageEndedText))
                notice = l;
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->frame(), w.web->mainWebView()->frame());
        EXPECT_TRUE(notice->isVisible());
        const QObjectList stack = notice->parentWidget()->children();  // back to front
        EXPECT_GT(stack.indexOf(notice), stack.indexOf(w.web->mainWebView()));
        // childAt() gives the innermost widget at that point, which may be a part of the button,
        // hence the second test. If the notice covered the button, the notice would be returned
        // instead.
        QWidget* onButton = w.web->view()->childAt(w.web->bottomButton()->geometry().center());
        EXPECT_TRUE(onButton == w.web->bottomButton() || w.web->bottomButton()->isAncestorOf(onButton));
    }
}

TEST(WebScreen, APageThatNeverFinishesLosesItsIndicatorAfterThirtySeconds)
{
    WebScreen w;
    // The clock first stops 100 ms short of the limit, where the indicator must still be there.
    // The next second passes the limit by 900 ms, which leaves time for it to go.
    w.h.advance(WebsiteViewController::kLoadLimitMs - 100);
    EXPECT_NE(w.web->loadingIndicator(), nullptr);
    w.h.advance(1000);
    EXPECT_EQ(w.web->loadingIndicator(), nullptr);
    EXPECT_FALSE(w.web->isLoadTimerRunning());
}

TEST(WebScreen, TheBottomButtonTakesTheLastFortyFivePoints)
{
    for (bool bottom : {false, true}) {
        SCOPED_TRACE(bottom);
        WebScreen w(bottom);
        const QRectF bounds = w.web->viewProps()->bounds();
        // Only the bottom edge of the page moves, so it ends where the button begins: in a view
        // 600 high, the page would be 555 high and the button would start at y = 555.
        EXPECT_EQ(w.web->mainWebView()->frame(), bottom ? bounds.adjusted(0, 0, 0, -45) : bounds);
        // The button exists in both cases and is merely hidden when it is not wanted, so the
        // page's frame has to depend on the setting and not on whether there is a button.
        EXPECT_EQ(w.web->bottomButton()->isHidden(), !bottom);
        if (bottom) {
            EXPECT_EQ(w.web->bottomButton()->frame().y(), bounds.height() - 45);
            EXPECT_EQ(w.web->bottomButton()->titleForState(StateNormal), QStringLiteral("开通会员"));
        }
    }
}

namespace {

// Takes the place of the More tab's screen and counts how often the balance link is followed.
class MoreScreen : public ViewController {
public:
    int balanceShown = 0;
};

} // namespace

TEST(WebScreen, TheVipPagesButtonLeadsToTheBalanceOrTheMoreTab)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    Analytics::install(analytics);
    // The title decides whether the button does anything, and the membership flag decides where it
    // leads. A member stays on tab 0 and the balance is shown once, a non-member goes to tab 3
    // without it, and under any other title the tap changes nothing.
    const struct {
        QString title;
        bool vip;
        int tab;
        int balance;
        const char* event;
    } cases[] = {
        {tr("vip_member"), true, 0, 1, "VipWebView_QuaryValidTime_clickBtn"},
        {tr("vip_member"), false, 3, 0, "VipWebView_BecomeVip_clickBtn"},
        {QStringLiteral("帮助"), false, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.vip ? " vip" : ""));
        Startup s;
        // Both offers below capture this one object, so the counter read at the end is the one the
        // link raises. A new object for each case starts the count at 0.
        auto more = std::make_shared<MoreScreen>();
        ScreenCatalogue::offer(shellScreens::moreTab, [more] { return more; });
        ScreenCatalogue::offer(shellLinks::showBalanceOnMoreTab, [more] { ++more->balanceShown; });
        s.logIn();
        settings::showSlidScreenFlag.setValue(true);  // no first-run pages over it
        PavoClientDelegate& d = s.launch();
        settings::isVip.setValue(c.vip);
        // Events recorded while logging in and launching are dropped, so what the check finds
        // comes from the web screen and the tap.
        analytics->clear();
        auto web = PageJumpManger::webScreen(c.title, QStringLiteral("https://vip.pavo.example/"));
        web->setIsNeedBottomButton(true);
        d.tabBarNavigation()->pushViewController(web, false);
        s.h.settle();
        // The load has to finish before the tap: until then the blocking indicator lies over the
        // navigation view and would keep the tap from the button.
        dynamic_cast<RecordingWebBackend*>(web->mainWebView()->backend())->finishLoad();
        s.h.finishAnimations();
        s.h.tap(web->bottomButton());
        s.h.finishAnimations();
        EXPECT_EQ(d.pavoTabBarController()->currentSelectedIndex(), c.tab);
        EXPECT_EQ(more->balanceShown, c.balance);
        if (c.event) {
            // Where the button leads somewhere, the web screen must also leave the stack, so that
            // only the root remains.
            EXPECT_EQ(d.tabBarNavigation()->viewControllers().size(), 1);
            EXPECT_TRUE(analytics->events().contains(QString::fromLatin1(c.event)));
        } else {
            EXPECT_EQ(d.tabBarNavigation()->topViewController(), web.get());
        }
    }
    // The recorder is installed for the whole process, so it is taken out again before other tests
    // run.
    Analytics::install(nullptr);
}

TEST(TextScreen, ShowsAFileOrAGivenTextReadOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.txt"));
    {
        // The inner scope closes the file, which writes out its buffered text before a screen
        // reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("第一条：每日签到送5分钟。\n第二条：邀请好友再送10分钟。").toUtf8());
    }
    // With type 0 the text comes from the file and the given content is ignored; with type 1 the
    // content is shown. A file that does not exist leaves the text empty, and the screen still
    // appears with its title and button.
    const struct {
        QString file;
        QString content;
        int type;
        QString shown;
    } cases[] = {
        {path, QStringLiteral("ignored"), 0, QStringLiteral("第一条：每日签到送5分钟。\n第二条：邀请好友再送10分钟。")},
        {dir.filePath(QStringLiteral("missing.txt")), QString(), 0, QString()},
        {QString(), QStringLiteral("资费说明"), 1, QStringLiteral("资费说明")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        UiHarness h;
        auto text = std::make_shared<CommonShowTextViewController>();
        // Everything the screen shows is set before the push, so it is in place when the view
        // first appears.
        text->setTitle(QStringLiteral("签到规则"), c.file, c.content, QStringLiteral("知道了"), QString(), c.type);
        auto nav = std::make_shared<CustomNavigationController>(std::make_shared<ViewController>());
        h.window().setRootViewController(nav);
        nav->pushViewController(text, false);
        h.settle();
        EXPECT_EQ(shownTitle(*text), QStringLiteral("签到规则"));
        ASSERT_NE(text->textView(), nullptr);
        EXPECT_EQ(text->textView()->text(), c.shown);
        EXPECT_FALSE(text->textView()->isEditable());
        EXPECT_EQ(text->btn()->titleForState(StateNormal), QStringLiteral("知道了"));
        EXPECT_TRUE(text->btn()->isVisible());
    }
}

TEST(TextScreen, TheButtonGoesBackOrRoutesItsPageKey)
{
    Startup s;
    s.logIn();
    settings::showSlidScreenFlag.setValue(true);
    PavoClientDelegate& d = s.launch();
    auto nav = d.tabBarNavigation();
    // The order matters, as both passes share one launch. Going back must leave tab 0 selected,
    // which would fail if the routing pass had already moved to tab 2.
    for (bool back : {true, false}) {
        SCOPED_TRACE(back);
        auto text = std::make_shared<CommonShowTextViewController>();
        text->setTitle(QStringLiteral("资费"), QString(), QStringLiteral("..."), QStringLiteral("去充值"),
                       QStringLiteral("300"), 1);
        // The page key "300" is given in both passes. With the flag set it must be ignored and the
        // button only goes back; without it the key leads to tab 2. The text screen leaves the
        // stack either way.
        text->setBackFlag(back);
        nav->pushViewController(text, false);
        s.h.settle();
        s.h.tap(text->btn());
        s.h.finishAnimations();
        EXPECT_EQ(nav->viewControllers().size(), 1);
        EXPECT_EQ(d.pavoTabBarController()->currentSelectedIndex(), back ? 0 : 2);
    }
}

TEST(WebScreen, WithoutANetworkTheIndicatorTurnsIntoTheErrorOnceShown)
{
    auto device = std::make_shared<FixedDeviceInfo>();
    device->network_ = NetworkKind::None;
    DeviceInfo::install(device);
    {
        // The device without a network is installed before this line because the constructor
        // already pushes the screen, which starts its work at once. The inner scope also destroys
        // the screen before that device is removed.
        WebScreen w;
        ProgressHUD* hud = w.web->loadingIndicator();
        ASSERT_NE(hud, nullptr);
        // The time limit is not running here, so the error has to go away by itself, well before
        // thirty seconds.
        EXPECT_FALSE(w.web->isLoadTimerRunning());
        EXPECT_EQ(hud->labelText(), tr("net_error"));
        w.h.advance(1500);
        EXPECT_EQ(w.web->loadingIndicator(), nullptr);
    }
    DeviceInfo::install(nullptr);
}
