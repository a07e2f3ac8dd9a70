/*
 * Keeps a single content offset and slides the content plane by its negative, fed by mouse drags,
 * the wheel, scheduler timers and the animator. Mouse events reach the view through an
 * application-wide filter: a press starts tracking, enough movement turns it into a drag, and the
 * release ends in a glide, a settle or nothing. Each change of the offset goes through
 * applyOffset, which places the plane, then lets the subclass react, then tells the delegate.
 * Glides and settles share one timer id, so stopMotion has to run before a new motion takes over.
 */
#include "ui/ScrollView.h"

#include "platform/Clock.h"
#include "ui/Animator.h"
#include "ui/LayoutLoader.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace ui {

namespace {
// A press has to travel more than this along an axis that can scroll before it counts as a drag;
// up to then it still belongs to the widget under the pointer.
constexpr double kSlop = 10;
// The factor applies per millisecond: a glide of 1000 points a second is down to about 968 after
// 16 ms and reaches the stopping speed of 10 after some 2.3 s.
constexpr double kDecelerationPerMs = 0.998;  // the handset's normal rate
// Serves two decisions at release: whether a free scroll glides, and whether a paged one goes on
// to the next page instead of the nearest.
constexpr double kMinGlideSpeed = 200;        // points per second
constexpr double kWheelNotch = 40;            // points a notch of the wheel scrolls
constexpr qint64 kStrokeGapMs = 200;          // a touchpad's pause that ends its stroke
// Nested scroll views all track the same press; the first to pass the slop claims the drag here
// and the others hold back until it ends. A QPointer, so that the claim vanishes with a view
// destroyed in mid-drag.
QPointer<ScrollView> gActiveDrag;
} // namespace

// Thin bars along the right and bottom edges while the content moves.
class ScrollIndicators : public View {
public:
    // The overlay covers the whole scroll view, so it must not take the presses meant for the
    // content below it.
    explicit ScrollIndicators(ScrollView* owner) : owner_(owner) { setUserInteractionEnabled(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_->indicatorsShown_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        const QSizeF b = owner_->bounds().size(), c = owner_->contentSize_;
        const QPointF o = owner_->offset_;
        if (owner_->showV_ && c.height() > b.height()) {
            // The bar's length is to the view as the view is to the content: a 400 point view on
            // 1600 points of content gives 100. Very long content would shrink it to nothing,
            // hence the floor of 20.
            const double h = std::max(20.0, b.height() * b.height() / c.height());
            // At offset 600 of a possible 1200 the 100 point bar starts at 150, half of the 300
            // left to it. The clamp holds it at the end of its track while the content is pulled
            // past an edge.
            const double y = (b.height() - h) * std::clamp(o.y() / (c.height() - b.height()), 0.0, 1.0);
            p.drawRoundedRect(QRectF(b.width() - 5, y + 1, 3, h - 2), 1.5, 1.5);
        }
        if (owner_->showH_ && c.width() > b.width()) {
            const double w = std::max(20.0, b.width() * b.width() / c.width());
            const double x = (b.width() - w) * std::clamp(o.x() / (c.width() - b.width()), 0.0, 1.0);
            p.drawRoundedRect(QRectF(x + 1, b.height() - 5, w - 2, 3), 1.5, 1.5);
        }
    }

private:
    ScrollView* owner_;
};

ScrollView::ScrollView(QWidget* parent) : ViewBase<QWidget>(parent)
{
    content_ = new ContentContainer(this, this);
    content_->show();
    indicators_ = new ScrollIndicators(this);
    indicators_->setParent(this);
    indicators_->show();
    setClipsToBounds(true);
    // Filtering at the application shows this view the mouse events of buttons and other widgets
    // inside it before they get them, which is what lets a drag start on top of them.
    qApp->installEventFilter(this);
}

ScrollView::ScrollView(const QRectF& frame, QWidget* parent) : ScrollView(parent) { setFrame(frame); }

// Both timers outlive a call and have to be cancelled here; their callbacks also hold a QPointer
// and do nothing once the view is gone.
ScrollView::~ScrollView()
{
    stopMotion();
    if (indicatorTimer_)
        Scheduler::shared().cancel(indicatorTimer_);
}

// The offset is left as it is, even where smaller content puts it past maximumOffset(); a caller
// that shrinks the content chooses the new offset itself.
void ScrollView::setContentSize(const QSizeF& size)
{
    contentSize_ = size;
    placeContent();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    inset_ = inset;
    placeContent();
}

// A top inset of 20 makes -20 the resting offset at the top, so the content starts 20 points down.
QPointF ScrollView::minimumOffset() const { return QPointF(-inset_.left, -inset_.top); }

QPointF ScrollView::maximumOffset() const
{
    const QSizeF b = bounds().size();
    // Content 1000 high with a bottom inset of 50 in a view of 400 can go to 650. Content shorter
    // than the view gets the minimum offset as its maximum too, so the range is not reversed, as
    // std::clamp requires.
    return QPointF(std::max(-inset_.left, contentSize_.width() + inset_.right - b.width()),
                   std::max(-inset_.top, contentSize_.height() + inset_.bottom - b.height()));
}

QPointF ScrollView::clamp(const QPointF& p) const
{
    const QPointF lo = minimumOffset(), hi = maximumOffset();
    return QPointF(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()));
}

