// The ad carousel and the ad strip over a real ad store: paging on the virtual clock,
// snapping, the page dots, the feature switch, pictures that arrive on the downloader's
// thread (also from a loopback server through the real downloader), and taps followed
// through the launched application delegate's router.
#include "app/shell/StartupFixture.h"

#include "app/views/AdCarouselView.h"
#include "app/views/AdPageControl.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/views/PavoAdView.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/WebsiteViewController.h"
#include "core/AdListInfoCenter.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "localplatform/api/ApiServer.h"
#include "support/LooksAlike.h"
#include "support/LoopbackApi.h"
#include "support/PictureProbes.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/PageControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>

#include <thread>

using pavo::test::Startup;
using pavo::test::UiHarness;
using pavo::test::pngOf;
using namespace ui;

namespace {

// One ad as a test writes it down. The id serves three times in the fixture: as the stored adid,
// as the picture's file name, and after the slot in the picture key, so ad 1 of slot 301001 has
// the key 301001_1. With picture set to false the ad is still listed in the store, but no file is
// recorded for it.
struct Ad {
    int id;
    const char* adtype;  // "in" (0), "wap" (2) or another word (1)
    const char* url;
    const char* name;
    bool picture = true;  // a stored picture
};

// The screen page 501 opens here.
class MessageScreen : public ViewController {};

// Counts how often a carousel reports a change. Tests keep it on the stack, so it usually goes
// before the carousel, which hangs in the fixture's window. That works because the carousel's
// delegate pointer reads null once the delegate is destroyed.
class CountingDelegate : public AdCarouselViewDelegate {
public:
    int changes = 0;
    void AdCarouselViewDataChanged(AdCarouselView*) override { ++changes; }
};

// Fills the ad store, builds views over it and plays the downloader's part. The usual order is
// store(), then carousel(), then the clock or announce(), because a carousel takes its first pages
// from what the store holds when it is built.
class AdViews : public ::testing::Test {
protected:
    Startup s;
    // A reference into s, so s must stay declared before it: members are initialised in the order
    // of their declaration.
    UiHarness& h = s.h;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    // Gathers the slots across calls of store(), since updateAdInfo is handed the whole map each
    // time. A second slot therefore joins the first, while storing a slot again replaces its list.
    QVariantMap stored;

    void SetUp() override
    {
        Analytics::install(analytics);
        // On by default for these tests; one that needs it off changes it before it builds a
        // carousel.
        settings::showHiddenFunction.setValue(true);
    }
    void TearDown() override
    {
        // No picture download may still run when the process ends.
        EXPECT_TRUE(WebServerController::sharedInstance().imgDownloadEngine().waitUntilIdle(10000));
        // The store is reached through static calls and does not go with the fixture, so it is
        // emptied here, or its ads would still be there for the next test. The wait comes first so
        // that no download is still running when the ads are removed.
        AdListInfoCenter::deleteAllAdInfo();
        Analytics::install(nullptr);
    }

