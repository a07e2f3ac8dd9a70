// The main window's tab bar: building, selection, badges, the dial tab's buttons.
#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "platform/Analytics.h"
#include "support/UiHarness.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Stands in for the dial screen and writes down what the tab bar asks of it, each call as a
// string, so that tests can compare order and arguments together.
class DialScreen : public ViewController, public PavoDialTabScreen {
public:
    QStringList calls;
    QString typed;
    void showDialPlate(bool show) override { calls << QStringLiteral("showDialPlate:%1").arg(show); }
    QString t9pushKeyStr() const override { return typed; }
    // Gives a text even when nothing is typed, so a call button that trusted this text alone would
    // be caught dialling "placeholder".
    QString dialPlateNumberText() const override { return typed.isEmpty() ? QStringLiteral("placeholder") : typed; }
    void startCallWithPhoneNumber(const QString& number, const QString& name, int id) override
    {
        // Tells a null name from an empty one, since the two look the same when printed.
        calls << QStringLiteral("call:%1:%2:%3").arg(number, name.isNull() ? "nil" : name).arg(id);
    }
};

struct Tabs {
    UiHarness h;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<DialScreen> dial = std::make_shared<DialScreen>();
    std::shared_ptr<PavoTabBarController> tabs = std::make_shared<PavoTabBarController>();
    std::shared_ptr<CustomNavigationController> nav;

    // The dial screen is the first tab and counts towards the total; the others are plain screens.
    explicit Tabs(int count = 4)
    {
        // Installed before the bar is built, as analytics are shared by the whole process; the
        // destructor takes them out again for the tests that follow.
        Analytics::install(analytics);
        QList<std::shared_ptr<ViewController>> screens{dial};
        for (int i = 1; i < count; ++i)
            screens << std::make_shared<ViewController>();
        tabs->setViewControllers(screens);
        nav = std::make_shared<CustomNavigationController>(tabs);
        h.window().setRootViewController(nav);
        // Called once the tabs are in the window, because the custom bar takes its place from the
        // toolkit's bar.
        tabs->customTabBar();
        h.settle();
        // Drops what building the bar may have logged, so each test starts from an empty list.
        analytics->clear();
    }
    ~Tabs() { Analytics::install(nullptr); }
    // Null for an index without a button.
    Button* button(int i) { return tabs->tabBarButtons().value(i); }
};

} // namespace

TEST(TabBar, BuildsOneButtonPerTabUpToFourInTheToolkitBarsPlace)
{
    for (int count : {3, 4, 5}) {
        SCOPED_TRACE(count);
        Tabs t(count);
        // A fifth tab gets no button, so the width is shared by at most four: 320 / 4 = 80 points
        // each.
        const int n = std::min(count, 4);
        ASSERT_EQ(t.tabs->tabBarButtons().size(), n);
        EXPECT_TRUE(t.tabs->tabBar()->isHidden());
        EXPECT_EQ(t.tabs->barView()->frame(), t.tabs->tabBar()->frame());
        const double w = 320.0 / n;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(t.button(i)->tag(), i);
            EXPECT_EQ(t.button(i)->frame(), QRectF(w * i, 0, w, 49));
        }
        EXPECT_EQ(t.tabs->currentSelectedIndex(), 0);
        EXPECT_EQ(t.tabs->selectedIndex(), 0);
        // With four tabs the call button covers the two middle ones, from 80 to 240, and the
        // contacts button the last, from 240 to 320.
        EXPECT_EQ(t.tabs->dialButton()->frame(), QRectF(w, 0, 2 * w, 49));
        EXPECT_EQ(t.tabs->contactButton()->frame(), QRectF(3 * w, 0, w, 49));
        EXPECT_TRUE(t.tabs->dialButton()->isHidden());
        EXPECT_EQ(t.tabs->tipsButton()->frame(), QRectF(44, t.tabs->tabBar()->frame().y() - 65, 60, 48));
    }
}

TEST(TabBar, SelectingAnInvalidIndexChangesNothing)
{
    Tabs t;
    // Starts from the last tab, so an index wrongly turned into 0 would show.
    t.tabs->selectTabBarIndex(3);
    t.analytics->clear();
    // 4 is the first index past the end. Refused indexes must not be logged either.
    for (int index : {4, -1, 500}) {
        t.tabs->selectTabBarIndex(index);
        EXPECT_EQ(t.tabs->currentSelectedIndex(), 3);
        EXPECT_EQ(t.tabs->selectedIndex(), 3);
    }
    EXPECT_TRUE(t.analytics->events().isEmpty());
}