QPointF ScrollView::rubberBand(const QPointF& p) const
{
    // Past an edge the content follows the finger at half the distance.
    const QPointF c = clamp(p);
    if (!bounces_)
        return c;
    // Pulled to -40 with no inset, the content shows at -20. Within the range p equals c and
    // passes unchanged.
    return c + (p - c) * 0.5;
}

// The half point of slack keeps content that fits but for a rounding fraction from scrolling. An
// axis set to always bounce can be dragged even when its content fits.
bool ScrollView::canScrollHorizontally() const
{
    return scrollEnabled_ && (contentSize_.width() + inset_.left + inset_.right > bounds().width() + 0.5 || alwaysBounceH_);
}

bool ScrollView::canScrollVertically() const
{
    return scrollEnabled_ && (contentSize_.height() + inset_.top + inset_.bottom > bounds().height() + 0.5 || alwaysBounceV_);
}

// Leaves out the always-bounce flag on purpose: the wheel clamps at the edges, so a list that
// merely bounces could do nothing with a wheel handed to it.
bool ScrollView::overflowsVertically() const
{
    return scrollEnabled_ && contentSize_.height() + inset_.top + inset_.bottom > bounds().height() + 0.5;
}

bool ScrollView::scrollerAboveMovesVertically() const
{
    // Up to the window, where Qt stops handing an ignored wheel to the parents.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* list = dynamic_cast<ScrollView*>(w)) {
            if (list->overflowsVertically())
                return true;
        } else if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            // An ordinary Qt scroll area has somewhere to go only when its bar's range is not
            // empty.
            if (area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
                return true;
        }
        if (w->isWindow())
            break;
    }
    return false;
}

void ScrollView::placeContent()
{
    if (!content_)
        return;  // still being built
    // The plane starts at the content's origin and spans the content and the visible area;
    // pulled past the top or left edge it simply moves in, leaving the background above.
    const QSizeF b = bounds().size();
    // Adding the offset to the view's size keeps the plane under the whole visible area when
    // pulled past the far edge: content of 1000 in a view of 400 at offset 620 gets a plane of
    // 1020.
    const double w = std::max({contentSize_.width(), offset_.x() + b.width(), b.width()});
    const double h = std::max({contentSize_.height(), offset_.y() + b.height(), b.height()});
    content_->setGeometry(QRect(int(std::lround(-offset_.x())), int(std::lround(-offset_.y())), int(std::ceil(w)),
                                int(std::ceil(h))));
    indicators_->setFrame(bounds());
    // The indicators are a sibling of the plane and have to stay on top of it.
    indicators_->raise();
    indicators_->update();
}

// An unchanged offset returns at once, so the delegate hears of real movement only. It is told
// last, when the plane and a subclass's rows are already in place for the new offset.
void ScrollView::applyOffset(const QPointF& offset, bool tell)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    placeContent();
    contentOffsetChanged();
    if (tell && delegate_)
        delegate_->scrollViewDidScroll(this);
}

