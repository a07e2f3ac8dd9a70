// The gallery tool writes its sample screens, Chinese rows drawn as glyphs; bad arguments are refused.
#include "support/LooksAlike.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using pavo::test::UiHarness;

namespace {
struct GalleryRun {
    int code;
    QString out, err;
};
GalleryRun gallery(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(UI_GALLERY_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}
// How much a picture region is ink (darker than light grey).
double ink(const QImage& img, const QRect& r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    return double(dark) / (r.width() * r.height());
}
} // namespace

TEST(Gallery, WritesEverySampleScreen)
{
    QTemporaryDir dir;
    const GalleryRun r = gallery({"--out", dir.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char* name : {"navigation", "table", "textfield", "buttons", "alert", "hud"}) {
        QImage img(dir.filePath(QString(name) + ".png"));
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_EQ(img.size(), QSize(320, 480)) << name;
        // Not blank: more than one colour in quantity.
        EXPECT_GT(ink(img, img.rect()), 0.002) << name;
    }
    // The table: 44-point title bar, 23-point headers, 50-point rows; "安娜" is row 2 of A,
    // "白雪" row 1 of B. Two different Chinese names give two different pictures with ink
    // (boxes would be the same).
    const QImage table(dir.filePath("table.png"));
    const QRect anna(10, 44 + 23 + 50 + 12, 60, 26), baixue(10, 44 + 23 + 100 + 23 + 12, 60, 26);
    EXPECT_GT(ink(table, anna), 0.05);
    EXPECT_GT(ink(table, baixue), 0.05);
    EXPECT_FALSE(pavo::test::looksTheSame(table.copy(anna), table.copy(baixue)));
}

TEST(Gallery, RefusesBadArgumentsClearly)
{
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: ui-gallery"},
        {{"--bogus"}, 64, "ui-gallery: unknown argument '--bogus'"},
        {{"--out"}, 64, "ui-gallery: --out needs a folder"},
        {{}, 64, "ui-gallery: nothing to do"},
        {{"--out", "/tmp/x", "--window"}, 64, "ui-gallery: give either --out DIR or --window, not both"},
    };
    for (const Case& c : cases) {
        const GalleryRun r = gallery(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.message)) << (r.out + r.err).toStdString();
    }
}
