/*
 * Shows the ads stored for one slot as pages of picture buttons inside a table that has a single
 * row. Ads flow from loadAds into adInfoList_, and building the row turns them into a scroll view,
 * page dots and a repeating timer. The timer, a swipe and a tap on the dots all work on those same
 * two views, while a tap on a picture or on the row ends in follow. The views belong to the
 * current row, so the pointers to them are null until a row with ads is built and again after a
 * refresh.
 */
#include "app/views/PavoAdView.h"

#include "app/views/AdCarouselView.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/AdListInfoCenter.h"
#include "platform/Analytics.h"
#include "ui/Button.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

using namespace ui;

namespace {
const QString kCellId = QStringLiteral("adCell");
} // namespace

// The ads are loaded before the table gets its data source, since building the row reads
// adInfoList_. The table sits at the origin of this view, while the view itself takes the position
// in `frame`.
PavoAdView::PavoAdView(const QRectF& frame, const QString& adType, QWidget* parent) : View(parent), adType_(adType)
{
    adInfoList_.reserve(2);
    loadAds();
    adTable_ = new TableView(frame, TableStyle::Plain, this);
    adTable_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    adTable_->setBackgroundColor(clearColor());
    adTable_->setSeparatorStyle(SeparatorStyle::None);
    adTable_->setScrollEnabled(false);
    adTable_->setShowsVerticalScrollIndicator(false);
    adTable_->setDataSource(this);
    adTable_->setDelegate(this);
    setFrame(QRectF(frame.x(), frame.y(), frame.width(), frame.height()));
    adTable_->reloadData();
}

PavoAdView::~PavoAdView()
{
    // The timer's callback captures this view, so it must not outlive it.
    stopTimer();
}

void PavoAdView::loadAds()
{
    // Null entries are left out here, which lets buildRow, click and follow dereference an ad
    // without a check. A slot with nothing stored leaves the list empty and hasData_ false.
    adInfoList_.clear();
    if (const auto stored = AdListInfoCenter::adInfoListWithType(adType_))
        for (const auto& ad : stored->data)
            if (ad)
                adInfoList_.append(ad);
    hasData_ = !adInfoList_.isEmpty();
}

void PavoAdView::refreshData()
{
    loadAds();
    stopTimer();
    // The table is resized before the reload because the row height, the page width and the button
    // sizes are all read from its frame.
    const QRectF t = adTable_->frame();
    adTable_->setFrame(QRectF(t.x(), t.y(), t.width(), kRefreshedHeight));
    setFrame(QRectF(frame().x(), frame().y(), frame().width(), kRefreshedHeight));
    // Reused cells dispose of their old views, so the pointers are dropped first. If the new list
    // is empty they stay null, and the null checks in scrollTimer and scrollViewDidScroll then
    // apply.
    imageScrollView_ = nullptr;
    page_ = nullptr;
    adTable_->reloadData();
}

void PavoAdView::stopTimer()
{
    if (adTimer_)
        Scheduler::shared().cancel(adTimer_);
    adTimer_ = 0;
}

int PavoAdView::numberOfRowsInSection(TableView*, int) { return 1; }

double PavoAdView::heightForRowAtIndexPath(TableView* table, const IndexPath&) { return table->frame().height(); }

TableViewCell* PavoAdView::cellForRowAtIndexPath(TableView* table, const IndexPath&)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kCellId);
    if (cell) {
        // A reused cell still holds the previous scroll view and dots; without this, the new ones
        // would be stacked on top of them.
        for (QWidget* old : cell->contentView()->subviews())
            if (dynamic_cast<ScrollView*>(old) || dynamic_cast<PageControl*>(old))
                viewOf(old)->dispose();
    } else {
        cell = new TableViewCell(CellStyle::Default, kCellId);
        cell->setBackgroundColor(clearColor());
        cell->setSelectionStyle(CellSelectionStyle::None);
    }
    buildRow(cell);
    return cell;
}

