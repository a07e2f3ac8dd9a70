#include "app/views/MarkupParser.h"

#include "core/ReplyValue.h"


#include <algorithm>

#include <climits>

namespace {

// In UTF-16, as the text is: searched for without a conversion at each search.
constexpr QStringView kStrokeColorAttr(u"strokeColor=", 12);
constexpr QStringView kColorAttr(u"color=", 6);
constexpr QStringView kFaceAttr(u"face=", 5);
constexpr QStringView kWidthAttr(u"width=", 6);
constexpr QStringView kHeightAttr(u"height=", 7);
constexpr QStringView kSrcAttr(u"src=", 4);
constexpr QStringView kTypeAttr(u"type=", 5);

// A character that ends the text when it is the last one (with "\r\n" as one).
bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0a || u == 0x0b || u == 0x0c || u == 0x0d || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWordCategory(QChar::Category c)
{
    switch (c) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// The length of the word (letters, marks, digits, connectors) that starts at `at`.
qsizetype wordLength(QStringView text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!isWordCategory(QChar::category(QChar::surrogateToUcs4(c, text[i + 1]))))
                break;
            i += 2;
            continue;
        }
        if (!isWordCategory(c.category()) && c.unicode() != 0x200c && c.unicode() != 0x200d)
            break;
        ++i;
    }
    return i - at;
}

qsizetype unquotedLength(QStringView text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && text[i] != u'\'' && text[i] != u'"')
        ++i;
    return i - at;
}

// Every value of an attribute in a tag body, left to right, as a search for a value
// right after `name` and a quote would find them (a value never starts inside the one
// found before it). `valueLength` measures a value from its first character.
template <typename Length, typename Apply>
void forEachValue(QStringView body, QStringView name, Length valueLength, Apply apply)
{
    qsizetype from = 0, lastEnd = 0;
    for (;;) {
        const qsizetype at = body.indexOf(name, from);
        if (at < 0)
            return;
        from = at + 1;
        const qsizetype quote = at + name.size();
        if (quote >= body.size() || (body[quote] != u'\'' && body[quote] != u'"'))
            continue;
        const qsizetype start = quote + 1;
        if (start < lastEnd)
            continue;
        const qsizetype n = valueLength(body, start);
        if (n == 0)
            continue;
        apply(body.sliced(start, n));
        lastEnd = start + n;
    }
}

struct Named {
    const char16_t* name;
    float r, g, b, a;
};
// The fixed table of names; nothing else is looked up.
constexpr Named kNamedColors[] = {
    {u"black", 0, 0, 0, 1},          {u"darkGray", 1.f / 3, 1.f / 3, 1.f / 3, 1},
    {u"lightGray", 2.f / 3, 2.f / 3, 2.f / 3, 1}, {u"white", 1, 1, 1, 1},
    {u"gray", 0.5f, 0.5f, 0.5f, 1},  {u"red", 1, 0, 0, 1},
    {u"green", 0, 1, 0, 1},          {u"blue", 0, 0, 1, 1},
    {u"cyan", 0, 1, 1, 1},           {u"yellow", 1, 1, 0, 1},
    {u"magenta", 1, 0, 1, 1},        {u"orange", 1, 0.5f, 0, 1},
    {u"purple", 0.5f, 0, 0.5f, 1},   {u"brown", 0.6f, 0.4f, 0.2f, 1},
    {u"clear", 0, 0, 0, 0},
};

} // namespace

MarkupParser::MarkupParser()
    : font_(QStringLiteral("Arial")), color_(Qt::black), strokeColor_(Qt::white)
{
}

QColor MarkupParser::namedColor(QStringView name)
{
    for (const Named& n : kNamedColors)
        if (name == QStringView(n.name))
            return QColor::fromRgbF(n.r, n.g, n.b, n.a);
    return QColor();
}

QString MarkupParser::plainText(const QString& markup)
{
    MarkupParser parser;
    return parser.attrStringFromMarkup(markup).string();
}

