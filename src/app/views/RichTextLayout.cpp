/*
 * Breaks attributed text into lines and answers where each character, box or line lies. The
 * template breakLines does the breaking and hands each finished line to a sink, so measuring a
 * height and making a full layout follow the same break rules. Widths come from face tables shared
 * by all calls, and the advances of the text in hand go through one shared vector. Nothing here
 * locks, and a sink must not start another breaking, since that would overwrite the advances it is
 * reading.
 */
#include "app/views/RichTextLayout.h"

#include "ui/Font.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <memory>

namespace {

// A box never takes more than this (a tag may ask for any size).
constexpr double kMaxBoxSide = 4096;

// One face: its vertical metrics and a table of advances filled as characters are met.
struct Face {
    explicit Face(const QFont& f) : font(f), metrics(f), ascent(metrics.ascent()), descent(metrics.descent()) {}
    // Characters below 0x10000 use a flat table, allocated at the first of them, where -1 marks
    // one not yet measured; the rest go to a hash.
    float advance(char32_t c)
    {
        if (c < 0x10000) {
            if (!bmp) {
                bmp = std::make_unique<float[]>(0x10000);
                std::fill_n(bmp.get(), 0x10000, -1.f);
            }
            float& a = bmp[c];
            if (a < 0)
                a = float(metrics.horizontalAdvance(QChar(char16_t(c))));
            return a;
        }
        auto it = astral.find(c);
        if (it == astral.end())
            it = astral.insert(c, float(metrics.horizontalAdvance(QString::fromUcs4(&c, 1))));
        return *it;
    }

    QFont font;
    // Must stay declared before ascent and descent, which are initialised from it.
    QFontMetricsF metrics;
    double ascent, descent;
    std::unique_ptr<float[]> bmp;
    QHash<char32_t, float> astral;
};

// The base face is part of the key because a style that lacks a name or a size takes it from the
// base, so the same style can give different faces.
struct StyleKey {
    QString name;
    double size;
    const Face* base;
    bool operator==(const StyleKey& o) const { return size == o.size && base == o.base && name == o.name; }
};
size_t qHash(const StyleKey& k, size_t seed = 0) { return qHashMulti(seed, k.name, k.size, quintptr(k.base)); }

// The faces met so far (the label runs on the main thread; so do the screens that measure).
struct Faces {
    // Owns the faces. Entries are not removed, so the raw pointers in byStyle, in the style keys
    // and in lastDefaultFace stay valid, even when the hash grows.
    QHash<QString, std::shared_ptr<Face>> byKey;
    QHash<StyleKey, Face*> byStyle;
    QFont lastDefault;
    Face* lastDefaultFace = nullptr;

    Face* of(const QFont& font)
    {
        const QString key = font.key();
        auto it = byKey.find(key);
        if (it == byKey.end())
            it = byKey.insert(key, std::make_shared<Face>(font));
        return it->get();
    }
    // Remembers the last font as it was passed in, which spares building the key string for
    // repeated calls. Kerning is off because a line's width is the sum of single advances.
    Face* forDefault(const QFont& font)
    {
        if (!lastDefaultFace || !(lastDefault == font)) {
            QFont f = font;
            f.setKerning(false);
            lastDefault = font;
            lastDefaultFace = of(f);
        }
        return lastDefaultFace;
    }
    Face* forStyle(const TextStyle& style, Face* base)
    {
        if (style.fontName.isEmpty() && style.fontSize <= 0)
            return base;
        const StyleKey key{style.fontName, style.fontSize, base};
        auto it = byStyle.find(key);
        if (it == byStyle.end())
            it = byStyle.insert(key, of(RichTextLayout::fontFor(style, base->font)));
        return *it;
    }
};

Faces& faces()
{
    static Faces f;
    return f;
}

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0b || c == 0x0c; }
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

bool isWide(char16_t c)
{
    // Surrogates count as wide, so a line may break beside a character beyond 0xffff as it may
    // beside an ideograph.
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || QChar::isSurrogate(c);
}

bool isClosing(char16_t c)
{
    static const QString set = QStringLiteral("，。、；：！？）」』》】〕〉’”…％,.;:!?)]}%");
    return set.contains(QChar(c));
}

bool isOpening(char16_t c)
{
    static const QString set = QStringLiteral("（「『《【〔〈‘“([{");
    return set.contains(QChar(c));
}

