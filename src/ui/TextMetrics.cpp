#include "ui/TextMetrics.h"

#include <QFontMetricsF>
#include <QTextLayout>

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

QSizeF FontTextMetrics::size(const QString& text, const QFont& font, QSizeF constraint, LineBreakMode mode) const
{
    if (text.isEmpty())
        return {0, 0};
    const double maxW = constraint.width() > 0 ? constraint.width() : 1e7;
    const double maxH = constraint.height() > 0 ? constraint.height() : 1e7;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                    : mode == LineBreakMode::WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                       : QTextOption::NoWrap);
    layout.setTextOption(opt);
    QFontMetricsF fm(font);
    double h = 0, w = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxW);
        const double lh = fm.height();
        if (h + lh > maxH + 0.01 && h > 0)
            break;
        h += lh;
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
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
