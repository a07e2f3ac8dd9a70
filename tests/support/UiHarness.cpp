/*
 * Drives a real window on virtual time: input goes in as Qt events, and settle() then runs the
 * work that this queued. The manual clock and its scheduler are installed process-wide for the
 * harness's lifetime, so two harnesses must not overlap. Time moves through advance(), while
 * settle() and pumpUntil() handle what is already due. Pictures come from grab(), which settles
 * first, and the colour checks read them.
 */
#include "support/UiHarness.h"
#include "support/LooksAlike.h"
#include "support/WaitFor.h"

#include "ui/Animator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <iostream>

namespace pavo::test {

UiHarness::UiHarness(QSizeF size)
    : clock_(std::make_shared<ManualClock>()), scheduler_(std::make_shared<VirtualScheduler>(clock_))
{
    // Clock and scheduler go in before the window is built, so that whatever its construction
    // schedules already lands on virtual time.
    Clock::install(clock_);
    Scheduler::install(scheduler_);
    window_ = std::make_unique<ui::Window>(size);
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    (void)QTest::qWaitForWindowExposed(window_->windowHandle());
    settle();
}

UiHarness::~UiHarness()
{
    // The picture has to be taken while the window still exists and before animations are
    // finished, so it shows the state near the failure. Outside a running test there is no test
    // info, hence the fallback name.
    if (::testing::Test::HasFailure() && window_) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = info ? QString("%1.%2").arg(info->test_suite_name(), info->name()) : QString("ui-test");
        const QString path = savePng(name);
        std::cerr << "window picture: " << path.toStdString() << std::endl;
    }
    ui::Animator::shared().finishAll();
    settle();
    // The window goes while the virtual scheduler is still installed, and the settle() after it
    // runs what its destruction queued. Only then are clock and scheduler removed.
    window_.reset();
    settle();
    Scheduler::install(nullptr);
    Clock::install(nullptr);
}

void UiHarness::settle()
{
    // Work run in one round can queue more for the next, so a single pass is not enough. The fixed
    // count keeps work that requeues itself from hanging the test.
    for (int i = 0; i < 5; ++i) {
        scheduler_->runPending();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool UiHarness::pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The step passed here does not move the virtual clock, so work due at a later virtual time
    // needs advance() instead.
    return pumpEventsUntil(done, [this] { settle(); }, timeoutMs);
}

void UiHarness::advance(qint64 ms)
{
    // In frame-sized steps, so that Qt's events between frames are delivered as they would be.
    while (ms > 0) {
        // The last step is cut short so the total is exactly ms: if a frame were 16 ms, 40 would
        // run as 16, 16 and 8. Zero or less only settles.
        const qint64 step = std::min<qint64>(ms, ui::Animator::kFrameMs);
        scheduler_->advance(step);
        QCoreApplication::sendPostedEvents();
        ms -= step;
    }
    settle();
}

void UiHarness::finishAnimations()
{
    ui::Animator::shared().finishAll();
    settle();
}

void UiHarness::press(const QPointF& p)
{
    // No settle() here or in moveTo(), so a gesture can be built up from parts; release() settles
    // at its end.
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, p.toPoint());
}

void UiHarness::moveTo(const QPointF& p)
{
    QTest::mouseMove(window_->windowHandle(), p.toPoint());
}

void UiHarness::release(const QPointF& p)
{
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, p.toPoint());
    settle();
}

void UiHarness::tap(const QPointF& p)
{
    press(p);
    release(p);
}

void UiHarness::tap(QWidget* view) { tap(centreOf(view)); }

void UiHarness::tap(QWidget* view, const QPointF& local)
{
    tap(QPointF(view->mapTo(window_.get(), local.toPoint())));
}

void UiHarness::rightClick(const QPointF& p)
{
    QTest::mouseClick(window_->windowHandle(), Qt::RightButton, Qt::NoModifier, p.toPoint());
    settle();
}

void UiHarness::backButton()
{
    QTest::mouseClick(window_->windowHandle(), Qt::BackButton, Qt::NoModifier, QPoint(160, 240));
    settle();
}

