#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The style of a stretch of an attributed text. Text stretches carry a fill colour, a face
// at a size and an outline; a box stretch is one character (a space) that the layout turns
// into an empty box of `boxWidth` x `boxHeight` points sitting on the baseline (its ascent
// is the height, its descent 0), where a picture may be drawn later.
struct TextStyle {
    QColor color;           // fill; invalid: the label's colour
    QString fontName;       // face; empty: the label's font
    double fontSize = 0;    // points; 0 with an empty face: the label's font
    QColor strokeColor;     // outline colour
    // Outline width as a percentage of the point size: 0 none, positive an outline
    // without fill, negative a filled text with an outline.
    float strokeWidth = 0;
    bool isBox = false;
    double boxWidth = 0, boxHeight = 0;

    bool operator==(const TextStyle& o) const = default;
};

// A text with styled stretches, in the text units of QString (UTF-16), stretches in text
// order, covering the whole text without gaps.
class AttributedText {
public:
    struct Run {
        int location = 0;
        int length = 0;
        TextStyle style;
    };

    AttributedText() = default;
    explicit AttributedText(const QString& text, const TextStyle& style = {});

    const QString& string() const { return text_; }
    int length() const { return int(text_.size()); }
    bool isEmpty() const { return text_.isEmpty(); }
    const QList<Run>& runs() const { return runs_; }

    // Appends text in a style (joined to the last run when the style is the same); an empty
    // text appends nothing.
    void append(QStringView text, const TextStyle& style);
    // Appends one box character.
    void appendBox(double width, double height);
    // The face and size over the whole text, boxes included (they keep their box).
    void setFont(const QString& fontName, double size);
    // The style at a text index (a default style outside the text).
    TextStyle styleAt(int index) const;
    // The run holding a text index, or -1.
    int runIndexAt(int index) const;

    void reserve(qsizetype characters) { text_.reserve(characters); }

private:
    QString text_;
    QList<Run> runs_;
};
