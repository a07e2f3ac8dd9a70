// Small shared views: the page indicator, the spaced label, image scaling, menu rows.
#include "app/views/AdPageControl.h"
#include "app/views/ImageScaleExtend.h"
#include "app/views/MoreRowNode.h"
#include "app/views/PavoAttributedLabel.h"
#include "support/LooksAlike.h"
#include "support/UiHarness.h"
#include "ui/Font.h"
#include "ui/ImageView.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

using pavo::test::UiHarness;
using namespace ui;

namespace {
int visibleCount(const AdPageControl& c)
{
    int n = 0;
    for (ImageView* v : c.indicatorList())
        n += v->isHidden() ? 0 : 1;
    return n;
}
} // namespace

// Indicators stand side by side, 10 wide at first, so the control's width is pages times 10 and
// the 200 it was built with is dropped. Origin and height stay as given, and each indicator is
// centred in the height: (20 - 10) / 2 = 5.
TEST(AdPageControl, SizesItselfToItsIndicators)
{
    UiHarness h;
    AdPageControl c(QRectF(100, 50, 200, 20));
    EXPECT_EQ(c.frame(), QRectF(100, 50, 0, 20));
    struct Case {
        int pages, indicators;
        double width;
    } cases[] = {{3, 3, 30}, {2, 2, 20}, {5, 5, 50}, {0, 0, 0}, {-2, 0, 0}, {1, 1, 10}};
    // One control runs through all the cases in order, so the count shrinks (3 to 2), grows (2 to
    // 5) and empties between them. A negative count acts as zero.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pages);
        c.setNumberOfPages(k.pages);
        EXPECT_EQ(c.indicatorList().size(), k.indicators);
        // The subviews are counted as well as the list: an indicator dropped from the list must
        // also leave the control, or it would still be drawn.
        EXPECT_EQ(c.subviews().size(), k.indicators);
        EXPECT_EQ(c.frame(), QRectF(100, 50, k.width, 20));
        for (int i = 0; i < c.indicatorList().size(); ++i)
            EXPECT_EQ(c.indicatorList()[i]->frame(), QRectF(i * 10, 5, 10, 10));
    }
    c.setNumberOfPages(3);
    // A new size must lay out the indicators that already exist: 3 * 16 = 48 wide, the third at 2
    // * 16 = 32, and (20 - 8) / 2 = 6 from the top.
    c.setSizeForPage(QSizeF(16, 8));
    EXPECT_EQ(c.frame(), QRectF(100, 50, 48, 20));
    EXPECT_EQ(c.indicatorList()[2]->frame(), QRectF(32, 6, 16, 8));
}

TEST(AdPageControl, MarksTheCurrentPageAndFallsBackToPageZero)
{
    UiHarness h;
    AdPageControl c(QRectF(0, 0, 0, 10));
    c.setNumberOfPages(3);
    EXPECT_EQ(c.currentPage(), 0);
    EXPECT_EQ(c.indicatorList()[0]->image().name(), QStringLiteral("dial_assistant_choos"));
    EXPECT_EQ(c.indicatorList()[1]->image().name(), QStringLiteral("dial_assistant_normal"));
    c.setCurrentPage(2);
    EXPECT_EQ(c.indicatorList()[0]->image().name(), QStringLiteral("dial_assistant_normal"));
    EXPECT_EQ(c.indicatorList()[2]->image().name(), QStringLiteral("dial_assistant_choos"));
    // A negative page is ignored and the earlier choice stands, unlike a page past the end, which
    // is stored.
    c.setCurrentPage(-1);
    EXPECT_EQ(c.currentPage(), 2);
    // Page 2 no longer exists once one page is left, so the current page returns to 0 and the
    // remaining indicator must take the current image.
    c.setNumberOfPages(1);
    EXPECT_EQ(c.currentPage(), 0);
    EXPECT_EQ(c.indicatorList()[0]->image().name(), QStringLiteral("dial_assistant_choos"));
    c.setCurrentPage(7);  // kept, marks nothing
    EXPECT_EQ(c.currentPage(), 7);
    EXPECT_EQ(c.indicatorList()[0]->image().name(), QStringLiteral("dial_assistant_normal"));
    c.setNumberOfPages(0);
    EXPECT_EQ(c.currentPage(), 0);
}

TEST(AdPageControl, ColoursShowWithoutImages)
{
    UiHarness h;
    AdPageControl c(QRectF(0, 0, 0, 10));
    // With both images null, only the background colours tell the current page from the others.
    c.setPageImage(Image());
    c.setCurrentPageImage(Image());
    c.setNumberOfPages(2);
    EXPECT_EQ(c.indicatorList()[0]->backgroundColor(), QColor(Qt::red));
    EXPECT_EQ(c.indicatorList()[1]->backgroundColor(), QColor(Qt::black));
    // The colours change after the indicators were made, so the setters have to recolour existing
    // indicators, not just those made later.
    c.setPageColor(Qt::gray);
    c.setCurrentPageColor(Qt::blue);
    EXPECT_EQ(c.indicatorList()[0]->backgroundColor(), QColor(Qt::blue));
    EXPECT_EQ(c.indicatorList()[1]->backgroundColor(), QColor(Qt::gray));
}

