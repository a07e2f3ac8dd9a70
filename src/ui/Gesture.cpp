/*
 * Turns mouse events into gestures. Each recogniser filters the whole application's events, keeps
 * those for its view or the view's children, and passes them to its subclass as pressed, moved and
 * released in the view's coordinates. The subclass decides when to call setState(), which runs the
 * action. tracking_ says whether a touch is still followed, and swallow_ whether the rest of it is
 * kept from the widgets.
 */
#include "ui/Gesture.h"

#include "platform/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace ui {

namespace {
double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
} // namespace

GestureRecognizer::GestureRecognizer(QWidget* view, Action action) : QObject(view), view_(view), action_(std::move(action))
{
    // Touches in the view's subviews count too (as on the handset): watch the application
    // and keep the events aimed at the view or inside it.
    qApp->installEventFilter(this);
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool on)
{
    enabled_ = on;
    // A gesture under way reports Cancelled, so its action can clean up. A long-press timer still
    // running then finds tracking_ false and does nothing.
    if (!on && (state_ == State::Began || state_ == State::Changed))
        setState(State::Cancelled);
    if (!on)
        reset();
}

QPointF GestureRecognizer::locationInView(const QWidget* inView) const
{
    if (!view_ || !inView || inView == view_)
        return current_;
    // Goes through global coordinates, so the two views need not be related.
    return inView->mapFromGlobal(view_->mapToGlobal(current_));
}

bool GestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (!enabled_ || !view_ || !view_->isVisible())
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != view_ && !view_->isAncestorOf(target)))
        return false;
    // An event propagating from a subview up to its parents is seen once.
    const quint64 stamp = static_cast<QMouseEvent*>(event)->timestamp();
    if (event == lastEvent_ && type == lastType_ && stamp == lastStamp_)
        return false;
    lastEvent_ = event;
    lastType_ = type;
    lastStamp_ = stamp;
    // The event's own position is relative to the widget that received it, perhaps a child, so the
    // global position is mapped instead.
    auto local = [this](QEvent* e) { return view_->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition()); };
    switch (type) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click; without this case a double tap
    // would miss it.
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        swallow_ = false;
        tracking_ = true;
        pressTarget_ = target;
        start_ = current_ = local(me);
        pressed(current_);
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Skips moves without a press, and those after a subclass has given the touch up.
        if (!tracking_)
            return false;
        current_ = local(me);
        moved(current_);
        return swallow_;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!tracking_ || me->button() != Qt::LeftButton)
            return false;
        tracking_ = false;
        current_ = local(me);
        released(current_);
        // Read before it is cleared, so that the release ending a recognised gesture is swallowed
        // too.
        const bool eat = swallow_;
        swallow_ = false;
        return eat;
    }
    default:
        return false;
    }
}

void GestureRecognizer::setState(State s)
{
    state_ = s;
    if (s != State::Possible && s != State::Failed && action_) {
        // The action may delete the recogniser, hence the guard, or replace itself through
        // setAction(), hence the copy.
        QPointer<GestureRecognizer> guard(this);
        auto action = action_;
        action(*this);
        if (!guard)
            return;
    }
    // The action sees the final state first; then the recogniser is ready for the next touch.
    if (s == State::Ended || s == State::Cancelled || s == State::Failed)
        state_ = State::Possible;
}

void GestureRecognizer::reset()
{
    tracking_ = false;
}

void GestureRecognizer::cancelTouchInView()
{
    // From here eventFilter() reports moves and the release as handled. The button never gets that
    // release, so it is let up by hand below.
    swallow_ = true;
    // A pressed button under the touch lets go without a click.
    if (auto* b = qobject_cast<QAbstractButton*>(pressTarget_.data()))
        b->setDown(false);
}

// ---- Tap ----

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, Action action, int taps)
    : GestureRecognizer(view, std::move(action)), taps_(std::max(1, taps))
{
}

void TapGestureRecognizer::pressed(const QPointF&) {}

void TapGestureRecognizer::moved(const QPointF& pos)
{
    // Giving up tracking means released() is not called for this touch.
    if (distance(pos, start_) > kSlop)
        tracking_ = false;
}

void TapGestureRecognizer::released(const QPointF& pos)
{
    if (distance(pos, start_) > kSlop) {
        count_ = 0;
        return;
    }
    const qint64 now = Clock::shared().monotonicMs();
    // Taps count together if their releases are at most 350 ms apart. For a double tap, releases
    // at 1000 and 1300 fire; at 1000 and 1400 the second counts as a new first tap. -1 means no
    // release yet.
    if (lastRelease_ >= 0 && now - lastRelease_ > 350)
        count_ = 0;
    lastRelease_ = now;
    if (++count_ >= taps_) {
        count_ = 0;
        setState(State::Ended);
    }
}

// ---- Long press ----

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget* view, Action action, double minimumPressDuration)
    : GestureRecognizer(view, std::move(action)), duration_(minimumPressDuration)
{
}

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer()
{
    if (timer_)
        Scheduler::shared().cancel(timer_);
    timer_ = 0;
}

void LongPressGestureRecognizer::pressed(const QPointF&)
{
    cancelTimer();
    QPointer<LongPressGestureRecognizer> guard(this);
    // Seconds become milliseconds: 0.5 waits 500 ms. The press may have ended or moved off
    // meanwhile, so the callback checks tracking_ again.
    timer_ = Scheduler::shared().after(qint64(duration_ * 1000), [this, guard] {
        if (!guard)
            return;
        timer_ = 0;
        if (!tracking_)
            return;
        // Comes before the action, so the touch is already withheld from the view while the action
        // runs.
        cancelTouchInView();
        setState(State::Began);
    });
}

void LongPressGestureRecognizer::moved(const QPointF& pos)
{
    // Once begun, each move is reported and the distance limit no longer applies.
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
        return;
    }
    if (distance(pos, start_) > kSlop) {
        cancelTimer();
        tracking_ = false;
    }
}

void LongPressGestureRecognizer::released(const QPointF&)
{
    // A release before the time is up leaves the state at Possible, so no action runs.
    cancelTimer();
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
}

// ---- Pan ----

PanGestureRecognizer::PanGestureRecognizer(QWidget* view, Action action) : GestureRecognizer(view, std::move(action)) {}

void PanGestureRecognizer::pressed(const QPointF&) {}

void PanGestureRecognizer::moved(const QPointF& pos)
{
    if (state() == State::Possible) {
        // Until the slop is passed the view keeps getting the moves. start_ is not shifted
        // afterwards, so translation() is already over 10 points long at Began.
        if (distance(pos, start_) <= kSlop)
            return;
        cancelTouchInView();
        setState(State::Began);
        return;
    }
    setState(State::Changed);
}

void PanGestureRecognizer::released(const QPointF&)
{
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
}

} // namespace ui
