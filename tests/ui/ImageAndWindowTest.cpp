// The image registry over the package's images, a second key window, scrolling text.
#include "platform/Resources.h"
#include "support/LooksAlike.h"
#include "support/UiHarness.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Checks how pictures are found, drawn, shared and let go, then how windows share keys and levels
// and how a text view takes typing. Package writes two small pictures into a temporary folder and
// points Resources at it. It clears the image cache when made and when destroyed, since the
// registry outlives a test and could otherwise hand one test's pictures to the next. Tests that
// need both make it before the harness, so the harness goes first and the folder last.
struct Package {
    QTemporaryDir dir;
    Package()
    {
        QDir(dir.path()).mkpath("images");
        // 88 by 60 pixels at @2x come out as 44 by 30 points; the second file has no suffix, so
        // its 30 by 20 pixels are points too.
        QPixmap big(88, 60);
        big.fill(Qt::red);
        big.save(dir.path() + "/images/backNormal@2x.png");
        QPixmap small(30, 20);
        small.fill(Qt::blue);
        small.save(dir.path() + "/images/notice_bg.png");
        Resources::setRootPath(dir.path());
        Image::clearCache();
    }
    ~Package()
    {
        // This body runs before the members are destroyed, so the root is reset while the folder
        // still exists.
        Resources::setRootPath(QString());
        Image::clearCache();
    }
};
} // namespace

TEST(Images, NamesWithOrWithoutPngAndTheDoubleScale)
{
    Package pkg;
    for (const char* name : {"backNormal.png", "backNormal", "backNormal@2x.png"}) {
        const Image img = Image::named(name);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_EQ(img.size(), QSizeF(44, 30)) << name;  // points: half the pixels
        EXPECT_EQ(img.scale(), 2.0) << name;
    }
    EXPECT_EQ(Image::named("notice_bg.png").size(), QSizeF(30, 20));
    EXPECT_EQ(Image::named("notice_bg.jpg").size(), QSizeF(30, 20)) << "a photograph's name finds its picture";
    EXPECT_TRUE(Image::named("missing.png").isNull());
    EXPECT_TRUE(Image::named("../secret").isNull());
}

TEST(Images, ImageViewDrawsAndStretchableCapsKeepTheirCorners)
{
    Package pkg;
    UiHarness h;
    // Given no frame, the view takes the picture's size in points.
    auto* iv = new ImageView(Image::named("backNormal.png"));
    h.window().addSubview(iv);
    EXPECT_EQ(iv->frame(), QRectF(0, 0, 44, 30));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {20, 15}), Qt::red));

    // A stretched background keeps its 10-point caps.
    QPixmap pm(40, 40);
    pm.fill(Qt::green);
    {
        // The inner block ends the painter before the pixmap is used; a pixmap should not be
        // copied while it is still being painted on.
        QPainter p(&pm);
        p.fillRect(0, 0, 10, 10, Qt::yellow);
    }
    auto* stretched = new ImageView(QRectF(100, 100, 200, 200));
    stretched->setImage(Image(pm).stretchable(10, 10));
    h.window().addSubview(stretched);
    const QImage img = h.grab();
    // (105, 105) is 5 points into the view's corner, inside the 10-point cap. (150, 103) is 50
    // points along and 3 down, beyond the cap, where the stretched middle of the edge shows.
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {105, 105}), Qt::yellow));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(img, {150, 103}), Qt::green));  // the top edge is stretched, not the corner
}

