#pragma once

#include "platform/Scheduler.h"

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ui {

// Touch gestures over the mouse: a recogniser watches one view's presses (the view must
// take taps) and calls its action as its state moves. When a long press or a pan is
// recognised, the touch no longer reaches the view (a button under it is not clicked).
class GestureRecognizer : public QObject {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    // How far a touch moves before it is a drag rather than a tap, in points.
    static constexpr double kSlop = 10.0;
    using Action = std::function<void(GestureRecognizer& gesture)>;

    // Attaches to `view` (which owns the recogniser).
    explicit GestureRecognizer(QWidget* view, Action action = {});
    ~GestureRecognizer() override;

    State state() const { return state_; }
    QWidget* view() const { return view_; }
    void setAction(Action action) { action_ = std::move(action); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Where the touch is, in `inView`'s points (null: the recogniser's view).
    QPointF locationInView(const QWidget* inView = nullptr) const;
    // The view the touch began on (what was under it then, even if the content has moved
    // under a still mouse since).
    QWidget* pressTarget() const { return pressTarget_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void pressed(const QPointF& pos) = 0;
    virtual void moved(const QPointF& pos) = 0;
    virtual void released(const QPointF& pos) = 0;
    void setState(State s);  // calls the action for every state but Possible and Failed
    void reset();
    // Stops the touch from reaching the view any further.
    void cancelTouchInView();

    QPointer<QWidget> view_;
    QPointer<QWidget> pressTarget_;
    QPointF start_, current_;
    bool tracking_ = false;
    bool swallow_ = false;

private:
    Action action_;
    const QEvent* lastEvent_ = nullptr;
    int lastType_ = 0;
    quint64 lastStamp_ = 0;
    State state_ = State::Possible;
    bool enabled_ = true;
};

// A tap (press and release within 10 points); `taps` = 2 wants a double tap.
class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(QWidget* view, Action action = {}, int taps = 1);

protected:
    void pressed(const QPointF& pos) override;
    void moved(const QPointF& pos) override;
    void released(const QPointF& pos) override;

private:
    int taps_;
    int count_ = 0;
    qint64 lastRelease_ = -1;
};

// A press held for `minimumPressDuration` seconds without moving more than 10 points:
// Began once when the time is up, Changed on moves, Ended on release.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    explicit LongPressGestureRecognizer(QWidget* view, Action action = {}, double minimumPressDuration = 0.5);
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double seconds) { duration_ = seconds; }

protected:
    void pressed(const QPointF& pos) override;
    void moved(const QPointF& pos) override;
    void released(const QPointF& pos) override;

private:
    void cancelTimer();
    double duration_;
    TimerId timer_ = 0;
};

// A drag: Began after 10 points of movement, Changed while moving, Ended on release.
class PanGestureRecognizer : public GestureRecognizer {
public:
    explicit PanGestureRecognizer(QWidget* view, Action action = {});
    // Movement since the pan began, in the recogniser's view.
    QPointF translation() const { return current_ - start_; }

protected:
    void pressed(const QPointF& pos) override;
    void moved(const QPointF& pos) override;
    void released(const QPointF& pos) override;
};

} // namespace ui