TEST(AdPageControl, HidesASinglePageWhenAsked)
{
    UiHarness h;
    AdPageControl c(QRectF(0, 0, 0, 10));
    c.setHidenForSinglePage(true);
    c.setNumberOfPages(1);
    EXPECT_EQ(visibleCount(c), 0);
    // The indicator hidden for a single page has to come back when a second one joins it.
    c.setNumberOfPages(2);
    EXPECT_EQ(visibleCount(c), 2);
    c.setNumberOfPages(1);
    EXPECT_EQ(visibleCount(c), 0);
    // Clearing the flag takes effect at once, without another call to setNumberOfPages.
    c.setHidenForSinglePage(false);
    EXPECT_EQ(visibleCount(c), 1);
}

// The fraction is cut towards zero, so -1.7 gives -1 and not -2. The whole number then wraps into
// -128 to 127: 130 becomes 130 - 256 = -126, and -129 becomes -129 + 256 = 127.
TEST(PavoAttributedLabel, KerningIsTheSpacingTruncatedToAWholeSigned8BitValue)
{
    struct Case {
        double spacing;
        int kerning;
    } cases[] = {{1.0, 1}, {1.6, 1}, {2.9, 2}, {0, 0}, {-1.7, -1}, {127.9, 127}, {128, -128}, {130, -126}, {256, 0},
                 {-129, 127}};
    for (const Case& c : cases)
        EXPECT_EQ(PavoAttributedLabel::kerningForSpacing(c.spacing), c.kerning) << c.spacing;
}

TEST(PavoAttributedLabel, DrawsCrLfAsOneBreakWithItsSpacings)
{
    UiHarness h;
    PavoAttributedLabel label(QRectF(0, 0, 300, 200));
    label.setFont(Font::system(14));
    label.setText("first\r\nsecond");
    EXPECT_EQ(label.drawnText(), QStringLiteral("first\nsecond"));
    QList<QRectF> lines = label.lineRects();
    ASSERT_EQ(lines.size(), 2);
    // The first line's height is the base for both expectations, which keeps them independent of
    // the font the machine provides.
    const double lineHeight = lines[0].height();
    // Between paragraphs: 5 points; the line spacing adds only inside a paragraph.
    EXPECT_DOUBLE_EQ(lines[1].top(), lineHeight + 5);
    EXPECT_DOUBLE_EQ(label.characterSpacing(), 1.0);
    EXPECT_DOUBLE_EQ(label.lineSpacing(), 1.0);

    // One paragraph too long for the 300 wide label has to wrap, so here the gap is the line
    // spacing of 2 and not the 5 between paragraphs. How many lines come out depends on the font,
    // hence only a lower bound.
    label.setText(QString(40, QChar('w')) + " " + QString(40, QChar('w')));
    label.setLineSpacing(2);
    lines = label.lineRects();
    ASSERT_GE(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[1].top(), lineHeight + 2);
}

TEST(PavoAttributedLabel, CharacterSpacingWidensTheText)
{
    UiHarness h;
    PavoAttributedLabel label(QRectF(0, 0, 300, 40));
    label.setFont(Font::system(14));
    label.setText("abcdefghij");
    label.setCharacterSpacing(0);
    const double plain = label.lineRects().value(0).width();
    label.setCharacterSpacing(2.9);
    const double spaced = label.lineRects().value(0).width();
    // The spacing of 2.9 counts as 2, so ten letters gain about 20 and not 29. The tolerance also
    // admits 18, the gain if the last letter's spacing is left out of the width.
    EXPECT_NEAR(spaced - plain, 2 * 10, 2.5);  // two points after each character
}

