#pragma once

#include <QColor>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cmath>

// Small value types of the view toolkit. Geometry is in points: 1 point = 1 logical pixel,
// the window is 320 points wide.
namespace ui {

// Colour from 0-255 components and an alpha of 0..1, as the screens write them.
inline QColor rgb(int r, int g, int b, double alpha = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}
// Grey level 0..1 with an alpha of 0..1.
inline QColor white(double level, double alpha = 1.0)
{
    QColor c = QColor::fromRgbF(float(level), float(level), float(level));
    c.setAlphaF(float(alpha));
    return c;
}
// No colour at all: nothing is painted.
inline QColor clearColor() { return QColor(0, 0, 0, 0); }

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    QRectF inset(const QRectF& r) const
    {
        return r.adjusted(left, top, -right, -bottom);
    }
    bool operator==(const EdgeInsets&) const = default;
};

// Scale, rotation and translation of a view about its centre (as the handset's transform).
struct Transform {
    double sx = 1.0, sy = 1.0;
    double rotation = 0.0;  // radians, clockwise on screen
    double tx = 0.0, ty = 0.0;

    static Transform identity() { return {}; }
    static Transform scale(double s) { return {s, s, 0, 0, 0}; }
    static Transform scale(double x, double y) { return {x, y, 0, 0, 0}; }
    static Transform rotate(double radians) { return {1, 1, radians, 0, 0}; }
    static Transform translate(double x, double y) { return {1, 1, 0, x, y}; }
    Transform scaled(double x, double y) const { Transform t = *this; t.sx *= x; t.sy *= y; return t; }
    Transform rotated(double radians) const { Transform t = *this; t.rotation += radians; return t; }

    bool isIdentity() const
    {
        return std::abs(sx - 1) < 1e-9 && std::abs(sy - 1) < 1e-9 && std::abs(rotation) < 1e-9 &&
               std::abs(tx) < 1e-9 && std::abs(ty) < 1e-9;
    }
    // The matrix that maps a point of a view whose centre is `centre` (in the superview) to
    // where it is drawn.
    QTransform matrixAbout(const QPointF& centre) const
    {
        QTransform m;
        m.translate(centre.x() + tx, centre.y() + ty);
        m.rotateRadians(rotation);
        m.scale(sx, sy);
        m.translate(-centre.x(), -centre.y());
        return m;
    }
    bool operator==(const Transform&) const = default;
};

// A row of a table: section and row, both from 0.
struct IndexPath {
    int section = 0;
    int row = 0;
    bool isValid() const { return section >= 0 && row >= 0; }
    static IndexPath invalid() { return {-1, -1}; }
    auto operator<=>(const IndexPath&) const = default;
};

inline size_t qHash(const IndexPath& p, size_t seed = 0) { return ::qHash(quint64(quint32(p.section)) << 32 | quint32(p.row), seed); }

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How an image (or a view's content) fills its bounds.
enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

// The handset's autoresizing mask bits, applied when the superview's size changes.
enum Autoresizing : int {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

// Events a control reports to its actions.
enum class ControlEvent {
    TouchDown, TouchUpInside, TouchUpOutside, TouchCancel, ValueChanged,
    EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit
};

} // namespace ui

Q_DECLARE_METATYPE(ui::Transform)
Q_DECLARE_METATYPE(ui::EdgeInsets)
Q_DECLARE_METATYPE(ui::IndexPath)
