/*
 * Draws the pull-to-refresh header of a list and runs its three states from the list's scroll
 * events. A drag moves it between Normal and Pulling; letting go far enough, or startLoading(),
 * enters Loading, and dataSourceDidFinishedLoading() leads back to Normal. The header is fixed to
 * the list's viewport and not to its content, so place() has to move it on every scroll. Room for
 * it during a load comes from the list's top inset. Offsets are negative while the list is pulled
 * down.
 */
#include "ui/PullRefreshHeaderView.h"

#include "ui/ActivityIndicator.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {
const QColor kBackground(226, 231, 237);
const QColor kText(87, 108, 137);
} // namespace

PullRefreshHeaderView::PullRefreshHeaderView(const QRectF& frame, PullRefreshHeaderDelegate* delegate)
    : View(frame), delegate_(delegate)
{
    setBackgroundColor(kBackground);
    setAutoresizingMask(FlexibleWidth);
    const double w = frame.width(), h = frame.height();
    // Positions count from the bottom edge, which a pull uncovers first. Both texts lie within the
    // lowest 48 points and so fit in the 60 kept open during a load.
    lastUpdated_ = new Label(QRectF(0, h - 30, w, 20), this);
    lastUpdated_->setFont(Font::system(12));
    lastUpdated_->setTextColor(kText);
    lastUpdated_->setTextAlignment(TextAlignment::Center);
    lastUpdated_->setAutoresizingMask(FlexibleWidth);
    status_ = new Label(QRectF(0, h - 48, w, 20), this);
    status_->setFont(Font::boldSystem(13));
    status_->setTextColor(kText);
    status_->setTextAlignment(TextAlignment::Center);
    status_->setAutoresizingMask(FlexibleWidth);
    activity_ = new ActivityIndicator(ActivityIndicatorStyle::Gray, this);
    activity_->setFrame(QRectF(25, h - 38, 20, 20));
    // The spinner shares its corner with the painted arrow, so it must vanish when it isn't
    // turning.
    activity_->setHidesWhenStopped(true);
    // Normal also asks the delegate for the last update, so the delegate must be able to answer
    // while the header is still being constructed.
    setState(State::Normal);
}

void PullRefreshHeaderView::attachTo(ScrollView* list)
{
    list_ = list;
    setParent(list);
    lower();  // under the content, which moves down off it as the list is pulled
    // Qt hides a widget when it gets a new parent.
    show();
    place();
}

void PullRefreshHeaderView::place()
{
    if (!list_)
        return;
    const QRectF f = frame();
    // Puts the bottom edge where the content begins: at offset -50 a header 480 high goes to y =
    // -430, leaving its lowest 50 points in sight.
    setFrame(QRectF(0, -list_->contentOffset().y() - f.height(), list_->bounds().width(), f.height()));
}

QString PullRefreshHeaderView::lastUpdatedText(const QDateTime& when)
{
    return QStringLiteral("最后更新：") +
           (when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("无"));
}

void PullRefreshHeaderView::refreshLastUpdatedDate()
{
    // Without a delegate the date is invalid, which reads as never updated.
    lastUpdated_->setText(lastUpdatedText(delegate_ ? delegate_->pullRefreshHeaderDataSourceLastUpdated(this) : QDateTime()));
}

void PullRefreshHeaderView::setState(State state)
{
    state_ = state;
    switch (state) {
    case State::Normal:
        status_->setText(QStringLiteral("下拉可以刷新"));
        activity_->stopAnimating();
        refreshLastUpdatedDate();
        break;
    case State::Pulling:
        status_->setText(QStringLiteral("松开立即刷新"));
        break;
    case State::Loading:
        status_->setText(QStringLiteral("正在刷新…"));
        activity_->startAnimating();
        break;
    }
    // The arrow is painted from state_, so a change of state needs a repaint as well as new texts.
    update();
}

