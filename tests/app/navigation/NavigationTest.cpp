// The client's navigation stack: drag-back, the back button, titles, screenshots.
#include "app/navigation/BaseViewController.h"
#include "app/navigation/CustomNavigationController.h"
#include "platform/NotificationCenter.h"
#include "support/UiHarness.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using pavo::test::UiHarness;
using State = ui::GestureRecognizer::State;
using namespace ui;

namespace {

class Screen : public BaseViewController {
public:
    // Calls the toolkit's setter directly. The client's own setTitle writes to the title label
    // once the screen is in the client's stack and leaves title() alone.
    explicit Screen(const QString& title) { ViewController::setTitle(title); }
};

// A window with the client's stack in it, ready for drags. The harness comes first in the struct,
// so it is destroyed last, after the stack's own references are dropped.
struct Stack {
    UiHarness h;
    std::shared_ptr<CustomNavigationController> nav;
    std::shared_ptr<Screen> root = std::make_shared<Screen>("root");

    // The depth counts the root, so 2 pushes one screen and 1 pushes none.
    explicit Stack(int depth = 2)
    {
        nav = std::make_shared<CustomNavigationController>(root);
        h.window().setRootViewController(nav);
        for (int i = 1; i < depth; ++i) {
            // Pushed without animation and settled one by one, so each push starts from a screen
            // that has come to rest.
            nav->pushViewController(std::make_shared<Screen>(QStringLiteral("s%1").arg(i)), false);
            h.settle();
        }
    }
    // A whole drag by `dx` points along the window, started at x.
    void drag(double dx, double x = 20, double y = 240)
    {
        // Feeds the gesture handler directly, which makes the distance exact: from x = 20 a dx of
        // 161 ends at 181. Going through the mouse would bring in the recogniser.
        nav->panGesture(State::Began, QPointF(x, y), QPointF(x, y));
        nav->panGesture(State::Changed, QPointF(x + dx / 2, y), QPointF(x + dx / 2, y));
        nav->panGesture(State::Ended, QPointF(x + dx, y), QPointF(x + dx, y));
        // Long enough for the slide out or the spring back to finish, so tests see the final
        // state.
        h.advance(400);
        h.settle();
    }
};

} // namespace

TEST(CustomNavigation, ADragOfMoreThan160PointsPopsAndOneOf160SpringsBack)
{
    // The limit is strict: 160 springs back and 161 pops.
    struct Case {
        double dx;
        int depthAfter;
    } cases[] = {{161, 1}, {160, 2}, {40, 2}, {300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Stack s(2);
        s.drag(c.dx);
        EXPECT_EQ(s.nav->viewControllers().size(), c.depthAfter);
        // The stack's view returns to 0 in both outcomes; after a pop it shows the screen below in
        // the same place.
        EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 0);
        EXPECT_FALSE(s.nav->isMoving());
        // The background made by the first drag is kept and hidden, not removed, so that the next
        // drag can use it.
        ASSERT_NE(s.nav->backgroundView(), nullptr);
        EXPECT_TRUE(s.nav->backgroundView()->isHidden());
        // One picture for each screen below the top: none after a pop to the root, one after a
        // spring back.
        EXPECT_EQ(s.nav->screenShotsList().size(), c.depthAfter - 1);
    }
}

TEST(CustomNavigation, MoveViewWithXScalesTheScreenshotAndClearsTheMask)
{
    Stack s(2);
    // The drag must begin first, because that is what creates the background, screenshot and mask
    // read below.
    s.nav->panGesture(State::Began, QPointF(10, 200), QPointF(10, 200));
    // The position is held between 0 and the window's width of 320, so 400 acts as 320 and -30 as
    // 0. The expected values fit a scale of 0.95 + x / 6400 and a mask alpha of 0.4 - x / 800: at
    // 160 that is 0.95 + 0.025 = 0.975 and 0.4 - 0.2 = 0.2.
    struct Case {
        double x, viewX, scale, alpha;
    } cases[] = {{160, 160, 0.975, 0.2}, {400, 320, 1.0, 0.0}, {-30, 0, 0.95, 0.4}, {0, 0, 0.95, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        s.nav->moveViewWithX(c.x);
        EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), c.viewX);
        EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().y(), 0);
        EXPECT_NEAR(s.nav->lastScreenShotView()->transform().sx, c.scale, 1e-9);
        EXPECT_NEAR(s.nav->lastScreenShotView()->transform().sy, c.scale, 1e-9);
        EXPECT_NEAR(s.nav->blackMask()->alpha(), c.alpha, 1e-9);
    }
    // The background lies right below the stack's view, the screenshot under the mask.
    QWidget* parent = s.nav->view()->parentWidget();
    const auto kids = viewOf(parent)->subviews();
    EXPECT_EQ(kids.indexOf(s.nav->backgroundView()) + 1, kids.indexOf(s.nav->view()));
    EXPECT_EQ(s.nav->backgroundView()->subviews(),
              (QList<QWidget*>{s.nav->lastScreenShotView(), s.nav->blackMask()}));
}

