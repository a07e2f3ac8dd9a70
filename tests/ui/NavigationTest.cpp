// Navigation stacks, modal screens, tabs and the desktop's back keys.
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Checks the order in which navigation, modal and tab controllers call the appearance callbacks,
// and where views, titles and back buttons stand meanwhile. Screens append their name and the
// callback to this one journal, and take() returns and empties it, so a comparison covers what
// happened since the last look. It outlives a single test, which is why the tests that compare it
// clear it first. Animated changes move on when the harness advances its clock, so a test can look
// half-way.
QStringList journal;

class Screen : public ViewController {
public:
    // The title is set from name_, since the parameter has already been moved from.
    explicit Screen(QString name) : name_(std::move(name)) { setTitle(name_); }
    // Shows when the last reference goes. Screens still held at the end of a test write here after
    // its last take().
    ~Screen() override { journal.append(name_ + ".destroyed"); }
    void viewWillAppear(bool) override { journal.append(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { journal.append(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { journal.append(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { journal.append(name_ + ".didDisappear"); }
    QString name_;
};

QStringList take()
{
    QStringList j = journal;
    journal.clear();
    return j;
}

} // namespace

TEST(Navigation, PushAndPopCallTheAppearanceCallbacksInOrder)
{
    UiHarness h;
    journal.clear();
    auto a = std::make_shared<Screen>("A");
    auto nav = std::make_shared<NavigationController>(a);
    h.window().setRootViewController(nav);
    EXPECT_EQ(take(), (QStringList{"A.willAppear", "A.didAppear"}));

    auto b = std::make_shared<Screen>("B");
    nav->pushViewController(b, true);
    // The clock has not moved yet, so just the "will" half has run; the "did" half follows when
    // the slide ends.
    EXPECT_EQ(take(), (QStringList{"A.willDisappear", "B.willAppear"}));
    EXPECT_TRUE(nav->isTransitioning());
    h.advance(400);
    EXPECT_EQ(take(), (QStringList{"A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    // Only the top screen's view is in the stack.
    EXPECT_TRUE(b->view()->isVisible());
    EXPECT_FALSE(a->view()->isVisible());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), QStringLiteral("B"));
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);

    std::weak_ptr<ViewController> weakB = b;
    // Drops the test's own reference. Otherwise the screen would live on after the pop and weakB
    // could not expire.
    b.reset();
    nav->popViewControllerAnimated(false);
    // Without animation all four callbacks run inside the call. B.destroyed is not among them: the
    // screen is released during the settle that follows.
    EXPECT_EQ(take(), (QStringList{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    h.settle();
    EXPECT_TRUE(weakB.expired());  // released once it left the stack
    EXPECT_EQ(take(), (QStringList{"B.destroyed"}));
    EXPECT_EQ(nav->topViewController(), a.get());
    EXPECT_TRUE(a->view()->isVisible());
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
}

TEST(Navigation, EscAltLeftAndTheBackButtonGoBack)
{
    UiHarness h;
    journal.clear();
    auto nav = std::make_shared<NavigationController>(std::make_shared<Screen>("A"));
    h.window().setRootViewController(nav);
    struct Case {
        const char* what;
        std::function<void()> back;
    };
    // The lambdas look things up when called, not when the table is built. At this point the stack
    // holds just its root, and the bar has no back button to tap yet.
    const Case cases[] = {
        {"Esc", [&] { h.key(Qt::Key_Escape); }},
        {"Alt+Left", [&] { h.key(Qt::Key_Left, Qt::AltModifier); }},
        {"mouse back button", [&] { h.backButton(); }},
        {"the bar's back button", [&] { h.tap(nav->navigationBar()->backButton()); }},
    };
    for (const Case& c : cases) {
        nav->pushViewController(std::make_shared<Screen>("B"), false);
        nav->pushViewController(std::make_shared<Screen>("C"), true);
        h.finishAnimations();
        // Throws away the events of the two pushes, so the comparison below holds the way back
        // alone.
        take();
        c.back();
        h.finishAnimations();
        // A, B and C are on the stack before the step back, so 2 means that exactly one screen was
        // popped.
        EXPECT_EQ(nav->viewControllers().size(), 2) << c.what;
        EXPECT_EQ(static_cast<Screen*>(nav->topViewController())->name_, QStringLiteral("B")) << c.what;
        EXPECT_EQ(take(), (QStringList{"C.willDisappear", "B.willAppear", "C.didDisappear", "B.didAppear", "C.destroyed"})) << c.what;
        // Back to A alone, so the next case starts from the same stack.
        nav->popToRootViewControllerAnimated(false);
        h.settle();
    }
    // At the root, back does nothing.
    take();
    h.key(Qt::Key_Escape);
    h.finishAnimations();
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_TRUE(take().isEmpty());
}

TEST(Navigation, BackPressesTheScreensOwnLeftItem)
{
    UiHarness h;
    auto nav = std::make_shared<NavigationController>(std::make_shared<Screen>("A"));
    h.window().setRootViewController(nav);
    auto b = std::make_shared<Screen>("B");
    int custom = 0;
    b->navigationItem().setLeftBarButtonItem(makeBarButton("canner", [&] { ++custom; }));
    nav->pushViewController(b, false);
    h.key(Qt::Key_Escape);
    // Esc presses the screen's own left item in place of popping. That item also takes the place
    // of the back button, which is why backButton() is null below although B is not the root.
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(nav->topViewController(), b.get());  // the screen decides
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
}

TEST(Navigation, PushSlidesTheNewScreenInFromTheRight)
{
    UiHarness h;
    auto a = std::make_shared<Screen>("A");
    auto nav = std::make_shared<NavigationController>(a);
    h.window().setRootViewController(nav);
    auto b = std::make_shared<Screen>("B");
    nav->pushViewController(b, true);
    // The duration is in seconds and advance takes milliseconds, so 500 gives half: a slide of 0.3
    // s would be stopped at 150 ms.
    h.advance(NavigationController::kSlideDuration * 500);  // half-way
    const double x = b->view()->geometry().x();
    // The slide runs from the right edge of a 320 wide window to 0. The wide bounds prove it is
    // under way without fixing the easing curve.
    EXPECT_GT(x, 20);
    EXPECT_LT(x, 300);
    // Taps wait while the slide runs.
    EXPECT_FALSE(viewOf(nav->view())->isUserInteractionEnabled());
    h.advance(400);
    EXPECT_EQ(b->view()->geometry().x(), 0);
    EXPECT_TRUE(viewOf(nav->view())->isUserInteractionEnabled());
}

TEST(Navigation, ModalPresentationWithCompletionAndDismissal)
{
    UiHarness h;
    journal.clear();
    auto a = std::make_shared<Screen>("A");
    h.window().setRootViewController(a);
    take();
    auto m = std::make_shared<Screen>("M");
    bool presented = false;
    a->presentViewController(m, true, [&] { presented = true; });
    // A modal screen announces itself before the one it covers, the reverse of a push, where
    // A.willDisappear comes first.
    EXPECT_EQ(take(), (QStringList{"M.willAppear", "A.willDisappear"}));
    h.advance(100);
    EXPECT_GT(m->view()->geometry().y(), 10);  // on its way up
    EXPECT_FALSE(presented);
    h.advance(400);
    EXPECT_TRUE(presented);
    EXPECT_EQ(m->view()->geometry().y(), 0);
    EXPECT_EQ(take(), (QStringList{"M.didAppear", "A.didDisappear"}));
    EXPECT_EQ(a->presentedViewController(), m.get());
    EXPECT_EQ(m->presentingViewController(), a.get());

    bool dismissed = false;
    // Called on the presented screen itself, not on its presenter. Without animation the
    // completion has run by the time the call returns.
    m->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(take(), (QStringList{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
}

TEST(Navigation, TabsSwitchScreensAndForwardAppearance)
{
    UiHarness h;
    journal.clear();
    auto tabs = std::make_shared<TabBarController>();
    auto t0 = std::make_shared<Screen>("T0");
    auto t1 = std::make_shared<Screen>("T1");
    t0->tabBarItem().title = "拨号";
    t1->tabBarItem().title = "联系人";
    tabs->setViewControllers({t0, t1});
    h.window().setRootViewController(tabs);
    // T1 gets no callback until its tab is chosen.
    EXPECT_EQ(take(), (QStringList{"T0.willAppear", "T0.didAppear"}));
    h.tap(tabs->tabBar()->buttonAt(1));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Switching tabs is not animated: all four callbacks are there without moving the clock.
    EXPECT_EQ(take(), (QStringList{"T0.willDisappear", "T1.willAppear", "T0.didDisappear", "T1.didAppear"}));
    EXPECT_EQ(t1->tabBarController(), tabs.get());
    // The two tabs have indexes 0 and 1, so 7 is out of range and the selection stays where it
    // was.
    tabs->setSelectedIndex(7);  // ignored
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST(Navigation, CaptureIsAPictureOfTheStack)
{
    UiHarness h;
    auto a = std::make_shared<Screen>("A");
    auto nav = std::make_shared<NavigationController>(a);
    h.window().setRootViewController(nav);
    viewOf(a->view())->setBackgroundColor(Qt::red);
    const QImage img = nav->capture();
    EXPECT_EQ(img.size(), QSize(320, 480));
    // A point well below the bar shows the red screen; the point at y 5 falls on the bar, so the
    // picture holds both.
    EXPECT_TRUE(UiHarness::near(img.pixelColor(160, 300), Qt::red));
    EXPECT_TRUE(UiHarness::near(img.pixelColor(160, 5), rgb(48, 119, 205)));  // the bar
}
