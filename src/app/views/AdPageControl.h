#pragma once

#include "ui/Image.h"
#include "ui/ViewBase.h"

#include <QList>
#include <QRecursiveMutex>

#include <functional>
#include <vector>

namespace ui {
class ImageView;
}

// The page indicator of the ad carousel: one small image (or colour square) per page, the
// current one marked. It keeps the origin and height it was created with; its width is the
// number of indicators times the indicator width. Touch-down goes to the carousel's target.
class AdPageControl : public ui::View {
public:
    explicit AdPageControl(const QRectF& frame, QWidget* parent = nullptr);

    int numberOfPages() const;
    void setNumberOfPages(int n);
    int currentPage() const;
    // A negative page is ignored; one beyond the pages is kept and marks nothing.
    void setCurrentPage(int page);
    bool hidenForSinglePage() const;
    void setHidenForSinglePage(bool on);

    ui::Image pageImage() const;
    void setPageImage(const ui::Image& image);
    ui::Image currentPageImage() const;
    void setCurrentPageImage(const ui::Image& image);
    QColor pageColor() const;
    void setPageColor(const QColor& c);
    QColor currentPageColor() const;
    void setCurrentPageColor(const QColor& c);
    QSizeF sizeForPage() const;
    void setSizeForPage(const QSizeF& size);

    QList<ui::ImageView*> indicatorList() const;

    bool addTarget(ui::ControlEvent event, std::function<void(QWidget* sender)> handler) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void applyLook(ui::ImageView* indicator, bool current) const;
    QRectF indicatorFrame(int i) const;
    void updateWidth();
    void updateSinglePageVisibility();

    mutable QRecursiveMutex lock_;  // guards the indicators and the page settings
    QList<ui::ImageView*> indicatorList_;
    int pageCount_ = 0;
    int curSelectedIndex_ = 0;
    ui::Image pageImage_, currentPageImage_;
    QColor pageColor_ = Qt::black;
    QColor currentPageColor_ = Qt::red;
    QSizeF pageSize_{10, 10};
    bool hidenForSinglePage_ = false;
    std::vector<std::function<void(QWidget*)>> touchDown_;
};
