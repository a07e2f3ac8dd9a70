// The client's window made larger on the desktop (its size forced through the X server, as a
// window manager or a person dragging a corner does): the handset's screen scales with it
// from 1x to 2x by quarters, drawn anew at the new size (not a magnified picture), centred
// on the stage's ground, with nothing else on screen (no screen closed earlier drawn
// again); clicks land on the controls they land on at 1x; made small again, 1x again.
#include "XClient.h"

#include "screens/account/LoginViewController.h"
#include "support/LooksAlike.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QImage>
#include <private/qhighdpiscaling_p.h>
#include <QWindow>

#include <cmath>

using namespace xclient;

namespace {

class WindowSize : public XClientTest {
protected:
    void SetUp() override
    {
        XClientTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        launch();
        swipeFirstRunPagesAway();
        ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }, 5000));
        settle();
    }
    void TearDown() override
    {
        // The next test's client starts at 1x on the same screen.
        if (input && handle())
            input->resizeWindow(handle(), QSize(320, 480));
        XClientTest::TearDown();
    }
    // Forces the desktop's window to `pixels` and waits for the scale it should take.
    bool resizeTo(const QSize& pixels, double scale)
    {
        input->resizeWindow(handle(), pixels);
        const bool ok = waitUntil([&] { return std::abs(window().stageScale() - scale) < 1e-6; }, 3000);
        run(150);
        settle();
        run(100);
        return ok;
    }
    // Where the handset's screen lies on the desktop's window, in the screen's pixels.
    QRect contentPixels()
    {
        const double s = window().stageScale();
        const QPointF origin = onStage(QPointF(0, 0)) * s;
        return QRect(QPoint(qRound(origin.x()), qRound(origin.y())), (QSizeF(window().size()) * s).toSize());
    }
};

// Pixels of `a` that differ from `b` by more than a little, as a share of `a`'s: the X
// server's copy of the window against the window drawn again, where at a fractional scale
// some edges land a pixel apart (a channel more than 16 levels off counts).
double differing(const QImage& a, const QImage& b)
{
    const pavo::test::PictureDifference d = pavo::test::differenceOf(a, b, 16);
    return d.sizesDiffer ? 1 : d.farOffShare();
}

} // namespace

TEST_F(WindowSize, TheHandsetsScreenScalesWithTheWindowCentredCrispAndAlone)
{
    // A screen pushed and closed first: it must never be drawn again.
    LoginViewController* login = loginScreen();
    ASSERT_TRUE(click(login->findPwdButton()));
    ASSERT_TRUE(waitUntil([&] { return login->navigationController()->viewControllers().size() == 2; }, 3000));
    settle();
    // Back by the bar's back button (at the bar's left).
    ui::Button* back = nullptr;
    for (ui::Button* b : login->navigationController()->view()->findChildren<ui::Button*>()) {
        const QPointF at = b->mapTo(&window(), QPoint(0, 0));
        if (b->isVisible() && at.y() < 44 && at.x() < 100)
            back = b;
    }
    ASSERT_NE(back, nullptr) << "no back button";
    ASSERT_TRUE(click(back));
    ASSERT_TRUE(waitUntil([&] { return loginScreen() && login->navigationController()->viewControllers().size() == 1; }, 3000));
    settle();
    run(400);
    settle();
    const QImage at1x = input->screenPicture(handle());
    ASSERT_EQ(at1x.size(), QSize(320, 480));

    const struct {
        QSize pixels;
        double scale;
    } sizes[] = {
        {{640, 960}, 2.0},  {{400, 600}, 1.25}, {{1000, 1000}, 2.0}, {{800, 500}, 1.0},
        {{560, 900}, 1.75}, {{330, 490}, 1.0},  {{1100, 700}, 1.25},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.pixels.width() << "x" << size.pixels.height());
        ASSERT_TRUE(resizeTo(size.pixels, size.scale)) << "scale " << window().stageScale();
        // The window keeps its size in points: the screens lay out as on the handset.
        EXPECT_EQ(window().size(), QSize(320, 480));
        const QRect content = contentPixels();
        EXPECT_NEAR(content.center().x(), size.pixels.width() / 2.0, 1.5) << "centred across";
        EXPECT_NEAR(content.center().y(), size.pixels.height() / 2.0, 1.5) << "centred down";
        const QImage shown = input->screenPicture(handle());
        ASSERT_EQ(shown.size(), size.pixels);
        // Around the content only the stage's ground.
        int stray = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!content.adjusted(-1, -1, 1, 1).contains(x, y) && !pavo::test::looksAlike(shown.pixelColor(x, y), QColor(34, 34, 34)))
                    ++stray;
        EXPECT_EQ(stray, 0) << "something else is drawn beside the handset's screen";
        // The content is the window as it draws itself now at this scale, nothing older.
        QImage drawn = window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), content.size());
        EXPECT_LT(differing(shown.copy(content), drawn), 0.01);
        if (size.scale > 1) {
            // Drawn anew at its pixels, not the 1x picture magnified.
            const QImage magnified = at1x.scaled(content.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_GT(differing(shown.copy(content), magnified), 0.02);
        }
    }
    // Small again: 1x, as at the start.
    ASSERT_TRUE(resizeTo(QSize(320, 480), 1.0));
    EXPECT_LT(differing(input->screenPicture(handle()), at1x), 0.01);
}

