/*
 * Breaks the text into positioned lines and paints them one by one. Painting, lineRects and
 * sizeThatFits all go through layoutText, which takes its text from drawnText and its font from
 * drawnFont, so what is measured is also what is drawn. No layout is kept between calls; a changed
 * spacing therefore needs only a repaint.
 */
#include "app/views/PavoAttributedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <cstdint>

using namespace ui;

PavoAttributedLabel::PavoAttributedLabel(QWidget* parent) : Label(parent) {}

PavoAttributedLabel::PavoAttributedLabel(const QRectF& frame, QWidget* parent) : Label(parent) { setFrame(frame); }

void PavoAttributedLabel::setCharacterSpacing(double spacing)
{
    characterSpacing_ = spacing;
    setNeedsDisplay();
}

void PavoAttributedLabel::setLineSpacing(double spacing)
{
    lineSpacing_ = spacing;
    setNeedsDisplay();
}

int PavoAttributedLabel::kerningForSpacing(double spacing)
{
    // Converting NaN or an infinity to an integer is undefined, so these count as no kerning.
    if (!std::isfinite(spacing))
        return 0;
    // Modulo 256 first, so that any value wraps the way an 8-bit carrier does.
    const double whole = std::fmod(std::trunc(spacing), 256.0);
    // The value now lies within -255 to 255 and fits an int; the narrowing then wraps it. For
    // example, 300 leaves 44 and stays 44, while 200 becomes -56.
    return int(static_cast<std::int8_t>(static_cast<int>(whole)));
}

QString PavoAttributedLabel::drawnText() const
{
    QString t = text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QFont PavoAttributedLabel::drawnFont() const
{
    QFont f = font();
    // A spacing of 0 leaves the font's own letter spacing in place; any other value replaces it,
    // even one that truncates to 0.
    if (characterSpacing_ != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kerningForSpacing(characterSpacing_));
    return f;
}

QList<PavoAttributedLabel::LaidLine> PavoAttributedLabel::layoutText(double width, double height) const
{
    QList<LaidLine> out;
    const QString t = drawnText();
    if (t.isEmpty())
        return out;
    const QFont f = drawnFont();
    const QFontMetricsF fm(f);
    double y = 0;
    const QStringList paragraphs = t.split('\n');
    for (int p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            y += kParagraphSpacing;
        QTextLayout layout(paragraphs[p], f);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        bool first = true;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width has to be set before the line's length and natural width are read, since
            // setting it is what breaks the text.
            line.setLineWidth(width);
            if (!first)
                y += lineSpacing_;
            first = false;
            // The half point absorbs rounding. The first line is kept however low the label is, so
            // a text that is not empty always yields something to draw.
            if (y + fm.height() > height + 0.5 && !out.isEmpty()) {
                layout.endLayout();
                return out;  // the rest lies below the label
            }
            const double w = line.naturalTextWidth();
            double x = 0;
            if (textAlignment() == TextAlignment::Center)
                x = (width - w) / 2;
            else if (textAlignment() == TextAlignment::Right)
                x = width - w;
            // The ascent travels with the rectangle because painting needs the baseline, not the
            // top of the line.
            out.append(LaidLine{paragraphs[p].mid(line.textStart(), line.textLength()), QRectF(x, y, w, fm.height()),
                                fm.ascent()});
            y += fm.height();
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            y += fm.height();  // an empty paragraph still takes its line
    }
    return out;
}

QList<QRectF> PavoAttributedLabel::lineRects() const
{
    QList<QRectF> rects;
    for (const LaidLine& l : layoutText(bounds().width(), bounds().height()))
        rects.append(l.rect);
    return rects;
}

void PavoAttributedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Must be the font that layoutText measured with, or the drawn glyphs would not match the line
    // breaks and alignment.
    p.setFont(drawnFont());
    p.setPen(textColor());
    // Text runs top-down from the label's top.
    for (const LaidLine& l : layoutText(bounds().width(), bounds().height()))
        p.drawText(QPointF(l.rect.x(), l.rect.y() + l.ascent), l.text);
}

QSizeF PavoAttributedLabel::sizeThatFits(const QSizeF& size) const
{
    // Without a usable width the label's current one decides the wrapping. The huge height passed
    // below keeps lines from being cut off at the bottom.
    const double width = size.width() > 0 ? size.width() : bounds().width();
    double w = 0, h = 0;
    for (const LaidLine& l : layoutText(width, 1e7)) {
        w = std::max(w, l.rect.width());
        // Lines come top-down, so the last one's bottom is the height of the whole text. Rounding
        // up keeps a fraction from being lost: 41.2 becomes 42.
        h = l.rect.bottom();
    }
    return {std::ceil(w), std::ceil(h)};
}
