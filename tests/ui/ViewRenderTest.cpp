// Small view trees drawn offscreen and checked by their pixels.
#include "support/UiHarness.h"
#include "ui/Animator.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Builds small view trees under a harness window, grabs them offscreen and judges them by single
// pixels, by the share of an area in one colour, or by the frames and sizes the views report. A
// grab is a still image, so a change to the tree shows only in a grab taken after it. The last
// test draws nothing: it swaps the text metrics that all measuring shares and has to put them
// back.
View* addView(QWidget* parent, const QRectF& frame, const QColor& colour)
{
    // The frame is in the parent's coordinates. The pointer returned is for later changes, while
    // the view stays in the parent's tree.
    auto* v = new View(frame);
    v->setBackgroundColor(colour);
    viewOf(parent)->addSubview(v);
    return v;
}
} // namespace

TEST(ViewRender, BackgroundColoursAndStackingOrder)
{
    UiHarness h;
    View* red = addView(&h.window(), {0, 0, 200, 200}, Qt::red);
    View* blue = addView(&h.window(), {100, 100, 200, 200}, Qt::blue);
    QImage img = h.grab();
    // Red covers 0 to 200 and blue 100 to 300 both ways, so (50, 50) is red alone and (150, 150)
    // lies in both, where the view added last shows.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {50, 50}), Qt::red));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 150}), Qt::blue));   // blue is on top
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {310, 470}), Qt::black));  // the window

    h.window().bringSubviewToFront(red);
    img = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 150}), Qt::red));
    // Both inserts name a view that is already in the window, so they restack it. The first leaves
    // red on top and the second puts it under blue, which is what the next grab must show.
    h.window().insertSubviewAbove(red, blue);
    h.window().insertSubviewBelow(red, blue);
    img = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 150}), Qt::blue));
}

TEST(ViewRender, SubviewsAreClippedToTheirSuperview)
{
    UiHarness h;
    View* box = addView(&h.window(), {50, 50, 100, 100}, Qt::white);
    // In window coordinates the child starts at 50 + 50 = 100 and would reach 300, but the box
    // ends at 150. So (120, 120) is in both, and (170, 170) is in the child only.
    addView(box, {50, 50, 200, 200}, Qt::green);  // runs past the box
    const QImage img = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {120, 120}), Qt::green));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {170, 170}), Qt::black));  // outside the box: clipped
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {60, 60}), Qt::white));
}

TEST(ViewRender, HiddenViewsAndTheirSubviewsAreNotDrawn)
{
    UiHarness h;
    View* box = addView(&h.window(), {0, 0, 100, 100}, Qt::white);
    addView(box, {10, 10, 20, 20}, Qt::red);
    // Only the box is hidden. The pixel read, (20, 20), lies in the red child, so the child must
    // vanish and return with its parent without being touched itself.
    box->setHidden(true);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {20, 20}), Qt::black));
    box->setHidden(false);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {20, 20}), Qt::red));
}

TEST(ViewRender, AlphaIsGroupOpacity)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    View* group = addView(&h.window(), {0, 0, 200, 200}, Qt::black);
    addView(group, {50, 50, 100, 100}, Qt::black);  // overlaps its parent
    // Half-faded black over white gives about 255 x 0.5 = 128. Were the child faded on its own as
    // well, the overlap would fall to about 64, far outside the tolerance of 3.
    group->setAlpha(0.5);
    const QImage img = h.grab();
    // Group opacity: the overlap is as light as the parent alone (not darker, as two
    // separately faded views would be).
    const QColor alone = UiHarness::pixel(img, {20, 20});
    const QColor overlap = UiHarness::pixel(img, {100, 100});
    EXPECT_NEAR(alone.red(), 128, 6);
    EXPECT_NEAR(overlap.red(), alone.red(), 3);
}

TEST(ViewRender, CornerRadiusAndBorder)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    View* v = addView(&h.window(), {100, 100, 100, 100}, Qt::blue);
    // The corner's circle has its centre at (130, 130). The pixel (102, 102) is about 40 away from
    // it, more than the radius of 30, so the white behind shows through.
    v->setCornerRadius(30);
    v->setBorderWidth(4);
    v->setBorderColor(Qt::red);
    const QImage img = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {102, 102}), Qt::white));  // the rounded corner
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 101}), Qt::red));    // the border
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 150}), Qt::blue));
}

