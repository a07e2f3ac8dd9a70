#pragma once

// Pictures and colours compared as a person sees them. Qt's raster engine takes another path
// on another processor and rounds its antialiasing a level differently here and there, so a
// picture painted on one machine is rarely the same to the byte on the next. Two pictures look
// alike when no pixel is more than a level or two off in any channel and only a handful are off
// at all: a line moved or drawn, a glyph gone or a colour changed is either many levels off or
// off in many pixels, and fails.
//
// Colours are compared as they are composited (premultiplied by their alpha): a pixel that is
// almost transparent shows almost nothing of its colour, whatever that colour is.
#include <QColor>
#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace pavo::test {

// How far a channel may be off and still look the same.
inline constexpr int kUnseenLevels = 2;

struct LookTolerance {
    int levels = kUnseenLevels;  // per channel, alpha included
    qint64 pixels = -1;          // how many may be off by up to `levels`; -1: a handful for the picture's size
};

// A handful of a picture's pixels: a few dozen, a few more along the longer outlines of a
// larger picture (antialiased edges are where the rounding differs), never a share of it a
// person would see at a level or two.
inline qint64 handfulOf(qint64 pixels) { return 32 + pixels / 250; }

namespace detail {
inline int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}
} // namespace detail

// The largest difference of a channel between two colours as composited.
inline int levelsApart(const QColor& a, const QColor& b)
{
    return detail::channelDifference(qPremultiply(a.rgba()), qPremultiply(b.rgba()));
}

// Two colours no person tells apart: no channel more than `levels` apart.
inline bool looksAlike(const QColor& a, const QColor& b, int levels = kUnseenLevels)
{
    return levelsApart(a, b) <= levels;
}

// Where two pictures of one size differ, and how much.
struct PictureDifference {
    bool sizesDiffer = false;
    qint64 pixels = 0;    // in the picture
    qint64 off = 0;       // off at all
    qint64 farOff = 0;    // off by more than the levels asked about
    int worst = 0;        // the largest difference of a channel
    QPoint worstAt;

    double farOffShare() const { return pixels > 0 ? double(farOff) / double(pixels) : 0; }
};

inline PictureDifference differenceOf(const QImage& seen, const QImage& expected, int levels = kUnseenLevels)
{
    PictureDifference d;
    if (seen.size() != expected.size()) {
        d.sizesDiffer = true;
        return d;
    }
    const QImage a = seen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    d.pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = detail::channelDifference(p[x], q[x]);
            if (diff == 0)
                continue;
            ++d.off;
            d.farOff += diff > levels;
            if (diff > d.worst) {
                d.worst = diff;
                d.worstAt = QPoint(x, y);
            }
        }
    }
    return d;
}

// For EXPECT_TRUE: the picture looks like the one expected. The message says how it does not.
inline ::testing::AssertionResult looksTheSame(const QImage& seen, const QImage& expected, LookTolerance tolerance = {})
{
    const PictureDifference d = differenceOf(seen, expected, tolerance.levels);
    std::ostringstream why;
    if (d.sizesDiffer) {
        why << "the sizes differ: " << seen.width() << "x" << seen.height() << " against " << expected.width() << "x"
            << expected.height();
        return ::testing::AssertionFailure() << why.str();
    }
    const qint64 handful = tolerance.pixels >= 0 ? tolerance.pixels : handfulOf(d.pixels);
    if (d.farOff == 0 && d.off <= handful)
        return ::testing::AssertionSuccess() << d.off << " pixels off by at most " << d.worst << " levels";
    why << d.off << " of " << d.pixels << " pixels differ (" << handful << " may, by up to " << tolerance.levels
        << " levels), " << d.farOff << " of them by more; the most, " << d.worst << " levels, at (" << d.worstAt.x()
        << ", " << d.worstAt.y() << ")";
    return ::testing::AssertionFailure() << why.str();
}

} // namespace pavo::test
