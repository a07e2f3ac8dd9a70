#pragma once

#include "ui/Label.h"

#include <QList>
#include <QRectF>

// A label that draws its own text with a chosen spacing between characters and between
// lines, and 5 points between paragraphs. "\r\n" counts as one line break.
class PavoAttributedLabel : public ui::Label {
public:
    static constexpr double kParagraphSpacing = 5.0;

    explicit PavoAttributedLabel(QWidget* parent = nullptr);
    explicit PavoAttributedLabel(const QRectF& frame, QWidget* parent = nullptr);

    double characterSpacing() const { return characterSpacing_; }
    void setCharacterSpacing(double spacing);
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double spacing);

    // The kerning drawn for a spacing: truncated towards zero to whole points and carried
    // as a signed 8-bit value (1.6 gives 1, 2.9 gives 2, 130 wraps to -126).
    static int kerningForSpacing(double spacing);
    // The text as drawn: every "\r\n" replaced by "\n".
    QString drawnText() const;
    // The lines as laid out in the label's bounds, top-down: their rectangles.
    QList<QRectF> lineRects() const;
    // The size the text needs within `size`'s width (any height).
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct LaidLine {
        QString text;
        QRectF rect;
        double ascent;
    };
    QList<LaidLine> layoutText(double width, double height) const;
    QFont drawnFont() const;
    double characterSpacing_ = 1.0;
    double lineSpacing_ = 1.0;
};