TEST(TabBar, ATapLogsTheEventOfTheTabSelectedBefore)
{
    Tabs t;
    // The steps run in order on one bar, and each event names the tab that was selected before the
    // tap: the first tap on 1 logs the dial tab, the second logs contacts. The root stack's bar is
    // hidden on tabs 0 and 2.
    struct Step {
        int tap;
        const char* event;
        bool barHidden;
    } steps[] = {
        {1, "tabbar_click_dail", false},     {1, "tabbar_click_contact", false}, {2, "tabbar_click_contact", true},
        {2, "tabbar_click_happyplay", true}, {3, "tabbar_click_happyplay", false}, {3, "tabbar_click_recharge", false},
        {2, "tabbar_click_recharge", true},  {0, "tabbar_click_happyplay", true}, {0, "tabbar_click_dail", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tap);
        t.analytics->clear();
        t.h.tap(t.button(s.tap));
        EXPECT_EQ(t.analytics->events(), QStringList{s.event});
        EXPECT_EQ(t.tabs->currentSelectedIndex(), s.tap);
        EXPECT_EQ(t.nav->isNavigationBarHidden(), s.barHidden);
    }
}

TEST(TabBar, TheSelectedDialTabTappedAgainTogglesThePlate)
{
    Tabs t;
    // Drops any calls made while the bar was set up.
    t.dial->calls.clear();
    // The flag decides what a second tap on the dial tab does: set, the tap shows the plate;
    // cleared, the tap hides it.
    t.tabs->changeFirstButtonImage(true);
    t.h.tap(t.button(0));
    t.tabs->changeFirstButtonImage(false);
    t.h.tap(t.button(0));
    EXPECT_EQ(t.dial->calls, (QStringList{"showDialPlate:1", "showDialPlate:0"}));
    EXPECT_EQ(t.analytics->events(), (QStringList{"tabbar_click_dail", "tabbar_click_dail"}));
}

TEST(TabBar, ATabTapReturnsTheRootStackToTheTabs)
{
    Tabs t;
    t.nav->pushViewController(std::make_shared<ViewController>(), false);
    t.h.settle();
    // Choosing a tab with a screen pushed over the tabs must also pop that screen, or the chosen
    // tab would stay covered.
    t.tabs->selectTabBarIndex(1);
    EXPECT_EQ(t.nav->viewControllers().size(), 1);
}

TEST(TabBar, BadgesSitOverTabsOneAndThreeWithTheirTexts)
{
    Tabs t;
    for (int tab : {1, 3}) {
        Button* badge = t.tabs->badgeButton(tab);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->tag(), 6667 + tab);
        // Measured from the tab's left edge: 80 + 32 = 112 for tab 1 and 240 + 32 = 272 for tab 3.
        // The top lies 3 points above the bar.
        EXPECT_EQ(badge->frame(), QRectF(80 * tab + 32, -3, 30, 30));
        EXPECT_TRUE(badge->isHidden());
        // Must not take touches, or a tap on the badge would not reach the tab under it.
        EXPECT_FALSE(badge->isUserInteractionEnabled());
    }
    EXPECT_EQ(t.tabs->badgeButton(0), nullptr);
    EXPECT_EQ(t.tabs->badgeButton(2), nullptr);
    // Numbers show up to 99 and turn into dots from 100 on. Zero and negative values hide the
    // badge, so its text is not checked then.
    struct Case {
        int value;
        bool shown;
        const char* text;
    } cases[] = {{1, true, "1"}, {99, true, "99"}, {100, true, "..."}, {5000, true, "..."}, {0, false, nullptr},
                 {-3, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        t.tabs->setBadgeValue(c.value, 3);
        Button* badge = t.tabs->badgeButton(3);
        EXPECT_EQ(!badge->isHidden(), c.shown);
        if (c.text) {
            EXPECT_EQ(badge->currentTitle(), QString(c.text));
        }
    }
    t.tabs->setBadgeValue(7, 2);  // no badge there: nothing happens
    EXPECT_TRUE(t.tabs->badgeButton(1)->isHidden());
}

