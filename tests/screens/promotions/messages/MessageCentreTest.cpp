// The message centre opened by page code through the router: its rows and their sizes, the
// read flags, the marked-up bubbles with their picture and links, where the button leads,
// and the ad carousel over the list.
#include "MessagesTestSupport.h"

#include "app/views/RichTextLabel.h"
#include "app/views/RichTextLayout.h"
#include "app/views/WebsiteViewController.h"
#include "platform/NotificationCenter.h"
#include "screens/promotions/messages/ChatCustomCell.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "support/LooksAlike.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <QDir>
#include <QFile>

using namespace messages_test;
using namespace ui;

namespace {

using pavo::test::viewsOf;

// Messages are put into the store before open(), so that the screen finds them when it builds its
// rows. A test that changes the store afterwards routes to the page again.
class MessageCentre : public MessagesTest {
protected:
    // Launches, goes to page 501 and returns whatever message centre is on top. A fatal assertion
    // cannot be used in a function that returns a value, so a failure is recorded and null comes
    // back for the caller to check.
    MessageViewController* open()
    {
        launch();
        route(QStringLiteral("501"));
        auto* screen = dynamic_cast<MessageViewController*>(top());
        EXPECT_NE(screen, nullptr);
        h.settle();
        return screen;
    }
    // The bubble row of a message, scrolled into sight, and its views.
    QWidget* bubbleOf(MessageViewController* screen, int row)
    {
        // A table row is addressed here, not a message. When each message has a date of its own, a
        // date row precedes each bubble, so message n, counted from 0, has its bubble in row 2n +
        // 1. The scrolling comes first so that the cell is on screen and can be tapped or grabbed.
        screen->chatTableView()->scrollToRowAtIndexPath({0, row}, ScrollPosition::Top, false);
        h.settle();
        auto* cell = dynamic_cast<ChatCustomCell*>(screen->chatTableView()->cellForRowAtIndexPath({0, row}));
        return cell ? cell->content() : nullptr;
    }
};

} // namespace