// The offset is taken unclamped, so a caller may place the content outside its range;
// scrollRectToVisible clamps before calling. Any glide or settle is dropped first, or its next
// tick would overwrite the new offset.
void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    stopMotion();
    if (!animated) {
        applyOffset(offset, true);
        return;
    }
    QPointer<ScrollView> self(this);
    const QPointF from = offset_;
    // When the animator takes the change here, nothing more is started and no end is told from
    // this method. Otherwise the same change is recorded again inside an animation of its own.
    if (!Animator::shared().recordChange(this, Property::ContentOffset, from, offset)) {
        Animator::animate(QStringLiteral("contentOffset"), 0.3, AnimationOptions{},
                          [&] { Animator::shared().recordChange(this, Property::ContentOffset, from, offset); },
                          [self](bool) {
                              // The view may be destroyed before the animation ends. The end is
                              // told whatever the flag passed to the callback says.
                              if (self && self->delegate_)
                                  self->delegate_->scrollViewDidEndScrollingAnimation(self);
                          });
    }
}

QVariant ScrollView::presentationValue(Property p) const
{
    if (p == Property::ContentOffset)
        return offset_;
    return ViewBase<QWidget>::presentationValue(p);
}

void ScrollView::applyPresentation(Property p, const QVariant& value)
{
    if (p == Property::ContentOffset) {
        // Animated steps take the same path as a drag's, so the delegate gets scrollViewDidScroll
        // for each one that moves the content.
        applyOffset(value.toPointF(), true);
        return;
    }
    ViewBase<QWidget>::applyPresentation(p, value);
}

// Moves by the least that brings the rectangle in: with 400 points visible from 0, a rectangle
// from 500 to 560 scrolls to 160. The top and left are tested after the bottom and right, so one
// larger than the view shows its beginning: from 100 to 700 ends at 100, not 300.
void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    QPointF o = offset_;
    const QSizeF b = bounds().size();
    if (rect.bottom() > o.y() + b.height())
        o.setY(rect.bottom() - b.height());
    if (rect.top() < o.y())
        o.setY(rect.top());
    if (rect.right() > o.x() + b.width())
        o.setX(rect.right() - b.width());
    if (rect.left() < o.x())
        o.setX(rect.left());
    setContentOffset(clamp(o), animated);
}

void ScrollView::layoutSubviews() { placeContent(); }

// Tells the delegate nothing; a motion that runs to its end reports that itself after calling
// this. The settle target may stay behind, as it is read only while settling_ is set.
void ScrollView::stopMotion()
{
    if (motion_)
        Scheduler::shared().cancel(motion_);
    motion_ = 0;
    decelerating_ = settling_ = false;
}

void ScrollView::flashIndicators()
{
    indicatorsShown_ = true;
    indicators_->update();
    // Each call starts the half second anew, so steady movement keeps the bars visible.
    if (indicatorTimer_)
        Scheduler::shared().cancel(indicatorTimer_);
    QPointer<ScrollView> self(this);
    indicatorTimer_ = Scheduler::shared().after(500, [self] {
        if (!self)
            return;
        // This timer has fired, so its id is cleared before flashIndicators() below could try to
        // cancel it.
        self->indicatorTimer_ = 0;
        // A finger resting in mid-drag sends no moves, so the timer renews itself until the drag
        // or glide is over.
        if (self->dragging_ || self->decelerating_)
            return self->flashIndicators();
        self->indicatorsShown_ = false;
        self->indicators_->update();
    });
}

