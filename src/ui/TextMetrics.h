#pragma once

#include "ui/Types.h"

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>

namespace ui {

// Measures text the way the screens ask for it ("the size this text needs in this font
// within this width"). Screens measure through here so that layout tests can install fixed
// metrics instead of the real font's.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The size of `text` laid out within `constraint` (a width or height of 0 or less means
    // unbounded); lines beyond the constraint's height are not counted.
    virtual QSizeF size(const QString& text, const QFont& font, QSizeF constraint,
                        LineBreakMode mode = LineBreakMode::WordWrap) const = 0;
    // The height of one line of the font.
    virtual double lineHeight(const QFont& font) const = 0;

    static TextMetrics& shared();
    static void install(std::shared_ptr<TextMetrics> metrics);  // null restores the font metrics
};

// One line of wrapped text: where it starts in the text, how many characters it holds
// (its line break included) and how wide it is drawn.
struct WrappedLine {
    int start = 0;
    int length = 0;
    double width = 0;
};

// Wraps `text` within `width` as QTextLayout does, passing each line to `take` until it
// answers false. The time grows with the length of the text alone, also for a word far
// longer than a line (QTextLayout, looking for a word's end before breaking it anywhere,
// would take time growing with the square of its length): the text is laid out in slices
// of a bounded length, and a slice's last line, which its end may have cut, is laid out
// again at the head of the next. Without wrapping, only a line's first kMaxUnwrapped
// characters are laid out: more is wider than any screen.
inline constexpr int kMaxUnwrapped = 16384;
void wrapText(const QString& text, const QFont& font, double width, QTextOption::WrapMode mode,
              const std::function<bool(const WrappedLine&)>& take);

// Real metrics of the font.
class FontTextMetrics final : public TextMetrics {
public:
    QSizeF size(const QString& text, const QFont& font, QSizeF constraint, LineBreakMode mode) const override;
    double lineHeight(const QFont& font) const override;
};

// Fixed metrics for tests: each character is `advance` x the font size wide (CJK characters
// twice that), each line `lineFactor` x the font size high.
class FixedTextMetrics final : public TextMetrics {
public:
    explicit FixedTextMetrics(double advance = 0.5, double lineFactor = 1.2) : advance_(advance), line_(lineFactor) {}
    QSizeF size(const QString& text, const QFont& font, QSizeF constraint, LineBreakMode mode) const override;
    double lineHeight(const QFont& font) const override;

private:
    double advance_, line_;
};

} // namespace ui
