#pragma once

#include "ui/ViewBase.h"

#include <vector>

namespace ui {

// A row of page dots. A tap on the left half goes one page back, on the right half one page
// on, and sends ValueChanged.
class PageControl : public ViewBase<QWidget> {
public:
    explicit PageControl(QWidget* parent = nullptr);
    explicit PageControl(const QRectF& frame, QWidget* parent = nullptr);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool on);
    void setPageIndicatorTintColor(const QColor& c);
    void setCurrentPageIndicatorTintColor(const QColor& c);
    QSizeF sizeForNumberOfPages(int n) const;

    bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler) override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateVisibility();
    int pages_ = 0, current_ = 0;
    bool hidesForSingle_ = false;
    QColor dot_ = QColor(255, 255, 255, 80), currentDot_ = Qt::white;
    std::vector<std::function<void(QWidget*)>> targets_;
};

} // namespace ui