TEST(CustomNavigation, DragsInsideIngroRectOrOnTheRootOrWithDragBackOffDoNothing)
{
    {
        Stack s(2);
        // Covers y from 100 to 200, so a drag starting at y = 150 is ignored and one at y = 300 is
        // not.
        s.nav->setIngroRect(QRectF(0, 100, 320, 100));
        s.drag(200, 20, 150);  // starts inside
        EXPECT_EQ(s.nav->viewControllers().size(), 2);
        // Still null, so the drag was refused at its start and did not merely spring back.
        EXPECT_EQ(s.nav->backgroundView(), nullptr);
        s.drag(200, 20, 300);  // outside: goes back
        EXPECT_EQ(s.nav->viewControllers().size(), 1);
    }
    {
        Stack s(1);
        s.drag(250);
        EXPECT_EQ(s.nav->viewControllers().size(), 1);
        // With nothing below the root there is no picture to show, so no background is made.
        EXPECT_EQ(s.nav->backgroundView(), nullptr);
        EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 0);
    }
    {
        Stack s(2);
        s.nav->setCanDragBack(false);
        s.drag(250);
        EXPECT_EQ(s.nav->viewControllers().size(), 2);
    }
}

TEST(CustomNavigation, ADragThatLeavesIngroRectHalfWayIsFollowedToItsEnd)
{
    Stack s(2);
    // The rectangle counts where a drag starts, not where it goes. This one starts outside at x =
    // 20 and ends inside at 240; its 220 points are over the limit, so it pops. Were each step
    // tested, the drag would stall halfway with isMoving still set.
    s.nav->setIngroRect(QRectF(200, 0, 120, 480));
    s.nav->panGesture(State::Began, QPointF(20, 240), QPointF(20, 240));
    s.nav->panGesture(State::Changed, QPointF(230, 240), QPointF(230, 240));
    s.nav->panGesture(State::Ended, QPointF(240, 240), QPointF(240, 240));
    s.h.advance(400);
    s.h.settle();
    EXPECT_EQ(s.nav->viewControllers().size(), 1);
    EXPECT_FALSE(s.nav->isMoving());
}

TEST(CustomNavigation, IsNotBackTurnsOneLongDragIntoTheNotificationAndTheNextPops)
{
    // Three deep, so the two drags can be told apart: the first leaves 3 screens and the second
    // leaves 2.
    Stack s(3);
    int posted = 0;
    // The address of the counter serves as the observer's key. It must be removed before the test
    // ends, because the centre outlives the test and the handler refers to a local.
    NotificationCenter::defaultCenter().addObserver(&posted, "NavigationControllerBack",
                                                    [&](const Notification& n) {
                                                        EXPECT_EQ(n.object, nullptr);
                                                        EXPECT_TRUE(n.userInfo.isEmpty());
                                                        ++posted;
                                                    });
    // Good for one long drag: the notification is sent instead of the pop and the flag clears
    // itself.
    s.nav->setIsNotBack(true);
    s.drag(200);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(s.nav->viewControllers().size(), 3);
    EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 0);
    EXPECT_FALSE(s.nav->isNotBack());
    EXPECT_EQ(s.nav->screenShotsList().size(), 2);  // still the picture of each screen below
    s.drag(200);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(s.nav->viewControllers().size(), 2);
    NotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST(CustomNavigation, ARealMouseDragAlongTheWindowGoesBack)
{
    Stack s(2);
    // Goes through the window's real event path, unlike the drags above, so the recogniser has to
    // pick the gesture up by itself.
    s.h.press(QPointF(30, 300));
    for (double x = 40; x <= 230; x += 10)
        s.h.moveTo(QPointF(x, 300));
    // Mid-drag: the screen below shows through, scaled, under a lighter veil.
    EXPECT_TRUE(s.nav->isMoving());
    // The pointer has gone 200 points; the check asks for more than 150, not for an exact place.
    EXPECT_GT(s.nav->viewProps()->frame().x(), 150);
    EXPECT_FALSE(s.nav->backgroundView()->isHidden());
    s.h.release(QPointF(230, 300));
    s.h.advance(400);
    s.h.settle();
    EXPECT_EQ(s.nav->viewControllers().size(), 1);
}

