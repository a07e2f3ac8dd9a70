// The first-run pages: their geometry, swiping through them and past the last, the page
// indicator, and the launch that shows them once.
#include "StartupFixture.h"

#include "app/shell/PageControlViewController.h"
#include "app/shell/PageScrollView.h"
#include "core/SettingKeys.h"
#include "ui/ImageView.h"

#include <gtest/gtest.h>

using pavo::test::Startup;
using pavo::test::UiHarness;
using namespace ui;

namespace {

class PagesRecorder : public PageScrollViewDelegate {
public:
    QList<int> pages;
    void pageScrollViewDidChangeCurrentPage(PageScrollView*, int currentPage) override { pages << currentPage; }
};

// The first-run pages lying on the window (the view has no meta-object of its own).
QList<PageScrollView*> pagesOn(QWidget& window)
{
    QList<PageScrollView*> out;
    for (QObject* child : window.children())
        if (auto* v = dynamic_cast<PageScrollView*>(child))
            out << v;
    return out;
}

// A swipe from right to left across the window's middle, then time for the page to settle.
void swipeLeft(UiHarness& h)
{
    h.press(QPointF(280, 240));
    for (int x = 250; x >= 40; x -= 30) {
        h.advance(16);
        h.moveTo(QPointF(x, 240));
    }
    h.advance(16);
    h.release(QPointF(40, 240));
    h.advance(1000);
}

} // namespace

TEST(FirstRunPages, ThreePagesAndOneEmptyPageOnAHandsetScreen)
{
    UiHarness h;
    auto pages = PageControlViewController::showOn(&h.window(), 3);
    h.settle();
    PageScrollView* view = pages->pageScrollView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &h.window());
    EXPECT_EQ(view->frame(), QRectF(0, 0, 320, 480));
    EXPECT_EQ(view->scrollView()->contentSize(), QSizeF(1280, 480));
    EXPECT_EQ(view->controlRegion(), QRectF(0, 450, 320, 30));
    EXPECT_EQ(view->pageControl()->frame(), QRectF(0, 450, 320, 30));
    EXPECT_EQ(view->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(view->pageControl()->currentPage(), 0);
    const QList<QWidget*> list = view->getPages();
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* image = dynamic_cast<ImageView*>(list[i]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->frame(), QRectF(i * 320, 0, 320, 480));
        EXPECT_TRUE(view->scrollView()->isAncestorOf(image));
    }
    EXPECT_EQ(PageControlViewController::pageImageName(2, false), QStringLiteral("slidingscreen02.png"));
    EXPECT_EQ(PageControlViewController::pageImageName(2, true), QStringLiteral("slidingscreen02-os5.png"));
}

TEST(FirstRunPages, SwipingPastTheLastPageRemovesThem)
{
    UiHarness h;
    auto pages = PageControlViewController::showOn(&h.window(), 3);
    std::weak_ptr<PageControlViewController> alive = pages;
    pages.reset();  // the window's pages keep themselves
    h.settle();
    PageScrollView* view = alive.lock()->pageScrollView();
    QPointer<PageScrollView> watch(view);

    swipeLeft(h);
    EXPECT_EQ(view->getCurrentPage(), 1);
    EXPECT_EQ(view->pageControl()->currentPage(), 1);
    EXPECT_FALSE(view->pageControl()->isHidden());
    swipeLeft(h);
    EXPECT_EQ(view->getCurrentPage(), 2);
    ASSERT_FALSE(alive.expired());
    EXPECT_TRUE(alive.lock()->isShowing());
    EXPECT_EQ(view->parentWidget(), &h.window());

    // Towards the empty page: the indicator goes, then the pages.
    swipeLeft(h);
    h.settle();
    EXPECT_TRUE(!watch || watch->parentWidget() != &h.window());
    EXPECT_TRUE(alive.expired());
    h.settle();
}

TEST(FirstRunPages, TheIndicatorMovesAPageAndReportsIt)
{
    UiHarness h;
    auto pages = PageControlViewController::showOn(&h.window(), 3);
    h.settle();
    PageScrollView* view = pages->pageScrollView();
    PagesRecorder recorder;
    view->setDelegate(&recorder);
    // A tap on the indicator's right half: the next page, with animation.
    h.tap(QPointF(300, 465));
    h.advance(1000);
    EXPECT_EQ(view->pageControl()->currentPage(), 1);
    EXPECT_EQ(view->scrollView()->contentOffset(), QPointF(320, 0));
    ASSERT_FALSE(recorder.pages.isEmpty());
    h.tap(QPointF(20, 465));
    h.advance(1000);
    EXPECT_EQ(view->scrollView()->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(view->pageControl()->currentPage(), 0);
    view->setDelegate(pages.get());
}

TEST(FirstRunPages, ATallScreenGetsTallPictures)
{
    UiHarness h(QSizeF(320, 568));
    auto pages = PageControlViewController::showOn(&h.window(), 2);
    h.settle();
    PageScrollView* view = pages->pageScrollView();
    EXPECT_EQ(view->scrollView()->contentSize(), QSizeF(960, 568));
    EXPECT_EQ(view->controlRegion(), QRectF(0, 538, 320, 30));
    EXPECT_EQ(view->getPages().value(1)->geometry(), QRect(320, 0, 320, 568));
}

TEST(FirstRunPages, TheFirstLaunchShowsThemOnceOverEverything)
{
    Startup s;
    s.launch();
    EXPECT_TRUE(settings::showSlidScreenFlag.value());
    QList<PageScrollView*> shown = pagesOn(s.h.window());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->getPages().size(), 3);  // "ios_start_page_count" of the package
    // Above the tab bar and everything else the launch put on the window.
    QWidget* top = nullptr;
    for (QObject* child : s.h.window().children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible())
            top = w;
    EXPECT_EQ(top, shown.first());
    s.end();
    s.launch();
    EXPECT_EQ(pagesOn(s.h.window()), shown);  // the first launch's pages, no new ones
}

TEST(FirstRunPages, AreFoundByTypeAmongTheWindowsViews)
{
    UiHarness h;
    auto pages = PageControlViewController::showOn(&h.window(), 3);
    h.settle();
    // Only the pages: no other view passes for them.
    const QList<PageScrollView*> found = h.window().findChildren<PageScrollView*>();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), pages->pageScrollView());
    EXPECT_EQ(found.first()->getPages().size(), 3);
}
