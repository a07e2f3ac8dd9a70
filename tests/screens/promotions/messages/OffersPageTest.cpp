// The offers page opened by page code 515: which text it shows, its size, its links, the
// once-a-day tip for accounts that never recharged, and the recharge button.
#include "MessagesTestSupport.h"

#include "app/views/RichTextLabel.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/promotions/offers/FavourableFlow.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "support/LooksAlike.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

using namespace messages_test;
using namespace ui;

namespace {

// Checks the offers page at two levels. The FavourableFlow tests feed tables straight to the rules
// that pick the text and time the tip, with no client launched. The OffersPage tests open the page
// in the launched client and measure its labels, links, picture box, tip and button. Their
// scenario comes from settings written before the page opens, and days pass by moving the
// harness's clock, not by waiting.
class OffersPage : public MessagesTest {
protected:
    // Launches only while app is still null, so a test can leave with back() and open the page
    // again in the same run. When another kind of page is on top it records a failure and returns
    // null, which is why tests assert the pointer before first using it.
    FavoriableViewController* open()
    {
        if (!app)
            launch();
        route(QStringLiteral("515"));
        auto* page = dynamic_cast<FavoriableViewController*>(top());
        EXPECT_NE(page, nullptr);
        return page;
    }
    // The pointer from open() does not own the page, so a test takes a new one from open() after
    // this call.
    void back()
    {
        nav()->popToRootViewControllerAnimated(false);
        h.finishAnimations();
    }
};

} // namespace

// The stored text wins only when the switch is on and the text is not empty; if either fails, the
// packaged text is shown. A stored text that is shown also has its CRLF line ends reduced to LF.
TEST(FavourableFlow, TheServersTextOnlyWhileTheSwitchIsOn)
{
    struct Case {
        bool on;
        const char* stored;
        const char* shown;
    } cases[] = {
        {true, "server\r\ntext", "server\ntext"},
        {false, "server", "packaged"},
        {true, "", "packaged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FavourableFlow::offersText(c.on, QString::fromUtf8(c.stored), QStringLiteral("packaged")),
                  QString::fromUtf8(c.shown))
            << c.stored;
}

// The rule compares calendar dates, not elapsed hours: 08:00 to 23:00 on one day is fifteen hours
// and not due, while 23:00 to 00:00 is one hour and due. An invalid last time counts as never
// shown, so the tip is due. A last time on a later date than now, as after the clock was set back,
// is not due.
TEST(FavourableFlow, TheTipIsDueOnceACalendarDay)
{
    // A fixed offset of eight hours keeps the dates the same whatever the zone of the machine
    // running the test.
    const QTimeZone zone(8 * 3600);
    const auto at = [&](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0), zone); };
    struct Case {
        QDateTime last, now;
        bool due;
    } cases[] = {
        {QDateTime(), at(2026, 3, 2, 12), true},
        {at(2026, 3, 2, 8), at(2026, 3, 2, 23), false},
        {at(2026, 3, 2, 23), at(2026, 3, 3, 0), true},
        {at(2026, 1, 31, 12), at(2026, 2, 1, 12), true},
        {at(2025, 12, 31, 12), at(2026, 1, 1, 12), true},
        {at(2026, 3, 5, 12), at(2026, 3, 4, 12), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FavourableFlow::isTipDue(c.last, c.now), c.due) << c.last.toString().toStdString() << " -> "
                                                                   << c.now.toString().toStdString();
}

TEST_F(OffersPage, WithTheSwitchOffThePackagedTextShowsAtLeast414High)
{
    settings::favourableInfo.setValue(QStringLiteral("<font color='red'>服务器优惠</font>"));
    settings::isRechargedAccount.setValue(true);
    launch();
    // SetUp() turned the switch on, so it goes off here, before the routing that must be refused.
    settings::showHiddenFunction.setValue(false);
    // Page 515 opens only with the switch on; the More tab opens it whatever the switch.
    route(QStringLiteral("515"));
    EXPECT_EQ(dynamic_cast<FavoriableViewController*>(top()), nullptr);
    auto page = std::make_shared<FavoriableViewController>();
    nav()->pushViewController(page, false);
    h.finishAnimations();
    // The server's text is still stored; with the switch off it must be ignored.
    EXPECT_EQ(page->offersLabel()->plainText(), Resources::localizedString("default_favourable_info"));
    // The width of 300 leaves 10 on either side of the 320 wide page, and 414 is the floor for the
    // height of a short text.
    EXPECT_EQ(page->offersLabel()->frame(), QRectF(10, 20, 300, 414));
    EXPECT_EQ(page->contentView()->contentSize(), QSizeF(320, 414));
}