TEST(MessageCentreFlow, ReadsATimeAsWrittenInTheDevicesZone)
{
    // An invalid QDate marks text that must be refused. The form is strict: a leap day only in a
    // leap year, no month 13, no hour 24, a space and not a T between date and time, and two
    // digits in each field after the year.
    struct Case {
        const char* text;
        QDate date;
    } cases[] = {
        {"2015-01-01 00:30:00", QDate(2015, 1, 1)},  // read as UTC and moved to UTC+8 it would not change;
        {"2014-12-31 23:30:00", QDate(2014, 12, 31)},  // this one would have become 2015-01-01
        {"2024-02-29 12:00:00", QDate(2024, 2, 29)},
        {"2023-02-29 12:00:00", QDate()},
        {"2015-13-01 00:00:00", QDate()},
        {"2015-01-01 24:00:00", QDate()},
        {"2015-01-01T00:00:00", QDate()},
        {"2015-1-1 0:0:0", QDate()},
        {"abc", QDate()},
        {"", QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageCentreFlow::dateOfTimeText(QString::fromLatin1(c.text)), c.date) << c.text;
    // The year is cut to two digits and a space follows the day, so 9 March 2015 becomes "15-03-09
    // ". The space is part of the text that the label shows.
    EXPECT_EQ(MessageCentreFlow::dateRowText(QDate(2015, 3, 9)), QStringLiteral("15-03-09 "));
}

TEST(MessageCentreFlow, TheButtonLeadsByTheRedirectKind)
{
    using Kind = MessageCentreFlow::Target::Kind;
    struct Case {
        int redirectType;
        const char* page;
        Kind kind;
        const char* text;
    } cases[] = {
        {1, "https://www.example.com/a", Kind::Outside, "https://www.example.com/a"},
        {2, "501", Kind::Outside, "501"},
        {0, "501", Kind::Page, "501"},
        {0, "abc", Kind::Page, "0"},
        {0, " 515x", Kind::Page, "515"},
        {0, R"(adspace://inline?param={"page":"515"})", Kind::CommonJump, R"(adspace://inline?param={"page":"515"})"},
        {0, "see adspace here", Kind::CommonJump, "see adspace here"},
        {0, "ADSPACE://x", Kind::Page, "0"},
        {0, "", Kind::CommonJump, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SysMessageObj m;
        m.setMsg_redirectType(c.redirectType);
        m.setMsg_redirectPage(QString::fromUtf8(c.page));
        const MessageCentreFlow::Target t = MessageCentreFlow::buttonTarget(m);
        EXPECT_EQ(t.kind, c.kind);
        // The text is checked along with the kind, because a page target is normalised to its
        // number while the other two kinds pass their text on unchanged.
        EXPECT_EQ(t.text, QString::fromUtf8(c.text));
    }
}

TEST_F(MessageCentre, TwoMessagesGiveFourRowsNewestFirstAndAreReadOnceOpened)
{
    // Stored oldest first, so that the newest-first order below has to come from the times and not
    // from the order of storing.
    store(message(1, "2026-03-01 09:00:00", "older", "旧"));
    store(message(2, "2026-03-02 10:00:00", "newer", "新"));
    MessageViewController* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto& rows = screen->rows().rows();
    // Two different days give two date rows and two bubble rows, in the order date, bubble, date,
    // bubble.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].isDate);
    EXPECT_EQ(rows[0].date, QDate(2026, 3, 2));
    EXPECT_FALSE(rows[1].isDate);
    // A bubble row does not hold its message. It holds an index into bubbles(), and the message is
    // reached through that.
    EXPECT_EQ(screen->rows().bubbles()[size_t(rows[1].bubble)].message->msg_msgId(), 2);
    EXPECT_TRUE(rows[2].isDate);
    EXPECT_EQ(screen->rows().bubbles()[size_t(rows[3].bubble)].message->msg_msgId(), 1);
    EXPECT_EQ(screen->chatTableView()->numberOfRowsInSection(0), 4);
    // The harness's time is moved on before the read flags are looked at, since the test asks for
    // them after opening and not at the very moment of it.
    h.advance(1);
    EXPECT_TRUE(SysMessageConnection::sysMessageWithMsgID(1)->msg_IsRead());
    EXPECT_TRUE(SysMessageConnection::sysMessageWithMsgID(2)->msg_IsRead());
    // The date row shows its date.
    auto* dateCell = dynamic_cast<ChatCustomCell*>(screen->chatTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(dateCell, nullptr);
    const auto labels = viewsOf<Label>(dateCell->content());
    // A date row holds a single label and nothing else of that type.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("26-03-02 "));
    EXPECT_EQ(labels.first()->frame(), QRectF(135, 0, 50, 30));
}

TEST_F(MessageCentre, ATimeThatIsNoTimeGivesNoDateRowAndAnEmptyStoreNoRows)
{
    // "soon" cannot be read as a time. The message itself is kept and shown; only the date row
    // above it is left out.
    store(message(7, "soon", "text"));
    MessageViewController* screen = open();
    ASSERT_EQ(screen->rows().rows().size(), 1u);
    EXPECT_FALSE(screen->rows().rows()[0].isDate);
    SysMessageConnection::deleteAllSysMessages();
    // The open screen is popped and the page routed to anew, so that a fresh message centre reads
    // the emptied store.
    nav()->popToRootViewControllerAnimated(false);
    route(QStringLiteral("501"));
    auto* empty = dynamic_cast<MessageViewController*>(top());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->chatTableView()->numberOfRowsInSection(0), 0);
}

TEST_F(MessageCentre, ABubbleIsSizedByTheLaidOutText)
{
    // The body has a Windows line end. It must count as one break, giving two lines, which the
    // string and the height below both check.
    store(message(1, "2026-03-02 10:00:00", "a\r\nb", "标题"));
    // Dated a day earlier, so this message becomes the second bubble, at index 1.
    store(message(2, "2026-03-01 10:00:00", "", "no body"));
    MessageViewController* screen = open();
    const MessageCentreRows::Bubble& two = screen->rows().bubbles()[0];
    const QFont body = MessageCentreRows::bodyFont();
    // The height of one line is measured with the same layout and font that the bubble uses, at a
    // width of 270, so the expectations hold whatever font the machine provides.
    const double line = RichTextLayout::layout(AttributedText(QStringLiteral("a")), 270, 0, body).height();
    EXPECT_EQ(two.body.string(), QStringLiteral("a\nb"));
    EXPECT_EQ(two.bodyHeight, 2 * line);
    // The content is the title, a gap of 5, the text and 10 below it. With a title of 20 and lines
    // of 20 that would be 20 + 5 + 40 + 10 = 75, and the whole row 75 + 150 = 225.
    EXPECT_EQ(two.contentHeight, two.titleHeight + 5 + 2 * line + 10);
    EXPECT_GT(two.titleHeight, 15);
    EXPECT_EQ(two.rowHeight(), two.contentHeight + 150);
    // The row list repeats the bubble's own height, so the table and the bubble agree on how much
    // room there is.
    EXPECT_EQ(screen->rows().rows()[1].height, two.rowHeight());
    // An empty body: an empty content 30 high.
    const MessageCentreRows::Bubble& empty = screen->rows().bubbles()[1];
    // The height is a fixed 30 although this message does have a title.
    EXPECT_TRUE(empty.emptyBody);
    EXPECT_EQ(empty.contentHeight, 30);

    // The views stand where the rows say: the bubble picture, the content, the button below.
    QWidget* bubble = bubbleOf(screen, 1);
    ASSERT_NE(bubble, nullptr);
    // The view is 100 higher than the bubble picture. The button takes its place in that strip: it
    // starts 10 below the bubble and is 40 high, so 50 remain under it.
    EXPECT_EQ(viewOf(bubble)->frame(), QRectF(5, 0, 295, two.bubbleHeight() + 100));
    const auto buttons = viewsOf<Button>(bubble);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->frame(), QRectF(15, two.bubbleHeight() + 10, 280, 40));
    EXPECT_EQ(buttons.first()->tag(), 1);
    const auto labels = viewsOf<RichTextLabel>(bubble);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->textLayout().lines().size(), 2u);
    // The label starts below a top margin of 5, the title and the gap of 5. One unit of tolerance
    // allows for rounding when the title's height is fractional.
    EXPECT_NEAR(labels.first()->convertRect(labels.first()->bounds(), bubble).top(), 5 + two.titleHeight + 5, 1);
}

