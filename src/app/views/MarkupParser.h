#pragma once

#include "app/views/AttributedText.h"

#include <QColor>
#include <QList>
#include <QString>

// One picture of a marked-up text: an img tag's box, of its width and height, with the
// picture's file (or address) and type ("" where the tag names none) and the box
// character's index in the attributed text.
struct MarkupImage {
    int width = 0;
    int height = 0;
    QString fileName;
    QString type;
    int location = 0;
    bool operator==(const MarkupImage&) const = default;
};

// Reads the small markup of the platform's display texts (system messages, the offers
// text) into an attributed text and a list of picture records:
//
//   <font color='red' strokeColor='gray' face='Palatino'>  colour, outline and face of the
//                                                          text that follows (no nesting,
//                                                          closing tags change nothing)
//   <img src='a.png' width='20' height='10' type='url'>    an empty box of that size in the
//                                                          running text, and a record
//   &lt &gt                                                "<" and ">"
//
// The text is server input: it is read by one linear scan (no regular-expression engine),
// so its time grows with its length whatever it holds. Every text gives a result.
//
// One parser per text: the state that tags set, and the records, carry over into a second
// parse with the same object.
class MarkupParser {
public:
    static constexpr double kFontSize = 24;

    MarkupParser();

    AttributedText attrStringFromMarkup(const QString& markup);

    QString font() const { return font_; }
    void setFont(const QString& face) { font_ = face; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& c) { strokeColor_ = c; }
    float strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(float w) { strokeWidth_ = w; }
    // One record per img tag, in text order.
    QList<MarkupImage> images() const { return images_; }
    void setImages(const QList<MarkupImage>& images) { images_ = images; }

    // The colour of one of the fifteen names ("red", "darkGray", "clear"...; case counts);
    // an invalid colour for any other name.
    static QColor namedColor(QStringView name);
    // The text a marked-up text shows, without its tags (a picture's box as a space), for
    // places that show plain text only.
    static QString plainText(const QString& markup);
    // The leading integer of a text as the handset reads one: white space skipped, an
    // optional sign, the digits; 0 when there are none; clamped to the int range.
    static int leadingInteger(QStringView text);

private:
    void appendText(AttributedText& out, QStringView piece) const;
    void applyTag(AttributedText& out, QStringView body);
    void applyFontTag(QStringView body);
    void applyImageTag(AttributedText& out, QStringView body);

    QString font_;
    QColor color_;
    QColor strokeColor_;
    float strokeWidth_ = 0;
    QList<MarkupImage> images_;
};
