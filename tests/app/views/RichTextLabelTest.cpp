// The rich-text label: its line breaking, links, where the markup's picture boxes land and
// touches on them, the picture layer with a download from a loopback server, and the
// builder that attaches it.
#include "app/views/CSImageView.h"
#include "app/views/CoreText.h"
#include "app/views/MarkupParser.h"
#include "app/shell/PavoApplication.h"
#include "app/views/RichTextLabel.h"
#include "platform/HttpClient.h"
#include "localplatform/api/ApiServer.h"
#include "support/LooksAlike.h"
#include "support/LoopbackApi.h"
#include "support/PictureProbes.h"
#include "support/UiHarness.h"
#include "ui/Font.h"

#include <gtest/gtest.h>

#include <QPainter>

using pavo::test::UiHarness;
using pavo::test::pngOf;
using pavo::test::shareWhere;
using namespace ui;

namespace {

// Keeps a parsed text together with its picture records. The records refer to positions in that
// text, so the two have to reach a label as a pair.
struct Parsed {
    AttributedText text;
    QList<MarkupImage> images;
};

Parsed parse(const QString& markup, double size = 16)
{
    MarkupParser p;
    // Braced initialisers run from left to right, so images() is read after the parse has filled
    // it. The same two calls as ordinary function arguments would have no fixed order.
    Parsed out{p.attrStringFromMarkup(markup), p.images()};
    // Sets the text at the size the label's font uses instead of the parser's 24, so that label
    // and layout measurements agree.
    out.text.setFont(QString(), size);
    return out;
}

// Builds a label from markup the way most label tests need it: font first, then the text with its
// records, then into the harness's window. The returned pointer stays usable while the label is in
// that window, and callers do not free it directly.
RichTextLabel* labelFor(UiHarness& h, const QString& markup, const QRectF& frame)
{
    auto* label = new RichTextLabel(frame);
    label->setFont(Font::system(16));
    const Parsed p = parse(markup);
    label->setAttString(p.text, p.images);
    h.window().addSubview(label);
    h.settle();
    return label;
}

// What the delegate was told.
class RecordingDelegate : public RichTextLabelDelegate {
public:
    // The answer given for every link. False means the delegate deals with the link itself and the
    // label must open nothing.
    bool follow = false;
    QList<RichTextLink> asked;
    QList<QVariantList> touched;
    bool attributedLabelShouldFollowLink(RichTextLabel*, const RichTextLink& link) override
    {
        // Recorded before answering, so the list grows by one per question whatever the answer is.
        asked << link;
        return follow;
    }
    void imageTouched(const QVariantList& entry) override { touched << entry; }
};

// The lines' texts.
QStringList lineTexts(const AttributedText& text, const RichTextLayout& layout)
{
    // A line's range includes the space or line break that ends it, so "a\nb" gives "a\n" and "b".
    // When every line is shown, the pieces joined together give back the whole text.
    QStringList out;
    for (const RichTextLayout::Line& l : layout.lines())
        out << text.string().mid(l.start, l.length);
    return out;
}

} // namespace

TEST(RichTextLayout, BreaksBetweenWordsAndChineseCharactersAndKeepsLineBreaks)
{
    // Created before anything is measured, since Qt's font metrics need a GUI application object.
    UiHarness h;
    const QFont font = Font::system(16);
    // Measures a text as one unwrapped line. A width of 0 sets no wrapping limit here, and a
    // height of 0 cuts no lines.
    const auto widthOf = [&](const char* text) {
        return RichTextLayout::layout(AttributedText(QString::fromLatin1(text)), 0, 0, font).lines()[0].width;
    };
    // Taking the wider word plus 4 leaves room for either word but not for both, whatever font the
    // machine supplies.
    const double w = std::max(widthOf("hello"), widthOf("world"));
    // The space stays at the end of the line it breaks. An empty line is a line of its own holding
    // "\n", but a final line break opens no further line, and an empty text has no lines at all.
    struct Case {
        QString text;
        double width;
        QStringList lines;
    } cases[] = {
        {"hello world", w + 4, {"hello ", "world"}},
        {"a\nb", 300, {"a\n", "b"}},
        {"a\n\nb", 300, {"a\n", "\n", "b"}},
        {"", 300, {}},
        {"abc\n", 300, {"abc\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const AttributedText t(c.text);
        EXPECT_EQ(lineTexts(t, RichTextLayout::layout(t, c.width, 0, font)), c.lines);
    }
    // Chinese text wraps anywhere, but a closing mark stays with the character before it.
    const AttributedText zh(QStringLiteral("您的演示账户已开通，可以拨打回声测试。"));
    const double one = RichTextLayout::layout(AttributedText(QStringLiteral("您")), 0, 0, font).lines()[0].width;
    // Nine and a half widths hold nine characters. The ninth is 通, but the comma after it may not
    // begin a line, so 通 moves down with it and the first line has eight. The second then takes
    // exactly nine, from 通 to 测, and leaves 试 with its full stop.
    const RichTextLayout l = RichTextLayout::layout(zh, one * 9.5, 0, font);
    const QStringList lines = lineTexts(zh, l);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("您的演示账户已开"), QStringLiteral("通，可以拨打回声测"),
                                  QStringLiteral("试。")}));
    for (const auto& line : l.lines())
        EXPECT_LE(line.width, one * 9.5);
    // A word longer than the line is broken by characters.
    const AttributedText url(QStringLiteral("http://example.com/a/very/long/address"));
    const RichTextLayout u = RichTextLayout::layout(url, 100, 0, font);
    EXPECT_GT(u.lines().size(), 1u);
    // Joining the lines must give the address back: breaking inside a word may neither drop a
    // character nor add a hyphen.
    EXPECT_EQ(lineTexts(url, u).join(QString()), url.string());
    // heightFor has to agree exactly with a layout of the same width, or a label sized by it could
    // lose its last line.
    EXPECT_EQ(RichTextLayout::heightFor(zh, one * 9.5, font), l.height());
}