    // The slot's ads in the store, with pictures for those that have one.
    void store(const QString& slot, const QList<Ad>& ads, const QString& imageBase = QStringLiteral("http://127.0.0.1:9/"))
    {
        QVariantList list;
        for (const Ad& a : ads)
            list << QVariantMap{{"adpid", slot},
                                {"adid", a.id},
                                {"name", QString::fromUtf8(a.name)},
                                {"img", imageBase + QStringLiteral("%1.png").arg(a.id)},
                                {"url", QString::fromUtf8(a.url)},
                                {"adtype", QString::fromLatin1(a.adtype)}};
        stored.insert(slot, list);
        ASSERT_TRUE(AdListInfoCenter::updateAdInfo(stored));
        for (const Ad& a : ads)
            if (a.picture)
                storePicture(QStringLiteral("%1_%2").arg(slot).arg(a.id), pngOf(QSize(64, 12), Qt::darkCyan));
    }
    // Writes the bytes as they come, without looking whether they are a picture, so a test can
    // also plant a broken file. A key that already has a file gets the new content.
    void storePicture(const QString& key, const QByteArray& bytes)
    {
        QDir().mkpath(AdListInfoCenter::adInfoFolder());
        const QString path = AdListInfoCenter::adInfoFolder() + "/" + key;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the file, so the bytes are on disk before the path is recorded.
        f.close();
        AdListInfoCenter::recordImage(key, path);
    }
    // The downloader's announcement of a picture, from a thread of its own.
    void announce(const QString& key, const QByteArray& bytes = pngOf(QSize(8, 8), Qt::red))
    {
        std::thread([key, bytes] {
            NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdImageFinish"), nullptr,
                                                     {{"imageKey", key}, {"imageData", bytes}});
        }).join();
        h.settle();
    }
    // The carousel is a child of the window and goes with it, so tests need not delete it. It is
    // settled before it is returned, so its first layout can be checked at once. Mode 2 lays the
    // pages side by side.
    AdCarouselView* carousel(const QString& slot, AdCarouselViewDelegate* delegate = nullptr, int mode = 2)
    {
        auto* c = new AdCarouselView(slot, QRectF(0, 0, 320, 60), mode, delegate);
        h.window().addSubview(c);
        h.settle();
        return c;
    }
    // Counts the dots a user could see. A hidden page control counts as none, even when its
    // indicators are not hidden themselves.
    static int shownDots(const AdCarouselView* c)
    {
        int n = 0;
        for (ImageView* v : c->pageControl()->indicatorList())
            n += (!v->isHidden() && !c->pageControl()->isHidden()) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(AdViews, OneAdIsOnePageWithoutTimerOrDots)
{
    store("301001", {{1, "in", "x", "a"}});
    AdCarouselView* c = carousel("301001");
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(c->isCanShowAd());
    ASSERT_NE(c->pageAt(0), nullptr);
    // Asking for a page that does not exist gives null, which the tests use to show that no
    // further page was built.
    EXPECT_EQ(c->pageAt(1), nullptr);
    EXPECT_EQ(c->pageAt(0)->frame(), QRectF(0, 0, 320, 60));
    EXPECT_EQ(c->pageAt(0)->tag(), 1001);
    EXPECT_FALSE(c->isTimerRunning());
    EXPECT_EQ(shownDots(c), 0);
    EXPECT_FALSE(c->pageAt(0)->adImageView()->image().isNull());
}

TEST_F(AdViews, TwoAdsTurnEveryTwoSeconds)
{
    store("301001", {{1, "in", "x", "a"}, {2, "in", "y", "b"}});
    AdCarouselView* c = carousel("301001");
    EXPECT_TRUE(c->isTimerRunning());
    EXPECT_EQ(shownDots(c), 2);
    // The dots stand at the right: 10 points from the edge.
    EXPECT_EQ(c->pageControl()->frame().right(), 310);
    // Two pages of 320 points each, side by side.
    EXPECT_EQ(c->scrollView()->contentSize(), QSizeF(640, 60));
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Stops one millisecond short of the turn to show that the old page still stands, then
        // takes the last millisecond. Together the two steps pin the period to exactly 2000 ms.
        h.advance(1999);
        EXPECT_EQ(c->curSelectedIndex(), seen.isEmpty() ? 0 : seen.last());
        h.advance(1);
        seen << c->curSelectedIndex();
        EXPECT_EQ(c->scrollView()->contentOffset().x(), c->curSelectedIndex() * 320);
        EXPECT_EQ(c->pageControl()->currentPage(), c->curSelectedIndex());
    }
    EXPECT_EQ(seen, (QList<int>{1, 0, 1, 0}));
}

// With pages 320 points wide, the borders between neighbours lie at 160, 480 and 800. So 100 goes
// back to page 0, 170 on to page 1, and 479 stays just inside page 1. 500 and 650 both belong to
// page 2, and 810 would round to a fourth page, which wraps to 0.
TEST_F(AdViews, ADragSnapsToTheNearestPageAndWrapsPastTheLast)
{
    store("000201", {{1, "in", "x", "a"}, {2, "in", "y", "b"}, {3, "in", "z", "c"}});
    AdCarouselView* c = carousel("000201");
    struct Case {
        double offset;
        int page;
    } cases[] = {{500, 2}, {100, 0}, {170, 1}, {479, 1}, {810, 0}, {650, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset);
        c->scrollView()->setContentOffset(QPointF(k.offset, 0));
        // Setting the offset is not a drag, so the end of one is reported by hand. The clock is
        // not moved before the checks, so the snap has to be done when this call returns.
        c->scrollViewDidEndDragging(c->scrollView(), false);
        EXPECT_EQ(c->curSelectedIndex(), k.page);
        EXPECT_EQ(c->scrollView()->contentOffset().x(), k.page * 320);
        EXPECT_EQ(c->pageControl()->currentPage(), k.page);
        EXPECT_TRUE(c->isTimerRunning());
    }
    // The timer starts afresh after the snap: the next page comes 2 s after it.
    c->scrollView()->setContentOffset(QPointF(330, 0));
    // The other way a scroll can end. The offset 330 is nearest to 320, so page 1 is selected and
    // the restarted timer leads to page 2.
    c->scrollViewDidEndDecelerating(c->scrollView());
    h.advance(1999);
    EXPECT_EQ(c->curSelectedIndex(), 1);
    h.advance(1);
    EXPECT_EQ(c->curSelectedIndex(), 2);
}

TEST_F(AdViews, TheSideWheelTurnsOnePageAndTheDotsAndTheTimerFollow)
{
    store("000201", {{1, "in", "x", "a"}, {2, "in", "y", "b"}, {3, "in", "z", "c"}});
    AdCarouselView* c = carousel("000201");
    // Points at the middle of the 320 by 60 carousel and turns the wheel sideways by 120, which is
    // one notch in Qt.
    h.wheel({160, 30}, {-120, 0});
    h.advance(400);
    EXPECT_EQ(c->curSelectedIndex(), 1);
    EXPECT_EQ(c->scrollView()->contentOffset().x(), 320);
    EXPECT_EQ(c->pageControl()->currentPage(), 1);
    // The timer starts afresh once the page has settled: past its old turn, the page stays.
    h.advance(1700);
    EXPECT_EQ(c->curSelectedIndex(), 1);
    // This makes 2400 ms since the wheel turned. The page had not moved at 2100 ms and has moved
    // now, so the timer was restarted between 100 and 400 ms after the wheel, not at the moment of
    // the wheel event itself.
    h.advance(300);
    EXPECT_EQ(c->curSelectedIndex(), 2);
}

TEST_F(AdViews, TouchingAnyDotMovesOnePageAndWraps)
{
    store("000201", {{1, "in", "x", "a"}, {2, "in", "y", "b"}, {3, "in", "z", "c"}});
    AdCarouselView* c = carousel("000201");
    // Two turns of the timer, from page 0 over 1 to 2.
    h.advance(4000);
    ASSERT_EQ(c->curSelectedIndex(), 2);
    // The first dot, though the third page is shown: to the first page (wrapping).
    h.tap(c->pageControl()->indicatorList().first());
    EXPECT_EQ(c->curSelectedIndex(), 0);
    EXPECT_EQ(c->scrollView()->contentOffset().x(), 0);
    // The last dot stands for page 2, yet the carousel goes from 0 to 1: which dot is touched does
    // not matter, only that one is.
    h.tap(c->pageControl()->indicatorList().last());
    EXPECT_EQ(c->curSelectedIndex(), 1);
}

// The ad and its picture are both in the store, so the empty start comes from the switch alone. A
// picture announced later still adds its page and shows the view.
TEST_F(AdViews, WithTheSwitchOffTheCarouselStartsEmptyButTakesArrivingPictures)
{
    settings::showHiddenFunction.setValue(false);
    store("301001", {{7, "in", "x", "a"}});
    CountingDelegate d;
    AdCarouselView* c = carousel("301001", &d);
    EXPECT_TRUE(c->isHidden());
    EXPECT_TRUE(c->adCarouselList().isEmpty());
    announce("301001_7");
    EXPECT_EQ(c->adCarouselList().size(), 1);
    EXPECT_FALSE(c->isHidden());
    // Still false with a page on show: this answer follows the switch, not the list of pages.
    EXPECT_FALSE(c->isCanShowAd());
    // Counted since before the carousel was built, so the empty start reported nothing.
    EXPECT_EQ(d.changes, 1);
}

TEST_F(AdViews, APictureReachesOnlyTheCarouselsOfItsSlot)
{
    // With the switch off both carousels start empty although their pictures are stored, so a page
    // seen later can only come from an announcement.
    settings::showHiddenFunction.setValue(false);
    store("000201", {{7, "in", "x", "a"}});
    store("000001", {{7, "in", "x", "a"}});
    AdCarouselView* assistant = carousel("000201");
    AdCarouselView* log = carousel("000001");
    // Keys that must match nothing here: one without the separator, one with an ad the slot does
    // not have, an empty one, one for a slot that neither carousel shows, and one without a slot.
    // Both slots hold an ad 7, so the slot part of the key has to decide.
    for (const char* ignored : {"0002017", "000201_99", "", "301001_7", "_7"})
        announce(QString::fromLatin1(ignored));
    EXPECT_TRUE(assistant->adCarouselList().isEmpty());
    announce("000201_7");
    EXPECT_EQ(assistant->adCarouselList().size(), 1);
    EXPECT_TRUE(log->adCarouselList().isEmpty());
    // The same picture again adds no second page.
    announce("000201_7");
    EXPECT_EQ(assistant->adCarouselList().size(), 1);
    EXPECT_EQ(assistant->pageAt(1), nullptr);
}

TEST_F(AdViews, AnArrivingAdBecomesTheLastPageAndStartsThePaging)
{
    store("301001", {{1, "in", "x", "a"}, {2, "in", "y", "b", false}});
    CountingDelegate d;
    AdCarouselView* c = carousel("301001", &d);
    // The second ad is in the list but has no picture, so it gets no page, and a single page needs
    // no timer.
    EXPECT_EQ(c->adCarouselList().size(), 1);
    EXPECT_FALSE(c->isTimerRunning());
    storePicture("301001_2", pngOf(QSize(64, 12), Qt::yellow));
    announce("301001_2");
    ASSERT_NE(c->pageAt(1), nullptr);
    EXPECT_EQ(c->pageAt(1)->frame(), QRectF(320, 0, 320, 60));
    EXPECT_EQ(c->scrollView()->contentSize(), QSizeF(640, 60));
    EXPECT_EQ(c->pageControl()->numberOfPages(), 2);
    // The right edge stays at 310 although the control now holds two dots, so its frame is worked
    // out again when a page is added.
    EXPECT_EQ(c->pageControl()->frame().right(), 310);
    EXPECT_TRUE(c->isTimerRunning());
    EXPECT_EQ(d.changes, 1);
    // Without a delegate nothing is told.
    c->setDelegate(nullptr);
    // A refresh would be counted if the old delegate were still told, so the count staying at 1
    // shows that it is not.
    c->refresh();
    EXPECT_EQ(d.changes, 1);
    // A delegate that went first is not called either.
    auto gone = std::make_unique<CountingDelegate>();
    c->setDelegate(gone.get());
    // Destroys the delegate while the carousel still has it set. The refresh that follows must
    // find null instead of a dangling pointer.
    gone.reset();
    c->refresh();
    EXPECT_EQ(c->delegate(), nullptr);
}

TEST_F(AdViews, ANewAdListRebuildsTheCarousel)
{
    store("301001", {{1, "in", "x", "a"}, {2, "in", "y", "b"}});
    CountingDelegate d;
    AdCarouselView* c = carousel("301001", &d);
    ASSERT_TRUE(c->isTimerRunning());
    stored.clear();
    store("301001", {{2, "in", "y", "b"}});
    // Storing a list here does not announce it, so the test posts the news itself. The carousel
    // only notes it during the post and rebuilds when the main thread gets its next turn.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
    EXPECT_EQ(d.changes, 0);  // at the next turn
    h.settle();
    EXPECT_EQ(c->adCarouselList().size(), 1);
    EXPECT_EQ(c->adCarouselList().first()->adID, QStringLiteral("2"));
    EXPECT_EQ(c->pageAt(1), nullptr);
    EXPECT_FALSE(c->isTimerRunning());
    EXPECT_EQ(d.changes, 1);
    // Keeps the fixture's map in step with the emptied store; otherwise a later store() would
    // bring the old slots back.
    stored.clear();
    AdListInfoCenter::deleteAllAdInfo();
    NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdListInfoFinish"));
    h.settle();
    EXPECT_TRUE(c->isHidden());
}

TEST_F(AdViews, ANewListFromTheServerClientRebuildsTheCarouselAfterThePost)
{
    store("301001", {{1, "in", "x", "a"}});
    CountingDelegate d;
    AdCarouselView* c = carousel("301001", &d);
    // The store posts the new list while it holds its downloader's lock: the carousel must
    // not ask for pictures inside that post.
    const QVariantMap ad{{"adpid", "301001"}, {"adid", 2}, {"name", "b"}, {"img", "http://127.0.0.1:9/2.png"},
                         {"url", "y"}, {"adtype", "in"}};
    // Unlike store(), this call brings the announcement with it, so the test posts nothing.
    ASSERT_TRUE(WebServerController::sharedInstance().saveAdInfo({{"301001", QVariantList{ad}}}));
    EXPECT_EQ(d.changes, 0);
    h.settle();
    // A rebuild that leaves no pages is reported as well, which lets the delegate react to the
    // carousel's disappearance.
    EXPECT_EQ(d.changes, 1);
    EXPECT_TRUE(c->adCarouselList().isEmpty());  // its picture is not here yet
    EXPECT_TRUE(c->isHidden());
}

TEST_F(AdViews, ModeOneReplacesItsOnePage)
{
    store("400001", {{1, "in", "x", "a"}, {2, "in", "y", "b"}});
    AdCarouselView* c = carousel("400001", nullptr, 1);
    EXPECT_TRUE(c->pageControl()->isHidden());
    ASSERT_NE(c->pageAt(0), nullptr);
    // In mode 1 the old page is taken away when the timer turns, and the new one takes its place
    // at x = 0. In mode 2 the second page would stand beside the first at x = 320.
    h.advance(2000);
    EXPECT_EQ(c->pageAt(0), nullptr);
    ASSERT_NE(c->pageAt(1), nullptr);
    EXPECT_EQ(c->pageAt(1)->frame(), QRectF(0, 0, 320, 60));
}

TEST_F(AdViews, PagePicturesStoredBrokenAndDownloaded)
{
    localplatform::ApiServer server(localplatform::ApiServer::testKeys());
    ASSERT_TRUE(server.start());
    server.serveFile("/3.png", pngOf(QSize(640, 120), Qt::magenta).toStdString());
    // store() appends the file name directly, so the base has to end with a slash.
    const QString base = QString::fromStdString(server.baseUrl()) + "/";
    store("301001", {{1, "in", "x", "a"}, {2, "in", "y", "b", false}, {3, "in", "z", "c", false}}, base);
    // Ad 2 was stored without a picture; this records a file for it that cannot be decoded. A
    // recorded file is enough for a page, even when the placeholder has to stand in.
    storePicture("301001_2", QByteArray("no picture"));
    AdCarouselView* c = carousel("301001");
    // 1 has its picture; 2's file is no picture: the placeholder; 3 is fetched and joins
    // (perhaps already: the download may be quicker than the test).
    ASSERT_GE(c->adCarouselList().size(), 2);
    EXPECT_FALSE(c->pageAt(0)->adImageView()->image().isNull());
    EXPECT_EQ(c->pageAt(1)->adImageView()->image().name(), QStringLiteral("play_top"));
    // The download runs on another thread and in real time, which moving the virtual clock cannot
    // hurry, so the events are pumped until the third page is there.
    ASSERT_TRUE(pavo::test::LoopbackApi::pumpUntil(h, [&] { return c->adCarouselList().size() == 3; }));
    ASSERT_NE(c->pageAt(2), nullptr);
    const Image shown = c->pageAt(2)->adImageView()->image();
    ASSERT_FALSE(shown.isNull());
    // Kept no larger than twice the page.
    EXPECT_EQ(shown.size(), QSizeF(320, 60));
    EXPECT_TRUE(pavo::test::looksAlike(shown.pixmap().toImage().pixelColor(10, 10), Qt::magenta));
    server.stop();
}

TEST_F(AdViews, APictureForACarouselThatIsGoneIsDropped)
{
    store("301001", {{1, "in", "x", "a", false}});
    // Taken before the carousel exists, so that the same count after its end shows that it has
    // removed its observers.
    const int observersBefore = NotificationCenter::defaultCenter().observerCount();
    CountingDelegate told;
    AdCarouselView* c = carousel("301001", &told);
    // A QPointer turns null by itself when its object is destroyed, so it can be asked after the
    // delete.
    QPointer<AdCarouselView> gone(c);
    const int changesBefore = told.changes;
    // Posted on the downloader's thread: the carousel hears it on the main thread, later.
    std::thread([] {
        // Posted here directly because announce() would settle at once and deliver the picture
        // while the carousel still lives.
        NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationAdImageFinish"), nullptr,
                                                 {{"imageKey", "301001_1"}, {"imageData", QByteArray("x")}});
    }).join();
    // Deleted between the post and the settle, while the message is still waiting for the main
    // thread.
    delete c;
    h.settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(told.changes, changesBefore) << "the picture reached the carousel after it was gone";
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), observersBefore);
    // The same announcement does reach a carousel that lives: it gains the ad's page.
    CountingDelegate liveTold;
    // The counterpart to the check above: without it, an announcement that never reaches any
    // carousel would pass as one that was dropped. The bytes are no picture, yet the ad still gets
    // its page.
    AdCarouselView* live = carousel("301001", &liveTold);
    ASSERT_TRUE(live->adCarouselList().isEmpty());
    announce(QStringLiteral("301001_1"), QByteArray("x"));
    EXPECT_EQ(live->adCarouselList().size(), 1);
    EXPECT_EQ(liveTold.changes, 1);
    delete live;
}