TEST_F(WindowSize, ClicksAndKeysLandOnTheRightControlsAfterScaling)
{
    // 1.5x, with a margin on either side.
    ASSERT_TRUE(resizeTo(QSize(1000, 760), 1.5));
    ASSERT_GT(contentPixels().left(), 100);
    LoginViewController* login = loginScreen();
    ASSERT_TRUE(click(login->accountTextField()));
    settle();
    EXPECT_EQ(focus(), login->accountTextField());
    ASSERT_TRUE(click(login->pwdTextField()));
    settle();
    EXPECT_EQ(focus(), login->pwdTextField());
    // A click on the ground beside the screen presses nothing.
    ASSERT_TRUE(input->click(handle(), QPointF(20, 300) / window().stageScale()));
    settle();
    EXPECT_EQ(login->navigationController()->viewControllers().size(), 1);
    // The whole sign-in by mouse and keyboard, at 2x.
    ASSERT_TRUE(resizeTo(QSize(900, 1000), 2.0));
    logInByMouse();
    EXPECT_EQ(window().stageScale(), 2.0);
}

namespace {

// The desktop asks for twice the pixels (QT_SCALE_FACTOR=2): the client starts at 2x, and a
// window made smaller or larger takes the scale that fits it, as at 1x.
class WindowSizeOnADoubledDesktop : public WindowSize {
protected:
    void SetUp() override
    {
        QHighDpiScaling::setGlobalFactor(2);
        WindowSize::SetUp();
    }
    void TearDown() override
    {
        // At 2x again (the screen's own factor 1) before the desktop's is 1 again: the next
        // client in this process starts at 1x.
        if (input && handle())
            resizeTo(QSize(640, 960), 2.0);
        XClientTest::TearDown();
        QHighDpiScaling::setGlobalFactor(1);
    }
};

} // namespace

TEST_F(WindowSizeOnADoubledDesktop, AResizedWindowTakesTheScaleThatFitsIt)
{
    ASSERT_EQ(input->screenPicture(handle()).size(), QSize(640, 960)) << "not started at 2x";
    const struct {
        QSize pixels;
        double scale;
    } sizes[] = {{{400, 600}, 1.25}, {{900, 600}, 1.25}, {{320, 480}, 1.0}, {{640, 960}, 2.0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.pixels.width() << "x" << size.pixels.height());
        EXPECT_TRUE(resizeTo(size.pixels, size.scale)) << "scale " << window().stageScale();
        EXPECT_EQ(window().size(), QSize(320, 480));
        // The whole screen on the window, centred.
        const QRect content = contentPixels();
        EXPECT_EQ(content.size(), (QSizeF(320, 480) * size.scale).toSize());
        EXPECT_TRUE(QRect(QPoint(0, 0), size.pixels).contains(content)) << "the screen is cut";
    }
    // Still worked at the right places: the sign-in by mouse and keyboard.
    logInByMouse();
}
