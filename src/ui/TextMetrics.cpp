#include "ui/TextMetrics.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <QList>

#include <mutex>

namespace ui {

namespace {
std::shared_ptr<TextMetrics>& installed()
{
    static std::shared_ptr<TextMetrics> m;
    return m;
}
} // namespace

TextMetrics& TextMetrics::shared()
{
    auto& m = installed();
    if (!m)
        m = std::make_shared<FontTextMetrics>();
    return *m;
}

void TextMetrics::install(std::shared_ptr<TextMetrics> metrics) { installed() = std::move(metrics); }

namespace {

// Characters laid out at once while wrapping: enough for tens of lines, few enough that
// a word as long as the slice costs little to measure over and over.
constexpr int kSliceChars = 1024;

// The lines of text[from, from + count) as laid out alone.
QList<WrappedLine> layOut(const QString& text, int from, int count, const QFont& font, double width,
                          QTextOption::WrapMode mode)
{
    // A line feed ends its line: the layout breaks only at Unicode's line separator (one
    // character for one, so the lines' positions stay those of the text).
    QString part = text.mid(from, count);
    part.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(part, font);
    QTextOption opt;
    opt.setWrapMode(mode);
    layout.setTextOption(opt);
    QList<WrappedLine> lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(WrappedLine{from + line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    return lines;
}

// Where a slice of at most `count` characters from `from` may end without splitting a
// surrogate pair.
int sliceEnd(const QString& text, int from, int count)
{
    int end = std::min<qsizetype>(text.size(), qsizetype(from) + count);
    if (end < text.size() && end > from + 1 && text[end].isLowSurrogate())
        --end;
    return end;
}

} // namespace

void wrapText(const QString& text, const QFont& font, double width, QTextOption::WrapMode mode,
              const std::function<bool(const WrappedLine&)>& take)
{
    const int n = int(text.size());
    if (mode == QTextOption::NoWrap) {
        for (const WrappedLine& line : layOut(text, 0, sliceEnd(text, 0, kMaxUnwrapped), font, width, mode))
            if (!take(line))
                return;
        return;
    }
    int pos = 0;
    int slice = kSliceChars;
    while (pos < n) {
        const int end = sliceEnd(text, pos, slice);
        const QList<WrappedLine> lines = layOut(text, pos, end - pos, font, width, mode);
        if (lines.isEmpty())
            return;
        // Every line but the last is as the whole text would have it; the last is, when
        // the slice runs to the text's end.
        const qsizetype final = end >= n ? lines.size() : lines.size() - 1;
        if (final == 0) {
            slice *= 2;  // one line wider than the slice: take a longer one
            continue;
        }
        for (qsizetype i = 0; i < final; ++i)
            if (!take(lines[i]))
                return;
        pos = final < lines.size() ? lines[final].start : n;
        slice = kSliceChars;
    }
}

QSizeF FontTextMetrics::size(const QString& text, const QFont& font, QSizeF constraint, LineBreakMode mode) const
{
    if (text.isEmpty())
        return {0, 0};
    const double maxW = constraint.width() > 0 ? constraint.width() : 1e7;
    const double maxH = constraint.height() > 0 ? constraint.height() : 1e7;
    const QTextOption::WrapMode wrap = mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                       : mode == LineBreakMode::WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                                          : QTextOption::NoWrap;
    const double lh = QFontMetricsF(font).height();
    double h = 0, w = 0;
    wrapText(text, font, maxW, wrap, [&](const WrappedLine& line) {
        if (h + lh > maxH + 0.01 && h > 0)
            return false;
        h += lh;
        w = std::max(w, line.width);
        return true;
    });
    return {std::min(std::ceil(w), maxW), std::ceil(h)};
}

double FontTextMetrics::lineHeight(const QFont& font) const { return QFontMetricsF(font).height(); }

QSizeF FixedTextMetrics::size(const QString& text, const QFont& font, QSizeF constraint, LineBreakMode mode) const
{
    if (text.isEmpty())
        return {0, 0};
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double maxW = constraint.width() > 0 ? constraint.width() : 1e7;
    const double maxH = constraint.height() > 0 ? constraint.height() : 1e7;
    const double lh = px * line_;
    double lineW = 0, w = 0, h = lh;
    for (const QChar c : text) {
        if (c == '\n') {
            w = std::max(w, lineW);
            lineW = 0;
            h += lh;
            continue;
        }
        const double adv = px * advance_ * (c.unicode() >= 0x2E80 ? 2 : 1);
        if (mode != LineBreakMode::Clip && lineW + adv > maxW && lineW > 0 &&
            mode != LineBreakMode::TruncateTail && mode != LineBreakMode::TruncateHead && mode != LineBreakMode::TruncateMiddle) {
            w = std::max(w, lineW);
            lineW = 0;
            h += lh;
        }
        lineW += adv;
    }
    w = std::max(w, std::min(lineW, maxW));
    while (h > maxH + 0.01 && h > lh)
        h -= lh;
    return {w, h};
}

double FixedTextMetrics::lineHeight(const QFont& font) const
{
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    return px * line_;
}

} // namespace ui
