#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "ui/Window.h"

#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pavo::test {

// One screen test's world: a 320 x 480 window shown offscreen and made active, virtual
// time (a ManualClock and a VirtualScheduler installed as the shared ones), and input
// through the window's QWindow as a user's would come. When the test has failed, the
// window's picture is written to $PAVO_TEST_ARTIFACTS (else the temporary folder)
// /pavo-ui-failures/<suite>.<test>.png and the path is printed.
class UiHarness {
public:
    explicit UiHarness(QSizeF size = QSizeF(320, 480));
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    ui::Window& window() { return *window_; }
    VirtualScheduler& scheduler() { return *scheduler_; }
    ManualClock& clock() { return *clock_; }

    // Moves virtual time (animation frames, timers) and delivers Qt's posted events.
    void advance(qint64 ms);
    // Runs pending main-thread work and Qt events without moving time.
    void settle();
    // Ends every running animation at once (and settles).
    void finishAnimations();
    // Runs what falls due now and Qt's events (replies from loopback servers, work posted from
    // other threads) until `done`, within `timeoutMs` of real time; virtual time stands.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

    // Input, in window points (or a view's centre / a point of the view).
    void tap(const QPointF& windowPoint);
    void tap(QWidget* view);
    void tap(QWidget* view, const QPointF& local);
    void press(const QPointF& windowPoint);
    void moveTo(const QPointF& windowPoint);
    void release(const QPointF& windowPoint);
    void rightClick(const QPointF& windowPoint);
    void backButton();
    // The wheel at a point, as the window system brings it: a mouse's `angle` in eighths of a
    // degree (120 a notch; +y turned away from the person, +x to the left) or a touchpad's
    // `pixels`, with the modifiers held.
    void wheel(const QPointF& windowPoint, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QPoint pixels = {});
    // Holds a press for `ms` of virtual time, then lets go.
    void longPress(const QPointF& windowPoint, qint64 ms);
    // Key clicks to the focused widget through the window; non-Latin text is committed
    // through the input method, as a Chinese input method would.
    void type(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void inputMethodPreedit(const QString& preedit);
    void inputMethodCommit(const QString& commit);

    // The window as drawn now, at one pixel per point.
    QImage grab();
    static QColor pixel(const QImage& image, const QPointF& point);
    // The share of pixels of `rect` within `tolerance` of `colour`.
    static double share(const QImage& image, const QRectF& rect, const QColor& colour, int tolerance = 8);
    // A probe's colour within `tolerance` levels a channel, as composited (looksAlike of
    // support/LooksAlike.h, with a probe's wider margin).
    static bool near(const QColor& a, const QColor& b, int tolerance = 8);
    QString savePng(const QString& name);
    QPointF centreOf(QWidget* view) const;

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<VirtualScheduler> scheduler_;
    std::unique_ptr<ui::Window> window_;
};

} // namespace pavo::test
