#pragma once

#include "app/views/AttributedText.h"

#include <QFont>
#include <QRectF>

#include <vector>

// Lines of an attributed text within a width, as the rich-text label draws them: word
// wrapping (between words, and between Chinese characters except before closing and after
// opening punctuation), a word longer than the line broken by characters, spaces hanging
// at a line's end, line breaks kept. A box stretch is a box of its size on the baseline
// (its height its ascent, no descent): a box taller than its line's text makes the line as
// much higher above the text.
// Character advances come from a per-face table, so laying out a long text costs a table
// look-up per character; the label, its measuring and the screens that size rows by it
// all use this one layout, so what is measured is what is drawn.
class RichTextLayout {
public:
    struct Line {
        int start = 0;
        int length = 0;      // characters, the line break included
        double top = 0;      // from the top of the text
        double ascent = 0, descent = 0;
        double width = 0;    // without hanging spaces
        double baseline() const { return top + ascent; }
        double height() const { return ascent + descent; }
    };

    // `maxHeight` <= 0: every line; else only the lines that fit whole.
    static RichTextLayout layout(const AttributedText& text, double width, double maxHeight, const QFont& defaultFont);
    // The height the text needs at `width` (the same lines as layout()), without keeping them.
    static double heightFor(const AttributedText& text, double width, const QFont& defaultFont);

    const std::vector<Line>& lines() const { return lines_; }
    double height() const { return lines_.empty() ? 0 : lines_.back().top + lines_.back().height(); }
    // The characters the shown lines hold.
    int shownLength() const { return lines_.empty() ? 0 : lines_.back().start + lines_.back().length; }
    double width() const { return width_; }
    // The x of a shown character within its line.
    double xOf(int index) const { return index >= 0 && index < int(x_.size()) ? x_[size_t(index)] : 0; }
    double advanceOf(int index) const { return index >= 0 && index < int(advance_.size()) ? advance_[size_t(index)] : 0; }
    // The shown line holding a character, or -1.
    int lineOf(int index) const;
    // The character under a point (of the text's own top-left coordinates), or -1.
    int indexAt(const QPointF& point) const;
    // The boxes of the shown box characters, in text order: index and rectangle.
    struct Box {
        int index;
        QRectF rect;
    };
    const std::vector<Box>& boxes() const { return boxes_; }

    // The font a run's style asks for (kerning off, so that drawn widths are the sums of
    // the advances).
    static QFont fontFor(const TextStyle& style, const QFont& defaultFont);

private:
    template <typename Sink>
    static void breakLines(const AttributedText& text, double width, double maxHeight, const QFont& defaultFont,
                           Sink& sink);

    std::vector<Line> lines_;
    std::vector<float> x_;
    std::vector<float> advance_;
    std::vector<Box> boxes_;
    double width_ = 0;
};