int MarkupParser::leadingInteger(QStringView text)
{
    return int(std::clamp<qint64>(ReplyValue::integerOfText(text), INT_MIN, INT_MAX));
}

AttributedText MarkupParser::attrStringFromMarkup(const QString& markup)
{
    AttributedText out;
    out.reserve(markup.size());
    const QStringView s(markup);
    // A single line break (CR LF counting as one) that ends the text belongs to no piece.
    qsizetype end = s.size();
    if (end >= 2 && s[end - 2] == u'\r' && s[end - 1] == u'\n')
        end -= 2;
    else if (end >= 1 && isLineTerminator(s[end - 1]))
        end -= 1;

    // Each step takes the text up to the first "<" that a ">" closes, then that tag; a "<"
    // that no ">" closes leaves the rest of the text one piece. Within a step, the text is
    // what stands before the first "<" and the tag body what follows it up to the next "<"
    // (the ">" included); anything after a second "<" is dropped.
    qsizetype p = 0;
    while (p < end) {
        const qsizetype open = s.sliced(0, end).indexOf(u'<', p);
        if (open < 0) {
            appendText(out, s.sliced(p, end - p));
            break;
        }
        const qsizetype close = s.sliced(0, end).indexOf(u'>', open + 1);
        const qsizetype stepEnd = close < 0 ? end : close + 1;
        appendText(out, s.sliced(p, open - p));
        const qsizetype next = s.sliced(0, stepEnd).indexOf(u'<', open + 1);
        const qsizetype bodyEnd = next < 0 ? stepEnd : next;
        applyTag(out, s.sliced(open + 1, bodyEnd - open - 1));
        p = stepEnd;
    }
    return out;
}

void MarkupParser::appendText(AttributedText& out, QStringView piece) const
{
    if (piece.isEmpty())
        return;
    TextStyle style;
    style.color = color_;
    style.fontName = font_;
    style.fontSize = kFontSize;
    style.strokeColor = strokeColor_;
    style.strokeWidth = strokeWidth_;
    if (!piece.contains(u'&')) {
        out.append(piece, style);
        return;
    }
    QString text = piece.toString();
    text.replace(QLatin1String("&lt"), QLatin1String("<"));
    text.replace(QLatin1String("&gt"), QLatin1String(">"));
    out.append(text, style);
}

void MarkupParser::applyTag(AttributedText& out, QStringView body)
{
    if (body.startsWith(QLatin1String("font")))
        applyFontTag(body);
    else if (body.startsWith(QLatin1String("img")))
        applyImageTag(out, body);
}

void MarkupParser::applyFontTag(QStringView body)
{
    forEachValue(body, kStrokeColorAttr, wordLength, [this](QStringView value) {
        if (value == QLatin1String("none")) {
            strokeWidth_ = 0.0f;
            return;
        }
        // Filled text with an outline of 2 % of the point size.
        strokeWidth_ = -2.0f;
        if (const QColor c = namedColor(value); c.isValid())
            strokeColor_ = c;
    });
    forEachValue(body, kColorAttr, wordLength, [this](QStringView value) {
        if (const QColor c = namedColor(value); c.isValid())
            color_ = c;
    });
    forEachValue(body, kFaceAttr, unquotedLength, [this](QStringView value) { font_ = value.toString(); });
}

void MarkupParser::applyImageTag(AttributedText& out, QStringView body)
{
    MarkupImage image;
    image.fileName = image.type = QString("");
    forEachValue(body, kWidthAttr, unquotedLength, [&](QStringView v) { image.width = leadingInteger(v); });
    forEachValue(body, kHeightAttr, unquotedLength, [&](QStringView v) { image.height = leadingInteger(v); });
    forEachValue(body, kSrcAttr, unquotedLength, [&](QStringView v) { image.fileName = v.toString(); });
    forEachValue(body, kTypeAttr, unquotedLength, [&](QStringView v) { image.type = v.toString(); });
    image.location = out.length();
    out.appendBox(image.width, image.height);
    images_.append(std::move(image));
}
