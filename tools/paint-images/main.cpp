// Paints the package's images with QPainter, each at 1x and @2x, so that every picture of
// the client comes from one consistent set of shapes and colours: the shell's and every
// feature's, each set from its own <Feature>Pictures.cpp (see Picture.h), and the animations
// as GIFs.
//
//   pavo-paint-images <output folder>
//   pavo-paint-images <sheet.png>      (every picture on one sheet, to look at)
#include "Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using paint::Picture;

namespace pal = style::pictures::sheet;

// Every picture of the package, set by set; false (and why) when two sets paint one name.
bool pictures(std::vector<Picture>* out, std::vector<paint::Animation>* animations)
{
    QSet<QString> names;
    for (const paint::PictureSet* set : paint::PictureSet::all()) {
        for (Picture& pic : set->pictures()) {
            if (names.contains(pic.name)) {
                std::fprintf(stderr, "pavo-paint-images: %s is painted twice (again by %s)\n", qPrintable(pic.name),
                             qPrintable(set->name()));
                return false;
            }
            names.insert(pic.name);
            out->push_back(std::move(pic));
        }
        for (paint::Animation& a : set->animations())
            animations->push_back(std::move(a));
    }
    return true;
}

bool render(const Picture& pic, const QString& dir, int scale)
{
    const QSize px = (pic.size * scale).toSize();
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        pic.paint(p, pic.size);
    }
    const QString path = QDir(dir).filePath(pic.name + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    return img.save(path, "PNG");
}

// A sheet of every picture at @2x on a checked background, for looking at them together.
bool contactSheet(const QString& path)
{
    std::vector<Picture> pics;
    std::vector<paint::Animation> animations;
    if (!pictures(&pics, &animations))
        return false;
    const int width = 1000;
    int x = 10, y = 10, rowH = 0;
    QList<std::pair<QPoint, const Picture*>> places;
    for (const Picture& pic : pics) {
        const QSize px = (pic.size * 2).toSize() + QSize(0, 18);
        if (x + px.width() > width - 10) {
            x = 10;
            y += rowH + 10;
            rowH = 0;
        }
        places.append({QPoint(x, y), &pic});
        x += px.width() + 10;
        rowH = std::max(rowH, px.height());
    }
    QImage sheet(width, y + rowH + 10, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(pal::sheetGround);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (auto& [at, pic] : places) {
        p.fillRect(QRectF(at, pic->size * 2), style::barBackground.color());
        p.save();
        p.translate(at);
        p.scale(2, 2);
        pic->paint(p, pic->size);
        p.restore();
        p.setPen(Qt::white);
        p.setFont(paint::pictureFont(11));
        p.drawText(QPointF(at.x(), at.y() + pic->size.height() * 2 + 13), pic->name);
    }
    p.end();
    return sheet.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: pavo-paint-images FOLDER | SHEET.png\n"
                        "  paints the package's images at 1x and @2x into FOLDER (resources/images),\n"
                        "  or all of them on one contact sheet SHEET.png\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "pavo-paint-images: %s\n%s", argc < 2 ? "no output folder" : argc > 2 ? "too many arguments" : "unknown option", usage);
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (dir.endsWith(".png"))  // a contact sheet instead of the files
        return contactSheet(dir) ? 0 : 1;
    std::vector<Picture> pics;
    std::vector<paint::Animation> animations;
    if (!pictures(&pics, &animations))
        return 1;
    QDir().mkpath(dir);
    int count = 0;
    for (const Picture& pic : pics) {
        for (int scale : {1, 2}) {
            if (!render(pic, dir, scale)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(pic.name));
                return 1;
            }
            ++count;
        }
    }
    for (const paint::Animation& a : animations) {
        const QString name = a.name + QStringLiteral(".gif");
        QFile gif(QDir(dir).filePath(name));
        if (!gif.open(QIODevice::WriteOnly) || gif.write(paint::writeGif(a.frames())) <= 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        ++count;
    }
    std::printf("%d images in %s\n", count, qPrintable(dir));
    return 0;
}