TEST_F(OffersPage, TheServersMarkedUpTextWithItsLinksAndItsTitle)
{
    settings::isRechargedAccount.setValue(true);
    QString offers;
    // Thirty lines here and the one added after the loop make 31 at the least, more if any wrap,
    // which is the bound checked on the layout below.
    for (int i = 1; i <= 30; ++i)
        offers += QStringLiteral("%1. 充值优惠第%1条，送通话分钟。\r\n").arg(i);
    // Two addresses end the text, one visible and one inside the picture's tag, so that the link
    // check can tell them apart.
    offers += QStringLiteral("<font color='red'>详情</font>：%1 <img src='%2' width='20' height='20' type='url'>")
                  .arg(url("/pages/help.html"), url("/p.png"));
    settings::favourableInfo.setValue(offers);
    FavoriableViewController* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(settings::newBeforeFavourableTouch.value());
    RichTextLabel* label = page->offersLabel();
    EXPECT_FALSE(label->plainText().contains(QLatin1Char('\r')));
    EXPECT_TRUE(label->plainText().startsWith(QStringLiteral("1. 充值优惠第1条")));
    // A long text: as high as its lines, and the page scrolls over it.
    const double height = FavoriableViewController::labelHeight(label->attributedText());
    // Above the floor, so the height comparisons that follow prove that the label grew with its
    // text.
    EXPECT_GT(height, 414);
    EXPECT_EQ(label->frame().height(), height);
    EXPECT_GE(label->textLayout().lines().size(), 31u);
    EXPECT_EQ(page->contentView()->contentSize().height(), height);
    // Its one link is the address the text shows, not the picture's.
    ASSERT_EQ(label->customLinks().size(), 1);
    EXPECT_EQ(label->customLinks().first().url, QUrl(url("/pages/help.html")));
    EXPECT_EQ(FavoriableViewController::addHttpArr(label->plainText()), QStringList{url("/pages/help.html")});
    EXPECT_TRUE(label->underlineLinks());
    // The title on the bar.
    auto* title = dynamic_cast<Label*>(page->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), Resources::localizedString("Favourable_info"));
    // A tap on the address opens it outside.
    page->contentView()->setContentOffset(QPointF(0, page->contentView()->maximumOffset().y()));
    // The address stands at the end of the long text, so the page is scrolled to its end and
    // settled before the tap, which must land on a visible point.
    h.settle();
    const RichTextLayout& layout = label->textLayout();
    // The tap point comes from the layout, so it holds however the text wraps: the third character
    // of the link, 2 right of its left edge and 4 above the baseline of its line.
    const RichTextLink link = label->customLinks().first();
    const auto& line = layout.lines()[size_t(layout.lineOf(link.location + 2))];
    h.tap(label, QPointF(layout.xOf(link.location + 2) + 2, line.baseline() - 4));
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl(url("/pages/help.html"))});
}

TEST_F(OffersPage, APictureOfTheMarkupIsDrawnInItsBox)
{
    server.serveFile("/gift.png", pngOf(QSize(40, 30), QColor(0, 160, 0)).toStdString());
    settings::isRechargedAccount.setValue(true);
    settings::favourableInfo.setValue(
        QStringLiteral("充值送礼<img src='%1' width='40' height='30' type='url'>，多充多送").arg(url("/gift.png")));
    FavoriableViewController* page = open();
    ASSERT_NE(page, nullptr);
    RichTextLabel* label = page->offersLabel();
    // The box takes its 40 by 30 from the tag's width and height, so it is known before the
    // picture has arrived.
    ASSERT_EQ(label->rects().size(), 1);
    EXPECT_EQ(label->rects().first().size(), QSizeF(40, 30));
    auto* layer = pavo::test::viewsOf<CSImageView>(label).value(0);
    ASSERT_NE(layer, nullptr) << "the picture's box stays empty";
    // The picture comes from the server, so events are pumped until no download is pending; a grab
    // taken earlier could show an empty box.
    ASSERT_TRUE(pumpUntil([&] { return layer->pendingDownloads() == 0; }));
    h.settle();
    const QImage picture = h.grab();
    // Converted to window coordinates, the ones the grabbed image uses. The box is then shrunk by
    // 2 on each side to keep its edges out of the count.
    const QRectF box = label->convertRect(label->rects().first(), nullptr);
    EXPECT_GT(shareWhere(picture, box.adjusted(2, 2, -2, -2),
                         [](QColor c) { return pavo::test::looksAlike(c, QColor(0, 160, 0)); }),
              0.9);
}

