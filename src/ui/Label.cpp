/*
 * Lays out and paints a text of one or more lines, with optional styled ranges, a shadow and
 * shrinking to fit. The setters store a value and ask for a repaint; sizeThatFits and paintEvent
 * both take their font from effectiveFont and their lines from layoutLines, which wraps anew only
 * when the kept result was made for other arguments. Whatever shapes the lines but is not one of
 * those arguments (the text, the break mode, the line spacing) has to drop the kept result in its
 * setter.
 */
#include "ui/Label.h"

#include "ui/Font.h"
#include "ui/LayoutLoader.h"
#include "ui/TextMetrics.h"

#include <QFontMetricsF>

#include <cmath>

namespace ui {

Label::Label(QWidget* parent) : ViewBase<QWidget>(parent), font_(Font::system(17))
{
    setUserInteractionEnabled(false);
}

Label::Label(const QRectF& frame, QWidget* parent) : Label(parent) { setFrame(frame); }

void Label::setText(const QString& text)
{
    // The same text keeps its runs and lines. A new one drops the runs, as their offsets count
    // into the old text, so setTextRuns has to follow setText.
    if (text_ == text)
        return;
    text_ = text;
    runs_.clear();
    laidOut_.reset();
    setNeedsDisplay();
}

void Label::setTextRuns(const QList<TextRun>& runs)
{
    // The kept lines stay: wrapping measures with the label's own font and does not look at the
    // runs.
    runs_ = runs;
    setNeedsDisplay();
}

void Label::setFont(const QFont& font)
{
    // The kept lines need no reset here, since layoutLines compares the font it is given with the
    // one it used.
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(const QColor& c)
{
    colour_ = c;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(const QColor& c)
{
    highlightedColour_ = c;
    setNeedsDisplay();
}

void Label::setHighlighted(bool on)
{
    highlighted_ = on;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n)
{
    lines_ = std::max(0, n);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode m)
{
    breakMode_ = m;
    laidOut_.reset();
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    shrink_ = on;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(double size)
{
    minFont_ = size;
    setNeedsDisplay();
}

void Label::setKerning(double points)
{
    kerning_ = points;
    setNeedsDisplay();
}

void Label::setLineSpacing(double points)
{
    lineSpacing_ = points;
    laidOut_.reset();
    setNeedsDisplay();
}

void Label::setShadow(const QColor& colour, const QPointF& offset)
{
    shadowColour_ = colour;
    shadowOffset_ = offset;
    setNeedsDisplay();
}

QFont Label::effectiveFont() const
{
    QFont f = font_;
    if (kerning_ != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kerning_);
    if (!shrink_ || lines_ != 1 || text_.isEmpty())
        return f;
    const double width = frame().width();
    // With no minimum set the floor is half the size: a 17 pixel font goes down a pixel at a time,
    // to 8 at the least. Kerning is already in the font, so the measured width includes it.
    const double minSize = minFont_ > 0 ? minFont_ : std::max(1, f.pixelSize() / 2);
    while (f.pixelSize() > minSize && QFontMetricsF(f).horizontalAdvance(text_) > width)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

QList<Label::Line> Label::layoutLines(const QFont& font, double width, double maxHeight, int maxLines) const
{
    // Only the last result is kept. sizeThatFits asks with a height of 1e7 and paintEvent with
    // that of the bounds, so going from one to the other wraps again.
    if (!laidOut_ || laidOut_->font != font || laidOut_->width != width || laidOut_->maxHeight != maxHeight ||
        laidOut_->maxLines != maxLines)
        laidOut_ = LaidOut{font, width, maxHeight, maxLines, wrapLines(font, width, maxHeight, maxLines)};
    return laidOut_->lines;
}

QList<Label::Line> Label::wrapLines(const QFont& font, double width, double maxHeight, int maxLines) const
{
    QList<Line> out;
    if (text_.isEmpty())
        return out;
    const bool single = maxLines == 1;
    const QTextOption::WrapMode mode = single ? QTextOption::NoWrap
                                       : breakMode_ == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                                                                : QTextOption::WrapAtWordBoundaryOrAnywhere;
    const QFontMetricsF fm(font);
    const double lh = fm.height();
    double h = 0;
    bool more = false;  // lines beyond the last one taken
    // A single line is measured without wrapping, at a width of 1e7, so that its full width shows
    // whether it overflows the real one.
    wrapText(text_, font, single ? 1e7 : width, mode, [&](const WrappedLine& line) {
        const double next = h + (out.isEmpty() ? 0 : lineSpacing_) + lh;
        if ((maxLines > 0 && out.size() >= maxLines) || (!out.isEmpty() && next > maxHeight + 0.5)) {
            more = true;
            return false;
        }
        out.append(Line{line.start, line.length, line.width, lh, fm.ascent(), false});
        h = next;
        return true;
    });
    if (!out.isEmpty() && (more || out.last().width > width + 0.5))
        out.last().elided = true;  // lines left out, or one long line
    // An elided line reaches to the end of the text, so that truncating at the head or in the
    // middle can show the text's real tail.
    if (!out.isEmpty() && out.last().elided)
        out.last().length = int(text_.size()) - out.last().start;
    return out;
}

QString Label::drawnText(const Line& line) const
{
    // An elided line may stand for the rest of a very long text; what can show of it is its
    // head, its tail or both, whichever the truncation keeps.
    if (!line.elided || line.length <= kMaxUnwrapped)
        return text_.mid(line.start, line.length);
    const int end = line.start + line.length;
    if (breakMode_ == LineBreakMode::TruncateHead)
        return text_.mid(end - kMaxUnwrapped, kMaxUnwrapped);
    if (breakMode_ == LineBreakMode::TruncateMiddle)
        return text_.mid(line.start, kMaxUnwrapped / 2) + text_.mid(end - kMaxUnwrapped / 2, kMaxUnwrapped / 2);
    return text_.mid(line.start, kMaxUnwrapped);
}

QSizeF Label::sizeThatFits(const QSizeF& size) const
{
    const QFont f = effectiveFont();
    const double width = size.width() > 0 ? size.width() : 1e7;
    const auto lines = layoutLines(f, width, 1e7, lines_);
    double w = 0, h = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // A line wider than the space counts as the space. The sums are rounded up so that the
        // size is not a fraction too small: two lines of 18.4 with a spacing of 2 make 38.8,
        // returned as 39.
        w = std::max(w, std::min(width, lines[i].width));
        h += lines[i].height + (i ? lineSpacing_ : 0);
    }
    return {std::ceil(w), std::ceil(h)};
}

void Label::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF b = bounds();
    const QFont f = effectiveFont();
    const auto lines = layoutLines(f, b.width(), b.height(), lines_);
    double total = 0;
    for (int i = 0; i < lines.size(); ++i)
        total += lines[i].height + (i ? lineSpacing_ : 0);
    double y = (b.height() - total) / 2;
    if (lines.size() > 1 || total > b.height())
        y = std::max(0.0, y);
    QColor colour = highlighted_ && highlightedColour_.isValid() ? highlightedColour_ : colour_;
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.45f);
    const QFontMetricsF fm(f);
    // Only the lines in the part to paint are drawn: a long text in a scrolled list shows
    // a few of its thousands.
    const double reach = 1 + std::abs(shadowOffset_.y());
    // Grown by the shadow's vertical offset, as a line outside the exposed part can still throw
    // its shadow into it.
    const QRectF exposed = QRectF(e->rect()).adjusted(0, -reach, 0, reach);
    for (const Line& line : lines) {
        if (y + line.height < exposed.top()) {
            y += line.height + lineSpacing_;
            continue;
        }
        if (y > exposed.bottom())
            break;
        QString s = drawnText(line);
        if (s.endsWith('\n'))
            s.chop(1);
        double w = line.width;
        if (line.elided) {
            Qt::TextElideMode mode = Qt::ElideRight;
            if (breakMode_ == LineBreakMode::TruncateHead)
                mode = Qt::ElideLeft;
            else if (breakMode_ == LineBreakMode::TruncateMiddle)
                mode = Qt::ElideMiddle;
            // Only the truncating modes put in an ellipsis; otherwise the text stays whole and is
            // cut off at the view's edge.
            if (breakMode_ != LineBreakMode::Clip && breakMode_ != LineBreakMode::WordWrap && breakMode_ != LineBreakMode::CharWrap)
                s = fm.elidedText(s, mode, b.width());
            else if (breakMode_ != LineBreakMode::Clip)
                s = fm.elidedText(s, Qt::ElideNone, b.width());
            // Capped so that overlong text starts at x 0: 140 wide in a view of 100 counts as 100,
            // where centring the 140 would give -20.
            w = std::min(b.width(), fm.horizontalAdvance(s));
        }
        double x = 0;
        switch (alignment_) {
        case TextAlignment::Center: x = (b.width() - w) / 2; break;
        case TextAlignment::Right: x = b.width() - w; break;
        default: break;
        }
        const QPointF origin(x, y + line.ascent);
        if (shadowColour_.isValid() && shadowColour_.alpha() > 0) {
            p.setPen(shadowColour_);
            p.setFont(f);
            p.drawText(origin + shadowOffset_, s);
        }
        // Elided text no longer matches the offsets of the runs, so it is drawn in one colour and
        // font.
        if (runs_.isEmpty() || line.elided) {
            p.setPen(colour);
            p.setFont(f);
            p.drawText(origin, s);
        } else {
            // Attributed ranges: draw the line piece by piece.
            double cx = x;
            int pos = line.start;
            const int end = line.start + int(s.size());
            while (pos < end) {
                QColor c = colour;
                QFont rf = f;
                int next = end;
                // Finds the style at pos and the nearest place it may change: the end of a run
                // covering pos or the start of a later one. A line of 10 with a run at 3 of length
                // 4 gives the pieces 0-3, 3-7 and 7-10. Where runs overlap, the last one in the
                // list that sets a colour or a font wins.
                for (const TextRun& r : runs_) {
                    if (pos >= r.start && pos < r.start + r.length) {
                        if (r.colour.isValid())
                            c = r.colour;
                        if (r.hasFont)
                            rf = r.font;
                        next = std::min(next, r.start + r.length);
                    } else if (r.start > pos) {
                        next = std::min(next, r.start);
                    }
                }
                const QString piece = text_.mid(pos, next - pos);
                p.setFont(rf);
                p.setPen(c);
                p.drawText(QPointF(cx, origin.y()), piece);
                cx += QFontMetricsF(rf).horizontalAdvance(piece);
                pos = next;
            }
        }
        y += line.height + lineSpacing_;
    }
}

bool Label::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "text")
        return c.text(value, error, [this](const QString& t) { setText(t); });
    if (name == "font")
        return c.font(value, error, [this](const QFont& f) { setFont(f); });
    if (name == "textColor")
        return c.colour(value, error, [this](const QColor& col) { setTextColor(col); });
    if (name == "highlightedTextColor")
        return c.colour(value, error, [this](const QColor& col) { setHighlightedTextColor(col); });
    if (name == "textAlignment")
        return c.alignment(value, error, [this](TextAlignment a) { setTextAlignment(a); });
    if (name == "numberOfLines")
        return c.number(value, error, [this](double n) { setNumberOfLines(int(n)); });
    if (name == "lineBreakMode")
        return c.lineBreak(value, error, [this](LineBreakMode m) { setLineBreakMode(m); });
    if (name == "adjustsFontSizeToFitWidth")
        return c.boolean(value, error, [this](bool b) { setAdjustsFontSizeToFitWidth(b); });
    if (name == "minimumFontSize")
        return c.number(value, error, [this](double n) { setMinimumFontSize(n); });
    if (name == "kerning")
        return c.number(value, error, [this](double n) { setKerning(n); });
    if (name == "lineSpacing")
        return c.number(value, error, [this](double n) { setLineSpacing(n); });
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
