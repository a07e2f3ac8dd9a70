// The picture generator paints every committed picture of the package as it stands, as a
// person sees it: a drawing changed without the images painted again, or a feature's picture
// file the generator no longer finds, fails here. Another processor's rounding of the
// antialiasing (a level here and there) does not.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "support/LooksAlike.h"
#include "tool_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>

#include <filesystem>

using pavo::test::looksTheSame;

namespace {

QDir committedImages() { return QDir(QString::fromLatin1(kSourceDir) + QStringLiteral("/resources/images")); }

struct Frame {
    QImage image;
    int delayMs = 0;
};

// Every frame of an animation, each with how long it shows.
QList<Frame> framesOf(const QString& path)
{
    QImageReader reader(path);
    QList<Frame> frames;
    for (QImage image; reader.read(&image);) {
        frames.append({image, reader.nextImageDelay()});
        if (!reader.jumpToNextImage() && reader.imageCount() <= frames.size())
            break;
    }
    return frames;
}

::testing::AssertionResult animationsLookTheSame(const QString& painted, const QString& committed)
{
    const QList<Frame> mine = framesOf(painted), theirs = framesOf(committed);
    if (mine.isEmpty() || mine.size() != theirs.size())
        return ::testing::AssertionFailure() << mine.size() << " frames against " << theirs.size();
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].delayMs != theirs[i].delayMs)
            return ::testing::AssertionFailure()
                   << "frame " << i << " shows " << mine[i].delayMs << " ms against " << theirs[i].delayMs;
        if (const auto same = looksTheSame(mine[i].image, theirs[i].image); !same)
            return ::testing::AssertionFailure() << "frame " << i << ": " << same.message();
    }
    return ::testing::AssertionSuccess();
}

// A committed picture as it shows on white.
QImage committedPictureOnWhite(const char* name)
{
    QImage picture(committedImages().filePath(QString::fromLatin1(name)));
    picture.setDevicePixelRatio(1);  // pixel for pixel, whatever its name's scale
    QImage shown(picture.size(), QImage::Format_ARGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, picture);
    return shown;
}

// `image` with the green of `count` pixels spread evenly over it `levels` off.
QImage nudged(QImage image, qint64 count, int levels)
{
    const qint64 pixels = qint64(image.width()) * image.height();
    const qint64 step = std::max<qint64>(1, pixels / count);
    for (qint64 i = 0; i < count && i * step < pixels; ++i) {
        const int x = int(i * step % image.width()), y = int(i * step / image.width());
        const QRgb p = image.pixel(x, y);
        const int green = qGreen(p) + levels <= 255 ? qGreen(p) + levels : qGreen(p) - levels;
        image.setPixel(x, y, qRgba(qRed(p), green, qBlue(p), qAlpha(p)));
    }
    return image;
}

// Where another processor's rounding shows in a picture: its edges (where a pixel differs
// from the one before it, as antialiasing leaves them), else whatever of it shows at all.
QList<QPoint> roundingPlaces(const QImage& premultiplied)
{
    QList<QPoint> edges, visible;
    for (int y = 0; y < premultiplied.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            if (qAlpha(row[x]) < 3)
                continue;
            if (x > 0 && row[x] != row[x - 1])
                edges.append(QPoint(x, y));
            else if (edges.size() < 12)
                visible.append(QPoint(x, y));
        }
    }
    return edges.size() >= 12 ? edges : edges + visible;
}

// `premultiplied` as another processor paints it: `count` of its `places`, each a level or
// two off in one channel as composited, the way the raster engine's rounding differs.
QImage roundedElsewhere(QImage image, const QList<QPoint>& places, int count)
{
    if (places.isEmpty()) {
        // Nothing shows: the rounding can only leave a trace of alpha.
        for (int i = 0; i < count && i < image.width(); ++i)
            image.setPixel(i, image.height() / 2, qRgba(0, 0, 0, 1 + i % 2));
        return image;
    }
    for (int i = 0; i < count && i < places.size(); ++i) {
        const QPoint at = places[qsizetype(i) * places.size() / count];
        const QRgb p = image.pixel(at);
        const int levels = 1 + i % 2;
        int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        int& channel = c[i % 3];
        channel = channel + levels <= qAlpha(p) ? channel + levels : channel - levels;  // stays premultiplied
        image.setPixel(at, qRgba(c[0], c[1], c[2], qAlpha(p)));
    }
    return image;
}

// `picture` written to a PNG file and read back, as the generator's pictures reach the test.
QImage throughAFile(const QImage& picture, const QString& path)
{
    if (!picture.save(path, "PNG", 100))  // unpacked: quicker, the same pixels
        return {};
    return QImage(path);
}

} // namespace