TEST_F(MessageCentre, ALongMessagesTextStandsWholeInItsBubble)
{
    // Long bodies of the kinds an operator sends: Chinese prose, Latin words, a title over
    // them. Each one's text, laid out at the label's width in the body font, stands whole in
    // its label, and the label within its content and its bubble picture.
    QString chinese;
    // Chinese prose has no spaces to break at, while the Latin text below breaks between words.
    // The two wrap differently, so a height that is right for one may be wrong for the other.
    for (int i = 0; i < 12; ++i)
        chinese += QStringLiteral("国际长途资费下调，拨打美国、加拿大每分钟只需一毛钱。");
    QString latin;
    for (int i = 0; i < 10; ++i)
        latin += QStringLiteral("International calls now cost less: call friends overseas for ten fen a minute. ");
    store(message(1, "2026-03-03 10:00:00", chinese));
    store(message(2, "2026-03-02 10:00:00", latin, QStringLiteral("资费下调")));
    // The third body joins both scripts with a line break and has a title, which makes it the
    // longest of the three.
    store(message(3, "2026-03-01 10:00:00", chinese + QStringLiteral("\n") + latin, QStringLiteral("新的资费")));
    MessageViewController* screen = open();
    ASSERT_EQ(screen->rows().bubbles().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MessageCentreRows::Bubble& b = screen->rows().bubbles()[size_t(i)];
        // The three messages have three dates, so bubble i is in table row 2i + 1: rows 1, 3 and
        // 5.
        QWidget* bubble = bubbleOf(screen, 2 * i + 1);
        ASSERT_NE(bubble, nullptr);
        auto* label = viewsOf<RichTextLabel>(bubble).value(0);
        ASSERT_NE(label, nullptr);
        // What counts as shown is the part of the label inside its parent, both in the bubble
        // view's coordinates. A label that is tall enough but cut off by its container would
        // otherwise pass.
        const QRectF shown = label->convertRect(label->bounds(), bubble)
                                 .intersected(viewOf(label->parentWidget())->convertRect(
                                     viewOf(label->parentWidget())->bounds(), bubble));
        // The needed height is computed afresh from the label's real width and not taken from the
        // stored bodyHeight, so a mismatch between the rows and the views comes to light.
        const double text = RichTextLayout::heightFor(b.body, label->bounds().width(), MessageCentreRows::bodyFont());
        // Half a unit of slack covers rounding between the laid-out height and the view's
        // geometry.
        EXPECT_GE(shown.height() + 0.5, text) << "the text is " << text << " high, its label shows " << shown.height();
        const auto pictures = viewsOf<ImageView>(bubble);
        ASSERT_FALSE(pictures.isEmpty());
        const QRectF picture = pictures.first()->frame();
        // The end of the text is its top plus the height it needs, not the label's bottom, so text
        // running past a label that is too short is noticed as well.
        EXPECT_LE(shown.top() + text, picture.bottom()) << "the text runs out of its bubble";
        if (HasFailure())
            ADD_FAILURE() << "the screen: " << h.savePng(QStringLiteral("message-centre-long-%1").arg(i)).toStdString();
    }
}