TEST(ImageScaleExtend, AContactsHeadIsMadeAtTheSizeItIsShown)
{
    auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, 95);
        return bytes;
    };
    // A camera's photo: 3000 x 2000 of noise, several megabytes of JPEG.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    // The fixed seed makes the same noise on each run. Noise compresses badly, which keeps both
    // encoded pictures above the sizes asserted before they are used.
    quint32 seed = 1;
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
    }
    const QByteArray jpeg = encoded(photo, "JPEG");
    ASSERT_GT(jpeg.size(), 1 << 20);
    const QByteArray head = ImageScaleExtend::headImageData(jpeg, 240);
    QImage made;
    ASSERT_TRUE(made.loadFromData(head));
    // The longer side becomes 240 and the other keeps the proportion: 2000 * 240 / 3000 = 160.
    EXPECT_EQ(made.size(), QSize(240, 160));
    EXPECT_LT(head.size(), ImageScaleExtend::kMostHeadBytes);

    // A large picture with transparency stays a PNG, at the size.
    QImage clear(800, 800, QImage::Format_ARGB32);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            clear.setPixel(x, y, qRgba((seed = seed * 1664525u + 1013904223u) & 0xFF, x & 0xFF, y & 0xFF, x % 2 ? 0 : 255));
    const QByteArray png = encoded(clear, "PNG");
    ASSERT_GT(png.size(), ImageScaleExtend::kMostHeadBytes);
    const QByteArray pngHead = ImageScaleExtend::headImageData(png, 240);
    EXPECT_TRUE(pngHead.startsWith("\x89PNG"));
    EXPECT_TRUE(made.loadFromData(pngHead) && made.size() == QSize(240, 240));

    // A head-sized picture is kept as it is; a large one nothing can read gives nothing.
    const QByteArray small = encoded(photo.scaled(100, 60), "JPEG");
    EXPECT_EQ(ImageScaleExtend::headImageData(small, 240), small);
    // Two megabytes that do not decode must give an empty result, not be handed back unchanged as
    // the small picture is.
    EXPECT_TRUE(ImageScaleExtend::headImageData(QByteArray(2 << 20, 'x'), 240).isEmpty());
}

TEST(ImageScaleExtend, CoversOrFitsTheTargetCentredOnWholePixels)
{
    // The larger pictures take the larger ratio and cover the target: 100 x 50 into 40 x 40 has
    // ratios 0.4 and 0.8, so it is drawn 80 x 40 from x = (40 - 80) / 2 = -20. The smaller 10 x 20
    // takes the smaller of 4 and 2, so it fits inside.
    struct Case {
        QSizeF image, target;
        double scale;
        QRectF rect;
    } cases[] = {
        {{100, 50}, {40, 40}, 0.8, {-20, 0, 80, 40}},
        {{10, 20}, {40, 40}, 2.0, {10, 0, 20, 40}},
        {{40, 40}, {40, 40}, 1.0, {0, 0, 40, 40}},
        {{30, 100}, {20, 20}, 2.0 / 3, {0, -23, 20, 200.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_NEAR(ImageScaleExtend::scaleFor(c.image, c.target), c.scale, 1e-9);
        const QRectF r = ImageScaleExtend::drawRect(c.image, c.target);
        EXPECT_NEAR(r.x(), c.rect.x(), 1e-9);
        // Only the origin is made whole: in the last case (20 - 66.67) / 2 = -23.33 becomes -23,
        // where rounding down would give -24. The height keeps its fraction.
        EXPECT_NEAR(r.y(), c.rect.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.rect.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.rect.height(), 1e-9);
    }
}

TEST(ImageScaleExtend, TheNewImageHasExactlyTheSizeAndTheMiddleOfTheSource)
{
    // Left third red, middle green, right third blue: a 40 x 40 cover keeps the middle.
    QImage src(120, 40, QImage::Format_ARGB32);
    QPainter p(&src);
    p.fillRect(0, 0, 40, 40, Qt::red);
    p.fillRect(40, 0, 40, 40, Qt::green);
    p.fillRect(80, 0, 40, 40, Qt::blue);
    p.end();
    // The ratios are 1/3 and 1, so the source is drawn at full scale from x = -40, and its columns
    // 40 to 79 fill the result.
    const QImage out = ImageScaleExtend::scaleToSize(src, QSize(40, 40));
    ASSERT_EQ(out.size(), QSize(40, 40));
    EXPECT_TRUE(pavo::test::looksAlike(out.pixelColor(20, 20), Qt::green));
    // A pixel near the corner tells a crop from a squeeze: with all 120 columns pressed into 40,
    // it would be red.
    EXPECT_TRUE(pavo::test::looksAlike(out.pixelColor(2, 2), Qt::green));
    EXPECT_TRUE(ImageScaleExtend::scaleToSize(QImage(), QSize(4, 4)).isNull());
    EXPECT_TRUE(ImageScaleExtend::scaleToSize(src, QSize(0, 4)).isNull());
}

TEST(MenuRows, NewRowsAndSectionsStartEmptyAndTextsAreCopies)
{
    MoreRowNode row;
    EXPECT_EQ(row.tag(), -1);
    // isNull() is stricter than isEmpty(): a text that was never set is null, while one set to ""
    // is only empty.
    EXPECT_TRUE(row.imageName().isNull());
    EXPECT_TRUE(row.mainTitle().isNull());
    EXPECT_TRUE(row.subTitle().isNull());
    QString source = "Settings";
    row.setMainTitle(source);
    source.append(" changed");
    EXPECT_EQ(row.mainTitle(), QStringLiteral("Settings"));

    MoreSectionNode section;
    EXPECT_TRUE(section.title().isNull());
    EXPECT_TRUE(section.child().isEmpty());
    // child() has to give access to the section's own list. If it returned a copy, the appended
    // row would be lost and the next call would find none.
    section.child().append(std::make_shared<MoreRowNode>());
    EXPECT_EQ(section.child().size(), 1);
}
