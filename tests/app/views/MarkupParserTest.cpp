// The display-text markup: font and img tags, the named colours, entities, stray "<",
// the final line break, and the picture records.
#include "app/views/MarkupParser.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <climits>

namespace {

const QColor kBlack = QColor::fromRgbF(0, 0, 0, 1);
const QColor kWhite = QColor::fromRgbF(1, 1, 1, 1);
const QColor kRed = QColor::fromRgbF(1, 0, 0, 1);
const QColor kBlue = QColor::fromRgbF(0, 0, 1, 1);
const QColor kGray = QColor::fromRgbF(0.5, 0.5, 0.5, 1);

// Flattens a style into one string so that a failed comparison prints something readable. A box is
// described by its size alone, so two boxes that differ only in colour or face give the same text.
QString styleText(const TextStyle& s)
{
    if (s.isBox)
        return QStringLiteral("box %1x%2").arg(s.boxWidth).arg(s.boxHeight);
    return QStringLiteral("%1 %2 %3 stroke %4 %5")
        .arg(s.color.name(QColor::HexArgb), s.fontName)
        .arg(s.fontSize)
        .arg(s.strokeColor.name(QColor::HexArgb))
        .arg(s.strokeWidth);
}

// The colour of every character, in order.
QList<QColor> colours(const AttributedText& t)
{
    // One entry per UTF-16 unit, so comparing the list with an expected one checks the text's
    // length as well as its colours.
    QList<QColor> out;
    for (int i = 0; i < t.length(); ++i)
        out << t.styleAt(i).color;
    return out;
}

} // namespace

TEST(MarkupParser, PlainTextIsOneRunInTheStartingState)
{
    MarkupParser p;
    const AttributedText t = p.attrStringFromMarkup(QStringLiteral("Hello"));
    EXPECT_EQ(t.string(), QStringLiteral("Hello"));
    // Has to be fatal: first() below needs a run to exist.
    ASSERT_EQ(t.runs().size(), 1);
    const TextStyle s = t.runs().first().style;
    // A fresh parser starts with black 24-point Arial and a white outline of width 0. The other
    // tests take these values as the state before any tag.
    EXPECT_EQ(styleText(s), styleText(TextStyle{kBlack, "Arial", 24, kWhite, 0}));
    EXPECT_TRUE(p.images().isEmpty());
}