TEST(TabBar, WhileDigitsAreTypedTheCallAndContactsButtonsCoverTheTabs)
{
    Tabs t;
    t.tabs->showDialAndContactButton();
    EXPECT_FALSE(t.tabs->dialButton()->isHidden());
    EXPECT_FALSE(t.tabs->contactButton()->isHidden());
    // The covered tabs are disabled while the large buttons are up; the dial tab stays in use.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(t.button(i)->isEnabled());
    EXPECT_TRUE(t.button(0)->isEnabled());

    // No digits: the call button only logs.
    t.h.tap(t.tabs->dialButton());
    EXPECT_EQ(t.analytics->events(), QStringList{"Dial_click_call"});
    EXPECT_TRUE(t.dial->calls.isEmpty());
    // With digits typed the same button places the call, passing a null name and -1 as the id.
    t.dial->typed = "13800138000";
    t.h.tap(t.tabs->dialButton());
    EXPECT_EQ(t.dial->calls, QStringList{"call:13800138000:nil:-1"});

    // The contacts button selects tab 1, which puts the tab buttons back.
    t.h.tap(t.tabs->contactButton());
    EXPECT_EQ(t.tabs->currentSelectedIndex(), 1);
    EXPECT_TRUE(t.tabs->dialButton()->isHidden());
    EXPECT_TRUE(t.tabs->contactButton()->isHidden());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(t.button(i)->isEnabled());
    // Selecting also restores the pictures: the chosen tab gets its pressed one and the others
    // their normal one.
    EXPECT_EQ(t.button(1)->currentImage().name(), QStringLiteral("tab_1_pre"));
    EXPECT_EQ(t.button(2)->currentImage().name(), QStringLiteral("tab_2_nor"));
}

TEST(TabBar, ABadgeHidesWhileTheCallAndContactsButtonsCoverItsTab)
{
    Tabs t;
    // One badge with a count and one without, to show that uncovering the tabs brings back just
    // the first.
    t.tabs->setBadgeValue(5, 1);
    t.tabs->setBadgeValue(0, 3);
    t.tabs->showDialAndContactButton();
    EXPECT_TRUE(t.tabs->badgeButton(1)->isHidden()) << "its top would peek out above the large buttons";
    t.tabs->setBadgeValue(8, 1);  // a count arriving meanwhile waits for the tabs
    EXPECT_TRUE(t.tabs->badgeButton(1)->isHidden());
    // Shows the count that came in while the badge was covered, 8 and not the 5 it had before.
    t.tabs->hideDialAndContactButton();
    EXPECT_FALSE(t.tabs->badgeButton(1)->isHidden());
    EXPECT_EQ(t.tabs->badgeButton(1)->currentTitle(), QStringLiteral("8"));
    EXPECT_TRUE(t.tabs->badgeButton(3)->isHidden()) << "a badge without a count stays hidden";
}

TEST(TabBar, TheTipsButtonSlidesInWhileThePlateIsHiddenAndReopensIt)
{
    Tabs t;
    const double barY = t.tabs->tabBar()->frame().y();
    // 480 - 49 = 431, so the bar sits at the very bottom of the window.
    EXPECT_EQ(barY, 480 - 49);  // the dial tab hides the root stack's bar
    // It waits hidden at (44, bar y - 65) and slides in from the left at that height.
    EXPECT_EQ(t.tabs->tipsButton()->frame(), QRectF(44, barY - 65, 60, 48));
    EXPECT_TRUE(t.tabs->tipsButton()->isHidden());
    t.tabs->changeFirstButtonImage(true);
    EXPECT_TRUE(t.tabs->firstBtnFlag());
    EXPECT_EQ(t.button(0)->currentImage().name(), QStringLiteral("tab_0_explain"));
    EXPECT_TRUE(Animator::shared().runningNames().contains("showDialTips"));
    EXPECT_FALSE(t.tabs->tipsButton()->isHidden());
    // What is drawn differs from the frame during a slide: the button starts just off the left
    // edge, its own width of 60 away.
    EXPECT_EQ(t.tabs->tipsButton()->presentationValue(AbstractView::Property::Frame).toRectF().topLeft(), QPointF(-60, barY - 65))
        << "where the slide starts";
    t.h.advance(300);
    // It comes to rest 40 points above the bar's top, at y = 391, not at the height where it
    // waited.
    EXPECT_EQ(t.tabs->tipsButton()->frame(), QRectF(20, barY - 40, 60, 48));

    t.dial->calls.clear();
    // The press alone triggers the button. The single call checked after the release shows that
    // letting go does not trigger it again.
    t.h.press(t.h.centreOf(t.tabs->tipsButton()));  // acts on touch-down
    t.h.release(t.h.centreOf(t.tabs->tipsButton()));
    EXPECT_EQ(t.dial->calls, QStringList{"showDialPlate:1"});

    t.tabs->changeFirstButtonImage(false);
    EXPECT_EQ(t.button(0)->currentImage().name(), QStringLiteral("tab_0_hidden"));
    EXPECT_TRUE(Animator::shared().runningNames().contains("dismissDialTips"));
    // Hidden at once, although the slide still runs and moves the frame to -60, where the next
    // slide in begins.
    EXPECT_TRUE(t.tabs->tipsButton()->isHidden()) << "hidden as its slide away starts";
    t.h.advance(300);
    EXPECT_EQ(t.tabs->tipsButton()->frame(), QRectF(-60, barY - 40, 60, 48));
    EXPECT_TRUE(t.tabs->tipsButton()->isHidden());
}
