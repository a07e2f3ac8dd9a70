/*
 * Lays pages side by side in a paging scroll view, keeps the indicator in step and tells the
 * delegate about page changes. Swipes report when they finish decelerating, while keys and a click
 * on the last page go through turnTo and report when its animation ends. A page index equal to the
 * number of pages is valid and means the empty place after the last one.
 */
#include "app/shell/PageScrollView.h"

#include "ui/Gesture.h"

#include <QKeyEvent>

using namespace ui;

PageScrollView::PageScrollView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    pageRegion_ = frame;
    controlRegion_ = QRectF(frame.x(), frame.height() - 30, frame.width(), 30);
    scrollView_ = new ScrollView(QRectF(QPointF(0, 0), frame.size()), this);
    scrollView_->setPagingEnabled(true);
    scrollView_->setBounces(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setDelegate(this);
    pageControl_ = new PageControl(controlRegion_, this);
    pageControl_->addTarget(ControlEvent::ValueChanged, [this](QWidget* sender) { pageControlDidChange(sender); });
    setFocusPolicy(Qt::StrongFocus);
}

void PageScrollView::setPages(const QList<QWidget*>& pages)
{
    // Pages are held by QPointer, so one deleted elsewhere reads as null and is skipped.
    for (const QPointer<QWidget>& old : pages_)
        if (old)
            if (AbstractView* v = viewOf(old))
                v->removeFromSuperview();
    pages_.clear();
    for (QWidget* p : pages)
        pages_.append(p);
    scrollView_->setContentOffset(QPointF(0, 0));
    const QSizeF page = pageRegion_.size();
    // One page wider than the pages need: three pages of width 320 give 1280.
    scrollView_->setContentSize(QSizeF(page.width() * (pages_.size() + 1), page.height()));
    pageControl_->setNumberOfPages(int(pages_.size()));
    pageControl_->setCurrentPage(0);
    pageControl_->setHidden(false);
    layoutViews();
    // The old recognizer would still act for the former last page. The pointer is null if it is
    // already gone, and deleting null does nothing.
    delete lastPageTap_;
    if (!pages_.isEmpty() && pages_.last()) {
        if (AbstractView* v = viewOf(pages_.last()))
            v->setUserInteractionEnabled(true);
        lastPageTap_ = new TapGestureRecognizer(pages_.last(), [this](GestureRecognizer& g) {
            if (g.state() == GestureRecognizer::State::Ended)
                turnTo(int(pages_.size()));
        });
    }
}

QList<QWidget*> PageScrollView::getPages() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& p : pages_)
        if (p)
            out.append(p);
    return out;
}

void PageScrollView::layoutViews()
{
    const QSizeF page = pageRegion_.size();
    for (int i = 0; i < pages_.size(); ++i) {
        AbstractView* v = viewOf(pages_[i]);
        if (!v)
            continue;
        v->setFrame(QRectF(QPointF(i * page.width(), 0), page));
        scrollView_->addSubview(pages_[i]);
    }
}

void PageScrollView::setCurrentPage(int page)
{
    const QPointF offset = scrollView_->contentOffset();
    scrollView_->setContentOffset(QPointF(page * pageRegion_.width(), offset.y()), true);
    pageControl_->setCurrentPage(page);
}

int PageScrollView::getCurrentPage() const
{
    const double w = pageRegion_.width();
    // Truncates: at width 320 an offset of 479 is still page 1. A zero width gives 0 and avoids
    // the division.
    return w > 0 ? int(scrollView_->contentOffset().x() / w) : 0;
}

void PageScrollView::pageControlDidChange(QWidget* control)
{
    if (control != pageControl_)
        return;
    setCurrentPage(pageControl_->currentPage());
    tellDelegate();
}

void PageScrollView::scrollViewDidEndDragging(ScrollView* sv, bool willDecelerate)
{
    (void)willDecelerate;
    // Half a page before the last page's position: with three pages of 320 the limit is 800, while
    // the last page starts at 640.
    if (sv->contentOffset().x() >= pageRegion_.width() * (pages_.size() - 0.5))
        pageControl_->setHidden(true);
}

void PageScrollView::scrollViewDidEndDecelerating(ScrollView* sv)
{
    (void)sv;
    pageControl_->setCurrentPage(getCurrentPage());
    tellDelegate();
}

void PageScrollView::scrollViewDidEndScrollingAnimation(ScrollView* sv)
{
    (void)sv;
    // Only scrolling started by turnTo is reported here; other animated scrolling ends without a
    // call to the delegate.
    if (!turning_)
        return;
    turning_ = false;
    pageControl_->setCurrentPage(getCurrentPage());
    tellDelegate();
}

void PageScrollView::turnTo(int page)
{
    page = qBound(0, page, int(pages_.size()));
    // Leaves before turning_ is set, as there would be no scrolling whose end could clear it.
    if (page == getCurrentPage())
        return;
    if (page == pages_.size())
        pageControl_->setHidden(true);
    turning_ = true;
    setCurrentPage(page);
}

void PageScrollView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        turnTo(getCurrentPage() + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        turnTo(getCurrentPage() - 1);
        break;
    default:
        // Other keys go to the base class, which decides whether to accept them.
        View::keyPressEvent(e);
        return;
    }
    e->accept();
}

void PageScrollView::tellDelegate()
{
    if (delegate_)
        delegate_->pageScrollViewDidChangeCurrentPage(this, getCurrentPage());
}