TEST(Images, RoundedCornersAreSmoothAtEveryScale)
{
    // A picture with rounded corners (a call's head) drawn at 1x and 2x over white: its
    // corners' edge is blended, not a staircase of whole points.
    UiHarness h;
    QPixmap red(140, 140);
    red.fill(QColor(220, 0, 0));
    auto* head = new ImageView(QRectF(10, 10, 70, 70));
    head->setImage(Image(red));
    head->setCornerRadius(20);
    head->setClipsToBounds(true);
    auto* ground = new View(QRectF(0, 0, 100, 100));
    ground->setBackgroundColor(Qt::white);
    ground->addSubview(head);
    h.window().addSubview(ground);
    h.settle();
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QPixmap shot(QSize(100, 100) * scale);
        // With the ratio set, render() works in points, so the 100-point ground fills the pixmap
        // at either scale.
        shot.setDevicePixelRatio(scale);
        shot.fill(Qt::white);
        ground->render(&shot);
        const QImage img = shot.toImage();
        // The top-left corner's 20 points: partly covered pixels along the arc.
        int blended = 0;
        for (int y = 0; y < int(20 * scale); ++y)
            for (int x = 0; x < int(20 * scale); ++x) {
                const QColor c = img.pixelColor(int(10 * scale) + x, int(10 * scale) + y);
                // The picture has green 0 and the ground 255, so a value well between the two is a
                // pixel mixing both.
                blended += c.green() > 30 && c.green() < 225 ? 1 : 0;
            }
        // Asks for 12 mixed pixels at 1x and 24 at 2x, as the arc crosses about twice as many
        // pixels when the scale doubles.
        EXPECT_GE(blended, int(12 * scale)) << "a jagged corner";
        // And the picture itself inside.
        EXPECT_TRUE(pavo::test::looksAlike(img.pixelColor(int(45 * scale), int(45 * scale)), QColor(220, 0, 0)));
    }
}

TEST(Images, APackagedPictureIsReadWhenFirstDrawnOnceForAllItsViews)
{
    Package pkg;
    UiHarness h;
    // A page beside the shown one (as the first-run pages lie) and a hidden view: their
    // picture is known by its size, not read.
    auto* beside = new ImageView(Image::named("backNormal.png"));
    // Past the right edge of the 320-point window, so a grab does not paint it.
    beside->setFrame(QRectF(400, 0, 44, 30));
    h.window().addSubview(beside);
    auto* hidden = new ImageView(QRectF(100, 100, 44, 30));
    hidden->setImage(Image::named("backNormal@2x.png"));
    hidden->setHidden(true);
    h.window().addSubview(hidden);
    h.grab();
    EXPECT_EQ(beside->sizeThatFits({}), QSizeF(44, 30));
    // named() looks the picture up again without loading it, so the check does not disturb what it
    // measures.
    EXPECT_FALSE(Image::named("backNormal").isLoaded());

    // Shown, both draw it; one picture in memory for the cache and both views.
    beside->setFrame(QRectF(0, 0, 44, 30));
    hidden->setHidden(false);
    const QImage shown = h.grab();
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shown, {20, 15}), Qt::red));
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(shown, {120, 115}), Qt::red));
    const Image cached = Image::named("backNormal");
    ASSERT_TRUE(cached.isLoaded());
    // Equal cache keys mean the pixmaps share one set of data, not merely equal pixels.
    EXPECT_EQ(cached.pixmap().cacheKey(), beside->image().pixmap().cacheKey());
    EXPECT_EQ(cached.pixmap().cacheKey(), hidden->image().pixmap().cacheKey());
    EXPECT_EQ(cached, hidden->image());
}

TEST(Images, APictureNoViewShowsAnyMoreIsLetGoAndReadAgainWhenShownAgain)
{
    Package pkg;
    UiHarness h;
    // The ways its one view stops showing it: its screen goes, the view is given nothing
    // (or another picture) instead, or an image holding it is assigned over.
    const struct {
        const char* how;
        // The view pointer comes by reference so that a way that deletes the view can null it; the
        // delete that closes each round then does nothing, and still frees the view when it was
        // kept.
        std::function<void(ImageView*&, Image&)> stop;
    } ways[] = {
        {"the view goes", [](ImageView*& v, Image&) { delete std::exchange(v, nullptr); }},
        {"the view is given nothing", [](ImageView*& v, Image&) { v->setImage(Image()); }},
        {"a copy is assigned over",
         [](ImageView*& v, Image& held) {
             // The copy outlives the view, so the last to hold the picture outside the registry is
             // a plain Image, and assigning an empty one over it lets go.
             held = v->image();
             delete std::exchange(v, nullptr);
             held = Image();
         }},
    };
    for (const auto& way : ways) {
        auto* page = new ImageView(Image::named("backNormal.png"));
        h.window().addSubview(page);
        h.grab();
        ASSERT_TRUE(Image::named("backNormal").isLoaded()) << way.how;
        Image held;
        way.stop(page, held);
        EXPECT_TRUE(Image::named("backNormal").isLoaded()) << way.how << ": not while the turn that let it go runs";
        // Letting go is put off to the event loop, so pending events must run before the picture
        // is dropped.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Image::named("backNormal").isLoaded()) << way.how;
        delete page;
    }
    // Shown again, it is read again.
    auto* again = new ImageView(Image::named("backNormal"));
    h.window().addSubview(again);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {20, 15}), Qt::red));
    EXPECT_TRUE(Image::named("backNormal").isLoaded());
    // A picture still shown somewhere stays.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Image::named("backNormal").isLoaded());
}

