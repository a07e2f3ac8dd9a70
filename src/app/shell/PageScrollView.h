#pragma once

#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/Weak.h"

#include <QList>
#include <QPointer>

class PageScrollView;

class PageScrollViewDelegate : public ui::Referent {
public:
    virtual ~PageScrollViewDelegate() = default;
    virtual void pageScrollViewDidChangeCurrentPage(PageScrollView* view, int currentPage)
    {
        (void)view, (void)currentPage;
    }
};

// A row of full-size pages paged horizontally, with a page indicator along the bottom 30
// points. One empty page follows the last, so that a subscriber can swipe past it; the
// indicator hides as the drag heads there.
//
// On a desktop the arrow keys (and Page Up/Down, Space) turn the pages as a swipe does, and
// a click on the last page (its "swipe left to start" prompt) goes on past it.
class PageScrollView : public ui::View, public ui::ScrollViewDelegate {
    // Found by type among the window's views (findChild<PageScrollView*>).
    Q_OBJECT

public:
    explicit PageScrollView(const QRectF& frame, QWidget* parent = nullptr);

    // Replaces the pages (each keeps its own bounds), back at the first page.
    void setPages(const QList<QWidget*>& pages);
    QList<QWidget*> getPages() const;
    PageScrollViewDelegate* getDelegate() const { return delegate_; }
    void setDelegate(PageScrollViewDelegate* delegate) { delegate_ = delegate; }

    // Scrolls (animated) to the page and shows it in the indicator.
    void setCurrentPage(int page);
    // The whole pages scrolled past.
    int getCurrentPage() const;
    void pageControlDidChange(QWidget* control);

    QRectF pageRegion() const { return pageRegion_; }
    QRectF controlRegion() const { return controlRegion_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::PageControl* pageControl() const { return pageControl_; }

    // ScrollViewDelegate
    void scrollViewDidEndDragging(ui::ScrollView* sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* sv) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView* sv) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Scrolls to a page (animated) and tells the delegate once there.
    void turnTo(int page);
    void layoutViews();
    void tellDelegate();
    QRectF pageRegion_, controlRegion_;
    ui::ScrollView* scrollView_ = nullptr;
    ui::PageControl* pageControl_ = nullptr;
    QList<QPointer<QWidget>> pages_;
    ui::Weak<PageScrollViewDelegate> delegate_;
    QPointer<QObject> lastPageTap_;
    bool turning_ = false;
};