TEST_F(MessageCentre, AMarkedUpBodyShowsItsColoursInTheBodyFont)
{
    store(message(1, "2026-03-02 10:00:00", "Hello <font color='red'>world</font>"));
    MessageViewController* screen = open();
    const AttributedText& body = screen->rows().bubbles()[0].body;
    // The tags are gone from the string, so positions count visible characters only: 0 is the "H"
    // and 6 the "w" of the coloured word.
    EXPECT_EQ(body.string(), QStringLiteral("Hello world"));
    EXPECT_EQ(body.styleAt(0).color, QColor::fromRgbF(0, 0, 0, 1));
    EXPECT_EQ(body.styleAt(6).color, QColor::fromRgbF(1, 0, 0, 1));
    // Only the colour may differ between the two runs. The size stays 16, and the empty font name
    // leaves the family unset by the markup.
    for (int i : {0, 6}) {
        EXPECT_EQ(body.styleAt(i).fontSize, 16);
        EXPECT_TRUE(body.styleAt(i).fontName.isEmpty());
        EXPECT_EQ(body.styleAt(i).strokeWidth, 0);
    }
    QWidget* bubble = bubbleOf(screen, 1);
    auto* label = viewsOf<RichTextLabel>(bubble).value(0);
    ASSERT_NE(label, nullptr);
    const RichTextLayout& layout = label->textLayout();
    const auto& line = layout.lines()[0];
    const QImage picture = h.grab();
    const auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };
    // Gives the window area of a range of characters, from the layout's own x positions and the
    // height of the first line.
    const auto rectOf = [&](int from, int to) {
        return label->convertRect(QRectF(layout.xOf(from), line.top, layout.xOf(to) - layout.xOf(from), line.height()),
                                  nullptr);
    };
    // The area covers "worl". Strokes fill little of it, so 3 per cent is enough for the coloured
    // word, while "Hello" must have no reddish pixel at all.
    EXPECT_GT(shareWhere(picture, rectOf(6, 10), reddish), 0.03);
    EXPECT_EQ(shareWhere(picture, rectOf(0, 5), reddish), 0.0);
}