TEST(RichTextLayout, OnlyWholeLinesWithinTheHeightAreShown)
{
    UiHarness h;
    const QFont font = Font::system(16);
    const AttributedText t(QStringLiteral("one\ntwo\nthree"));
    const RichTextLayout all = RichTextLayout::layout(t, 300, 0, font);
    ASSERT_EQ(all.lines().size(), 3u);
    const double lineHeight = all.lines()[0].height();
    // Two line heights and one more leave no room for a whole third line, so it is dropped rather
    // than drawn in part.
    EXPECT_EQ(RichTextLayout::layout(t, 300, lineHeight * 2 + 1, font).lines().size(), 2u);
    // "one\n" and "two\n" are four characters each. Line breaks count towards the shown length.
    EXPECT_EQ(RichTextLayout::layout(t, 300, lineHeight * 2 + 1, font).shownLength(), 8);
}

TEST(RichTextLabel, ATextWithoutPicturesHasNoImageLayout)
{
    UiHarness h;
    RichTextLabel* label = labelFor(h, QStringLiteral("Hello <font color='red'>world</font>"), QRectF(10, 10, 300, 60));
    // Runs the layout at once, so that the empty lists below are its result and not just the state
    // before it.
    label->layoutTextNow();
    EXPECT_TRUE(label->imageInfoArr().isEmpty());
    EXPECT_TRUE(label->rects().isEmpty());
}

TEST(RichTextLabel, PicturesLandInTheirBoxesInBothCoordinateSystems)
{
    UiHarness h;
    RichTextLabel* label =
        labelFor(h,
                 QStringLiteral("a<img src='one.png' width='20' height='10' type='local'>b"
                                "<img src='two.png' width='30' height='12'>\nc<img src='three.png' width='16' height='16' "
                                "type='url'>"),
                 QRectF(0, 0, 300, 100));
    label->layoutTextNow();
    // Each entry is a list of file name, frame as text, and type. The frame is measured upwards
    // from the label's bottom edge, while rects() holds the same boxes measured downwards from the
    // top.
    const QVariantList entries = label->imageInfoArr();
    ASSERT_EQ(entries.size(), 3);
    const QList<QRectF> rects = label->rects();
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(entries[0].toList().value(0).toString(), QStringLiteral("one.png"));
    EXPECT_EQ(entries[0].toList().value(2).toString(), QStringLiteral("local"));
    EXPECT_EQ(entries[2].toList().value(2).toString(), QStringLiteral("url"));
    const QRectF e0 = RichTextLabel::frameFromText(entries[0].toList().value(1).toString());
    const QRectF e1 = RichTextLabel::frameFromText(entries[1].toList().value(1).toString());
    const QRectF e2 = RichTextLabel::frameFromText(entries[2].toList().value(1).toString());
    EXPECT_EQ(e0.size(), QSizeF(20, 10));
    EXPECT_EQ(e1.size(), QSizeF(30, 12));
    // Two on one line: text order, growing x, both on the line's baseline.
    EXPECT_LT(e0.x(), e1.x());
    EXPECT_EQ(rects[0].bottom(), rects[1].bottom());
    // The second line: lower on the view, higher in text-engine terms.
    EXPECT_LT(e2.y(), e0.y());
    EXPECT_GT(rects[2].y(), rects[0].y());
    for (int i = 0; i < 3; ++i) {
        const QRectF e = RichTextLabel::frameFromText(entries[i].toList().value(1).toString());
        // 100 is the label's height. A box 10 high with its frame at y 80 therefore lies at 100 -
        // 80 - 10 = 10 from the top. Painting and touches depend on this conversion.
        EXPECT_EQ(rects[i], QRectF(e.x(), 100 - e.y() - e.height(), e.width(), e.height()));
    }
    // The box stands where the layout put the box character.
    const RichTextLayout& layout = label->textLayout();
    // "a" is character 0, so the first picture's space is character 1.
    EXPECT_EQ(rects[0].x(), layout.xOf(1));
    EXPECT_EQ(rects[0].bottom(), layout.lines()[0].baseline());
}

