// Taps, long presses and animations: which view a touch reaches.
#include "support/UiHarness.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Checks which view a simulated touch reaches when views overlap, hide, fade, move or are watched
// by a long-press recognizer. The helper addButton() puts a button into a parent and adds one to
// the caller's counter on each touch up inside, so a test can lay a second button underneath and
// read both counters to see where a tap went. The counter is held by reference and must outlive
// the taps.
Button* addButton(QWidget* parent, const QRectF& frame, int& taps)
{
    auto* b = new Button(frame);
    b->setBackgroundColor(Qt::gray);
    b->addTarget(ControlEvent::TouchUpInside, [&taps](QWidget*) { ++taps; });
    viewOf(parent)->addSubview(b);
    return b;
}
} // namespace

TEST(Input, TapReachesTheTopmostInteractiveView)
{
    UiHarness h;
    int below = 0, above = 0;
    addButton(&h.window(), {0, 0, 200, 200}, below);
    Button* top = addButton(&h.window(), {50, 50, 100, 100}, above);
    h.tap({100, 100});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    // Hidden, non-interactive and nearly transparent views let the tap through to what lies below.
    struct Case { const char* what; std::function<void()> apply, undo; };
    // Each case undoes its own change, so the next begins from a visible, opaque, interactive
    // button.
    const Case cases[] = {
        {"hidden", [&] { top->setHidden(true); }, [&] { top->setHidden(false); }},
        {"no user interaction", [&] { top->setUserInteractionEnabled(false); }, [&] { top->setUserInteractionEnabled(true); }},
        {"alpha 0", [&] { top->setAlpha(0.0); }, [&] { top->setAlpha(1.0); }},
    };
    for (const Case& c : cases) {
        below = above = 0;
        c.apply();
        h.tap({100, 100});
        EXPECT_EQ(above, 0) << c.what;
        EXPECT_EQ(below, 1) << c.what;
        c.undo();
    }
    // A view at alpha 0.5 still takes taps (the opacity effect keeps them).
    below = above = 0;
    top->setAlpha(0.5);
    h.tap({100, 100});
    EXPECT_EQ(above, 1);
}

TEST(Input, NonInteractiveContainerHidesItsSubviewsFromTaps)
{
    UiHarness h;
    int below = 0, inner = 0;
    addButton(&h.window(), {0, 0, 320, 480}, below);
    auto* box = new View(QRectF(0, 0, 200, 200));
    h.window().addSubview(box);
    addButton(box, {10, 10, 100, 100}, inner);
    box->setUserInteractionEnabled(false);
    // The box itself covers this point too, yet the tap passes through it to its sibling below.
    h.tap({50, 50});
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(below, 1);
}

TEST(Input, LabelsPassTapsToTheirSuperview)
{
    UiHarness h;
    int taps = 0;
    Button* b = addButton(&h.window(), {0, 0, 200, 100}, taps);
    auto* label = new Label(QRectF(10, 10, 100, 30));
    label->setText("label");
    b->addSubview(label);
    // Inside the label, which covers (10, 10) to (110, 40) of the button.
    h.tap({20, 20});
    EXPECT_EQ(taps, 1);
}

TEST(Input, TapsNeverReachAViewWhileItAnimates)
{
    UiHarness h;
    int below = 0, moving = 0;
    addButton(&h.window(), {0, 0, 320, 480}, below);
    Button* b = addButton(&h.window(), {0, 0, 100, 100}, moving);
    // A frame animation and an alpha animation (drawn as a picture meanwhile).
    Animator::animate(1.0, [&] { b->setFrame(QRectF(0, 200, 100, 100)); });
    h.advance(100);
    h.tap({50, 50});
    // geometry() gives the place where the button is drawn now, while its frame is already the
    // final one; neither tap counts.
    h.tap(QPointF(50, b->geometry().center().y()));
    EXPECT_EQ(moving, 0);
    h.advance(1000);
    // The end frame spans y 200 to 300, so 250 is in its middle.
    h.tap({50, 250});
    EXPECT_EQ(moving, 1);

    Animator::animate(1.0, [&] { b->setAlpha(0.2); });
    h.advance(200);
    EXPECT_TRUE(b->isShownAsSnapshot());
    h.tap({50, 250});
    EXPECT_EQ(moving, 1);
    h.finishAnimations();
    // At alpha 0.2 the button is faint but still takes taps once the animation is over.
    h.tap({50, 250});
    EXPECT_EQ(moving, 2);
}

TEST(Input, LongPressFiresOnceAndCancelsTheButtonsTap)
{
    UiHarness h;
    int taps = 0, began = 0, ended = 0;
    Button* b = addButton(&h.window(), {50, 50, 100, 100}, taps);
    new LongPressGestureRecognizer(b, [&](GestureRecognizer& g) {
        if (g.state() == GestureRecognizer::State::Began)
            ++began;
        if (g.state() == GestureRecognizer::State::Ended)
            ++ended;
    }, 0.5);
    // 2000 ms is four times the 0.5 s threshold, yet Began comes once; Ended comes once too, and
    // the button's own tap is dropped.
    h.longPress({100, 100}, 2000);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(b->isDown());

    // A short press is a tap, not a long press.
    h.longPress({100, 100}, 200);
    // Still 1 from the first press: 200 ms is under the threshold, so the release counts as a tap.
    EXPECT_EQ(began, 1);
    EXPECT_EQ(taps, 1);
}

TEST(Input, LongPressOnASubviewCountsForTheWatchedView)
{
    UiHarness h;
    auto* plate = new View(QRectF(0, 0, 320, 240));
    h.window().addSubview(plate);
    int taps = 0, began = 0;
    addButton(plate, {10, 10, 100, 100}, taps);
    // The recognizer watches the plate while the finger lands on the button inside it, and the
    // button still loses its tap.
    new LongPressGestureRecognizer(plate, [&](GestureRecognizer& g) { began += g.state() == GestureRecognizer::State::Began; }, 0.5);
    h.longPress({50, 50}, 800);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(taps, 0);
}

TEST(Input, TouchDownAndUpOutside)
{
    UiHarness h;
    int down = 0, upInside = 0, upOutside = 0;
    auto* b = new Button(QRectF(0, 0, 100, 100));
    h.window().addSubview(b);
    b->addTarget(ControlEvent::TouchDown, [&](QWidget*) { ++down; });
    b->addTarget(ControlEvent::TouchUpInside, [&](QWidget*) { ++upInside; });
    b->addTarget(ControlEvent::TouchUpOutside, [&](QWidget*) { ++upOutside; });
    h.press({50, 50});
    h.moveTo({200, 200});
    // (200, 200) is outside the 100-point button, so the release is an up outside although the
    // press began inside.
    h.release({200, 200});
    EXPECT_EQ(down, 1);
    EXPECT_EQ(upInside, 0);
    EXPECT_EQ(upOutside, 1);
}