TEST_F(MessageCentre, APictureOfTheMarkupIsDrawnInItsBoxAndItsAddressMakesNoLink)
{
    server.serveFile("/gift.png", pngOf(QSize(40, 30), QColor(0, 160, 0)).toStdString());
    // The message carries two addresses, one inside the picture's markup and one in plain text.
    // Only the second may turn into a link.
    store(message(1, "2026-03-02 10:00:00",
                  QStringLiteral("礼物<img src='%1' width='40' height='30' type='url'>见 %2 详情")
                      .arg(url("/gift.png"), url("/pages/a.html"))));
    MessageViewController* screen = open();
    QWidget* bubble = bubbleOf(screen, 1);
    auto* label = viewsOf<RichTextLabel>(bubble).value(0);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->rects().size(), 1);
    // The box takes the size given in the markup and is there before the picture has arrived.
    EXPECT_EQ(label->rects().first().size(), QSizeF(40, 30));
    // The one link is the address shown in the text.
    ASSERT_EQ(label->customLinks().size(), 1);
    EXPECT_EQ(label->customLinks().first().url, QUrl(url("/pages/a.html")));
    auto* layer = viewsOf<CSImageView>(label).value(0);
    ASSERT_NE(layer, nullptr);
    // The picture is fetched in the background. Grabbing before the download is over would show an
    // empty box.
    ASSERT_TRUE(pumpUntil([&] { return layer->pendingDownloads() == 0; }));
    const QImage picture = h.grab();
    const QRectF box = label->convertRect(label->rects().first(), nullptr);
    // The box is drawn in by 2 on each side, so that blended pixels at its edge do not lower the
    // share.
    EXPECT_GT(shareWhere(picture, box.adjusted(2, 2, -2, -2), [](QColor c) { return pavo::test::looksAlike(c, QColor(0, 160, 0)); }), 0.9);
    // A tap on the address opens it outside; the label follows nothing itself.
    const RichTextLayout& layout = label->textLayout();
    const RichTextLink link = label->customLinks().first();
    // The third character after the start of the address is a point surely inside the link, and
    // its line is looked up because the text may have wrapped before it.
    const auto& line = layout.lines()[size_t(layout.lineOf(link.location + 3))];
    // Two units right of the character's left edge and four above the baseline lands on the glyph
    // itself.
    h.tap(label, QPointF(layout.xOf(link.location + 3) + 2, line.baseline() - 4));
    // Comparing the whole list shows both that the right address was opened and that it was opened
    // only once.
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl(url("/pages/a.html"))});
}