TEST(CustomNavigation, PushedScreensGetTheTitleLabelAndABackButtonUnlessTheyHaveALeftItem)
{
    Stack s(1);
    EXPECT_EQ(s.root->navigationItem().leftBarButtonItem(), nullptr);
    auto plain = std::make_shared<Screen>("Plain");
    // The push is what fills in the navigation item, so the title must be set before it.
    s.nav->pushViewController(plain, false);
    auto* title = dynamic_cast<Label*>(plain->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Plain"));
    // Centred in the window: 60 points on each side of 200 make 320.
    EXPECT_EQ(title->frame(), QRectF(60, 0, 200, 44));
    EXPECT_EQ(title->textColor(), QColor(Qt::white));
    EXPECT_EQ(title->textAlignment(), TextAlignment::Center);
    auto* back = dynamic_cast<Button*>(plain->navigationItem().leftBarButtonItem());
    ASSERT_NE(back, nullptr);
    // Half the size of the picture, so replacing the resource also changes the button's frame.
    EXPECT_EQ(back->frame().size(), Image::named("backNormal.png").size() / 2);

    auto own = std::make_shared<Screen>("Own");
    // Set before the push, which must keep an existing left item instead of putting a back button
    // over it.
    auto* mine = makeBarButton("Mine", {});
    own->navigationItem().setLeftBarButtonItem(mine);
    s.nav->pushViewController(own, false);
    EXPECT_EQ(own->navigationItem().leftBarButtonItem(), mine);

    // Affects pushes from now on. The pictures are taken regardless of the button, so three pushes
    // still give three.
    s.nav->setIsNeedBackButton(false);
    auto bare = std::make_shared<Screen>("Bare");
    s.nav->pushViewController(bare, false);
    EXPECT_EQ(bare->navigationItem().leftBarButtonItem(), nullptr);
    EXPECT_EQ(s.nav->screenShotsList().size(), 3);
}

TEST(CustomNavigation, TheBackButtonAsksTheCustomDelegateFirst)
{
    Stack s(2);
    struct Taker : CustomNavigaionBarDelegate {
        int calls = 0;
        void backButtonAction() override { ++calls; }
    } taker;
    // The delegate is looked up when the button is tapped, not when the screen is pushed: the same
    // button gives way to the delegate now and pops once it is cleared.
    s.nav->setCustomDelegate(&taker);
    auto* back = dynamic_cast<Button*>(s.nav->topViewController()->navigationItem().leftBarButtonItem());
    ASSERT_NE(back, nullptr);
    s.h.tap(back);
    s.h.advance(500);
    EXPECT_EQ(taker.calls, 1);
    EXPECT_EQ(s.nav->viewControllers().size(), 2);
    // Also needed before the test ends, as the taker is declared after the stack and is destroyed
    // before it.
    s.nav->setCustomDelegate(nullptr);
    s.h.tap(back);
    s.h.advance(500);
    s.h.settle();
    EXPECT_EQ(s.nav->viewControllers().size(), 1);
}

TEST(CustomNavigation, IsNeedPopActiveSlidesThePreviousScreenInFromTheLeftOver400Ms)
{
    Stack s(2);
    s.nav->setIsNeedPopActive(true);
    // Finds the leaving screen's picture among the window's direct subviews; null when there is
    // none.
    auto leavingPicture = [&]() -> ImageView* {
        for (QWidget* w : s.h.window().subviews())
            if (auto* v = dynamic_cast<ImageView*>(w))
                return v;
        return nullptr;
    };
    auto* back = dynamic_cast<Button*>(s.nav->topViewController()->navigationItem().leftBarButtonItem());
    ASSERT_NE(back, nullptr);
    s.h.tap(back);
    EXPECT_EQ(s.nav->viewControllers().size(), 1);  // popped at once, shown by the slide
    ImageView* leaving = leavingPicture();
    ASSERT_NE(leaving, nullptr);
    // The stack comes in from the left while the leaving screen's picture goes out right.
    EXPECT_EQ(Animator::shared().runningNames(), QStringList{"popActive"});
    // The frame holds the end of the slide from the start, 320 being just off the right edge; what
    // is drawn is still on its way there.
    EXPECT_EQ(leaving->frame().x(), 320);
    // Halfway through the 400 ms. The next 250 bring the total to 450, past the end.
    s.h.advance(200);
    EXPECT_TRUE(s.nav->viewProps()->isAnimating());
    s.h.advance(250);
    s.h.settle();
    // Objects given to deleteLater go when this event is delivered, and no event loop is running
    // to do it. The picture may be gone after this, so it is looked up again instead of using the
    // old pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s.nav->viewProps()->isAnimating());
    EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 0);
    EXPECT_EQ(leavingPicture(), nullptr);
}