// Returning true withholds the event from the widget it was meant for. That happens to moves and
// releases during a drag and to a press that stops a motion; everything else goes on, so clicks
// inside the content work as usual.
bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target)) || !isVisible())
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // An event passed up from a subview to its parents is seen once (events are told
    // apart by address, type and time: an address alone is reused).
    if (event == lastEvent_ && type == lastType_ && me->timestamp() == lastStamp_)
        return dragging_ && type != QEvent::MouseButtonPress;
    lastEvent_ = event;
    lastType_ = type;
    lastStamp_ = me->timestamp();
    const QPointF global = me->globalPosition();
    const qint64 now = Clock::shared().monotonicMs();

    if (type == QEvent::MouseButtonPress) {
        if (me->button() != Qt::LeftButton)
            return false;
        // Read before stopMotion(), which clears the flag. A settle sets it as well, so a press
        // during a page turn is also withheld.
        const bool wasGliding = decelerating_;
        stopMotion();
        tracking_ = true;
        dragging_ = false;
        pressGlobal_ = lastGlobal_ = global;
        lastMoveMs_ = now;
        velocity_ = {};
        dragStartOffset_ = offset_;
        pressTarget_ = target;
        // A touch that stops a glide only stops it.
        return wasGliding;
    }
    if (!tracking_)
        return false;
    if (type == QEvent::MouseMove) {
        const QPointF delta = global - pressGlobal_;
        if (!dragging_) {
            // Only travel along an axis that can scroll counts: in a vertical list a move of (14,
            // 4) starts nothing, while (4, 14) starts a drag.
            const bool h = canScrollHorizontally() && std::abs(delta.x()) > kSlop;
            const bool v = canScrollVertically() && std::abs(delta.y()) > kSlop;
            if ((!h && !v) || (gActiveDrag && gActiveDrag != this))
                return false;
            dragging_ = true;
            gActiveDrag = this;
            // The touch now belongs to the scroll: a pressed button lets go without a click.
            if (auto* b = qobject_cast<QAbstractButton*>(pressTarget_.data()))
                b->setDown(false);
            // The drag is measured from here and not from the press, or the content would jump by
            // the slop just travelled.
            pressGlobal_ = global;
            dragStartOffset_ = offset_;
            // So do the scroll views between the press and this one (a table's pressed row
            // inside a scrolling page).
            for (QWidget* w = pressTarget_.data(); w && w != this; w = w->parentWidget())
                if (auto* inner = dynamic_cast<ScrollView*>(w))
                    inner->touchTakenByDrag();
            touchTakenByDrag();
            if (delegate_)
                delegate_->scrollViewWillBeginDragging(this);
            flashIndicators();
            return true;
        }
        // Two moves can fall in the same millisecond; counting at least one avoids a division by
        // zero.
        const double dt = std::max<qint64>(1, now - lastMoveMs_) / 1000.0;
        const QPointF step = lastGlobal_ - global;
        // Mostly the newest step, with a fifth of the old speed to smooth jitter. It points the
        // way the offset moves: 8 points upward in 16 ms is 500 a second, which from rest gives
        // 400.
        velocity_ = velocity_ * 0.2 + (step / dt) * 0.8;
        lastGlobal_ = global;
        lastMoveMs_ = now;
        // Worked out from the drag's start each time, since adding steps to the current offset
        // would halve the rubber band's distance again and again, and a returning finger would not
        // retrace its way.
        QPointF target = dragStartOffset_ - (global - pressGlobal_);
        if (!canScrollHorizontally())
            target.setX(offset_.x());
        if (!canScrollVertically())
            target.setY(offset_.y());
        applyOffset(rubberBand(target), true);
        flashIndicators();
        return true;
    }
    // Release.
    tracking_ = false;
    // No drag came of this press, so the release goes through and a button can click.
    if (!dragging_)
        return false;
    if (now - lastMoveMs_ > 100)
        velocity_ = {};  // held still before letting go
    endDrag();
    return true;
}

void ScrollView::endDrag()
{
    // The drag's state and the claim are cleared before the delegate is called, so it finds
    // isDragging() false and other scroll views free to start.
    dragging_ = false;
    if (gActiveDrag == this)
        gActiveDrag = nullptr;
    if (paging_) {
        const QSizeF page = bounds().size();
        // With pages of 320 and the offset at 400 (1.25 pages), a slow release goes back to 320,
        // one faster than 200 forward goes on to 640, and one backward to 320. The last stop is
        // the maximum offset, even if that is not a whole page.
        auto settleAxis = [&](double off, double v, double size, double max) {
            if (size <= 0)
                return off;
            double p = std::round(off / size);
            if (std::abs(v) > kMinGlideSpeed)
                p = v > 0 ? std::ceil(off / size) : std::floor(off / size);
            return std::clamp(p * size, 0.0, std::max(0.0, max));
        };
        const QPointF max = maximumOffset();
        const QPointF target(canScrollHorizontally() ? settleAxis(offset_.x(), velocity_.x(), page.width(), max.x()) : offset_.x(),
                             canScrollVertically() ? settleAxis(offset_.y(), velocity_.y(), page.height(), max.y()) : offset_.y());
        // Released exactly on its page, the view has nothing left to do, and the delegate is told
        // that no deceleration follows.
        const bool moves = target != offset_;
        if (delegate_)
            delegate_->scrollViewDidEndDragging(this, moves);
        if (moves)
            settleTo(target, true);
        return;
    }
    const bool outside = clamp(offset_) != offset_;
    const bool glide = std::hypot(velocity_.x(), velocity_.y()) > kMinGlideSpeed;
    if (delegate_)
        delegate_->scrollViewDidEndDragging(this, glide || outside);
    if (glide)
        startGlide(velocity_);
    else if (outside)
        settleTo(clamp(offset_), true);
}