TEST_F(MessageCentre, TextFlowsAroundAPictureNeverUnderIt)
{
    // The demo operator's offer, as it sends it: runs of colours, the picture after the
    // first sentence, and more lines below it.
    server.serveFile("/gift.png", pngOf(QSize(96, 96), QColor(0, 160, 0)).toStdString());
    // The picture is 96 square but its markup asks for 48, so drawing it at its natural size would
    // cover the text around it.
    store(message(1, "2026-03-02 10:00:00",
                  QStringLiteral("<font color='red'>充100元送100分钟</font><font color='black'>，充200元送</font>"
                                 "<font color='orange'>250分钟</font><font color='black'>，活动截止到本月底。</font>"
                                 "<img src='%1' width='48' height='48' type='url'>\n新用户首次充值再送"
                                 "<font color='blue'>30分钟</font><font color='black'>。\n活动详情：%2")
                      .arg(url("/gift.png"), url("/pages/help.html")),
                  QStringLiteral("充值送分钟")));
    MessageViewController* screen = open();
    QWidget* bubble = bubbleOf(screen, 1);
    auto* label = viewsOf<RichTextLabel>(bubble).value(0);
    ASSERT_NE(label, nullptr);
    auto* layer = viewsOf<CSImageView>(label).value(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return layer->pendingDownloads() == 0; }));
    h.settle();
    const QImage shot = h.grab();
    // The text colours of this message, red, orange, blue and black, all fail this test, so the
    // pixels found belong to the picture.
    auto green = [](QColor c) { return c.green() > 140 && c.red() < 40 && c.blue() < 40; };
    // Where the picture is drawn: the green.
    const QRectF labelInWindow = label->convertRect(label->bounds(), nullptr);
    // Grows to the smallest rectangle holding all the green pixels. It records where the picture
    // was really painted, which need not be where the layout reserved its box.
    QRect drawn;
    for (int y = int(labelInWindow.top()); y < int(labelInWindow.bottom()); ++y)
        for (int x = int(labelInWindow.left()); x < int(labelInWindow.right()); ++x)
            if (green(shot.pixelColor(x, y)))
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty()) << "the picture is not drawn";
    // No character of the text stands where it is drawn.
    const RichTextLayout& layout = label->textLayout();
    ASSERT_EQ(layout.boxes().size(), 1u);
    // The picture occupies one character position in the text. That position lies under the
    // picture by design and has to be left out of the check.
    const int boxIndex = layout.boxes().front().index;
    for (const RichTextLayout::Line& line : layout.lines())
        for (int i = line.start; i < line.start + line.length; ++i) {
            // Characters without width, such as line breaks, are skipped too, as they paint
            // nothing.
            if (i == boxIndex || layout.advanceOf(i) <= 0)
                continue;
            const QRectF glyph = label->convertRect(QRectF(layout.xOf(i), line.top, layout.advanceOf(i), line.height()), nullptr);
            // Both rectangles are shrunk by 1 on each side, so a glyph that merely touches the
            // picture after rounding is not taken for one beneath it.
            EXPECT_FALSE(QRectF(drawn).adjusted(1, 1, -1, -1).intersects(glyph.adjusted(1, 1, -1, -1)))
                << "character " << i << " lies under the picture";
        }
}

TEST_F(MessageCentre, TheButtonFollowsTheMessage)
{
    // The five messages are dated one day apart, newest first, so the button of message n is in
    // row 2n - 1: message 1 in row 1, message 5 in row 9.
    store(message(1, "2026-03-02 10:00:00", "外部", "", 1, url("/pages/out.html")));
    store(message(2, "2026-03-01 10:00:00", "内部", "", 0, R"(adspace://inline?param={"page":"515"})"));
    store(message(3, "2026-02-28 10:00:00", "页面", "", 0, "501"));
    store(message(4, "2026-02-27 10:00:00", "文字", "", 0, "abc"));
    store(message(5, "2026-02-26 10:00:00", "不开", "", 1, "file:///etc/passwd"));
    MessageViewController* screen = open();
    // The fatal assertion leaves only this lambda and not the test. The animations are finished
    // inside it, so that the caller sees the screen the button led to.
    const auto tapButtonOf = [&](int row) {
        QWidget* bubble = bubbleOf(screen, row);
        auto* button = viewsOf<Button>(bubble).value(0);
        ASSERT_NE(button, nullptr);
        h.tap(button);
        h.finishAnimations();
    };
    tapButtonOf(1);
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl(url("/pages/out.html"))});
    EXPECT_EQ(analytics->count(MessageViewController::kButtonEvent), 1);
    // An address that is no web address is not opened outside.
    tapButtonOf(9);
    EXPECT_EQ(s.opened.size(), 1);
    // The tap is counted even though nothing was opened: the event records the press and not its
    // outcome.
    EXPECT_EQ(analytics->count(MessageViewController::kButtonEvent), 2);

    tapButtonOf(3);
    // The page code 515 is taken from the parameter inside the address, and it leads to the
    // offers.
    EXPECT_NE(dynamic_cast<FavoriableViewController*>(top()), nullptr);
    nav()->popViewControllerAnimated(false);
    h.finishAnimations();

    tapButtonOf(5);
    auto* again = dynamic_cast<MessageViewController*>(top());
    ASSERT_NE(again, nullptr);
    // Page 501 is the message centre itself. A second instance is put on top of the first, so
    // popping it must bring back the very screen that was left.
    EXPECT_NE(again, screen);
    nav()->popViewControllerAnimated(false);
    h.finishAnimations();
    ASSERT_EQ(top(), screen);

    // "abc" reaches the router as "0", a key of no page: the dial tab.
    app->router().selectTab(3);
    h.finishAnimations();
    route(QStringLiteral("501"));
    // The page was opened anew in tab 3, so the pointer has to move to the new screen before its
    // rows are used.
    screen = dynamic_cast<MessageViewController*>(top());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 3);
    tapButtonOf(7);
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 0);
    // Five taps, five events: one for each kind of target, with the refused address among them.
    EXPECT_EQ(analytics->count(MessageViewController::kButtonEvent), 5);
}