TEST(RichTextLabel, APictureStandsOnItsLinesBaselineAndCoversNoWord)
{
    // The box's height is its ascent and its descent 0: it stands on the baseline, and a
    // picture taller than the words raises its line above them. The words keep their line
    // (none is broken by the picture) and the picture lies over none of them.
    UiHarness h;
    const QString plain = QStringLiteral("充200元送250分钟，\n活动截止到本月底。\n新用户再送30分钟。");
    const QString pictured = QStringLiteral("充200元送250分钟，\n活动截止到本月底。"
                                            "<img src='gift.png' width='48' height='48' type='local'>\n新用户再送30分钟。");
    // Both labels hold the same words at the same width, so any difference between their layouts
    // comes from the picture.
    RichTextLabel* without = labelFor(h, plain, QRectF(0, 0, 300, 200));
    RichTextLabel* with = labelFor(h, pictured, QRectF(0, 0, 300, 200));
    const RichTextLayout& a = without->textLayout();
    const RichTextLayout& b = with->textLayout();
    ASSERT_EQ(a.lines().size(), 3u);
    ASSERT_EQ(b.lines().size(), 3u);
    // The premise of the checks below: only a picture taller than the text raises its line.
    ASSERT_GT(48, a.lines()[1].height()) << "the picture is taller than the text";
    ASSERT_EQ(with->rects().size(), 1);
    const QRectF box = with->rects()[0];
    EXPECT_EQ(box.size(), QSizeF(48, 48));
    EXPECT_EQ(box.bottom(), b.lines()[1].baseline()) << "the picture stands on its line's baseline";
    EXPECT_EQ(box.top(), b.lines()[1].top) << "its line is as high above the baseline as the picture";
    EXPECT_EQ(b.lines()[1].descent, a.lines()[1].descent);
    // The third line starts where the second one ends, so the added height pushes later lines down
    // instead of overlapping them.
    EXPECT_EQ(b.lines()[2].top, b.lines()[1].baseline() + b.lines()[1].descent);
    // The height calculation has to count picture boxes as well, or a label sized by it would be
    // too short for them.
    EXPECT_EQ(RichTextLayout::heightFor(with->attributedText(), 300, with->font()), b.height());
    // The same words on the same lines, and the picture over none of them.
    for (size_t i = 0; i < 3; ++i) {
        // The box adds one character to the second line, so only the third line starts one
        // position later.
        EXPECT_EQ(b.lines()[i].start, a.lines()[i].start + (i == 2 ? 1 : 0));
        // On the picture's line the words stop at the box's left edge. The line's own width would
        // include the picture and make the overlap check fail.
        const double wordsEnd = i == 1 ? box.left() : b.lines()[i].width;
        // Uses the plain line's ascent and height because the pictured line's own were raised by
        // the picture and would cover empty space above the words.
        const QRectF words(0, b.lines()[i].baseline() - a.lines()[i].ascent, wordsEnd, a.lines()[i].height());
        EXPECT_GT(words.width(), 0) << "line " << i;
        EXPECT_FALSE(words.intersects(box)) << "line " << i;
    }
    // A picture no taller than the text stands on the baseline and leaves the line as it was.
    RichTextLabel* small = labelFor(h, QStringLiteral("a<img src='s.png' width='10' height='8'>b"), QRectF(0, 0, 300, 50));
    const RichTextLayout& c = small->textLayout();
    ASSERT_EQ(small->rects().size(), 1);
    EXPECT_EQ(small->rects()[0].bottom(), c.lines()[0].baseline());
    // Eight units fit within the text's ascent, so the line is as high as the first line of the
    // plain label.
    EXPECT_EQ(c.lines()[0].height(), a.lines()[0].height());
}

TEST(RichTextLabel, APictureTallerThanTheLayoutAllowsGetsTheLayoutsBox)
{
    // The layout bounds a box's side; the picture's record and rectangle are that box, not
    // the height the markup asked for.
    UiHarness h;
    RichTextLabel* label =
        labelFor(h, QStringLiteral("a<img src='tall.png' width='20' height='9000' type='local'>b"), QRectF(0, 0, 300, 10000));
    label->layoutTextNow();
    const RichTextLayout& layout = label->textLayout();
    ASSERT_EQ(layout.boxes().size(), 1u);
    // Guards the test's own premise: without a bound, the comparisons below would hold while
    // proving nothing.
    ASSERT_LT(layout.boxes()[0].rect.height(), 9000.0) << "the layout no longer bounds a box";
    ASSERT_EQ(label->rects().size(), 1);
    EXPECT_EQ(label->rects()[0], layout.boxes()[0].rect);
    const QRectF e = RichTextLabel::frameFromText(label->imageInfoArr().value(0).toList().value(1).toString());
    // The entry's frame is compared too, since it is written separately as text and is what a
    // picture layer is given.
    EXPECT_EQ(e.size(), layout.boxes()[0].rect.size());
}