TEST(PaintedPictures, TheGeneratorPaintsEveryCommittedPictureAsItIs)
{
    const auto program = kBuiltPrograms.find("pavo-paint-images");
    ASSERT_NE(program, kBuiltPrograms.end());
    const std::string dir = localplatform::make_run_dir("pavo-painted");
    ASSERT_FALSE(dir.empty());
    localplatform::PeerProcess paint;
    ASSERT_TRUE(paint.start({program->second, dir + "/images"}, dir + "/paint.log", dir));
    ASSERT_EQ(paint.wait_exit(50000), 0) << paint.log();

    const QDir painted(QString::fromStdString(dir + "/images"));
    const QDir committed = committedImages();
    const QStringList files = painted.entryList({QStringLiteral("*.png"), QStringLiteral("*.gif")}, QDir::Files);
    ASSERT_GT(files.size(), 100) << paint.log();
    int animations = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(committed.exists(file)) << "painted, not committed";
        if (file.endsWith(QLatin1String(".gif"))) {
            ++animations;
            EXPECT_TRUE(animationsLookTheSame(painted.filePath(file), committed.filePath(file)));
            continue;
        }
        const QImage mine(painted.filePath(file)), theirs(committed.filePath(file));
        ASSERT_FALSE(mine.isNull() || theirs.isNull());
        EXPECT_TRUE(looksTheSame(mine, theirs));
    }
    EXPECT_GT(animations, 0);
    std::filesystem::remove_all(dir);
}

// The comparison lets through what another processor's rounding gives, and nothing a person
// would see: the committed pictures themselves, each changed as a drawing changes.
TEST(PaintedPictures, AChangedDrawingStillFails)
{
    const QImage logo = committedPictureOnWhite("about_logo@2x.png");
    ASSERT_FALSE(logo.isNull());
    const int w = logo.width(), h = logo.height();
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);

    EXPECT_TRUE(looksTheSame(nudged(logo, 6, 1), logo)) << "a level off in six pixels";
    EXPECT_TRUE(looksTheSame(nudged(logo, 12, 2), logo)) << "two levels off in a dozen";

    struct Change {
        const char* what;
        QImage picture;
    };
    QList<Change> changes;
    {
        QImage line = logo;
        QPainter p(&line);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawLine(QPointF(w * 0.2, h * 0.5), QPointF(w * 0.8, h * 0.5));
        changes.append({"a line drawn across", line});
    }
    {
        // Every row from the middle down one pixel lower: a line of the drawing moved.
        QImage moved = logo;
        for (int y = h - 1; y > h / 2; --y)
            std::copy_n(logo.constScanLine(y - 1), logo.bytesPerLine(), moved.scanLine(y));
        changes.append({"the lower half moved a pixel", moved});
    }
    {
        QImage recoloured = logo;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = logo.pixel(x, y);
                recoloured.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c) < 128 ? qBlue(c) + 12 : qBlue(c) - 12, qAlpha(c)));
            }
        changes.append({"the blue twelve levels off", recoloured});
    }
    changes.append({"a level off everywhere", nudged(logo, qint64(w) * h, 1)});
    changes.append({"a level off in a tenth", nudged(logo, qint64(w) * h / 10, 1)});
    changes.append({"three levels off in one pixel", nudged(logo, 1, 3)});

    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(looksTheSame(c.picture, logo));
    }

    // A time painted on the picture, once without its colon: the digits stay where they were.
    const auto withTime = [&](bool colon) {
        QImage picture = logo;
        QPainter p(&picture);
        QFont font;
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(4, 20), QStringLiteral("12"));
        if (colon)
            p.drawText(QPointF(22, 20), QStringLiteral(":"));
        p.drawText(QPointF(28, 20), QStringLiteral("30"));
        return picture;
    };
    const QImage time = withTime(true);
    EXPECT_FALSE(looksTheSame(time, logo)) << "the time itself";
    EXPECT_FALSE(looksTheSame(withTime(false), time)) << "a glyph missing";
}

// Every committed picture, changed as another processor's rounding changes it (a handful of
// its edge pixels a level or two off; a dozen of them through a PNG file, as the generator
// writes it), still looks the same; with one line drawn across it, none does.
TEST(PaintedPictures, EveryCommittedPictureTakesAnotherRoundingButNotADrawnLine)
{
    const std::string dir = localplatform::make_run_dir("pavo-rounded");
    ASSERT_FALSE(dir.empty());
    const QString file = QString::fromStdString(dir + "/picture.png");
    const QDir committed = committedImages();
    const QStringList files = committed.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_GT(files.size(), 100);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QImage theirs(committed.filePath(name));
        ASSERT_FALSE(theirs.isNull());
        const QImage premultiplied = theirs.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QList<QPoint> places = roundingPlaces(premultiplied);
        for (const int pixels : {1, 6}) {
            EXPECT_TRUE(looksTheSame(roundedElsewhere(premultiplied, places, pixels), theirs))
                << pixels << " pixels a level or two off";
        }
        const QImage mine = throughAFile(roundedElsewhere(premultiplied, places, 12), file);
        ASSERT_FALSE(mine.isNull());
        EXPECT_TRUE(looksTheSame(mine, theirs)) << "12 pixels a level or two off, through a file";

        // A one-pixel line across the middle, in black or white, whichever the middle is not.
        QImage lined = premultiplied;
        const QRgb middle = lined.pixel(lined.width() / 2, lined.height() / 2);
        const bool dark = qAlpha(middle) > 127 && qGray(qUnpremultiply(middle)) < 128;
        {
            QPainter p(&lined);
            p.setPen(QPen(dark ? Qt::white : Qt::black, 1));
            p.drawLine(0, lined.height() / 2, lined.width() - 1, lined.height() / 2);
        }
        EXPECT_FALSE(looksTheSame(lined, theirs)) << "a line drawn across";
    }
    std::filesystem::remove_all(dir);
}
