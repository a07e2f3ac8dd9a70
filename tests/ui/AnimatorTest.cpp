// Named animations, easing, key frames, did-stop calls, replacement and finishing at once.
#include "support/UiHarness.h"
#include "ui/Animator.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

// Drives named, block and key-frame animations through the UI harness, whose advance() moves time
// on by a number of milliseconds. The tests compare the model, which frame() gives as soon as a
// change is committed, with the shown value, which geometry() or presentationValue() gives on the
// way there. Completions write into locals captured by reference, so those must outlive the
// animations that report to them.
TEST(Animator, BeginCommitWithANameDurationAndDidStop)
{
    UiHarness h;
    auto* v = new View(QRectF(0, 480, 320, 225));
    h.window().addSubview(v);
    QStringList stopped;
    Animator::beginAnimations("presentWithSuperview");
    Animator::setAnimationDuration(0.3);
    Animator::setAnimationCurve(Curve::Linear);
    Animator::setAnimationDidStop([&](const QString& name, bool finished) { stopped.append(name + (finished ? " yes" : " no")); });
    v->setFrame(QRectF(0, 255, 320, 225));
    v->setHidden(false);
    Animator::commitAnimations();
    EXPECT_EQ(v->frame(), QRectF(0, 255, 320, 225));  // the model moves at once
    EXPECT_EQ(Animator::shared().runningNames(), QStringList{"presentWithSuperview"});
    h.advance(150);
    // 150 of 300 ms gives 480 - 112.5 = 367.5; at 0.75 points a millisecond, the margin of 6
    // allows 8 ms of drift.
    EXPECT_NEAR(v->geometry().y(), 480 - 225 / 2.0, 6);  // half-way, linear
    EXPECT_TRUE(stopped.isEmpty());
    h.advance(200);
    EXPECT_EQ(stopped, QStringList{"presentWithSuperview yes"});
    EXPECT_EQ(v->geometry().y(), 255);
}

TEST(Animator, EasingCurves)
{
    EXPECT_DOUBLE_EQ(ease(Curve::Linear, 0.25), 0.25);
    EXPECT_LT(ease(Curve::EaseIn, 0.25), 0.25);
    EXPECT_GT(ease(Curve::EaseOut, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(ease(Curve::EaseInOut, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(ease(Curve::EaseInOut, 1.0), 1.0);
}

TEST(Animator, KeyFramesPassThroughTheirValuesAndReturnToTheModel)
{
    UiHarness h;
    auto* box = new View(QRectF(10, 10, 100, 100));
    h.window().addSubview(box);
    bool done = false;
    // Three keys over 0.3 s fall at 0, 150 and 300 ms. The last equals the untouched model
    // transform, so nothing jumps when the key frames end.
    Animator::keyframes(box, AbstractView::Property::Transform,
                        {QVariant::fromValue(Transform::scale(0.9)), QVariant::fromValue(Transform::scale(1.1)),
                         QVariant::fromValue(Transform::scale(1.0))},
                        0.3, [&](bool f) { done = f; });
    h.advance(150);  // at the middle key
    EXPECT_NEAR(box->presentationValue(AbstractView::Property::Transform).value<Transform>().sx, 1.1, 0.03);
    h.advance(200);
    EXPECT_TRUE(done);
    EXPECT_TRUE(box->transform().isIdentity());
    EXPECT_FALSE(box->isShownAsSnapshot());
}

TEST(Animator, ANewChangeReplacesTheRunningOneAndDelaysWait)
{
    UiHarness h;
    auto* v = new View(QRectF(0, 0, 10, 10));
    h.window().addSubview(v);
    QList<bool> first, second;
    Animator::animate(1.0, [&] { v->setAlpha(0); }, [&](bool f) { first.append(f); });
    h.advance(100);
    // Changes the same property 100 ms into the first run, so the first completion gets false. The
    // lists would also show a completion called twice.
    Animator::animate(0.2, [&] { v->setAlpha(1); }, [&](bool f) { second.append(f); });
    h.settle();
    EXPECT_EQ(first, QList<bool>{false});
    h.advance(300);
    EXPECT_EQ(second, QList<bool>{true});

    AnimationOptions delayed;
    delayed.delay = 0.5;
    Animator::animate("late", 0.1, delayed, [&] { v->setFrame(QRectF(100, 0, 10, 10)); });
    h.advance(300);
    EXPECT_EQ(v->geometry().x(), 0);  // still waiting
    h.advance(400);
    EXPECT_EQ(v->geometry().x(), 100);
}

TEST(Animator, FinishAllEndsEverythingAndRunsChainedCompletions)
{
    UiHarness h;
    auto* v = new View(QRectF(0, 0, 10, 10));
    h.window().addSubview(v);
    QStringList order;
    Animator::animate(5.0, [&] { v->setFrame(QRectF(50, 0, 10, 10)); }, [&](bool) {
        order.append("first");
        // Starts a new animation from within a completion; finishAll() has to end this one as
        // well, or the running count would not be 0 afterwards.
        Animator::animate(5.0, [&] { v->setFrame(QRectF(90, 0, 10, 10)); }, [&](bool) { order.append("second"); });
    });
    Animator::shared().finishAll();
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_EQ(v->geometry().x(), 90);
    EXPECT_EQ(Animator::shared().runningCount(), 0);
}

TEST(Animator, AnEmptyBlockStillCompletes)
{
    UiHarness h;
    bool done = false;
    Animator::animate(0.3, [] {}, [&](bool f) { done = f; });
    EXPECT_FALSE(done);
    // One millisecond, not 300, is enough when the block changes nothing, but the completion still
    // does not run inside animate() itself.
    h.advance(1);
    EXPECT_TRUE(done);
}