TEST_F(OffersPage, TheTipSlidesInOnceADayForAnAccountThatNeverRecharged)
{
    settings::isRechargedAccount.setValue(false);
    FavoriableViewController* page = open();
    ASSERT_NE(page, nullptr);
    Button* tip = page->tipBtn();
    EXPECT_FALSE(tip->isHidden());
    EXPECT_EQ(tip->center(), QPointF(160, 21));
    EXPECT_EQ(tip->titleForState(StateNormal), Resources::localizedString("favourable_tipText"));
    EXPECT_TRUE(settings::lastShowFavourableTipTime.value().toDateTime().isValid());
    // The tip slides over the text's top; the text stays where it is.
    auto inWindow = [&](QWidget* v, const QRectF& r) { return r.translated(v->mapTo(&h.window(), QPoint(0, 0))); };
    // Measured anew at each call, so comparing two results shows whether the first line of text
    // moved.
    auto heading = [&] {
        RichTextLabel* label = page->offersLabel();
        const RichTextLayout::Line& first = label->textLayout().lines().front();
        return inWindow(label, QRectF(0, first.top, first.width, first.height()));
    };
    const QRectF headingBefore = heading();
    EXPECT_EQ(headingBefore.top(), inWindow(page->view(), QRectF(0, 20, 1, 1)).top());
    h.finishAnimations();
    EXPECT_EQ(tip->center(), QPointF(160, 21));
    EXPECT_TRUE(heading().intersects(inWindow(tip, tip->rect()))) << "the tip is not over the heading";
    EXPECT_EQ(heading(), headingBefore) << "the text moved for the tip";
    // 5 s later it slides away.
    h.advance(4900);
    // At 4.9 s the tip still stands; the next 200 ms carry the clock past 5 s and start it sliding
    // away.
    EXPECT_FALSE(tip->isHidden());
    h.advance(200);
    h.finishAnimations();
    EXPECT_TRUE(tip->isHidden());
    EXPECT_EQ(heading(), headingBefore);
    EXPECT_EQ(analytics->count(FavoriableViewController::kTipsEvent), 1);
    back();

    // The same day: no tip.
    page = open();
    EXPECT_TRUE(page->tipBtn()->isHidden());
    EXPECT_FALSE(page->isTipTimerRunning());
    back();
    // The next day it comes again; a tap on it sends it away at once.
    h.clock().advance(24 * 3600 * 1000LL);
    page = open();
    EXPECT_FALSE(page->tipBtn()->isHidden());
    h.tap(page->tipBtn());
    h.finishAnimations();
    EXPECT_TRUE(page->tipBtn()->isHidden());
    // The tap must stop the timer as well as hide the tip, or it would fire later for a tip
    // already gone.
    EXPECT_FALSE(page->isTipTimerRunning());
    back();
    // An account that has recharged never sees it.
    settings::isRechargedAccount.setValue(true);
    h.clock().advance(24 * 3600 * 1000LL);
    // One more day has passed, so the date rule alone would allow the tip; only the recharged flag
    // holds it back.
    page = open();
    EXPECT_TRUE(page->tipBtn()->isHidden());
}

TEST_F(OffersPage, TheRechargeButtonGoesToTheRechargeTab)
{
    settings::isRechargedAccount.setValue(true);
    FavoriableViewController* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->chargeBtn()->titleForState(StateNormal), Resources::localizedString("recharge"));
    h.tap(page->chargeBtn());
    h.finishAnimations();
    // The button does two things: it pops the offers page, leaving only the root, and it selects
    // the tab at index 2.
    EXPECT_EQ(nav()->viewControllers().size(), 1);
    EXPECT_EQ(app->pavoTabBarController()->currentSelectedIndex(), 2);
    EXPECT_EQ(analytics->count(FavoriableViewController::kChargeEvent), 1);
}