void PavoAdView::buildRow(TableViewCell* cell)
{
    if (adInfoList_.isEmpty())
        return;
    const double w = adTable_->frame().width(), h = adTable_->frame().height();
    const int n = int(adInfoList_.size());
    imageScrollView_ = new ScrollView(QRectF(0, 0, w, h));
    // One page per ad: three ads in a strip 320 wide give a content width of 960.
    imageScrollView_->setContentSize(QSizeF(n * w, h));
    imageScrollView_->setPagingEnabled(true);
    imageScrollView_->setShowsHorizontalScrollIndicator(false);
    imageScrollView_->setShowsVerticalScrollIndicator(false);
    imageScrollView_->setBackgroundColor(clearColor());
    imageScrollView_->setDelegate(this);
    for (int i = 0; i < n; ++i) {
        const auto& ad = adInfoList_[i];
        auto* button = new Button(ButtonType::Custom);
        button->setFrame(QRectF(i * w, 0, w, h));
        const QString path = AdListInfoCenter::adImagePathWithKey(ad->imageKey());
        if (!path.isEmpty())
            button->setBackgroundImage(AdImages::fromFile(path, QSizeF(w, h)));
        button->setTag(i);
        button->addTarget(ControlEvent::TouchUpInside, [this, i](QWidget*) { click(i); });
        imageScrollView_->addSubview(button);
    }
    cell->contentView()->addSubview(imageScrollView_);
    // The dots take the bottom right corner: in a 320 x 60 strip their box starts at (200, 30).
    page_ = new PageControl(QRectF(w - 120, h - 30, 120, 30));
    page_->setBackgroundColor(clearColor());
    page_->setNumberOfPages(n);
    page_->setCurrentPage(0);
    page_->addTarget(ControlEvent::ValueChanged, [this](QWidget*) {
        if (imageScrollView_)
            imageScrollView_->setContentOffset(QPointF(page_->currentPage() * pageWidth(), 0), true);
    });
    cell->contentView()->addSubview(page_);
    // The count restarts with the dots at page 0, and the old timer is cancelled first so that a
    // rebuilt row never has two timers turning its pages.
    timeCount_ = 0;
    stopTimer();
    adTimer_ = Scheduler::shared().every(kPageIntervalMs, [this] { scrollTimer(); });
}

void PavoAdView::scrollTimer()
{
    const int n = int(adInfoList_.size());
    if (n == 0 || !imageScrollView_)
        return;
    // Wraps after the last ad: with three ads the count runs 0, 1, 2, 0.
    timeCount_ = timeCount_ + 1 == n ? 0 : timeCount_ + 1;
    page_->setCurrentPage(timeCount_);
    imageScrollView_->setContentOffset(QPointF(timeCount_ * pageWidth(), 0), true);
}

void PavoAdView::scrollViewDidScroll(ScrollView* sv)
{
    // The page most of which is in view.
    if (sv != imageScrollView_ || !page_ || pageWidth() <= 0)
        return;
    // Adding half a page rounds to the nearest one: at width 320, offset 150 gives page 0 and
    // offset 170 gives page 1.
    page_->setCurrentPage(int((sv->contentOffset().x() + pageWidth() / 2) / pageWidth()));
}

void PavoAdView::click(int index)
{
    if (index < 0 || index >= adInfoList_.size())
        return;
    follow(*adInfoList_[index]);
}

void PavoAdView::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // With no ads the row still exists, so row 0 must be refused here.
    if (indexPath.row >= adInfoList_.size())
        return;
    if (adType_ == QLatin1String("300601"))
        Analytics::event(QStringLiteral("Ad_More_Click"));
    follow(*adInfoList_[indexPath.row]);
}

void PavoAdView::follow(const PavoAdInfoObj& ad)
{
    if (ad.adTargetType == 0)
        ScreenCatalogue::call(shell::handleCommonJumpProtocol, ad.adTargetUrl);
    else
        ScreenCatalogue::call(shell::localPageJumpWithUrl, ad.adTargetUrl, ad.adTargetType, ad.adName);
}