TEST(MarkupParser, FontTagsColourTheTextThatFollows)
{
    // The rows fix how loosely a tag is read. "font" need only begin the tag and is
    // case-sensitive, and "color=" is found even inside "bgcolor=". The value needs quotes of
    // either kind, and the last one in a tag wins. An unknown name changes nothing. A closing tag
    // restores nothing, so in the first row "c" is still red.
    struct Case {
        const char* markup;
        const char* text;
        QList<QColor> colours;
    } cases[] = {
        {"a<font color='red'>b</font>c", "abc", {kBlack, kRed, kRed}},
        {"<font color='red' color='blue'>x", "x", {kBlue}},
        {"<FONT color='red'>x", "x", {kBlack}},
        {"<font color=red>x", "x", {kBlack}},
        {"<font color='crimson'>x", "x", {kBlack}},
        {"<font color='Red'>x", "x", {kBlack}},
        {"<font bgcolor='red'>x", "x", {kRed}},
        {"<fontx color='red'>x", "x", {kRed}},
        {"<font color=\"blue\">x<font>y", "xy", {kBlue, kBlue}},
        {"<font color='red'>x</font><font color='clear'>y", "xy", {kRed, QColor::fromRgbF(0, 0, 0, 0)}},
        {"<b color='red'>x", "x", {kBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // Each row gets its own parser because colours set by one call would still hold in the
        // next.
        MarkupParser p;
        const AttributedText t = p.attrStringFromMarkup(QString::fromUtf8(c.markup));
        EXPECT_EQ(t.string(), QString::fromUtf8(c.text));
        EXPECT_EQ(colours(t), c.colours);
    }
}

TEST(MarkupParser, TheOutlineFollowsStrokeColor)
{
    // A known strokeColor sets the outline colour and width -2, while 'none' sets only the width
    // to 0 and leaves the colour. The capital C keeps "strokeColor=" from being taken for
    // "color=": in the gray row the fill stays black.
    struct Case {
        const char* markup;
        QColor colour, stroke;
        float width;
    } cases[] = {
        {"<font color='red' strokeColor='none'>x", kRed, kWhite, 0.0f},
        {"<font strokeColor='gray'>x", kBlack, kGray, -2.0f},
        // An unknown name still outlines, in the outline colour already set.
        {"<font strokeColor='gray'>a<font strokeColor='pink'>x", kBlack, kGray, -2.0f},
        {"<font strokeColor='gray'>a<font strokeColor='none'>x", kBlack, kGray, 0.0f},
        {"<font strokeColor='blue' color='red'>x", kRed, kBlue, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MarkupParser p;
        const AttributedText t = p.attrStringFromMarkup(QString::fromUtf8(c.markup));
        // The last character is the one written under every tag of the row. In the two-tag rows
        // the leading "a" carries only the first.
        const TextStyle s = t.styleAt(t.length() - 1);
        EXPECT_EQ(s.color, c.colour);
        EXPECT_EQ(s.strokeColor, c.stroke);
        EXPECT_EQ(s.strokeWidth, c.width);
        // The parser's own state must agree with the last run, since the next text would start
        // from it.
        EXPECT_EQ(p.strokeWidth(), c.width);
    }
}

TEST(MarkupParser, FaceNamesTheTypeFaceUpToTheQuote)
{
    MarkupParser p;
    // The face value is taken whole, space included. The empty face of the second tag counts as no
    // face, so "c" keeps the one set for "b".
    const AttributedText t = p.attrStringFromMarkup(QStringLiteral("a<font face='Palatino Bold'>b<font face=''>c"));
    EXPECT_EQ(t.styleAt(0).fontName, QStringLiteral("Arial"));
    EXPECT_EQ(t.styleAt(1).fontName, QStringLiteral("Palatino Bold"));
    EXPECT_EQ(t.styleAt(2).fontName, QStringLiteral("Palatino Bold"));
    EXPECT_EQ(p.font(), QStringLiteral("Palatino Bold"));
    EXPECT_EQ(t.styleAt(2).fontSize, 24);
}

TEST(MarkupParser, TextPiecesAndStrayBrackets)
{
    // Entities are matched without their semicolon, which therefore stays in the text: "&lt;b&gt;"
    // gives "<;b>;". The decoded "<" opens no tag. A real "<" takes everything up to the next ">"
    // or the end as a tag body. Only one final line break is dropped, with "\r\n" counting as one,
    // so "abc\n\n" keeps its first.
    struct Case {
        const char* markup;
        const char* text;
    } cases[] = {
        {"&lt;b&gt;", "<;b>;"},
        {"&amp;&lt", "&amp;<"},
        {"a < b", "a "},
        {"a < b <font color='red'>c", "a c"},
        {"</font>x<br>y", "xy"},
        {"<image src='a'>x", "x"},
        {"x>y", "x>y"},
        {"abc\n", "abc"},
        {"abc\r\n", "abc"},
        {"abc\n\n", "abc\n"},
        {"a\nb", "a\nb"},
        {"a<font color='red'>\n", "a"},
        {"", ""},
        {"<", ""},
        {"<<<>x", "x"},
        {"中文<font color='red'>红色</font>", "中文红色"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MarkupParser p;
        EXPECT_EQ(p.attrStringFromMarkup(QString::fromUtf8(c.markup)).string(), QString::fromUtf8(c.text));
        // This covers the "<image src='a'>" row too: the name has to begin with "img" to make a
        // record.
        EXPECT_TRUE(p.images().isEmpty());
    }
    // The stray "<" swallowed the font tag: "c" stays black.
    MarkupParser p;
    // The tag body here is " b <font color='red'", which does not begin with "font". The text
    // becomes "a c", with "c" at index 2.
    const AttributedText t = p.attrStringFromMarkup(QStringLiteral("a < b <font color='red'>c"));
    EXPECT_EQ(t.styleAt(2).color, kBlack);
    // A "<" that nothing closes still reads a tag body up to the end.
    MarkupParser q;
    q.attrStringFromMarkup(QStringLiteral("x<font color='red' "));
    EXPECT_EQ(q.color(), kRed);
}

TEST(MarkupParser, ImageTagsReserveABoxAndMakeARecord)
{
    // The picture takes one space in the text, and location is that space's index. Sizes are read
    // as leading integers, so ' 12px' gives 12 and 'abc' gives 0. A repeated attribute overwrites
    // the earlier one even when it reads as 0, as '1' then 'x2' shows. A Chinese character counts
    // as one position, not as its UTF-8 bytes.
    struct Case {
        const char* markup;
        const char* text;
        int width, height, location;
        const char *file, *type;
    } cases[] = {
        {"x<img src='a.png' width='20' height='10' type='local'>y", "x y", 20, 10, 1, "a.png", "local"},
        {"x<img src=\"a.png\" width=\"20\" height=\"10\" type=\"local\">y", "x y", 20, 10, 1, "a.png", "local"},
        {"<img src='http://h/p.png' type='url'>", " ", 0, 0, 0, "http://h/p.png", "url"},
        {"ab<img width=' 12px' height='-3'>", "ab ", 12, -3, 2, "", ""},
        {"<img width='99999999999' height='abc' width='7'>", " ", 7, 0, 0, "", ""},
        {"<img width='1' width='x2'>", " ", 0, 0, 0, "", ""},
        {"中<img src='a' width='5' height='6'>", "中 ", 5, 6, 1, "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MarkupParser p;
        const AttributedText t = p.attrStringFromMarkup(QString::fromUtf8(c.markup));
        EXPECT_EQ(t.string(), QString::fromUtf8(c.text));
        ASSERT_EQ(p.images().size(), 1);
        const MarkupImage r = p.images().first();
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.fileName, QString::fromUtf8(c.file));
        // A null QString compares equal to an empty one, so the comparison above cannot tell them
        // apart.
        EXPECT_FALSE(r.fileName.isNull()) << "none is the empty text";
        EXPECT_EQ(r.type, QString::fromUtf8(c.type));
        EXPECT_EQ(r.location, c.location);
        const TextStyle box = t.styleAt(c.location);
        EXPECT_TRUE(box.isBox);
        EXPECT_EQ(box.boxWidth, c.width);
        EXPECT_EQ(box.boxHeight, c.height);
        // The box carries no colour or face of its own.
        EXPECT_FALSE(box.color.isValid());
        EXPECT_TRUE(box.fontName.isEmpty());
    }
}

TEST(MarkupParser, TwoPicturesGiveTwoRecordsInTextOrder)
{
    MarkupParser p;
    const AttributedText t = p.attrStringFromMarkup(
        QStringLiteral("<img src='a' width='1' height='1'>ab<img src='b' width='2' height='2'>"));
    // The first picture's space counts in the second one's location: space 0, "a" 1, "b" 2, space
    // 3.
    EXPECT_EQ(t.string(), QStringLiteral(" ab "));
    ASSERT_EQ(p.images().size(), 2);
    EXPECT_EQ(p.images()[0].location, 0);
    EXPECT_EQ(p.images()[1].location, 3);
    EXPECT_EQ(p.images()[1].fileName, QStringLiteral("b"));
}

TEST(MarkupParser, AReusedParserCarriesItsStateAndRecords)
{
    MarkupParser p;
    // Neither the colour nor the records are reset between calls. The single record seen
    // afterwards belongs to this first text, and its location does not refer to "b". A text that
    // needs a clean start needs a new parser.
    p.attrStringFromMarkup(QStringLiteral("<font color='red'>a<img src='x'>"));
    const AttributedText t = p.attrStringFromMarkup(QStringLiteral("b"));
    EXPECT_EQ(t.styleAt(0).color, kRed);
    EXPECT_EQ(p.images().size(), 1);
}

TEST(MarkupParser, TheFifteenNamesAndNothingElse)
{
    struct Case {
        const char* name;
        double r, g, b, a;
    } cases[] = {
        {"black", 0, 0, 0, 1},       {"darkGray", 1 / 3.0, 1 / 3.0, 1 / 3.0, 1},
        {"lightGray", 2 / 3.0, 2 / 3.0, 2 / 3.0, 1}, {"white", 1, 1, 1, 1},
        {"gray", 0.5, 0.5, 0.5, 1},  {"red", 1, 0, 0, 1},
        {"green", 0, 1, 0, 1},       {"blue", 0, 0, 1, 1},
        {"cyan", 0, 1, 1, 1},        {"yellow", 1, 1, 0, 1},
        {"magenta", 1, 0, 1, 1},     {"orange", 1, 0.5, 0, 1},
        {"purple", 0.5, 0, 0.5, 1},  {"brown", 0.6, 0.4, 0.2, 1},
        {"clear", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor colour = MarkupParser::namedColor(QString::fromLatin1(c.name));
        // Checked first because an invalid QColor also reads as black, which would let the "black"
        // row pass on a failed lookup.
        ASSERT_TRUE(colour.isValid());
        // The tolerance just covers 8-bit rounding: 0.5 may come back as 128/255, about 0.50196,
        // which is 0.00196 off.
        EXPECT_NEAR(colour.redF(), c.r, 0.002);
        EXPECT_NEAR(colour.greenF(), c.g, 0.002);
        EXPECT_NEAR(colour.blueF(), c.b, 0.002);
        EXPECT_NEAR(colour.alphaF(), c.a, 0.002);
    }
    // The lookup is exact and case-sensitive, and an unknown name gives an invalid colour rather
    // than a default.
    for (const char* other : {"Red", "RED", "pink", "redColor", "", "systemBlue", "darkgray"})
        EXPECT_FALSE(MarkupParser::namedColor(QString::fromLatin1(other)).isValid()) << other;
}

TEST(MarkupParser, LeadingIntegers)
{
    // Leading white space is skipped, then one sign directly followed by digits is read, up to the
    // first other character. So "- 3" gives 0 and "0x10" stops at the x. Values beyond int are
    // held at its limits instead of wrapping.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12", 12},   {" 12px", 12}, {"-5", -5},         {"+7", 7},          {"abc", 0},
                 {"", 0},      {"- 3", 0},    {"3.9", 3},         {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN}, {"\t\n42", 42}, {"0x10", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MarkupParser::leadingInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(MarkupParser, HostileTextsEndWithAResult)
{
    // Long runs of brackets, quotes and attribute names without values.
    const QString opens(100000, QLatin1Char('<'));
    // The first "<" opens a tag that nothing closes, so the other 99999 are its body and only
    // "lead" remains.
    MarkupParser a;
    EXPECT_EQ(a.attrStringFromMarkup(QStringLiteral("lead") + opens).string(), QStringLiteral("lead"));
    MarkupParser b;
    // The quoted values found here are pieces such as "color=", which name no colour, and the
    // final ">" still ends the tag so that "x" is read as text.
    const QString names = QStringLiteral("<font ") + QStringLiteral("color='").repeated(20000) + QStringLiteral(">x");
    EXPECT_EQ(b.attrStringFromMarkup(names).string(), QStringLiteral("x"));
    MarkupParser c;
    const QString tags = QStringLiteral("<img src='a'>").repeated(5000);
    // Each tag adds exactly one character and one record, so the text length and the record count
    // stay equal.
    EXPECT_EQ(c.attrStringFromMarkup(tags).length(), 5000);
    EXPECT_EQ(c.images().size(), 5000);
}