TEST_F(AdViews, TapsFollowTheAdByItsTargetType)
{
    // Gives page code 501 a screen of the test's own, so the type of the top controller tells
    // whether the router followed the ad.
    ScreenCatalogue::add<MessageScreen>({.pageCodes = {501}});
    s.logIn();
    PavoClientDelegate& app = s.launch();
    s.h.finishAnimations();
    store("301001", {{1, "in", R"(adspace://inline?param={"page":"501"})", "消息"},
                     {2, "other", "https://www.example.com/ad", "外部"},
                     {3, "wap", "https://www.example.com/page", "活动页"},
                     {4, "wap", "", "空"}});
    AdCarouselView* c = carousel("301001");
    auto nav = app.tabBarNavigation();
    // Scrolls the page into view before tapping it, since the pages lie side by side and only one
    // fits the carousel's width. The animations are finished so that a pushed screen is in place
    // when the checks run.
    const auto tapPage = [&](int index) {
        c->scrollView()->setContentOffset(QPointF(index * 320, 0));
        h.settle();
        h.tap(c->pageAt(index)->tapControl());
        h.finishAnimations();
    };
    tapPage(0);
    EXPECT_TRUE(dynamic_cast<MessageScreen*>(nav->topViewController()));
    // Back to the root, so that the next tap starts from a stack of one and its effect can be told
    // apart.
    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();

    tapPage(1);
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl("https://www.example.com/ad")});

    tapPage(2);
    auto* web = dynamic_cast<WebsiteViewController*>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->title(), QStringLiteral("活动页"));
    nav->popToRootViewControllerAnimated(false);
    h.finishAnimations();

    tapPage(3);
    // An ad without an address opens nothing: the root is still alone on the stack.
    EXPECT_EQ(nav->viewControllers().size(), 1);
    // One event for each of the four taps, so the tap that led nowhere is logged too.
    EXPECT_EQ(analytics->count("Ad_Notice_Click"), 4);
}

