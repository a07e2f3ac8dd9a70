#pragma once

// Pictures for the tests of views that show pictures, and a probe of what a window shows.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRectF>

#include <functional>

namespace pavo::test {

// A PNG of one colour.
inline QByteArray pngOf(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The share of the pixels of a rectangle that pass a test.
inline double shareWhere(const QImage& image, const QRectF& rect, const std::function<bool(QColor)>& test)
{
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return r.isEmpty() ? 0 : double(n) / (r.width() * r.height());
}

} // namespace pavo::test