// Replaces motion_ without cancelling it, so any earlier motion must already be stopped, as the
// press that began the drag does.
void ScrollView::startGlide(QPointF velocity)
{
    decelerating_ = true;
    if (delegate_)
        delegate_->scrollViewWillBeginDecelerating(this);
    QPointer<ScrollView> self(this);
    qint64 last = Clock::shared().monotonicMs();
    // The speed and the last tick's time live inside the callback as its own copies, which is why
    // it is mutable.
    motion_ = Scheduler::shared().every(16, [self, velocity, last]() mutable {
        if (!self)
            return;
        const qint64 now = Clock::shared().monotonicMs();
        const double dt = std::max<qint64>(1, now - last);
        last = now;
        // Decay follows the time really passed, so late ticks slow the glide as much as punctual
        // ones. The first 16 ms from 1000 points a second move the content about 15.5 points.
        velocity *= std::pow(kDecelerationPerMs, dt);
        // Sideways speed left from a slanted release must neither move a locked axis nor keep the
        // glide alive.
        if (!self->canScrollHorizontally())
            velocity.setX(0);
        if (!self->canScrollVertically())
            velocity.setY(0);
        QPointF next = self->offset_ + velocity * (dt / 1000.0);
        const QPointF clamped = self->clamp(next);
        if (clamped != next)
            velocity = {};  // hit an edge: stop there
        self->applyOffset(clamped, true);
        self->flashIndicators();
        if (std::hypot(velocity.x(), velocity.y()) < 10) {
            // Stopped before the delegate is told, so that it sees isDecelerating() false and can
            // start a new motion without this one ending it.
            self->stopMotion();
            if (self->delegate_)
                self->delegate_->scrollViewDidEndDecelerating(self);
        }
    });
}

// Takes 300 ms, fast at first. fromDrag decides only whether the beginning is told; the end is
// told for wheel turns as well.
void ScrollView::settleTo(const QPointF& target, bool fromDrag)
{
    stopMotion();  // a settle under way gives way to this one
    settleTarget_ = target;
    settling_ = true;
    decelerating_ = true;
    if (fromDrag && delegate_)
        delegate_->scrollViewWillBeginDecelerating(this);
    QPointer<ScrollView> self(this);
    const QPointF from = offset_;
    const qint64 start = Clock::shared().monotonicMs();
    motion_ = Scheduler::shared().every(16, [self, from, target, start] {
        if (!self)
            return;
        // The share of the time passed, 0.5 after 150 ms; capped at 1 so that a late tick does not
        // run past the target.
        const double t = std::min(1.0, (Clock::shared().monotonicMs() - start) / 300.0);
        self->applyOffset(from + (target - from) * ease(Curve::EaseOut, t), true);
        if (t >= 1.0) {
            self->stopMotion();
            if (self->delegate_)
                self->delegate_->scrollViewDidEndDecelerating(self);
        }
    });
}

