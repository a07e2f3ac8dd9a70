/*
 * Keeps a row of child image views, one per page, in step with a page count and a current index.
 * Changing the count adds or disposes views at the end of the row, then resizes the control and
 * moves the mark to page 0 if its page is gone. The look settings are applied at once to the views
 * they concern and kept for views made later. A left press changes no page here: it runs the
 * registered handlers, which decide what follows.
 */
#include "app/views/AdPageControl.h"

#include "ui/ImageView.h"

#include <QMouseEvent>

using namespace ui;

AdPageControl::AdPageControl(const QRectF& frame, QWidget* parent)
    : View(parent), pageImage_(Image::named(QStringLiteral("dial_assistant_normal"))),
      currentPageImage_(Image::named(QStringLiteral("dial_assistant_choos")))
{
    // The given width is dropped: there are no indicators yet, and updateWidth() sets it from
    // their number.
    setFrame(QRectF(frame.x(), frame.y(), 0, frame.height()));
}

int AdPageControl::numberOfPages() const
{
    QMutexLocker l(&lock_);
    return pageCount_;
}

int AdPageControl::currentPage() const
{
    QMutexLocker l(&lock_);
    return curSelectedIndex_;
}

// The list is a copy, but its views stay the control's own: a later setNumberOfPages() may dispose
// them.
QList<ImageView*> AdPageControl::indicatorList() const
{
    QMutexLocker l(&lock_);
    return indicatorList_;
}

void AdPageControl::applyLook(ImageView* indicator, bool current) const
{
    const Image& image = current ? currentPageImage_ : pageImage_;
    indicator->setImage(image);
    // The colour is only a fallback for a missing image; with an image the background is cleared
    // so that no square shows behind it.
    indicator->setBackgroundColor(!image.isNull() ? clearColor() : current ? currentPageColor_ : pageColor_);
}

QRectF AdPageControl::indicatorFrame(int i) const
{
    // Indicators touch each other and are centred vertically: at 10 x 10 in a control 30 high,
    // index 2 gets x = 20 and y = 15 - 5 = 10.
    return {i * pageSize_.width(), frame().height() / 2 - pageSize_.height() / 2, pageSize_.width(), pageSize_.height()};
}

void AdPageControl::updateWidth()
{
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), indicatorList_.size() * pageSize_.width(), f.height()));
}

void AdPageControl::updateSinglePageVisibility()
{
    // Sets both states, so an indicator hidden while it was the single page shows again once a
    // second page comes.
    for (ImageView* v : indicatorList_)
        v->setHidden(pageCount_ == 1 && hidenForSinglePage_);
}

// The lock has to be recursive, since this calls setCurrentPage() while holding it.
void AdPageControl::setNumberOfPages(int n)
{
    QMutexLocker l(&lock_);
    if (n == pageCount_)
        return;
    pageCount_ = n;
    // With no pages left the index goes back to 0, so the next first page is created as the marked
    // one.
    if (n < 1) {
        for (ImageView* v : indicatorList_)
            v->dispose();
        indicatorList_.clear();
        curSelectedIndex_ = 0;
    }
    while (indicatorList_.size() > std::max(0, n))
        indicatorList_.takeLast()->dispose();
    for (int i = int(indicatorList_.size()); i < n; ++i) {
        auto* v = new ImageView(indicatorFrame(i));
        // An index set earlier beyond the old count takes effect here: with 3 pages and index 5,
        // growing to 6 pages marks the new last one.
        applyLook(v, i == curSelectedIndex_);
        addSubview(v);
        indicatorList_.append(v);
    }
    updateWidth();
    updateSinglePageVisibility();
    // Going from 5 pages to 3 with index 4 lands here: the marked view is already gone, and page 0
    // takes the mark.
    if (curSelectedIndex_ >= pageCount_)
        setCurrentPage(0);
}

void AdPageControl::setCurrentPage(int page)
{
    QMutexLocker l(&lock_);
    if (page < 0)
        return;
    // The old mark is taken off before the new one is set, so choosing the current page again
    // leaves it marked. The bounds check covers an index that has no indicator.
    if (curSelectedIndex_ < pageCount_ && curSelectedIndex_ < indicatorList_.size())
        applyLook(indicatorList_[curSelectedIndex_], false);
    curSelectedIndex_ = page;
    if (page < pageCount_ && page < indicatorList_.size())
        applyLook(indicatorList_[page], true);
}

bool AdPageControl::hidenForSinglePage() const
{
    QMutexLocker l(&lock_);
    return hidenForSinglePage_;
}

void AdPageControl::setHidenForSinglePage(bool on)
{
    QMutexLocker l(&lock_);
    hidenForSinglePage_ = on;
    // The flag matters only at exactly one page; for other counts it is just stored and read at
    // the next change of the count.
    if (pageCount_ == 1)
        updateSinglePageVisibility();
}

Image AdPageControl::pageImage() const
{
    QMutexLocker l(&lock_);
    return pageImage_;
}

void AdPageControl::setPageImage(const Image& image)
{
    QMutexLocker l(&lock_);
    pageImage_ = image;
    for (int i = 0; i < indicatorList_.size(); ++i)
        if (i != curSelectedIndex_)
            indicatorList_[i]->setImage(image);
}

Image AdPageControl::currentPageImage() const
{
    QMutexLocker l(&lock_);
    return currentPageImage_;
}

void AdPageControl::setCurrentPageImage(const Image& image)
{
    QMutexLocker l(&lock_);
    currentPageImage_ = image;
    if (curSelectedIndex_ < pageCount_ && curSelectedIndex_ < indicatorList_.size())
        indicatorList_[curSelectedIndex_]->setImage(image);
}

QColor AdPageControl::pageColor() const
{
    QMutexLocker l(&lock_);
    return pageColor_;
}

void AdPageControl::setPageColor(const QColor& c)
{
    QMutexLocker l(&lock_);
    pageColor_ = c;
    for (int i = 0; i < indicatorList_.size(); ++i)
        if (i != curSelectedIndex_)
            indicatorList_[i]->setBackgroundColor(c);
}

QColor AdPageControl::currentPageColor() const
{
    QMutexLocker l(&lock_);
    return currentPageColor_;
}

void AdPageControl::setCurrentPageColor(const QColor& c)
{
    QMutexLocker l(&lock_);
    currentPageColor_ = c;
    if (curSelectedIndex_ < pageCount_ && curSelectedIndex_ < indicatorList_.size())
        indicatorList_[curSelectedIndex_]->setBackgroundColor(c);
}

QSizeF AdPageControl::sizeForPage() const
{
    QMutexLocker l(&lock_);
    return pageSize_;
}

void AdPageControl::setSizeForPage(const QSizeF& size)
{
    QMutexLocker l(&lock_);
    pageSize_ = size;
    for (int i = 0; i < indicatorList_.size(); ++i)
        indicatorList_[i]->setFrame(indicatorFrame(i));
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), pageCount_ * size.width(), f.height()));
}

bool AdPageControl::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    // Touch-down is the one event supported; false tells the caller that the handler was not kept.
    if (event != ControlEvent::TouchDown)
        return false;
    touchDown_.push_back(std::move(handler));
    return true;
}

void AdPageControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && !touchDown_.empty()) {
        // Runs over a copy, so a handler that adds another target does not invalidate the loop.
        auto handlers = touchDown_;
        for (auto& h : handlers)
            h(this);
        e->accept();
        return;
    }
    View::mousePressEvent(e);
}
