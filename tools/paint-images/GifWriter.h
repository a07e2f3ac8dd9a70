#pragma once
// A small animated-GIF writer (GIF89a, one local colour table per frame, LZW as the format
// defines it, looping for ever), for the package's animations: Qt reads GIFs but writes none.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace paint {

struct GifFrame {
    QImage image;       // all frames the same size; pixels with alpha below 128 are transparent
    int delayCs = 10;   // hundredths of a second
};

// The GIF of the frames; empty when there are none or their sizes differ.
QByteArray writeGif(const QList<GifFrame>& frames);

} // namespace paint
