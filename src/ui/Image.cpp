/*
 * Finds packaged pictures by name and draws them plain, stretched by caps, or placed by a content
 * mode. named() reads only a file's header and caches the result; pixmap() decodes the picture at
 * first use into a Packaged record shared by all copies. When the last image outside the cache
 * lets go, a posted pass drops the pixels but keeps the record, so the picture can be read again
 * later. Sizes and caps are in points, while source rectangles for drawing are in pixels.
 */
#include "ui/Image.h"

#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUiImage, "pavo.ui.image")

namespace ui {

// A packaged file and what its header says; read once, when first needed.
struct Image::Packaged {
    QString path;
    double scale = 1;
    QSize pixels;
    // Whether decoding was tried, not whether it worked: a broken file is warned about once
    // instead of at each draw.
    bool read = false;
    QPixmap pixmap;
};

namespace {
// Images are keyed by base name, and names that were not found are kept too, as empty images.
struct Cache {
    QHash<QString, Image> images;
    QSet<QString> warned;
};
Cache& cache()
{
    static Cache c;
    return c;
}

QString baseName(QString name)
{
    // The package's pictures are PNGs: a photograph named "x.jpg" is found as "x" too.
    if (name.endsWith(".png", Qt::CaseInsensitive) || name.endsWith(".jpg", Qt::CaseInsensitive))
        name.chop(4);
    if (name.endsWith("@2x"))
        name.chop(3);
    return name;
}
} // namespace

Image::Image(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}

Image::~Image()
{
    letGo();
}

Image& Image::operator=(const Image& o)
{
    if (this != &o) {
        // Must come before packaged_ is replaced, as it counts this image among the owners.
        letGo();
        pixmap_ = o.pixmap_;
        packaged_ = o.packaged_;
        name_ = o.name_;
        caps_ = o.caps_;
        stretch_ = o.stretch_;
    }
    return *this;
}

Image& Image::operator=(Image&& o) noexcept
{
    if (this != &o) {
        letGo();
        pixmap_ = std::move(o.pixmap_);
        // Leaves the source without a record, so its destructor has nothing to let go.
        packaged_ = std::move(o.packaged_);
        name_ = std::move(o.name_);
        caps_ = o.caps_;
        stretch_ = o.stretch_;
    }
    return *this;
}

void Image::letGo()
{
    // This was the last image of a picture read into memory besides the cache's own: the
    // pixels go once the turn that let it go is over (a screen that replaces another with
    // the same pictures takes them before).
    if (!packaged_ || packaged_.use_count() != 2 || packaged_->pixmap.isNull())
        return;
    // One pass serves however many images go in the same turn. The flag is cleared before the
    // pass, so later releases can post again.
    static bool posted = false;
    if (posted || !QCoreApplication::instance())
        return;
    posted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        posted = false;
        releaseUnused();
    });
}

// A count of 1 means that only the cache entry holds the record. Both pixmaps are cleared because
// they share the same pixels, and read goes back to false so that pixmap() decodes again.
void Image::releaseUnused()
{
    for (Image& image : cache().images) {
        if (image.packaged_ && image.packaged_.use_count() == 1 && !image.packaged_->pixmap.isNull()) {
            image.pixmap_ = QPixmap();
            image.packaged_->pixmap = QPixmap();
            image.packaged_->read = false;
        }
    }
}

// Fills pixmap_ on first use although the method is const. Copies of one packaged image share a
// single decode through the record; after a failed read the result is a null pixmap.
const QPixmap& Image::pixmap() const
{
    if (pixmap_.isNull() && packaged_) {
        Packaged& p = *packaged_;
        if (!p.read) {
            p.read = true;
            QImageReader reader(p.path);
            QImage image = reader.read();
            if (image.isNull()) {
                qCWarning(lcUiImage).noquote() << "packaged image" << p.path << "cannot be read:" << reader.errorString();
            } else {
                // Taken over without a copy (and kept out of Qt's pixmap cache: this one is ours).
                p.pixmap = QPixmap::fromImage(std::move(image));
                p.pixmap.setDevicePixelRatio(p.scale);
            }
        }
        pixmap_ = p.pixmap;
    }
    return pixmap_;
}