TEST(ViewRender, ScaledViewMidAnimationIsDrawnAtItsCurrentScale)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    View* v = addView(&h.window(), {60, 140, 200, 200}, Qt::red);  // centre (160, 240)
    // The small starting scale is set outside any animation, so that the animation below runs from
    // 0.001 to 1 and not from the full size.
    Animator::performWithoutAnimation([&] { v->setTransform(Transform::scale(0.001)); });
    AnimationOptions linear;
    // Only a linear curve makes half the time half the scale, which the pixel positions below rely
    // on.
    linear.curve = Curve::Linear;
    bool done = false;
    // The flag takes the callback's own argument, so it turns true only if the animation both ends
    // and reports that it finished.
    Animator::animate("pop", 1.0, linear, [&] { v->setTransform(Transform::identity()); }, [&](bool f) { done = f; });
    h.advance(500);  // half-way: scale about 0.5, a 100 x 100 square about the centre
    const QImage mid = h.grab();
    EXPECT_TRUE(v->isShownAsSnapshot());
    // At half scale the square spans 110 to 210 across and 190 to 290 down. So (125, 205) is
    // inside it, while (95, 175) is only inside the full frame.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(mid, {160, 240}), Qt::red));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(mid, {125, 205}), Qt::red));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(mid, {95, 175}), Qt::white));   // inside the frame, outside the scaled square
    // A 100 x 100 square in a 200 x 200 frame is a share of 0.25, and the bounds leave room for
    // soft edges.
    EXPECT_GT(UiHarness::share(mid, {60, 140, 200, 200}, Qt::red), 0.2);
    EXPECT_LT(UiHarness::share(mid, {60, 140, 200, 200}, Qt::red), 0.35);
    EXPECT_FALSE(done);
    // 500 + 600 ms is past the one-second duration, so the view is at full size and drawn directly
    // again, red right into its frame's corner.
    h.advance(600);
    EXPECT_TRUE(done);
    EXPECT_FALSE(v->isShownAsSnapshot());
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {65, 145}), Qt::red));
}

TEST(ViewRender, ChineseTextIsDrawnAsGlyphs)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    const QFont font = Font::named("STHeitiSC-Light", 30);
    // The font must have these characters, or the comparison of pictures below would say nothing
    // about glyphs.
    for (const QChar c : QStringLiteral("中文联系人"))
        EXPECT_TRUE(QFontMetricsF(font).inFont(c)) << "no glyph for " << QString(c).toStdString();

    auto makeLabel = [&](const QString& text, double y) {
        auto* l = new Label(QRectF(10, y, 40, 40));
        l->setFont(font);
        l->setText(text);
        h.window().addSubview(l);
        return l;
    };
    makeLabel(QStringLiteral("中"), 10);
    makeLabel(QStringLiteral("文"), 60);
    makeLabel(QStringLiteral("\U000F0000"), 110);  // a private-use character: a box at best
    const QImage img = h.grab();
    // Each crop matches its label's frame and all have one size, so the images can differ only in
    // what is drawn.
    const QImage a = img.copy(10, 10, 40, 40), b = img.copy(10, 60, 40, 40), box = img.copy(10, 110, 40, 40);
    EXPECT_NE(a, b);  // two different glyphs, not two identical boxes
    EXPECT_NE(a, box);
    // Two pictures may also differ because one is blank, so the first must hold some dark ink.
    EXPECT_GT(UiHarness::share(img, {10, 10, 40, 40}, Qt::black, 60), 0.05);
}

TEST(ViewRender, LabelWrapsTruncatesAndAligns)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    auto* one = new Label(QRectF(0, 0, 100, 30));
    one->setText(QStringLiteral("A rather long line of text that cannot fit"));
    h.window().addSubview(one);
    auto* many = new Label(QRectF(0, 40, 100, 200));
    // Zero lifts the limit on lines, so the height grows with the text: more than two lines within
    // 100 points.
    many->setNumberOfLines(0);
    many->setText(QStringLiteral("A rather long line of text that must wrap over lines"));
    h.window().addSubview(many);
    EXPECT_GT(many->sizeThatFits({100, 0}).height(), 2 * QFontMetricsF(many->font()).height());
    EXPECT_LE(many->sizeThatFits({100, 0}).width(), 100);

    auto* right = new Label(QRectF(0, 300, 320, 30));
    right->setText("x");
    right->setTextAlignment(TextAlignment::Right);
    h.window().addSubview(right);
    const QImage img = h.grab();
    // Truncated: nothing drawn past the label's width; the right-aligned x sits at the right.
    EXPECT_GT(UiHarness::share(img, {0, 0, 100, 30}, Qt::black, 80), 0.02);
    // The label above ends at y 240, so ink in this row can come only from the x, which must stay
    // out of the left 280 points.
    EXPECT_DOUBLE_EQ(UiHarness::share(img, {0, 300, 280, 30}, Qt::black, 80), 0.0);
    EXPECT_GT(UiHarness::share(img, {300, 300, 20, 30}, Qt::black, 80), 0.01);
}

