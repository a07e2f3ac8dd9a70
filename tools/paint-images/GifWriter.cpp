/*
 * Turns equal-sized frames into the bytes of one animated GIF. writeGif puts out the header and
 * loop extension once, then for each frame builds a palette, maps pixels to indices and sends them
 * through lzw, whose codes BitWriter packs into blocks. Index 0 means transparent throughout, so
 * paletteOf and indexOf must share one alpha limit.
 */
#include "GifWriter.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace paint {
namespace {

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Index 0 is transparent; the opaque colours follow, exactly when there are at most 255 of
// them, else from a 6 x 7 x 6 colour cube.
struct Palette {
    QList<QRgb> colours{0};
    QHash<QRgb, int> exact;
    bool cube = false;

    int indexOf(QRgb px) const
    {
        if (qAlpha(px) < 128)
            return 0;
        // Alpha is forced to 255 so that pixels differing only in partial alpha share an entry;
        // paletteOf masks its keys the same way, and a missing key would give 0, transparent.
        const QRgb opaque = px | 0xff000000;
        if (!cube)
            return exact.value(opaque);
        // Rounds each channel to its nearest cube step: red 200, green 100, blue 0 give 4, 2, 0
        // and index 1 + (4 * 7 + 2) * 6 + 0 = 181, following the order in which paletteOf adds the
        // cube.
        const int r = (qRed(px) * 5 + 127) / 255, g = (qGreen(px) * 6 + 127) / 255, b = (qBlue(px) * 5 + 127) / 255;
        return 1 + (r * 7 + g) * 6 + b;
    }
};

Palette paletteOf(const QImage& img)
{
    Palette p;
    for (int y = 0; y < img.height() && !p.cube; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(line[x]) < 128)
                continue;
            const QRgb opaque = line[x] | 0xff000000;
            if (p.exact.contains(opaque))
                continue;
            // Entry 0 and 255 colours fill the table, so one more distinct colour switches to the
            // cube; the outer loop then stops too.
            if (p.colours.size() == 256) {
                p.cube = true;
                break;
            }
            p.exact.insert(opaque, int(p.colours.size()));
            p.colours << opaque;
        }
    }
    if (p.cube) {
        p.colours = {0};
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    p.colours << qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5);
    }
    // The cube gives only 253 entries, but writeGif announces a table of 256.
    while (p.colours.size() < 256)
        p.colours << 0;
    return p;
}

// Codes of growing width, least significant bit first, in blocks of at most 255 bytes.
class BitWriter {
public:
    void write(int code, int bits)
    {
        // At most 7 bits wait here between calls, so a 12-bit code fits: 256 in 9 bits puts out a
        // zero byte and leaves one set bit.
        acc_ |= quint32(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.append(char(acc_ & 0xff));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    QByteArray blocks()
    {
        if (count_ > 0)
            bytes_.append(char(acc_ & 0xff));
        acc_ = 0;
        count_ = 0;
        QByteArray out;
        for (qsizetype at = 0; at < bytes_.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, bytes_.size() - at);
            out.append(char(n));
            out.append(bytes_.mid(at, n));
        }
        out.append(char(0));
        return out;
    }

private:
    QByteArray bytes_;
    quint32 acc_ = 0;
    int count_ = 0;
};

QByteArray lzw(const QList<quint8>& pixels, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    int codeSize = minCodeSize + 1;
    int maxCode = clearCode + 1;
    std::unordered_map<quint32, int> dict;
    BitWriter w;
    w.write(clearCode, codeSize);
    int current = -1;
    for (quint8 px : pixels) {
        if (current < 0) {
            current = px;
            continue;
        }
        // A code has at most 12 bits, so the shift by 8 gives each pair of prefix code and next
        // pixel its own key.
        const quint32 key = (quint32(current) << 8) | px;
        const auto it = dict.find(key);
        if (it != dict.end()) {
            current = it->second;
            continue;
        }
        w.write(current, codeSize);
        dict[key] = ++maxCode;
        // A decoder adds each entry one code later than this loop, so the width grows on adding
        // 512, not 511.
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        // Codes may not exceed 12 bits, so the dictionary starts afresh at 4095; the clear code
        // itself still goes out at the old width.
        if (maxCode == 4095) {
            w.write(clearCode, codeSize);
            dict.clear();
            codeSize = minCodeSize + 1;
            maxCode = clearCode + 1;
        }
        current = px;
    }
    w.write(current, codeSize);
    w.write(clearCode, codeSize);
    w.write(clearCode + 1, minCodeSize + 1);
    return w.blocks();
}

} // namespace

QByteArray writeGif(const QList<GifFrame>& frames)
{
    if (frames.isEmpty())
        return {};
    const QSize size = frames.first().image.size();
    for (const GifFrame& f : frames)
        if (f.image.size() != size)
            return {};
    QByteArray out("GIF89a");
    le16(out, size.width());
    le16(out, size.height());
    out.append(char(0)).append(char(0)).append(char(0));  // no global colour table
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    le16(out, 0);
    out.append(char(0));
    for (const GifFrame& f : frames) {
        const QImage img = f.image.convertToFormat(QImage::Format_ARGB32);
        const Palette palette = paletteOf(img);
        // Each frame replaces the one before: the area goes back to transparent first.
        out.append("\x21\xf9\x04", 3);
        out.append(char((2 << 2) | 1));
        le16(out, f.delayCs);
        out.append(char(0)).append(char(0));
        out.append(char(0x2c));
        le16(out, 0);
        le16(out, 0);
        le16(out, size.width());
        le16(out, size.height());
        out.append(char(0x80 | 7));  // a local table of 256 colours
        for (QRgb c : palette.colours)
            out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        QList<quint8> indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                indices << quint8(palette.indexOf(line[x]));
        }
        // A decoder derives the clear code 256, the end code 257 and the first width of 9 bits
        // from this 8, so it must equal the argument to lzw.
        out.append(char(8));
        out.append(lzw(indices, 8));
    }
    out.append(char(0x3b));
    return out;
}

} // namespace paint
