// The check-in's animation: the packaged GIF decodes, plays its frames at their delays on
// virtual time and loops; nothing plays for empty or broken data, and stopping stops.
#include "platform/Resources.h"
#include "screens/promotions/checkin/GifMovieView.h"
#include "support/LooksAlike.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

using pavo::test::UiHarness;

TEST(GifMovieView, ThePackagedCelebrationPlaysItsFramesAndLoops)
{
    UiHarness h;
    const QByteArray gif = Resources::data("checkin_top", "gif");
    ASSERT_FALSE(gif.isEmpty()) << "the package has checkin_top.gif";
    auto* view = new GifMovieView(&h.window());
    view->setFrame(0, 0, 320, 143);
    ASSERT_TRUE(view->loadData(gif));
    EXPECT_TRUE(view->isPlaying());
    EXPECT_EQ(view->frameCount(), 16);
    EXPECT_EQ(view->currentImage().size(), QSize(320, 143));
    // Transparent where nothing celebrates, gold where a star or coin is.
    const QImage first = view->currentImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(pavo::test::looksAlike(first.pixelColor(5, 70), Qt::transparent));
    int gold = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            gold += qAlpha(first.pixel(x, y)) == 255 && qRed(first.pixel(x, y)) > 200 && qGreen(first.pixel(x, y)) > 150 &&
                    qBlue(first.pixel(x, y)) < 170;
    EXPECT_GT(gold, 200);

    QList<int> seen;
    for (int i = 0; i < 20; ++i) {
        seen << view->currentFrameNumber();
        h.advance(80);
    }
    EXPECT_EQ(seen.mid(0, 4), (QList<int>{0, 1, 2, 3})) << "a frame every 80 ms";
    EXPECT_EQ(seen.value(16), 0) << "and round again";
    EXPECT_FALSE(view->currentImage().isNull());

    view->stopLoading();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(h.scheduler().pendingTimers(), 0);
    EXPECT_FALSE(view->loadData(QByteArray()));
    EXPECT_FALSE(view->loadData(QByteArray("GIF89a but nothing more")));
    EXPECT_FALSE(view->isPlaying());
}