TEST(CustomNavigation, ACancelledDragSpringsBack)
{
    Stack s(2);
    s.nav->panGesture(State::Began, QPointF(20, 240), QPointF(20, 240));
    s.nav->panGesture(State::Changed, QPointF(250, 240), QPointF(250, 240));
    // 250 - 20 = 230 points, well over the limit, so it is the cancel and not the distance that
    // keeps the screen.
    EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 230);
    s.nav->panGesture(State::Cancelled, QPointF(250, 240), QPointF(250, 240));
    s.h.advance(400);
    EXPECT_EQ(s.nav->viewControllers().size(), 2);
    EXPECT_DOUBLE_EQ(s.nav->viewProps()->frame().x(), 0);
    EXPECT_TRUE(s.nav->backgroundView()->isHidden());
    EXPECT_FALSE(s.nav->isMoving());
}

TEST(CustomNavigation, PopsKeepOneScreenshotPerScreenBelowTheTop)
{
    Stack s(4);
    EXPECT_EQ(s.nav->screenShotsList().size(), 3);
    s.nav->setIsNotBack(true);
    // A pop from code clears the flag too, so a pending request for the notification does not pass
    // to the screen below.
    s.nav->popViewControllerAnimated(false);
    EXPECT_FALSE(s.nav->isNotBack());
    EXPECT_EQ(s.nav->screenShotsList().size(), 2);
    s.nav->popToRootViewControllerAnimated(false);
    // After going back to the root the list must be empty, so one push gives exactly one picture.
    // A picture left over would make it more.
    s.nav->pushViewController(std::make_shared<Screen>("again"), false);
    EXPECT_EQ(s.nav->screenShotsList().size(), 1);
}

TEST(BaseScreen, TitleGoesToTheTitleLabelInsideTheClientsStackAndToTheTitleElsewhere)
{
    Stack s(1);
    auto screen = std::make_shared<Screen>("first");
    s.nav->pushViewController(screen, false);
    // Inside the stack the label takes the new text and title() keeps the old one, so title()
    // cannot be relied on for what the bar shows.
    screen->setTitle("second");
    EXPECT_EQ(screen->title(), QStringLiteral("first"));
    auto* label = dynamic_cast<Label*>(screen->navigationItem().titleView());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("second"));

    // Never pushed, so there is no title label and setTitle falls through to the plain title.
    auto loose = std::make_shared<Screen>("one");
    loose->setTitle("two");
    EXPECT_EQ(loose->title(), QStringLiteral("two"));
    EXPECT_EQ(loose->navigationItem().titleView(), nullptr);
    EXPECT_EQ(loose->viewProps()->backgroundColor(), QColor(235, 235, 236));
}

TEST(CustomNavigation, ATouchThatCannotGoBackStaysWithTheListUnderIt)
{
    // The root stack of the tabs: one screen whose list was built before the stack.
    UiHarness h;
    auto root = std::make_shared<Screen>("root");
    // Added before the stack is made, so the list is already there when the stack sets up its own
    // drag.
    auto* list = new ScrollView(QRectF(0, 0, 320, 400));
    list->setContentSize(QSizeF(320, 2000));
    root->viewProps()->addSubview(list);
    auto nav = std::make_shared<CustomNavigationController>(root);
    h.window().setRootViewController(nav);
    h.settle();
    h.press(QPointF(160, 400));
    for (double y = 390; y >= 250; y -= 10)
        h.moveTo(QPointF(160, y));
    h.release(QPointF(160, 250));
    // The finger moves up 150 points; more than 100 must reach the list, which shows that the
    // stack did not take the touch.
    EXPECT_GT(list->contentOffset().y(), 100);
    EXPECT_FALSE(nav->isMoving());
}