// A box allows a break on both sides, even next to punctuation. Otherwise closing marks do not
// start a line and opening marks do not end one, and one neighbour must be wide: "中a" may break,
// "ab" and "中，" may not.
bool canBreakBetween(char16_t prev, bool prevBox, char16_t cur, bool curBox)
{
    if (prevBox || curBox)
        return true;
    if (isClosing(cur) || isOpening(prev))
        return false;
    return isWide(cur) || isWide(prev);
}

// Per-call scratch: the advances of the text being broken.
std::vector<float>& scratch()
{
    static std::vector<float> v;
    return v;
}

} // namespace

QFont RichTextLayout::fontFor(const TextStyle& style, const QFont& defaultFont)
{
    QFont f;
    if (style.fontName.isEmpty()) {
        f = defaultFont;
        // Rounds to whole pixels, at least 1: 13.5 becomes 14, 0.3 becomes 1.
        if (style.fontSize > 0)
            f.setPixelSize(std::max(1, int(style.fontSize + 0.5)));
    } else {
        const double size = style.fontSize > 0 ? style.fontSize : defaultFont.pixelSize();
        f = ui::Font::named(style.fontName, size);
    }
    f.setKerning(false);
    return f;
}

// Greedy breaking in one pass over the UTF-16 units. A width of 0 or less turns wrapping off, and
// a maxHeight of 0 or less sets no limit. Runs must be in order of location, because the run index
// only moves forward.
template <typename Sink>
void RichTextLayout::breakLines(const AttributedText& text, double width, double maxHeight, const QFont& defaultFont,
                                Sink& sink)
{
    const QString& s = text.string();
    const int n = int(s.size());
    const auto& runs = text.runs();
    Faces& all = faces();
    Face* base = all.forDefault(defaultFont);
    std::vector<Face*> runFaces(size_t(runs.size()), nullptr);
    auto faceOfRun = [&](int r) {
        Face*& f = runFaces[size_t(r)];
        if (!f)
            f = all.forStyle(runs[r].style, base);
        return f;
    };
    std::vector<float>& adv = scratch();
    // One entry per UTF-16 unit. Line breaks and the second half of a surrogate pair keep 0, so
    // plain sums over units give the right width.
    adv.assign(size_t(n), 0.f);

    double top = 0;
    bool stopped = false;
    // One line of [start, end): its metrics from the runs it touches, then the sink.
    auto finishLine = [&](int start, int end) {
        Line line;
        line.start = start;
        line.length = end - start;
        line.top = top;
        int r = std::max(0, text.runIndexAt(std::min(start, n - 1)));
        for (; r < runs.size() && runs[r].location < std::max(end, start + 1); ++r) {
            const TextStyle& st = runs[r].style;
            if (st.isBox) {
                // A box stands on the baseline: its height is its ascent, its descent 0.
                line.ascent = std::max(line.ascent, std::clamp(st.boxHeight, 0.0, kMaxBoxSide));
            } else {
                const Face* f = faceOfRun(r);
                line.ascent = std::max(line.ascent, f->ascent);
                line.descent = std::max(line.descent, f->descent);
            }
        }
        if (runs.isEmpty()) {
            line.ascent = base->ascent;
            line.descent = base->descent;
        }
        int last = end;
        // Trailing spaces and breaks stay in the line's length but do not count in its width.
        while (last > start && (isLineBreak(s[last - 1].unicode()) || isSpace(s[last - 1].unicode())))
            --last;
        for (int i = start; i < last; ++i)
            line.width += adv[size_t(i)];
        if (maxHeight > 0 && top + line.height() > maxHeight + 0.01) {
            stopped = true;
            return;
        }
        top += line.height();
        sink.line(line, adv);
    };

    int lineStart = 0, lastBreak = -1, r = 0;
    double x = 0;
    char16_t prev = 0;
    bool prevBox = false;
    for (int i = 0; i < n && !stopped;) {
        while (r + 1 < runs.size() && runs[r + 1].location <= i)
            ++r;
        const char16_t c = s[i].unicode();
        if (isLineBreak(c)) {
            // A "\r\n" pair is one break, and its units belong to the line they end, so lines
            // follow each other without gaps.
            const int units = (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
            finishLine(lineStart, i + units);
            i += units;
            lineStart = i;
            x = 0;
            lastBreak = -1;
            prev = 0;
            prevBox = false;
            continue;
        }
        int units = 1;
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, s[i + 1].unicode());
            units = 2;
        }
        const TextStyle& st = runs[r].style;
        const float w = st.isBox ? float(std::clamp(st.boxWidth, 0.0, kMaxBoxSide)) : faceOfRun(r)->advance(cp);
        adv[size_t(i)] = w;
        // A space does not wrap by itself: it may hang past the width, and the break opportunity
        // lies after it.
        if (isSpace(c) && !st.isBox) {
            x += w;
            i += units;
            lastBreak = i;
            prev = c;
            prevBox = false;
            continue;
        }
        if (i > lineStart && canBreakBetween(prev, prevBox, c, st.isBox))
            lastBreak = i;
        // With width 50 and advances of 10, "ab cde" overflows at "e": the line ends after the
        // space, and "cd" is carried over with x = 20. Without an opportunity the break falls
        // right before the current character. Requiring i > lineStart gives a character wider than
        // the line a place of its own instead of an empty line before it.
        if (width > 0 && i > lineStart && x + w > width) {
            const int breakAt = lastBreak > lineStart ? lastBreak : i;
            finishLine(lineStart, breakAt);
            lineStart = breakAt;
            lastBreak = -1;
            x = 0;
            for (int k = breakAt; k < i; ++k)
                x += adv[size_t(k)];
        }
        x += w;
        prev = c;
        prevBox = st.isBox;
        i += units;
    }
    // Text ending in a line break has nothing left here, so it gets no extra empty line; empty
    // text gets no line.
    if (!stopped && lineStart < n)
        finishLine(lineStart, n);
}

