/*
 * Fits pictures into a box and shrinks large photos to head images. Both scaleToSize versions
 * share one path, in which scaleFor picks the factor and drawRect centres the result;
 * headImageData works separately on encoded bytes.
 */
#include "app/views/ImageScaleExtend.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ImageScaleExtend {

double scaleFor(const QSizeF& image, const QSizeF& target)
{
    if (image.width() <= 0 || image.height() <= 0)
        return 1.0;
    const double sx = target.width() / image.width();
    const double sy = target.height() / image.height();
    // For a 100 x 100 target, a 50 x 40 image gets min(2, 2.5) = 2 and fits inside, while a 200 x
    // 50 one gets max(0.5, 2) = 2 and is cut at the sides.
    return sx > 1 && sy > 1 ? std::min(sx, sy) : std::max(sx, sy);
}

QRectF drawRect(const QSizeF& image, const QSizeF& target)
{
    const double s = scaleFor(image, target);
    const double w = image.width() * s, h = image.height() * s;
    // Truncation goes towards zero: an offset of -50.5 becomes -50, not -51.
    return {std::trunc((target.width() - w) / 2), std::trunc((target.height() - h) / 2), w, h};
}

QImage scaleToSize(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage src = image;
    src.setDevicePixelRatio(1);  // pixels, whatever the source's scale
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and an enlarged picture may leave margins uncovered.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(drawRect(QSizeF(src.size()), QSizeF(size)), src);
    return out;
}

ui::Image scaleToSize(const ui::Image& image, const QSize& size)
{
    const QImage scaled = scaleToSize(image.pixmap().toImage(), size);
    return scaled.isNull() ? ui::Image() : ui::Image(QPixmap::fromImage(scaled));
}

QByteArray headImageData(const QByteArray& photo, int side)
{
    // Judged by bytes alone, so a small file is returned even if its sides exceed `side`.
    if (photo.size() <= kMostHeadBytes)
        return photo;
    QBuffer in;
    in.setData(photo);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));  // decoded small
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches a picture whose size the reader could not tell before decoding.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG cannot store transparency.
    if (image.hasAlphaChannel())
        image.save(&buffer, "PNG");
    else
        image.save(&buffer, "JPEG", 90);
    return out;
}

} // namespace ImageScaleExtend
