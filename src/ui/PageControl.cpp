/*
 * Draws a centred row of page dots and turns taps into single page steps. The page count and
 * current page are clamped whenever they are set, so painting and tapping can rely on them. Only a
 * tap runs the added handlers; setting the page from code just repaints.
 */
#include "ui/PageControl.h"

#include "ui/LayoutLoader.h"

#include <QMouseEvent>

namespace ui {

namespace {
// A dot's diameter and the space between two dots, so dots start 16 apart.
constexpr double kDot = 7, kGap = 9;
}

PageControl::PageControl(QWidget* parent) : ViewBase<QWidget>(parent) {}

PageControl::PageControl(const QRectF& frame, QWidget* parent) : PageControl(parent) { setFrame(frame); }

void PageControl::setNumberOfPages(int n)
{
    pages_ = std::max(0, n);
    // Shrinking from 5 pages to 3 moves current page 4 to 2. The inner max keeps the upper bound
    // at 0 when there are no pages, since std::clamp needs bounds in order.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    updateVisibility();
    update();
}

// Clamped to the present count, so set the number of pages first: with none, any page becomes 0.
void PageControl::setCurrentPage(int page)
{
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    update();
}

void PageControl::setHidesForSinglePage(bool on)
{
    hidesForSingle_ = on;
    updateVisibility();
}

void PageControl::updateVisibility()
{
    if (hidesForSingle_)
        setHidden(pages_ <= 1);
}

void PageControl::setPageIndicatorTintColor(const QColor& c)
{
    dot_ = c;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& c)
{
    currentDot_ = c;
    update();
}

QSizeF PageControl::sizeForNumberOfPages(int n) const
{
    // Three pages take 3 * 7 + 2 * 9 = 39. The test avoids a negative width for no pages.
    return {n > 0 ? n * kDot + (n - 1) * kGap : 0, 36};
}

bool PageControl::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    if (event != ControlEvent::ValueChanged && event != ControlEvent::TouchDown)
        return false;
    targets_.push_back(std::move(handler));
    return true;
}

void PageControl::paintEvent(QPaintEvent* e)
{
    ViewBase<QWidget>::paintEvent(e);
    if (pages_ == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QSizeF s = sizeForNumberOfPages(pages_);
    double x = (bounds().width() - s.width()) / 2;
    const double y = (bounds().height() - kDot) / 2;
    for (int i = 0; i < pages_; ++i) {
        p.setBrush(i == current_ ? currentDot_ : dot_);
        p.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kDot + kGap;
    }
}

// Accepting the press makes Qt deliver the release here and not to the parent.
void PageControl::mousePressEvent(QMouseEvent* e) { e->accept(); }

void PageControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (!rect().contains(e->position().toPoint()) || pages_ == 0)
        return;
    const int next = e->position().x() < bounds().width() / 2 ? current_ - 1 : current_ + 1;
    // A step past either end does nothing and runs no handler.
    if (next < 0 || next >= pages_)
        return;
    setCurrentPage(next);
    // Handlers may add targets or delete the control: the loop runs over a copy, and the guard
    // stops the calls once the control is gone.
    auto targets = targets_;
    QPointer<QWidget> guard(this);
    for (auto& fn : targets)
        if (guard && fn)
            fn(this);
}

bool PageControl::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    // Layout numbers are cut to whole ones, so 2.7 gives 2.
    if (name == "numberOfPages")
        return c.number(value, error, [this](double n) { setNumberOfPages(int(n)); });
    if (name == "currentPage")
        return c.number(value, error, [this](double n) { setCurrentPage(int(n)); });
    if (name == "hidesForSinglePage")
        return c.boolean(value, error, [this](bool b) { setHidesForSinglePage(b); });
    if (name == "pageIndicatorTintColor")
        return c.colour(value, error, [this](const QColor& col) { setPageIndicatorTintColor(col); });
    if (name == "currentPageIndicatorTintColor")
        return c.colour(value, error, [this](const QColor& col) { setCurrentPageIndicatorTintColor(col); });
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