TEST_F(MessageCentre, TheCarouselBecomesTheHeaderWithItsFirstAd)
{
    store(message(1, "2026-03-02 10:00:00", "text"));
    // The ad is stored under the position that it also names itself, 301001, and its picture is an
    // address still to be fetched.
    QVariantMap ad{{"adpid", "301001"}, {"adid", 5}, {"name", "广告"}, {"img", url("/5.jpg")}, {"url", "x"}, {"adtype", "in"}};
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{"301001", QVariantList{ad}}}));
    // The picture takes its time, so that the centre opens before it is here.
    server.serveFile("/5.jpg", pngOf(QSize(640, 120), Qt::blue).toStdString(), 400);
    MessageViewController* screen = open();
    // No picture stored yet: the carousel waits out of sight and fetches it.
    EXPECT_EQ(screen->chatTableView()->tableHeaderView(), nullptr);
    // The header appears only once the picture has been downloaded, so the test keeps the event
    // loop running until then.
    ASSERT_TRUE(pumpUntil([&] { return screen->chatTableView()->tableHeaderView() != nullptr; }));
    EXPECT_EQ(screen->chatTableView()->tableHeaderView(), screen->adCarouselView());
    EXPECT_FALSE(screen->adCarouselView()->isHidden());
    // It stays the header when the carousel empties.
    AdListInfoCenter::deleteAllAdInfo();
    // Deleting the ads alone does not tell the screen. The notification makes it look at the list
    // again, now an empty one.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
    h.settle();
    EXPECT_EQ(screen->chatTableView()->tableHeaderView(), screen->adCarouselView());
}

