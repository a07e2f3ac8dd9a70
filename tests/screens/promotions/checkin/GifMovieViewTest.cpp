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

// Each frame shows for the delay the file gives it, however long a frame took to decode:
// a one-pixel GIF of two frames, 40 ms and 120 ms.
TEST(GifMovieView, EachFrameShowsForItsOwnDelay)
{
    UiHarness h;
    const auto frame = [](char delayCs, char colour) {
        return QByteArray("\x21\xf9\x04\x00", 4) + delayCs + QByteArray("\x00\x00\x00", 3) +
               QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02", 12) +
               char(colour == 0 ? 0x44 : 0x4c) + QByteArray("\x01\x00", 2);
    };
    const QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) +
                           QByteArray("\xff\x00\x00\x00\x00\xff", 6) + frame(4, 0) + frame(12, 1) + ';';
    auto* view = new GifMovieView(&h.window());
    view->setFrame(0, 0, 10, 10);
    ASSERT_TRUE(view->loadData(gif));
    ASSERT_EQ(view->frameCount(), 2);
    const struct {
        int advanceMs, frame;
    } steps[] = {{32, 0}, {16, 1}, {96, 1}, {16, 0}, {32, 0}, {16, 1}};
    for (const auto& s : steps) {
        h.advance(s.advanceMs);
        EXPECT_EQ(view->currentFrameNumber(), s.frame) << "after " << s.advanceMs << " ms more";
    }
    EXPECT_TRUE(pavo::test::looksAlike(view->currentImage().pixelColor(0, 0), Qt::blue)) << "the second frame's own picture";
}