namespace {
struct HeightSink {
    double bottom = 0;
    void line(const RichTextLayout::Line& l, const std::vector<float>&) { bottom = l.top + l.height(); }
};
} // namespace

double RichTextLayout::heightFor(const AttributedText& text, double width, const QFont& defaultFont)
{
    HeightSink sink;
    breakLines(text, width, 0, defaultFont, sink);
    return sink.bottom;
}

RichTextLayout RichTextLayout::layout(const AttributedText& text, double width, double maxHeight,
                                      const QFont& defaultFont)
{
    RichTextLayout out;
    out.width_ = width;
    struct Sink {
        RichTextLayout& out;
        const AttributedText& text;
        void line(const Line& l, const std::vector<float>& adv)
        {
            const size_t end = size_t(l.start + l.length);
            // Lines arrive in order, so the arrays grow to the end of the last line kept; units
            // cut off by maxHeight have no entry.
            out.x_.resize(end);
            out.advance_.resize(end);
            float x = 0;
            for (size_t i = size_t(l.start); i < end; ++i) {
                out.x_[i] = x;
                out.advance_[i] = adv[i];
                x += adv[i];
            }
            for (int r = std::max(0, text.runIndexAt(l.start)); r < text.runs().size(); ++r) {
                const AttributedText::Run& run = text.runs()[r];
                if (run.location >= l.start + l.length)
                    break;
                // The first run may have begun on an earlier line; a box is recorded only with the
                // line that holds its first unit.
                if (!run.style.isBox || run.location < l.start)
                    continue;
                // Must be clamped as in breakLines, or the box would not match the ascent reserved
                // for it.
                const double h = std::clamp(run.style.boxHeight, 0.0, kMaxBoxSide);
                out.boxes_.push_back(
                    Box{run.location, QRectF(out.x_[size_t(run.location)], l.baseline() - h, adv[size_t(run.location)], h)});
            }
            out.lines_.push_back(l);
        }
    } sink{out, text};
    breakLines(text, width, maxHeight, defaultFont, sink);
    return out;
}

// A line's trailing spaces and break belong to it. Gives -1 for an index outside the lines kept.
int RichTextLayout::lineOf(int index) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (index >= lines_[i].start && index < lines_[i].start + lines_[i].length)
            return int(i);
    return -1;
}

int RichTextLayout::indexAt(const QPointF& point) const
{
    for (const Line& l : lines_) {
        if (point.y() < l.top || point.y() >= l.top + l.height())
            continue;
        // Units with no advance cannot be hit, so a surrogate pair answers with its first unit.
        for (int i = l.start; i < l.start + l.length; ++i) {
            const double x = x_[size_t(i)];
            if (point.x() >= x && point.x() < x + advance_[size_t(i)])
                return i;
        }
        // Lines are stacked without overlap, so no later one can hold the point.
        return -1;
    }
    return -1;
}