TEST_F(AdViews, OnlyTheNamedSlotsLogATap)
{
    struct Case {
        const char* slot;
        const char* event;
    } cases[] = {{"000301", "Ad_DirectCall_Click"}, {"301001", "Ad_Notice_Click"}, {"000201", "Ad_Assistant_Click"},
                 {"400001", "Ad_Play_Click"},       {"000001", ""},                {"100001", ""}};
    // The mapping is a static function, so the slots can be checked without ads or a carousel.
    for (const Case& c : cases)
        EXPECT_EQ(AdCarouselView::clickEventForAdType(QString::fromLatin1(c.slot)), QString::fromLatin1(c.event));
}

// ---- the strip ----

TEST_F(AdViews, AStripOfOneAdStaysOnItsPage)
{
    store("300001", {{1, "in", "x", "a"}});
    PavoAdView strip(QRectF(0, 0, 320, 80), "300001");
    EXPECT_TRUE(strip.hasData());
    EXPECT_EQ(strip.frame(), QRectF(0, 0, 320, 80));
    ASSERT_NE(strip.imageScrollView(), nullptr);
    // The strip runs its timer even for one ad, where the carousel does not. Each turn then wraps
    // straight back to page 0.
    EXPECT_TRUE(strip.isTimerRunning());
    for (int i = 0; i < 3; ++i) {
        h.advance(3000);
        h.finishAnimations();
        EXPECT_EQ(strip.timeCount(), 0);
        EXPECT_EQ(strip.imageScrollView()->contentOffset().x(), 0);
    }
}