TEST_F(MessageCentre, LookOfAMarkedUpBubbleUnderTheCarousel)
{
    server.serveFile("/gift.png", pngOf(QSize(96, 96), QColor(236, 64, 90)).toStdString());
    server.serveFile("/ad.jpg", pngOf(QSize(640, 120), QColor(255, 146, 60)).toStdString());
    QVariantMap ad{{"adpid", "301001"}, {"adid", 1}, {"name", "广告"}, {"img", url("/ad.jpg")}, {"url", "x"}, {"adtype", "in"}};
    ASSERT_TRUE(AdListInfoCenter::updateAdInfo({{"301001", QVariantList{ad}}}));
    store(message(1, "2026-03-02 10:00:00",
                  QStringLiteral("<font color='red'>充100元送100分钟</font>，充200元送<font color='orange'>250分钟</font>，"
                                 "活动截止到本月底。<img src='%1' width='48' height='48' type='url'>\n新用户首次充值再送"
                                 "<font color='blue'>30分钟</font>。\n活动详情：%2")
                      .arg(url("/gift.png"), url("/pages/help.html")),
                  QStringLiteral("充值送分钟"), 0, QStringLiteral("515"), QStringLiteral("查看优惠")));
    MessageViewController* screen = open();
    // The header pushes the rows down when it appears. The picture is therefore grabbed after it,
    // or the positions of carousel and bubble would not match.
    ASSERT_TRUE(pumpUntil([&] { return screen->chatTableView()->tableHeaderView() != nullptr; }));
    // The cell is asked for directly, because bubbleOf() would scroll its row to the top and the
    // carousel out of sight.
    auto* cell = dynamic_cast<ChatCustomCell*>(screen->chatTableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    QWidget* bubble = cell->content();
    auto* layer = viewsOf<CSImageView>(bubble).value(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return layer->pendingDownloads() == 0; }));
    const QImage picture = h.grab();
    if (qEnvironmentVariableIsSet("PAVO_MESSAGES_PICTURES"))
        h.savePng(QStringLiteral("messages-centre"));

    // The title on the bar.
    auto* titleLabel = dynamic_cast<Label*>(screen->navigationItem().titleView());
    ASSERT_NE(titleLabel, nullptr);
    EXPECT_EQ(titleLabel->text(), QStringLiteral("消息中心"));
    // The carousel on top, its picture drawn.
    const QRectF carousel = screen->adCarouselView()->convertRect(screen->adCarouselView()->bounds(), nullptr);
    // The sample stays 4 inside the carousel's edges and 40 away from its right end, and a
    // tolerance of 12 allows for small shifts of colour.
    EXPECT_GT(shareWhere(picture, carousel.adjusted(4, 4, -40, -4), [](QColor c) { return UiHarness::near(c, QColor(255, 146, 60), 12); }), 0.9);
    // The bubble below it: white inside, with the title in its orange.
    auto* bubbleImage = viewsOf<ImageView>(bubble).value(0);
    ASSERT_NE(bubbleImage, nullptr);
    const QRectF bubbleRect = bubbleImage->convertRect(bubbleImage->bounds(), nullptr);
    EXPECT_GE(bubbleRect.top(), carousel.bottom());
    // Its tail on the left near the top, in the corner that stretching leaves whole; none at
    // its foot.
    const auto ground = [](QColor c) { return UiHarness::near(c, QColor(246, 246, 246), 4); };
    // Nine pixels near the top left corner: if the tail is there, it covers more than half of the
    // screen's grey ground.
    EXPECT_LT(shareWhere(picture, QRectF(bubbleRect.left() + 2, bubbleRect.top() + 8, 3, 3), ground), 0.5)
        << "no tail at the top left";
    // At the foot the same left edge must show nothing but ground, which also catches a bubble
    // picture stretched through its tail.
    EXPECT_EQ(shareWhere(picture, QRectF(bubbleRect.left(), bubbleRect.bottom() - 6, 4, 5), ground), 1.0)
        << "a tail at the foot";
    auto* label = viewsOf<RichTextLabel>(bubble).value(0);
    const QRectF text = label->convertRect(label->bounds(), nullptr);
    EXPECT_TRUE(bubbleRect.contains(text)) << "the text stays inside its bubble";
    const auto titles = viewsOf<Label>(bubble);
    ASSERT_FALSE(titles.isEmpty());
    const QRectF title = titles.first()->convertRect(titles.first()->bounds(), nullptr);
    // The range takes in the title's orange and its softened edges. One per cent is enough, as the
    // label is far wider than its strokes.
    EXPECT_GT(shareWhere(picture, title, [](QColor c) { return c.red() > 200 && c.green() > 60 && c.green() < 140 && c.blue() < 90; }), 0.01);
    // The picture in its box, and the button under the bubble with its title.
    const QRectF box = label->convertRect(label->rects().value(0), nullptr);
    // Here the 96 square picture is scaled down into a box of 48, so the expected share is a
    // little lower and the margin a little wider.
    EXPECT_GT(shareWhere(picture, box.adjusted(3, 3, -3, -3), [](QColor c) { return UiHarness::near(c, QColor(236, 64, 90), 12); }), 0.8);
    auto* button = viewsOf<Button>(bubble).value(0);
    const QRectF buttonRect = button->convertRect(button->bounds(), nullptr);
    EXPECT_GE(buttonRect.top(), bubbleRect.bottom());
    // More than half of the button's face has to be blue; its title accounts for part of the rest.
    EXPECT_GT(shareWhere(picture, buttonRect.adjusted(4, 4, -4, -4), [](QColor c) { return c.blue() > 150 && c.red() < 120; }), 0.5);
}
