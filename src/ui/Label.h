#pragma once

#include "ui/ViewBase.h"

#include <QFont>
#include <QList>

#include <optional>

namespace ui {

// A run of text with its own colour and/or font (an attributed range).
struct TextRun {
    int start = 0;
    int length = 0;
    QColor colour;  // invalid: the label's colour
    QFont font;     // used when `hasFont`
    bool hasFont = false;
};

// Custom-painted text: one or more lines, vertically centred like the handset's label.
// Labels take no taps by default (their superview gets them), as on the handset.
class Label : public ViewBase<QWidget> {
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Coloured / differently sized ranges over the text (the text itself is setText's).
    void setTextRuns(const QList<TextRun>& runs);
    QList<TextRun> textRuns() const { return runs_; }

    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return colour_; }
    void setTextColor(const QColor& c);
    QColor highlightedTextColor() const { return highlightedColour_; }
    void setHighlightedTextColor(const QColor& c);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    // 0 means as many lines as the height takes.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode m);
    // One-line labels shrink their font down to the minimum to fit the width.
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumFontSize() const { return minFont_; }
    void setMinimumFontSize(double size);
    double kerning() const { return kerning_; }
    void setKerning(double points);
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double points);
    void setShadow(const QColor& colour, const QPointF& offset);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

    // The font actually drawn (after shrinking to fit).
    QFont effectiveFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Line {
        int start, length;
        double width, height, ascent;
        bool elided;
    };
    // The lines of the text laid out in that space; kept until the text or its layout
    // changes, so that a long text is wrapped once, not at every paint.
    QList<Line> layoutLines(const QFont& font, double width, double maxHeight, int maxLines) const;
    QList<Line> wrapLines(const QFont& font, double width, double maxHeight, int maxLines) const;
    struct LaidOut {
        QFont font;
        double width = -1, maxHeight = -1;
        int maxLines = -1;
        QList<Line> lines;
    };
    mutable std::optional<LaidOut> laidOut_;
    QString drawnText(const Line& line) const;
    QString text_;
    QList<TextRun> runs_;
    QFont font_;
    QColor colour_ = Qt::black;
    QColor highlightedColour_;
    QColor shadowColour_;
    QPointF shadowOffset_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
    bool shrink_ = false;
    double minFont_ = 0;
    double kerning_ = 0;
    double lineSpacing_ = 0;
};

} // namespace ui
