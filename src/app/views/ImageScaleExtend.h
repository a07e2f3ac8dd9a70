#pragma once

#include "ui/Image.h"

#include <QImage>
#include <QRect>
#include <QSize>

// Scaling an image into a box of exactly a given size: an image smaller than the box in
// both directions is enlarged to fit inside it; any other is scaled to cover the box and
// the excess is cut off. The picture is centred, its offset truncated to whole pixels.
namespace ImageScaleExtend {

// The scale for an image of `image` pixels drawn into `target`.
double scaleFor(const QSizeF& image, const QSizeF& target);
// Where the scaled image is drawn in the target (may start left of or above it).
QRectF drawRect(const QSizeF& image, const QSizeF& target);

// A new image of exactly `size` pixels at scale 1; a null image for an empty size or image.
QImage scaleToSize(const QImage& image, const QSize& size);
ui::Image scaleToSize(const ui::Image& image, const QSize& size);

// A contact's head image made from a photo: within `side` x `side` pixels, as JPEG (PNG
// when it has transparency). A picture of a head's size already (at most
// kMostHeadBytes) stays as it is; one that cannot be read gives nothing.
inline constexpr qsizetype kMostHeadBytes = 64 * 1024;
QByteArray headImageData(const QByteArray& photo, int side);

} // namespace ImageScaleExtend