void PullRefreshHeaderView::setInsetTop(double top, bool animated)
{
    if (!list_)
        return;
    EdgeInsets inset = list_->contentInset();
    inset.top = top;
    list_->setContentInset(inset);
    if (animated) {
        const QPointF offset = list_->contentOffset();
        // Scrolls only when the list isn't already pulled far enough: with a top of 60, offset 0
        // moves to -60, while -80 is left alone. With a top of 0, a list resting at -60 goes back
        // to 0.
        if (offset.y() > -top || (top == 0 && offset.y() < 0))
            list_->setContentOffset(QPointF(offset.x(), -top), true);
    }
}

// The delegate hears of it last, when the header already shows Loading.
void PullRefreshHeaderView::startLoading()
{
    setState(State::Loading);
    setInsetTop(kLoadingInset, true);
    if (delegate_)
        delegate_->pullRefreshHeaderDidTriggerRefresh(this);
}

void PullRefreshHeaderView::scrollViewDidScroll(ScrollView* list)
{
    if (list != list_)
        return;
    place();
    const double y = list->contentOffset().y();
    // The inset follows the offset between 0 and 60: -30 gives 30, -100 gives 60, and 40 gives 0.
    if (state_ == State::Loading) {
        // While loading the list may be pushed up over the header, never held lower.
        setInsetTop(std::min(std::max(-y, 0.0), kLoadingInset), false);
        return;
    }
    // Only a finger changes the state; a list springing back by itself doesn't flip the text and
    // arrow.
    if (!list->isDragging())
        return;
    const bool loading = delegate_ && delegate_->pullRefreshHeaderDataSourceIsLoading(this);
    // Past the trigger, say at -70, the header turns to Pulling, and back at -50 to Normal. At
    // exactly -65 it keeps the state it had.
    if (state_ == State::Pulling && y > -kTriggerDistance && y < 0 && !loading)
        setState(State::Normal);
    else if (state_ == State::Normal && y < -kTriggerDistance && !loading)
        setState(State::Pulling);
    if (list->contentInset().top != 0)
        setInsetTop(0, false);
}

void PullRefreshHeaderView::scrollViewDidEndDragging(ScrollView* list)
{
    if (list != list_ || state_ == State::Loading)
        return;
    const bool loading = delegate_ && delegate_->pullRefreshHeaderDataSourceIsLoading(this);
    if (list->contentOffset().y() <= -kTriggerDistance && !loading) {
        // The delegate is told before the state changes, so it still sees the earlier state,
        // unlike in startLoading().
        if (delegate_)
            delegate_->pullRefreshHeaderDidTriggerRefresh(this);
        setState(State::Loading);
        setInsetTop(kLoadingInset, false);  // the list settles on the header as it lets go
    }
}

void PullRefreshHeaderView::dataSourceDidFinishedLoading(ScrollView* list)
{
    if (list != list_)
        return;
    setInsetTop(0, true);
    // Normal reads the update time again, so the source should have stored its new time before it
    // reports the end.
    setState(State::Normal);
}

void PullRefreshHeaderView::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
    // The spinner stands in the arrow's place during a load.
    if (state_ == State::Loading)
        return;
    // The arrow: down while a pull is short of the trigger, up past it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = bounds().height();
    const QRectF box(25, h - 65, 30, 55);
    // The arrow is drawn around the origin and reaches 18 points up and down, so turning it by 180
    // degrees leaves it in the same spot.
    p.translate(box.center());
    if (state_ == State::Pulling)
        p.rotate(180);
    QPainterPath arrow;
    arrow.moveTo(-2.5, -18);
    arrow.lineTo(2.5, -18);
    arrow.lineTo(2.5, 8);
    arrow.lineTo(8, 8);
    arrow.lineTo(0, 18);
    arrow.lineTo(-8, 8);
    arrow.lineTo(-2.5, 8);
    arrow.closeSubpath();
    p.fillPath(arrow, kText);
}

} // namespace ui