// Asks without starting a read, unlike pixmap().
bool Image::isLoaded() const
{
    return !pixmap_.isNull() || (packaged_ && !packaged_->pixmap.isNull());
}

double Image::scale() const
{
    if (packaged_)
        return packaged_->scale;
    return pixmap_.isNull() ? 1.0 : pixmap_.devicePixelRatio();
}

// Packaged images are equal if they share a record, so comparing them never decodes. Others are
// compared by cache key: copies match, but two separate filled() calls do not, even with the same
// colour and size.
bool Image::operator==(const Image& o) const
{
    if (caps_ != o.caps_)
        return false;
    if (packaged_ || o.packaged_)
        return packaged_ == o.packaged_;
    return pixmap_.cacheKey() == o.pixmap_.cacheKey();
}

Image Image::named(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString base = baseName(name);
    Cache& c = cache();
    auto it = c.images.constFind(base);
    if (it != c.images.constEnd())
        return *it;

    Image img;
    // A name with ".." or a leading slash is not looked up and ends as an empty image.
    if (!base.contains("..") && !base.startsWith('/')) {
        const QDir dir(Resources::rootPath() + "/images");
        // The double-size file is preferred. The plain one is tried if that is missing or its
        // header gives no usable size.
        for (const auto& [suffix, scale] : {std::pair{QStringLiteral("@2x.png"), 2.0}, std::pair{QStringLiteral(".png"), 1.0}}) {
            const QString path = dir.filePath(base + suffix);
            if (!QFileInfo::exists(path))
                continue;
            // Only the header now: the picture itself is read when it is first drawn.
            const QSize pixels = QImageReader(path).size();
            if (!pixels.isValid() || pixels.isEmpty())
                continue;
            img.packaged_ = std::make_shared<Packaged>();
            img.packaged_->path = path;
            img.packaged_->scale = scale;
            img.packaged_->pixels = pixels;
            img.name_ = base;
            break;
        }
    }
    if (img.isNull() && !c.warned.contains(base)) {
        c.warned.insert(base);
        qCWarning(lcUiImage) << "no packaged image" << name;
    }
    // Stored even when nothing was found, so the disk is not searched again for that name until
    // clearCache().
    c.images.insert(base, img);
    return img;
}

Image Image::filled(const QColor& colour, QSizeF size)
{
    // Rounds to whole pixels, at least 1 each way: 10.6 becomes 11 and 0 becomes 1.
    QPixmap pm(QSize(std::max(1, int(size.width() + 0.5)), std::max(1, int(size.height() + 0.5))));
    pm.fill(colour);
    return Image(pm);
}

void Image::clearCache()
{
    // Images still held elsewhere keep their records alive; named() makes new ones, which do not
    // compare equal to those.
    cache().images.clear();
    cache().warned.clear();
}

QSizeF Image::size() const
{
    // Known from the header alone: 64 pixels at scale 2 are 32 points.
    if (packaged_)
        return QSizeF(packaged_->pixels) / packaged_->scale;
    if (pixmap_.isNull())
        return {0, 0};
    return pixmap_.deviceIndependentSize();
}

Image Image::stretchable(int leftCapWidth, int topCapHeight) const
{
    Image img = *this;
    const QSizeF s = size();
    // The handset's rule: the right cap is what is left after the left cap and one point.
    img.caps_.left = leftCapWidth;
    img.caps_.top = topCapHeight;
    // A 30-point-wide image with a left cap of 14 gets a right cap of 15, leaving one point to
    // stretch. A cap of 0 leaves that whole axis stretching.
    img.caps_.right = leftCapWidth > 0 ? std::max(0.0, s.width() - leftCapWidth - 1) : 0;
    img.caps_.bottom = topCapHeight > 0 ? std::max(0.0, s.height() - topCapHeight - 1) : 0;
    img.stretch_ = true;
    return img;
}