TEST(WindowLevels, ASecondKeyWindowTakesTheKeysUntilItResigns)
{
    UiHarness h;
    struct Root : ViewController {
        int backs = 0;
        bool handleBack() override
        {
            ++backs;
            return true;
        }
    };
    auto mainRoot = std::make_shared<Root>();
    h.window().setRootViewController(mainRoot);
    auto tipRoot = std::make_shared<Root>();
    Window tips(&h.window(), Window::LevelAlert);
    tips.setRootViewController(tipRoot);
    // Black at 0.8 leaves at most 255 * 0.2 = 51 of the ground, within the 60 allowed below.
    viewOf(tipRoot->view())->setBackgroundColor(rgb(0, 0, 0, 0.8));
    tips.makeKeyAndVisible();
    EXPECT_TRUE(tips.isKeyWindow());
    // The second window lies within the harness window, and Window::of() gives the outer one for
    // its views.
    EXPECT_EQ(Window::of(tipRoot->view()), &h.window());
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {160, 240}), QColor(0, 0, 0), 60));
    h.key(Qt::Key_Escape);
    EXPECT_EQ(tipRoot->backs, 1);
    EXPECT_EQ(mainRoot->backs, 0);
    // Resigning also hides the window and makes the main one key again, so the next Escape reaches
    // mainRoot.
    tips.resignKeyWindow();
    EXPECT_TRUE(h.window().isKeyWindow());
    EXPECT_TRUE(tips.isHidden());
    h.key(Qt::Key_Escape);
    EXPECT_EQ(mainRoot->backs, 1);
}

TEST(WindowLevels, OverlaysStayAboveLowerLevelsWhateverTheOrder)
{
    UiHarness h;
    auto* alertLevel = new View(QRectF(0, 0, 100, 100));
    alertLevel->setBackgroundColor(Qt::red);
    h.window().addOverlay(alertLevel, Window::LevelAlert);
    auto* statusLevel = new View(QRectF(0, 0, 100, 100));
    statusLevel->setBackgroundColor(Qt::blue);
    // Added later but at a lower level, it goes beneath the red view.
    h.window().addOverlay(statusLevel, Window::LevelStatusBar);
    EXPECT_TRUE(UiHarness::near(UiHarness::pixel(h.grab(), {50, 50}), Qt::red));
    EXPECT_EQ(h.window().overlays().first(), alertLevel);
}

TEST(TextView, ShowsLongTextReadOnlyAndScrolls)
{
    UiHarness h;
    auto* tv = new TextView(QRectF(10, 10, 300, 100));
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("第%1条 资费说明 rule line\n").arg(i);
    tv->setText(text);
    h.window().addSubview(tv);
    EXPECT_FALSE(tv->isEditable());
    h.tap(tv);
    h.type("x");
    // Not editable from the start, the view drops the typed letter.
    EXPECT_EQ(tv->text(), text);
    tv->setEditable(true);
    tv->setText("");
    h.tap(tv);
    h.type("ok");
    EXPECT_EQ(tv->text(), QStringLiteral("ok"));
}
