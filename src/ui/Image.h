#pragma once

#include "ui/Types.h"

#include <QPixmap>
#include <QSizeF>
#include <QString>

class QPainter;

namespace ui {

// An image of the package by name, as the screens name them: "backNormal.png", "backNormal"
// or "backNormal@2x.png" all find resources/images/backNormal@2x.png (preferred) or
// backNormal.png; "photo.jpg" finds photo@2x.png or photo.png. Sizes are in points: a "@2x" file of 88 x 60 pixels is 44 x 30 points.
// A stretchable image keeps its caps and stretches the one pixel row/column after them.
class Image {
public:
    Image() = default;
    explicit Image(QPixmap pixmap);

    // The packaged image; a null image (and one warning) when there is none.
    static Image named(const QString& name);
    // A one-colour image of the given size in points.
    static Image filled(const QColor& colour, QSizeF size = QSizeF(1, 1));
    // Forgets the cached images (tests that switch packages).
    static void clearCache();

    bool isNull() const { return pixmap_.isNull(); }
    QSizeF size() const;  // points
    double scale() const { return pixmap_.isNull() ? 1.0 : pixmap_.devicePixelRatio(); }
    const QPixmap& pixmap() const { return pixmap_; }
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

    bool operator==(const Image& o) const { return pixmap_.cacheKey() == o.pixmap_.cacheKey() && caps_ == o.caps_; }

private:
    QPixmap pixmap_;
    QString name_;
    EdgeInsets caps_;
    bool stretch_ = false;
};

} // namespace ui

Q_DECLARE_METATYPE(ui::Image)