void UiHarness::wheel(const QPointF& p, QPoint angle, Qt::KeyboardModifiers modifiers, QPoint pixels)
{
    QWindow* w = window_->windowHandle();
    // The event is queued with both window and screen positions, and the flush delivers it before
    // settle() runs what it caused.
    QWindowSystemInterface::handleWheelEvent(w, p, w->mapToGlobal(p), pixels, angle, modifiers);
    QWindowSystemInterface::flushWindowSystemEvents();
    settle();
}

void UiHarness::longPress(const QPointF& p, qint64 ms)
{
    press(p);
    // Virtual time passes with the button held down, so timers started by the press can fire
    // before the release.
    advance(ms);
    release(p);
}

void UiHarness::type(const QString& text)
{
    for (const QChar c : text) {
        // Printable ASCII goes in as key clicks and the rest as input method commits: in "a好" the
        // first is a key, the second a commit. A newline is not printable, so it is committed too.
        if (c.unicode() < 128 && c.isPrint())
            QTest::keyClick(window_->windowHandle(), c.toLatin1());
        else
            inputMethodCommit(QString(c));
    }
    settle();
}

void UiHarness::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    // Key_Back lies at the start of this range but is excluded, so it takes the QTest path below.
    if (k >= Qt::Key_Back && k <= Qt::Key_unknown && k != Qt::Key_Back) {
        // Keys QTest cannot spell (media keys): the same events, sent to the window.
        QKeyEvent press(QEvent::KeyPress, k, modifiers), release(QEvent::KeyRelease, k, modifiers);
        QCoreApplication::sendEvent(window_->windowHandle(), &press);
        QCoreApplication::sendEvent(window_->windowHandle(), &release);
    } else {
        QTest::keyClick(window_->windowHandle(), k, modifiers);
    }
    settle();
}

void UiHarness::inputMethodPreedit(const QString& preedit)
{
    QObject* target = QGuiApplication::focusObject();
    // Without a focused object the text is dropped silently, so focus a field first.
    if (!target)
        return;
    QInputMethodEvent e(preedit, {});
    QCoreApplication::sendEvent(target, &e);
    settle();
}

void UiHarness::inputMethodCommit(const QString& commit)
{
    QObject* target = QGuiApplication::focusObject();
    if (!target)
        return;
    QInputMethodEvent e;
    e.setCommitString(commit);
    QCoreApplication::sendEvent(target, &e);
    settle();
}

QImage UiHarness::grab()
{
    settle();
    QImage img = window_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // With a ratio of 1 the image's logical size equals its pixel size, so callers' coordinates
    // count device pixels.
    img.setDevicePixelRatio(1);
    return img;
}

QColor UiHarness::pixel(const QImage& image, const QPointF& point)
{
    return QColor::fromRgba(image.pixel(point.toPoint()));
}

bool UiHarness::near(const QColor& a, const QColor& b, int tolerance)
{
    return looksAlike(a, b, tolerance);
}

double UiHarness::share(const QImage& image, const QRectF& rect, const QColor& colour, int tolerance)
{
    // Fractional edges grow outward: a 2 by 2 rectangle at (0.5, 0.5) covers 3 by 3 pixels, and 3
    // hits give 3/9. Parts outside the image are cut off and do not count in the divisor.
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            hits += near(QColor::fromRgba(image.pixel(x, y)), colour, tolerance);
    return double(hits) / (r.width() * r.height());
}

QString UiHarness::savePng(const QString& name)
{
    const QString base = qEnvironmentVariable("PAVO_TEST_ARTIFACTS", QDir::tempPath());
    QDir dir(base + "/pavo-ui-failures");
    dir.mkpath(".");
    const QString path = dir.filePath(name + ".png");
    // A later picture of the same name replaces this one.
    grab().save(path);
    return path;
}

QPointF UiHarness::centreOf(QWidget* view) const
{
    return QPointF(view->mapTo(window_.get(), view->rect().center()));
}

} // namespace pavo::test