TEST_F(AdViews, AStripOfThreeAdsVisitsEachPageEveryThreeSecondsAtItsOwnWidth)
{
    store("200001", {{1, "in", "x", "a"}, {2, "in", "y", "b"}, {3, "in", "z", "c"}});
    // Two widths, so that a page step fixed at 320 would show up in the second round.
    for (double width : {320.0, 300.0}) {
        SCOPED_TRACE(width);
        PavoAdView strip(QRectF(0, 0, width, 150), "200001");
        h.window().addSubview(&strip);
        ASSERT_NE(strip.imageScrollView(), nullptr);
        EXPECT_EQ(strip.imageScrollView()->contentSize(), QSizeF(3 * width, 150));
        // The dots sit in the lower right corner: at width 320 the box starts at x = 200, and at
        // height 150 it starts at y = 120.
        EXPECT_EQ(strip.pageIndicator()->frame(), QRectF(width - 120, 120, 120, 30));
        QList<int> pages;
        for (int i = 0; i < 4; ++i) {
            h.advance(2999);
            EXPECT_EQ(strip.timeCount(), pages.isEmpty() ? 0 : pages.last());
            h.advance(1);
            // The strip slides to its next page, so the offset is compared after the slide has
            // ended.
            h.finishAnimations();
            pages << strip.timeCount();
            EXPECT_EQ(strip.imageScrollView()->contentOffset().x(), strip.timeCount() * width);
            EXPECT_EQ(strip.pageIndicator()->currentPage(), strip.timeCount());
        }
        EXPECT_EQ(pages, (QList<int>{1, 2, 0, 1}));
        // The dots follow the scrolled position: the page most of which is in view.
        strip.imageScrollView()->setContentOffset(QPointF(width * 0.4, 0));
        EXPECT_EQ(strip.pageIndicator()->currentPage(), 0);
        // At width 320 the middle of the first page is passed at 160: the offset 128 above still
        // counts as page 0, and 192 here as page 1.
        strip.imageScrollView()->setContentOffset(QPointF(width * 0.6, 0));
        EXPECT_EQ(strip.pageIndicator()->currentPage(), 1);
        // The strip belongs to this loop body and not to the window, so it is taken out before it
        // is destroyed.
        strip.setParent(nullptr);
    }
}