void ScrollView::wheelEvent(QWheelEvent* e)
{
    e->ignore();  // what this view does not take goes on to its parents
    if (!scrollEnabled_)
        return;
    const bool pixels = !e->pixelDelta().isNull();
    // Qt counts 120 angle units to a notch, so a full notch gives 40 points and a step of 60 gives
    // 20. A device that reports pixels is followed exactly.
    QPointF delta = pixels ? QPointF(e->pixelDelta()) : QPointF(e->angleDelta()) / 120.0 * kWheelNotch;
    // Shift turns a vertical wheel sideways, as desktop toolkits and browsers do (Qt on X
    // turns the wheel with Alt by itself).
    if ((e->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    if (canScrollHorizontally() && !canScrollVertically() && std::abs(delta.y()) > std::abs(delta.x())) {
        // A vertical wheel over a view that moves only sideways (a carousel row) scrolls the
        // list around it, wherever the pointer is on the list; a carousel on its own turns
        // with it, for mice without a side wheel.
        if (scrollerAboveMovesVertically())
            return;
        delta = QPointF(delta.y(), 0);
    }
    if (wheelTurnsPages()) {
        turnPagesByWheel(e, delta, pixels);
        return;
    }
    QPointF target = offset_;
    if (canScrollHorizontally())
        target.rx() -= delta.x();
    if (canScrollVertically())
        target.ry() -= delta.y();
    target = clamp(target);
    // The wheel has no rubber band, so at an edge nothing changes, the event stays ignored and a
    // list around this one can scroll on.
    if (target == offset_)
        return;
    stopMotion();
    applyOffset(target, true);
    flashIndicators();
    e->accept();
}

void ScrollView::turnPagesByWheel(QWheelEvent* e, const QPointF& delta, bool pixels)
{
    // The wheel's main axis among those the pages turn along.
    const bool h = canScrollHorizontally(), v = canScrollVertically();
    // Where pages turn both ways the larger movement decides, and a tie goes sideways.
    const bool alongX = h && delta.x() != 0 && (!v || std::abs(delta.x()) >= std::abs(delta.y()));
    if (!alongX && !(v && delta.y() != 0))
        return;
    // Accepted even if no page turns yet, so that part of a notch or the tail of a stroke does not
    // scroll a list around this view.
    e->accept();
    const double travel = alongX ? delta.x() : delta.y();
    const qint64 now = Clock::shared().monotonicMs();
    // A notch turns a page, its parts adding up (a fine-stepped wheel); a touchpad's stroke
    // turns one page once it has gone as far as a notch, however many small steps it brings.
    const bool turnedBack = wheelTravel_ != 0 && (travel > 0) != (wheelTravel_ > 0);
    const bool newStroke = pixels && (e->phase() == Qt::ScrollBegin || now - wheelLastMs_ > kStrokeGapMs);
    if (turnedBack || newStroke) {
        wheelTravel_ = 0;
        strokeTurned_ = false;
    }
    wheelLastMs_ = now;
    if (pixels && strokeTurned_)
        return;
    wheelTravel_ += travel;
    // Steps of a third of a notch may add up to a hair under 40; the tiny addition still counts
    // them as one page.
    int pages = int(std::abs(wheelTravel_) / kWheelNotch + 1e-6);
    if (pages == 0)
        return;
    if (pixels) {
        pages = 1;
        strokeTurned_ = true;
        wheelTravel_ = 0;
    } else {
        // What is left over counts towards the next page: travel of 60 turns one and keeps 20.
        wheelTravel_ -= std::copysign(pages * kWheelNotch, wheelTravel_);
    }
    // Turned away from the person (a positive travel) the pages go back.
    const int step = travel > 0 ? -pages : pages;
    const QSizeF page = bounds().size();
    const double size = alongX ? page.width() : page.height();
    if (size <= 0)
        return;
    // From the page a settle under way is going to, else from the nearest one.
    const QPointF from = settling_ ? settleTarget_ : offset_;
    // With pages of 320, a second notch while the first is still moving from 0 to 320 leads to
    // 640; counted from the offset at, say, 100 it would lead to 320 again.
    QPointF target = from;
    if (alongX)
        target.setX((std::round(from.x() / size) + step) * size);
    else
        target.setY((std::round(from.y() / size) + step) * size);
    target = clamp(target);
    // A turn that leads where the settle is already going, such as one more notch at the last
    // page, does not restart it.
    if (target != offset_ && !(settling_ && target == settleTarget_))
        settleTo(target, false);
}

bool ScrollView::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    if (name == "contentSize") {
        const QJsonArray a = value.toArray();
        // The size is tested first, so both elements exist when their types are looked at.
        if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
            return c.fail(error, "wants [width, height]");
        setContentSize(QSizeF(a[0].toDouble(), a[1].toDouble()));
        return true;
    }
    if (name == "pagingEnabled")
        return c.boolean(value, error, [this](bool b) { setPagingEnabled(b); });
    if (name == "scrollEnabled")
        return c.boolean(value, error, [this](bool b) { setScrollEnabled(b); });
    if (name == "bounces")
        return c.boolean(value, error, [this](bool b) { setBounces(b); });
    if (name == "showsVerticalScrollIndicator")
        return c.boolean(value, error, [this](bool b) { setShowsVerticalScrollIndicator(b); });
    if (name == "showsHorizontalScrollIndicator")
        return c.boolean(value, error, [this](bool b) { setShowsHorizontalScrollIndicator(b); });
    // Names not handled above are left to the base view, which also decides about unknown ones.
    return ViewBase<QWidget>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