TEST(ViewRender, AutoresizingFollowsTheSuperview)
{
    UiHarness h;
    View* parent = addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    View* bar = addView(parent, {0, 430, 320, 50}, Qt::red);
    bar->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    View* fill = addView(parent, {10, 10, 300, 400}, Qt::blue);
    fill->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The parent grows by 88. The bar's top margin takes it all (430 + 88 = 518) and its height
    // stays 50, while the other view's height takes it (400 + 88 = 488). The width did not change,
    // so neither do theirs.
    parent->setFrame(QRectF(0, 0, 320, 568));
    EXPECT_EQ(bar->frame(), QRectF(0, 518, 320, 50));
    EXPECT_EQ(fill->frame(), QRectF(10, 10, 300, 488));
}

TEST(ViewRender, ViewWithTagSearchesDepthFirst)
{
    UiHarness h;
    View* a = addView(&h.window(), {0, 0, 10, 10}, Qt::red);
    View* b = addView(a, {0, 0, 5, 5}, Qt::red);
    b->setTag(7);
    View* c = addView(&h.window(), {0, 0, 10, 10}, Qt::red);
    c->setTag(7);
    // Both b and c carry the tag. A search level by level would meet c first, but b is found
    // because a's whole subtree comes before c.
    EXPECT_EQ(h.window().viewWithTag(7), b);
    EXPECT_EQ(a->viewWithTag(7), b);
    // The search includes the view it starts from.
    EXPECT_EQ(c->viewWithTag(7), c);
    EXPECT_EQ(h.window().viewWithTag(99), nullptr);
    EXPECT_EQ(viewOf(b)->superview(), a);
    b->removeFromSuperview();
    EXPECT_EQ(a->viewWithTag(7), nullptr);
    // Out of the tree, the view is the test's own to delete.
    delete b;
}

TEST(ViewRender, AttributedRunsColourTheirRange)
{
    UiHarness h;
    addView(&h.window(), {0, 0, 320, 480}, Qt::white);
    auto* l = new Label(QRectF(10, 10, 300, 40));
    l->setFont(Font::boldSystem(30));
    l->setText(QStringLiteral("AAAA BBBB"));
    TextRun red;
    // The run counts characters from zero: 5 to 8 are the four Bs, after the space at 4.
    red.start = 5;
    red.length = 4;
    red.colour = Qt::red;
    l->setTextRuns({red});
    h.window().addSubview(l);
    const QImage img = h.grab();
    // The text starts at the label's left edge, x 10, so the Bs begin one advance of "AAAA "
    // further on. The checks of the black part stop 12 points short of that, clear of the first
    // B's edge.
    const double split = 10 + QFontMetricsF(l->font()).horizontalAdvance(QStringLiteral("AAAA "));
    EXPECT_GT(UiHarness::share(img, {10, 10, split - 12, 40}, Qt::black, 90), 0.05);
    EXPECT_DOUBLE_EQ(UiHarness::share(img, {10, 10, split - 12, 40}, Qt::red, 60), 0.0);
    EXPECT_GT(UiHarness::share(img, {split, 10, 300 - split, 40}, Qt::red, 90), 0.05);
}

TEST(ViewRender, TextMeasurementCanBeFixedForLayoutTests)
{
    // The figures are parts of the point size: 14 x 0.5 = 7 for a Latin character and 14 x 1.2 =
    // 16.8 for a line. A bound of zero sets no limit. Within 210, 15 CJK characters fit a line, so
    // 40 fall into 15, 15 and 10.
    TextMetrics::install(std::make_shared<FixedTextMetrics>(0.5, 1.2));
    const QFont f = Font::system(14);
    // 14-point font: Latin 7 points a character, CJK 14, lines 16.8 high.
    EXPECT_EQ(TextMetrics::shared().size("abcd", f, {0, 0}), QSizeF(28, 16.8));
    EXPECT_EQ(TextMetrics::shared().size(QStringLiteral("中文"), f, {0, 0}), QSizeF(28, 16.8));
    // Wrapped within 210 points: 40 CJK characters make 3 lines.
    EXPECT_EQ(TextMetrics::shared().size(QString(40, QChar(0x4E2D)), f, {210, 210}).height(), 16.8 * 3);
    // The checks above do not stop the test when they fail, so the fixed metrics are taken out in
    // any case before real text is measured.
    TextMetrics::install(nullptr);
    const QSizeF real = TextMetrics::shared().size(QStringLiteral("系统消息"), f, {210, 210});
    EXPECT_GT(real.width(), 40);
    EXPECT_LE(real.width(), 210);
}