TEST_F(AdViews, AStripWithoutAdsHasNoData)
{
    // Nothing was stored for this slot. A strip without ads builds no scroll view, so code that
    // uses imageScrollView() has to check for null first.
    PavoAdView strip(QRectF(0, 0, 320, 143), "000001");
    EXPECT_FALSE(strip.hasData());
    EXPECT_EQ(strip.imageScrollView(), nullptr);
    EXPECT_FALSE(strip.isTimerRunning());
}

TEST_F(AdViews, AStripFollowsItsAdsAlsoWithoutAPicture)
{
    s.logIn();
    PavoClientDelegate& app = s.launch();
    s.h.finishAnimations();
    store("000001", {{1, "in", R"(adspace://inline?param={"page":"2000"})", "充值"},
                     {2, "other", "https://www.example.com/strip", "外部", false}});
    auto* strip = new PavoAdView(QRectF(0, 300, 320, 143), "000001");
    h.window().addSubview(strip);
    h.settle();
    // Picks the buttons out of the scroll view's subviews, which may hold other views too. They
    // keep the order of the subviews, so index 0 is the first ad and index 1 the second.
    const auto buttons = [&] {
        QList<Button*> out;
        for (QWidget* w : strip->imageScrollView()->subviews())
            if (auto* b = dynamic_cast<Button*>(w))
                out << b;
        return out;
    }();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0]->backgroundImageForState(StateNormal).isNull());
    // The strip gives an ad without a picture a page and a button that can be tapped, whereas the
    // carousel leaves such an ad out until its picture arrives.
    EXPECT_TRUE(buttons[1]->backgroundImageForState(StateNormal).isNull());
    h.tap(buttons[0]);
    h.finishAnimations();
    // The address names page 2000, which the router answers by switching to the tab at index 2.
    EXPECT_EQ(app.pavoTabBarController()->currentSelectedIndex(), 2);
    // The second button starts at x = 320, outside the visible part, so it is scrolled into view
    // before the tap.
    strip->imageScrollView()->setContentOffset(QPointF(320, 0));
    h.settle();
    h.tap(buttons[1]);
    EXPECT_EQ(s.opened, QList<QUrl>{QUrl("https://www.example.com/strip")});
    // The strip logs no event of its own for a tap on a picture.
    EXPECT_TRUE(analytics->events().filter(QStringLiteral("Ad_")).isEmpty()) << analytics->events().join(',').toStdString();
}
