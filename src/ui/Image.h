#pragma once

#include "ui/Types.h"

#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace ui {

// An image of the package by name, as the screens name them: "backNormal.png", "backNormal"
// or "backNormal@2x.png" all find resources/images/backNormal@2x.png (preferred) or
// backNormal.png; "photo.jpg" finds photo@2x.png or photo.png. Sizes are in points: a "@2x" file of 88 x 60 pixels is 44 x 30 points.
// A stretchable image keeps its caps and stretches the one pixel row/column after them.
// A packaged image is read from its file when it is first drawn (or its pixmap asked for),
// once for all its copies: the pictures of views not drawn yet (a first-run page not reached,
// a hidden view) cost no memory until shown. Once no image refers to a packaged picture any
// more (its screens are gone), its pixels are let go soon after; it is read again if drawn again.
class Image {
public:
    Image() = default;
    explicit Image(QPixmap pixmap);
    ~Image();
    Image(const Image&) = default;
    Image(Image&&) = default;
    // Assigned over, an image lets go of its picture as a destroyed one does.
    Image& operator=(const Image& o);
    Image& operator=(Image&& o) noexcept;

    // The packaged image; a null image (and one warning) when there is none.
    static Image named(const QString& name);
    // A one-colour image of the given size in points.
    static Image filled(const QColor& colour, QSizeF size = QSizeF(1, 1));
    // Forgets the cached images (tests that switch packages).
    static void clearCache();
    // Lets go of the pixels of the packaged pictures no image refers to (done by itself
    // once the last image of a picture is gone).
    static void releaseUnused();

    bool isNull() const { return pixmap_.isNull() && !packaged_; }
    QSizeF size() const;  // points
    double scale() const;
    // The picture (a packaged one is read now if it was not yet).
    const QPixmap& pixmap() const;
    // Whether the picture is in memory (a packaged one not yet drawn is not).
    bool isLoaded() const;
    QString name() const { return name_; }

    Image stretchable(int leftCapWidth, int topCapHeight) const;
    Image resizable(const EdgeInsets& capInsets) const;
    bool isStretchable() const { return stretch_; }
    EdgeInsets capInsets() const { return caps_; }

    // Draws the image into `target` (points): stretched by its caps when it has them,
    // otherwise scaled to the rectangle.
    void draw(QPainter& p, const QRectF& target) const;
    // Draws it as `mode` places it in `bounds`.
    void draw(QPainter& p, const QRectF& bounds, ContentMode mode) const;

    bool operator==(const Image& o) const;

private:
    struct Packaged;
    // Called before this image stops referring to its picture.
    void letGo();
    mutable QPixmap pixmap_;
    std::shared_ptr<Packaged> packaged_;
    QString name_;
    EdgeInsets caps_;
    bool stretch_ = false;
};

} // namespace ui

Q_DECLARE_METATYPE(ui::Image)