Image Image::resizable(const EdgeInsets& capInsets) const
{
    Image img = *this;
    img.caps_ = capInsets;
    img.stretch_ = true;
    return img;
}

void Image::draw(QPainter& p, const QRectF& target) const
{
    // The call to pixmap() also loads the picture, which the code below needs since it uses
    // pixmap_ directly.
    if (isNull() || target.isEmpty() || pixmap().isNull())
        return;
    if (!stretch_ || caps_ == EdgeInsets{}) {
        p.drawPixmap(target, pixmap_, QRectF(QPointF(0, 0), QSizeF(pixmap_.size())));
        return;
    }
    const double sc = scale();
    const QSizeF s = size();
    const double l = caps_.left, t = caps_.top, r = caps_.right, b = caps_.bottom;
    // Edges of the nine pieces, in points: xs and ys in the picture, xd and yd in the target. Caps
    // of 14 and 15 on a target 100 wide give edges at 0, 14, 85 and 100, so the corners keep their
    // size and the middle takes 71.
    const double xs[4] = {0, l, s.width() - r, s.width()};
    const double ys[4] = {0, t, s.height() - b, s.height()};
    const double xd[4] = {target.left(), target.left() + l, target.right() - r, target.right()};
    const double yd[4] = {target.top(), target.top() + t, target.bottom() - b, target.bottom()};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRectF src(xs[j] * sc, ys[i] * sc, (xs[j + 1] - xs[j]) * sc, (ys[i + 1] - ys[i]) * sc);
            const QRectF dst(xd[j], yd[i], xd[j + 1] - xd[j], yd[i + 1] - yd[i]);
            // A missing cap, or a target smaller than its caps, makes pieces with no or negative
            // extent; these are skipped.
            if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                p.drawPixmap(dst, pixmap_, src);
        }
    }
}

void Image::draw(QPainter& p, const QRectF& bounds, ContentMode mode) const
{
    if (isNull())
        return;
    const QSizeF s = size();
    QRectF r;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        draw(p, bounds);
        return;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const double kx = bounds.width() / s.width(), ky = bounds.height() / s.height();
        // For a 100 by 50 image in 200 by 200 the factors are 2 and 4. Fit takes 2 and draws 200
        // by 100; Fill takes 4 and draws 400 by 200, with the overhang clipped.
        const double k = mode == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
        const QSizeF d(s.width() * k, s.height() * k);
        r = QRectF(bounds.center() - QPointF(d.width() / 2, d.height() / 2), d);
        // Saved and restored so that the clip does not stay on the caller's painter.
        p.save();
        p.setClipRect(bounds, Qt::IntersectClip);
        draw(p, r);
        p.restore();
        return;
    }
    // This and the modes below keep the natural size and do not clip, so a picture larger than the
    // bounds is drawn past them.
    case ContentMode::Center: r = QRectF(bounds.center() - QPointF(s.width() / 2, s.height() / 2), s); break;
    case ContentMode::Top: r = QRectF(bounds.center().x() - s.width() / 2, bounds.top(), s.width(), s.height()); break;
    case ContentMode::Bottom: r = QRectF(bounds.center().x() - s.width() / 2, bounds.bottom() - s.height(), s.width(), s.height()); break;
    case ContentMode::Left: r = QRectF(bounds.left(), bounds.center().y() - s.height() / 2, s.width(), s.height()); break;
    case ContentMode::Right: r = QRectF(bounds.right() - s.width(), bounds.center().y() - s.height() / 2, s.width(), s.height()); break;
    case ContentMode::TopLeft: r = QRectF(bounds.topLeft(), s); break;
    case ContentMode::TopRight: r = QRectF(bounds.right() - s.width(), bounds.top(), s.width(), s.height()); break;
    case ContentMode::BottomLeft: r = QRectF(bounds.left(), bounds.bottom() - s.height(), s.width(), s.height()); break;
    case ContentMode::BottomRight: r = QRectF(bounds.right() - s.width(), bounds.bottom() - s.height(), s.width(), s.height()); break;
    }
    draw(p, r);
}

} // namespace ui