TEST(RichTextLabel, APictureCutOffWithItsLineGetsNoEntry)
{
    UiHarness h;
    const QString markup = QStringLiteral("a<img src='x' width='10' height='10'>\nb\nc<img src='y' width='10' height='10'>");
    RichTextLabel* full = labelFor(h, markup, QRectF(0, 0, 300, 200));
    full->layoutTextNow();
    ASSERT_EQ(full->imageInfoArr().size(), 2);
    // The bottom edge of the second line as actually laid out, so the cut does not depend on the
    // font. One unit more still leaves the third line, the one with 'y', without room.
    const double twoLines = full->textLayout().lines()[1].top + full->textLayout().lines()[1].height();
    RichTextLabel* cut = labelFor(h, markup, QRectF(0, 0, 300, twoLines + 1));
    cut->layoutTextNow();
    ASSERT_EQ(cut->imageInfoArr().size(), 1);
    EXPECT_EQ(cut->imageInfoArr()[0].toList().value(0).toString(), QStringLiteral("x"));
}

TEST(RichTextLabel, ATouchOnAPictureIsReportedAndFollowsNoLink)
{
    UiHarness h;
    QList<QUrl> opened;
    // Replaces the application's way of opening addresses, so that a tap records the address here
    // instead of starting a browser.
    PavoApplication::shared().setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    RichTextLabel* label = labelFor(h, QStringLiteral("see <img src='pic.png' width='40' height='30' type='local'> here"),
                                    QRectF(0, 0, 300, 80));
    RecordingDelegate d;
    label->setDelegate(&d);
    label->layoutTextNow();
    ASSERT_EQ(label->rects().size(), 1);
    // The tap point is in the label's own coordinates, which is why rects() is used and not the
    // entry's frame.
    h.tap(label, label->rects().first().center());
    ASSERT_EQ(d.touched.size(), 1);
    // The delegate receives the same entry the label lists, so it can identify the picture by
    // name, frame and type.
    EXPECT_EQ(d.touched.first(), label->imageInfoArr().first().toList());
    EXPECT_TRUE(d.asked.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The opener refers to the local list, which ends with this test, while the application object
    // is shared and lives on.
    PavoApplication::shared().setUrlOpener(nullptr);
}

TEST(RichTextLabel, LinksAreAskedOfTheDelegateAndOnlyWebAddressesOpen)
{
    UiHarness h;
    QList<QUrl> opened;
    PavoApplication::shared().setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    RichTextLabel* label = labelFor(h, QStringLiteral("go https://a.example/x or ftp://b.example/y now"), QRectF(0, 0, 300, 80));
    // Found in the text: the web address; the ftp address makes no link.
    ASSERT_EQ(label->detectedLinks().size(), 1);
    EXPECT_EQ(label->detectedLinks()[0].url, QUrl("https://a.example/x"));
    RecordingDelegate d;
    label->setDelegate(&d);
    label->layoutTextNow();
    const RichTextLayout& layout = label->textLayout();
    // Gives a point inside one character: halfway across its advance and 4 above the baseline.
    // Tapping by character index keeps the test free of font-dependent positions.
    const auto centreOf = [&](int index) {
        const auto& line = layout.lines()[size_t(layout.lineOf(index))];
        return QPointF(layout.xOf(index) + layout.advanceOf(index) / 2, line.baseline() - 4);
    };
    // The delegate follows it itself: the label opens nothing.
    h.tap(label, centreOf(5));
    ASSERT_EQ(d.asked.size(), 1);
    EXPECT_EQ(d.asked[0].url, QUrl("https://a.example/x"));
    EXPECT_TRUE(opened.isEmpty());
    // The delegate lets the label follow it.
    d.follow = true;
    // The delegate is asked again on every tap. Its true answer now lets the label hand the
    // address to the opener.
    h.tap(label, centreOf(5));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://a.example/x")});
    // An added link that is no web address is not opened outside.
    const int at = int(label->plainText().indexOf("ftp"));
    label->addCustomLink(QUrl("ftp://b.example/y"), at, 16);
    // Index at + 2 is the "p" of "ftp", inside the added range. The delegate still answers true,
    // so it is the kind of address that stops the label from opening it.
    h.tap(label, centreOf(at + 2));
    EXPECT_EQ(d.asked.size(), 3);
    EXPECT_EQ(opened.size(), 1);
    // Outside any link: nothing.
    h.tap(label, centreOf(1));
    EXPECT_EQ(d.asked.size(), 3);
    PavoApplication::shared().setUrlOpener(nullptr);
}

TEST(RichTextLabel, WebAddressesOfAText)
{
    struct Case {
        const char* text;
        QStringList links;
    } cases[] = {
        {"see http://a.com/x y", {"http://a.com/x"}},
        {"https://a.b/c<font>", {"https://a.b/c<font>"}},
        {"xhttp://q and file://f", {"http://q", "file://f"}},
        {"httpftp://z", {"httpftp://z"}},
        {"HTTP://upper", {}},
        {"://none", {}},
        {"网址：http://例子.中国/页 结束", {"http://例子.中国/页"}},
        {"http://a\nhttp://b", {"http://a", "http://b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        QStringList got;
        for (const RichTextLink& l : RichTextLabel::webLinks(text))
            got << text.mid(l.location, l.length);
        EXPECT_EQ(got, c.links);
    }
}

// Texts built to make a search from every start position cost the square of their length
// (a 40 KB message once held the client for 42 s): each is searched once over, and a
// megabyte of them gives its links as a short text would.
TEST(RichTextLabel, WebAddressesOfAMegabyteAreFoundInOnePass)
{
    constexpr qsizetype kMegabyte = 1024 * 1024;
    const QString run = QString(kMegabyte, u'x');
    struct Case {
        const char* what;
        QString text;
        qsizetype links;
        QString first;
    } cases[] = {
        {"letters, then ://", run + "://", 0, {}},
        {"letters, then http://", run + "http://a.cn", 1, "http://a.cn"},
        {"letters and :// in turn", (QString(1000, u'p') + "://").repeated(kMegabyte / 1003), 0, {}},
        {"schemes in a row", QStringLiteral("http").repeated(kMegabyte / 4) + "://z",
         1, QStringLiteral("http").repeated(kMegabyte / 4) + "://z"},
        {"addresses one after another", QStringLiteral("ftp://a ").repeated(kMegabyte / 8), kMegabyte / 8, "ftp://a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<RichTextLink> links = RichTextLabel::webLinks(c.text);
        // Fatal, so that the text of a first link is compared only when the number of links is
        // right.
        ASSERT_EQ(links.size(), c.links);
        if (!links.isEmpty()) {
            EXPECT_EQ(c.text.mid(links[0].location, links[0].length), c.first);
        }
    }
}

TEST(RichTextLabel, DrawsTheColoursOfTheMarkupAndUnderlinesLinks)
{
    UiHarness h;
    // A plain white ground keeps the colour shares below down to the text itself.
    h.window().setBackgroundColor(Qt::white);
    RichTextLabel* label =
        labelFor(h, QStringLiteral("Hello <font color='red'>world</font> http://x.cn"), QRectF(10, 10, 300, 40));
    const RichTextLayout& layout = label->textLayout();
    const auto& line = layout.lines()[0];
    // The grabbed picture is in window coordinates and the layout in the label's, so each
    // rectangle is converted before pixels are counted.
    const auto rectOf = [&](int from, int to) {
        return label->convertRect(QRectF(layout.xOf(from), line.top, layout.xOf(to) - layout.xOf(from), line.height()),
                                  nullptr);
    };
    const QImage picture = h.grab();
    const auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };
    const auto bluish = [](QColor c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; };
    // Glyph strokes fill only a small part of their rectangle, so a few per cent is enough.
    // "world" is characters 6 to 10, and the link starts at 12.
    EXPECT_GT(shareWhere(picture, rectOf(6, 11), reddish), 0.03);
    // Exactly zero is possible because black text on white only blends to greys, and no grey has
    // red above 150 with green below 110.
    EXPECT_EQ(shareWhere(picture, rectOf(0, 5), reddish), 0.0);
    EXPECT_GT(shareWhere(picture, rectOf(12, 22), bluish), 0.03);
    // The underline: a blue row just under the baseline, along the whole link.
    double best = 0;
    // The distance from baseline to underline depends on the font, so six rows are tried and the
    // best is kept. Letters alone leave gaps in a row, and a share above 0.9 calls for an unbroken
    // line.
    for (int dy = 0; dy <= 5; ++dy) {
        const QRectF row(layout.xOf(12), std::floor(line.baseline()) + dy, layout.xOf(22) - layout.xOf(12), 1);
        best = std::max(best, shareWhere(picture, label->convertRect(row, nullptr), bluish));
    }
    EXPECT_GT(best, 0.9);
}

TEST(RichTextLabel, SizeThatFitsIsTheLaidOutText)
{
    UiHarness h;
    // The label is created with no height and outside any window: the fitting size has to come
    // from the text and the given width.
    RichTextLabel label(QRectF(0, 0, 200, 0));
    label.setFont(Font::system(16));
    const Parsed p = parse(QStringLiteral("一二三四五六七八九十一二三四五六七八九十<img src='a' width='20' height='40'>"));
    label.setAttString(p.text, p.images);
    const QSizeF size = label.sizeThatFits(QSizeF(200, 0));
    EXPECT_LE(size.width(), 200);
    // The height is rounded up to a whole unit, since rounding down could leave the last line
    // without enough room.
    EXPECT_EQ(size.height(), std::ceil(RichTextLabel::heightForText(p.text, 200, Font::system(16))));
    EXPECT_GE(size.height(), 40);
}

// Gives each test its own harness and its own loopback server, so files and hit counts do not
// carry over. The HTTP client is shared by the whole process, which is why the tests compare its
// outstanding count with a value taken beforehand.
class PictureLayer : public ::testing::Test {
protected:
    UiHarness h;
    localplatform::ApiServer server{localplatform::ApiServer::testKeys()};
    // A fatal failure here keeps the test body from running, so a server that did not start is not
    // mistaken for a failed download.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override { server.stop(); }
    QString url(const char* path) const { return QString::fromStdString(server.baseUrl()) + QLatin1String(path); }
};

TEST_F(PictureLayer, DownloadedPicturesReplaceTheStandByAndPackagedOnesShowAtOnce)
{
    server.serveFile("/p.png", pngOf(QSize(16, 16), Qt::green).toStdString(), 150);
    // The three entries cover a picture from the server, one packaged with the application, and a
    // server answer that is not a picture. The type field, "url" or "local", decides where each is
    // looked for.
    const QVariantList entries{
        QVariantList{url("/p.png"), RichTextLabel::frameText(QRectF(0, 10, 16, 16)), QStringLiteral("url")},
        QVariantList{QStringLiteral("dial_assistant_choos.png"), RichTextLabel::frameText(QRectF(30, 10, 10, 10)),
                     QStringLiteral("local")},
        QVariantList{url("/not-a-picture"), RichTextLabel::frameText(QRectF(50, 10, 10, 10)), QStringLiteral("url")},
    };
    server.serveFile("/not-a-picture", "<html>", 0);
    CSImageView layer(QRectF(0, 0, 100, 40));
    layer.setImageInfoArr(entries);
    // Makes one slot per entry and starts the downloads, so the entries must have been set first.
    layer.initImageArr();
    ASSERT_EQ(layer.imageArr().size(), 3u);
    // Read before any events are pumped, so the download has not been delivered yet and the slot
    // shows the stand-by named "test". The packaged picture needs no wait.
    EXPECT_EQ(layer.imageArr()[0].image.name(), QStringLiteral("test"));
    EXPECT_EQ(layer.imageArr()[1].image.name(), QStringLiteral("dial_assistant_choos"));
    EXPECT_FALSE(layer.imageArr()[1].image.isNull());
    // A failed download also ends its wait, so the count reaches 0 even with the bad third entry.
    ASSERT_TRUE(pavo::test::LoopbackApi::pumpUntil(h, [&] { return layer.pendingDownloads() == 0; }));
    EXPECT_EQ(layer.imageArr()[0].image.size(), QSizeF(16, 16));
    EXPECT_TRUE(pavo::test::looksAlike(layer.imageArr()[0].image.pixmap().toImage().pixelColor(8, 8), Qt::green));
    // The slot keeps the frame text it was given. The arriving picture changes the image and not
    // its place.
    EXPECT_EQ(layer.imageArr()[0].rect, entries[0].toList()[1].toString());
    // A body that is no picture leaves its slot empty; the others are untouched.
    EXPECT_TRUE(layer.imageArr()[2].image.isNull());
    EXPECT_FALSE(layer.imageArr()[1].image.isNull());
}

TEST_F(PictureLayer, ADownloadStillRunningWhenTheLayerGoesNeverReachesIt)
{
    server.serveFile("/slow.png", pngOf(QSize(4, 4), Qt::red).toStdString(), 400);
    const int before = HttpClient::shared().outstanding();
    auto layer = std::make_unique<CSImageView>(QRectF(0, 0, 100, 40));
    const QVariantList entry{url("/slow.png"), RichTextLabel::frameText(QRectF(0, 0, 4, 4)), QStringLiteral("url")};
    // The inner QVariant keeps the entry nested as one element. With the bare list in braces, the
    // result could be a copy of that list instead of a list holding it.
    layer->setImageInfoArr(QVariantList{QVariant(entry)});
    layer->initImageArr();
    EXPECT_EQ(HttpClient::shared().outstanding(), before + 1);
    // Waits until the request has reached the server, so the layer is destroyed in the middle of a
    // download and not before it was sent.
    ASSERT_TRUE(pavo::test::LoopbackApi::pumpUntil(h, [&] { return server.fileHits("/slow.png") == 1; }));
    layer.reset();
    // No events run in between: destroying the layer must itself withdraw the request.
    EXPECT_EQ(HttpClient::shared().outstanding(), before);
    // The answer comes and goes nowhere.
    pavo::test::LoopbackApi::pumpUntil(h, [] { return false; }, 600);
    EXPECT_EQ(HttpClient::shared().outstanding(), before);
}

TEST_F(PictureLayer, LayersWantingOneAddressShareItsDownloadUntilTheLastOneGoes)
{
    server.serveFile("/shared.png", pngOf(QSize(6, 6), Qt::magenta).toStdString(), 300);
    const int before = HttpClient::shared().outstanding();
    const QVariantList entry{url("/shared.png"), RichTextLabel::frameText(QRectF(0, 0, 6, 6)), QStringLiteral("url")};
    auto first = std::make_unique<CSImageView>(QRectF(0, 0, 100, 40));
    CSImageView second(QRectF(0, 0, 100, 40));
    for (CSImageView* layer : {first.get(), &second}) {
        // The same entry twice, so sharing is tested within one layer as well as between two.
        layer->setImageInfoArr(QVariantList{QVariant(entry), QVariant(entry)});
        layer->initImageArr();
    }
    // Four slots, one request.
    EXPECT_EQ(HttpClient::shared().outstanding(), before + 1);
    // Each slot counts as waiting even though one request serves them all, so this figure is not
    // the number of requests.
    EXPECT_EQ(first->pendingDownloads(), 2);
    EXPECT_EQ(second.pendingDownloads(), 2);
    // The first layer going leaves the download to the second.
    first.reset();
    // Would fail if a departing layer cancelled the request outright instead of giving up only its
    // own share.
    EXPECT_EQ(HttpClient::shared().outstanding(), before + 1);
    ASSERT_TRUE(pavo::test::LoopbackApi::pumpUntil(h, [&] { return second.pendingDownloads() == 0; }));
    EXPECT_EQ(server.fileHits("/shared.png"), 1);
    for (const CSImageView::Slot& slot : second.imageArr())
        EXPECT_TRUE(pavo::test::looksAlike(slot.image.pixmap().toImage().pixelColor(3, 3), Qt::magenta));
    // A layer made again for the same text shows the kept picture at once.
    CSImageView again(QRectF(0, 0, 100, 40));
    again.setImageInfoArr(QVariantList{QVariant(entry)});
    again.initImageArr();
    EXPECT_EQ(again.pendingDownloads(), 0);
    EXPECT_EQ(again.imageArr()[0].image.size(), QSizeF(6, 6));
    EXPECT_EQ(server.fileHits("/shared.png"), 1);
}

TEST_F(PictureLayer, APictureLargerThanTheBoundKeepsTheStandBy)
{
    // The body goes past the limit by 4096 bytes and is no picture either. Which rule applied
    // shows in the result: a body that is read but cannot be decoded empties its slot, while one
    // refused for its size leaves the stand-by.
    server.serveFile("/huge.png", std::string(size_t(CSImageView::kMaxPictureBytes) + 4096, 'x'));
    CSImageView layer(QRectF(0, 0, 100, 40));
    layer.setImageInfoArr(QVariantList{
        QVariant(QVariantList{url("/huge.png"), RichTextLabel::frameText(QRectF(0, 0, 6, 6)), QStringLiteral("url")})});
    layer.initImageArr();
    ASSERT_TRUE(pavo::test::LoopbackApi::pumpUntil(h, [&] { return layer.pendingDownloads() == 0; }));
    EXPECT_EQ(layer.imageArr()[0].image.name(), QStringLiteral("test"));
}

TEST(PictureBytes, TooLargeOrBrokenPicturesAreRefused)
{
    UiHarness h;
    EXPECT_FALSE(CSImageView::pictureFromBytes(pngOf(QSize(8, 8), Qt::blue)).isNull());
    // Only 6000 pixels in all, so it is the length of a side that is refused and not the area.
    EXPECT_TRUE(CSImageView::pictureFromBytes(pngOf(QSize(3000, 2), Qt::blue)).isNull());
    // Starts with a correct PNG signature, so the data is recognised as PNG and fails in decoding.
    // It must give a null picture just as empty input does.
    EXPECT_TRUE(CSImageView::pictureFromBytes(QByteArray("\x89PNG\r\n\x1a\n garbage")).isNull());
    EXPECT_TRUE(CSImageView::pictureFromBytes(QByteArray()).isNull());
}

TEST(CoreTextBuilder, BuildsAnOutlinedFourteenPointLabelWithItsLinksAndPictureLayer)
{
    UiHarness h;
    // Without an argument the builder uses a text of its own. The checks below fix that text
    // together with the frame and style it is given.
    CoreText builder;
    RichTextLabel* label = builder.label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame(), QRectF(20, 20, 280, 43));
    EXPECT_EQ(label->plainText(), QStringLiteral("adfsfsdf"));
    const TextStyle s = label->attributedText().styleAt(0);
    EXPECT_EQ(s.color, QColor::fromRgbF(0, 0, 0, 1));
    EXPECT_EQ(s.strokeColor, QColor::fromRgbF(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(s.strokeWidth, -2.0f);
    // The builder sets its own size in place of the parser's 24, while the gray outline of width
    // -2 is what the parser gives for a known strokeColor.
    EXPECT_EQ(s.fontSize, 14);
    EXPECT_EQ(label->delegate(), &builder);
    ASSERT_NE(builder.imageLayer(), nullptr);
    // The layer has the label's size but starts at 0, 0, because picture positions are relative to
    // the label and not to its parent.
    EXPECT_EQ(builder.imageLayer()->frame(), QRectF(0, 0, 280, 43));

    // Links come from the text as shown: the picture's address inside its tag makes none.
    CoreText other(QStringLiteral("<img src='http://h.example/a.png' width='10' height='10' type='url'>拨 13800138000 "
                                  "或 010-1234567，见 http://a.example/b"));
    QStringList links;
    for (const RichTextLink& l : other.label()->customLinks())
        links << l.url.toString();
    // The number keeps its dash in this link, "tel:010-1234567", whereas
    // RichTextLabel::telephoneNumbers removes dashes from its addresses.
    EXPECT_EQ(links, (QStringList{"tel:13800138000", "tel:010-1234567", "http://a.example/b"}));
    EXPECT_EQ(other.imageLayer()->imageArr().size(), 1u);
}

TEST(CoreTextBuilder, TelephoneNumbersOfAText)
{
    // This search does not look at what surrounds a number: the x after "15912345678x" does no
    // harm. In "a1234567890123b" the first eight digits are taken and the five left over are too
    // few for another. After an area code and dash at least seven digits are needed, so
    // "0755-1234" gives nothing.
    struct Case {
        const char* text;
        QStringList numbers;
    } cases[] = {
        {"call 010-1234567 now", {"010-1234567"}},
        {"0755-12345678", {"0755-12345678"}},
        {"13800138000", {"13800138000"}},
        {"15912345678x", {"15912345678"}},
        {"12345678", {"12345678"}},
        {"1234567", {"1234567"}},
        {"123456", {}},
        {"0755-1234", {}},
        {"a1234567890123b", {"12345678"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoreText::addPhoneNumArr(QString::fromUtf8(c.text)), c.numbers);
    }
}

TEST(RichTextLabel, TelephoneNumbersOfAText)
{
    // Stricter than the builder's search: a number must stand alone, so a longer digit run is
    // refused whole instead of yielding its first eight digits. The form counts too: 10086 is too
    // short, and 198 is not accepted as a mobile prefix.
    struct Case {
        const char* text;
        QStringList numbers;  // as their tel: addresses
    } cases[] = {
        {"客服热线4000000000，工作时间9:00-18:30", {"tel:4000000000"}},
        {"致电 400-123-4567 或 800-820-8820", {"tel:4001234567", "tel:8008208820"}},
        {"手机13800138000，座机010-62345678，深圳0755-1234567", {"tel:13800138000", "tel:01062345678", "tel:07551234567"}},
        {"拨 10086 或 12345678 或 1234567", {"tel:12345678", "tel:1234567"}},
        // Not numbers: a longer run, a date, a time, a digit run joined to others, a mobile
        // prefix that is none.
        {"订单号2026040112345678，日期2026-04-01，19800138000", {}},
        {"13800138000123 和 123-4567890 与 12345678-9", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        QStringList got;
        for (const RichTextLink& n : RichTextLabel::telephoneNumbers(text)) {
            got << n.url.toString();
            // The range covers what the text shows.
            QString shown = text.mid(n.location, n.length);
            // The address drops the dashes but the range keeps them, so the link covers
            // "400-123-4567" in full while dialling 4001234567.
            EXPECT_EQ(QStringLiteral("tel:") + shown.remove(u'-'), n.url.toString());
        }
        EXPECT_EQ(got, c.numbers);
    }
    // A long run of digits and dashes is read once.
    const QString hostile = QString(200000, u'1') + QString(100000, u'-');
    EXPECT_TRUE(RichTextLabel::telephoneNumbers(hostile).isEmpty());
}

TEST(RichTextLabel, TelephoneNumbersAreLinksWhereTheDesktopCanDialThem)
{
    UiHarness h;
    QList<QUrl> opened;
    PavoApplication::shared().setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    const QString markup = QStringLiteral("客服4000000000 详见 https://a.example/13800138000 ok");
    // The same text is tried with and without a desktop that can dial. Only the telephone link may
    // differ between the rounds.
    for (const bool dials : {false, true}) {
        SCOPED_TRACE(dials);
        // In place before the label is built, so the answer holds from the first time the label
        // asks. Web addresses are accepted in both rounds.
        PavoApplication::shared().setUrlChecker([dials](const QUrl& u) {
            return u.scheme() == QLatin1String("tel") ? dials : u.scheme().startsWith(QLatin1String("http"));
        });
        opened.clear();
        RichTextLabel* label = labelFor(h, markup, QRectF(0, 0, 300, 80));
        QList<QUrl> links;
        for (const RichTextLink& l : label->detectedLinks())
            links << l.url;
        // The number inside the web address is part of the address only.
        EXPECT_EQ(links, dials ? (QList<QUrl>{QUrl("https://a.example/13800138000"), QUrl("tel:4000000000")})
                               : (QList<QUrl>{QUrl("https://a.example/13800138000")}));
        label->layoutTextNow();
        const RichTextLayout& layout = label->textLayout();
        const int at = int(label->plainText().indexOf(QStringLiteral("4000")));
        const auto& line = layout.lines()[size_t(layout.lineOf(at + 3))];
        // Taps the fourth digit of the number. No delegate is set, so a link under the finger goes
        // straight to the opener.
        h.tap(label, QPointF(layout.xOf(at + 3) + layout.advanceOf(at + 3) / 2, line.baseline() - 4));
        EXPECT_EQ(opened, dials ? QList<QUrl>{QUrl("tel:4000000000")} : QList<QUrl>{});
        // The label is removed before the next round puts another one at the same frame, so that a
        // tap can meet only the current one.
        label->deleteLater();
        h.settle();
    }
    // The checker and the opener belong to the shared application and would otherwise stay in
    // force for later tests.
    PavoApplication::shared().setUrlChecker(nullptr);
    PavoApplication::shared().setUrlOpener(nullptr);
}
