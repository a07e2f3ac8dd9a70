/*
 * Runs a tour's steps on the client's window and keeps the count. The step() with a body turns its
 * result, or a standard exception it throws, into an outcome; the step() with an outcome counts
 * it, lets the client catch up, saves the picture and prints the line. Input helpers throw when
 * there is no window or the X server's input fails, so they belong inside a step's body, where
 * that becomes a failed step.
 */
#include "TourDriver.h"

#include "XTestInput.h"

#include "ui/Animator.h"
#include "ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <exception>
#include <stdexcept>

TourDriver::TourDriver(Client client, QString folder, std::FILE* out)
    : client_(std::move(client)), folder_(std::move(folder)), out_(out)
{
    QDir().mkpath(folder_);
}

// Defined here, where XTestInput is a complete type: the header only declares it, and unique_ptr
// must know it whole to delete it.
TourDriver::~TourDriver() = default;

XTestInput* TourDriver::x()
{
    // Marked before the attempt, so a failure is not tried again and the kind of input cannot
    // change midway. inputPath_ stays empty until the first call, which has to come after the
    // QApplication is made, since its platform name decides.
    if (!xTried_) {
        xTried_ = true;
        QString why;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            x_ = XTestInput::open(&why);
        else
            why = QStringLiteral("platform %1").arg(QGuiApplication::platformName());
        inputPath_ = x_ ? QStringLiteral("the X server's test extension (XTest)")
                        : QStringLiteral("the window's QWindow (%1)").arg(why);
    }
    return x_.get();
}

bool TourDriver::throughX()
{
    return x() != nullptr;
}

bool TourDriver::step(const QString& name, const std::function<bool(QString* why)>& body)
{
    if (listing_)
        return step(name, true, QString());
    QString why;
    bool ok = false;
    try {
        ok = body(&why);
    } catch (const std::exception& e) {
        ok = false;
        why = QString::fromLocal8Bit(e.what());
    }
    return step(name, ok, why);
}

bool TourDriver::step(const QString& name, bool ok, const QString& outcome)
{
    if (listing_) {
        listed_ << name;
        return true;
    }
    // Raised before the picture is taken, so that the file and the printed line carry the same
    // number.
    ++steps_;
    if (!ok)
        ++failures_;
    settle();
    const QString picture = savePicture(name);
    // Name and verdict go in with a single arg() call, so a "%3" inside a step's name is left as
    // it is. Step 7 named login gives "step 07 login: ok".
    QString line = QStringLiteral("step %1 %2: %3").arg(steps_, 2, 10, QLatin1Char('0')).arg(name, ok ? "ok" : "FAILED");
    if (!outcome.isEmpty())
        line += QStringLiteral(" (%1)").arg(outcome);
    if (picture.isEmpty())
        line += QStringLiteral(" [no picture: no window]");
    std::fprintf(out_, "%s\n", qPrintable(line));
    std::fflush(out_);
    return ok;
}

void TourDriver::notRun(int groups, const QString& why)
{
    notRun_ += groups;
    std::fprintf(out_, "tour: %s\n", qPrintable(why));
    std::fflush(out_);
}

QString TourDriver::savePicture(const QString& name)
{
    ui::Window* w = client_.window ? client_.window() : nullptr;
    if (!w)
        return {};
    // Letters of other scripts stay. "log in: bad/pw" as step 3 becomes "03-log_in__bad_pw.png"; a
    // slash left in would name a folder.
    QString safe = name;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    const QString path = QStringLiteral("%1/%2-%3.png").arg(folder_).arg(steps_, 2, 10, QLatin1Char('0')).arg(safe);
    QImage image = w->grab().toImage();
    return image.save(path, "PNG") ? path : QString();
}

ui::Window& TourDriver::window()
{
    ui::Window* w = client_.window ? client_.window() : nullptr;
    if (!w)
        throw std::runtime_error("the client has no window");
    return *w;
}

PavoTabBarController* TourDriver::tabs()
{
    return client_.tabs ? client_.tabs() : nullptr;
}

void TourDriver::settle()
{
    // Handling one event may bring about more work, so the queue is gone through several times.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void TourDriver::finishAnimations()
{
    // Events still queued may start animations, so they go first; the second settle delivers what
    // the endings brought about.
    settle();
    ui::Animator::shared().finishAll();
    settle();
}

bool TourDriver::waitUntil(const std::function<bool()>& done, int realMs)
{
    if (waitLimit_ >= 0 && realMs > waitLimit_)
        realMs = waitLimit_;
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds gives true even with a
    // limit of 0. Events run in short slices, with both tests repeated in between.
    while (!done()) {
        if (clock.elapsed() >= realMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void TourDriver::wait(int ms)
{
    waitUntil([] { return false; }, ms);
}

QPointF TourDriver::onStage(const QPointF& windowPoint)
{
    // The client's window may lie on a stage (the desktop's window): its points move with it.
    ui::Window& w = window();
    // With the window at (40, 30) on its stage, (10, 20) becomes (50, 50); a window that is its
    // own top level adds nothing.
    return QPointF(w.mapTo(w.window(), QPoint(0, 0))) + windowPoint;
}

void TourDriver::tap(const QPointF& p)
{
    QWindow* handle = window().window()->windowHandle();
    if (XTestInput* input = x()) {
        if (!input->click(handle, onStage(p)))
            throw std::runtime_error("a click did not reach the client through the X server");
        settle();
        return;
    }
    // As long as a finger's click through the X server: the client runs meanwhile (a form
    // that glides after a field's tap takes no touches until it rests, as a person sees).
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, onStage(p).toPoint());
    XTestInput::hold(XTestInput::kClickMs);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, onStage(p).toPoint());
    settle();
}

void TourDriver::tap(QWidget* view)
{
    if (!view)
        throw std::runtime_error("tap on a view that does not exist");
    ui::Window& w = window();
    // isAncestorOf() is false for the widget itself, so the window is let through separately;
    // mapTo() needs an ancestor to map to. A 100 by 40 view at (20, 200) is tapped at (69, 219),
    // as QRect's centre rounds down here.
    if (view != &w && !w.isAncestorOf(view))
        throw std::runtime_error("tap on a view that is not on the window");
    tap(QPointF(view->mapTo(&w, view->rect().center())));
}

void TourDriver::swipe(const QPointF& from, const QPointF& to, int steps)
{
    QWindow* handle = window().window()->windowHandle();
    if (XTestInput* input = x()) {
        if (!input->drag(handle, onStage(from), onStage(to), steps, steps * 16))
            throw std::runtime_error("a drag did not reach the client through the X server");
        settle();
        return;
    }
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, onStage(from).toPoint());
    // Counts from 1 because the press is already at the start, and the last move lands on the end
    // point: eight steps over 80 points move 10 each.
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = from + (to - from) * (double(i) / steps);
        QTest::mouseMove(handle, onStage(p).toPoint(), 16);
        settle();
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, onStage(to).toPoint());
    settle();
}

void TourDriver::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    // Called for its check alone: without a window it throws, also on the X path, which takes no
    // handle.
    window();
    if (XTestInput* input = x()) {
        if (!input->key(k, modifiers))
            throw std::runtime_error("a key did not reach the client through the X server");
        settle();
        return;
    }
    const char ascii = QTest::keyToAscii(k);
    stroke(window().window()->windowHandle(), k, modifiers, ascii ? QString(QChar::fromLatin1(ascii)) : QString());
    settle();
}

void TourDriver::stroke(QWindow* handle, Qt::Key k, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Held as long as through the X server, then a pause before the next.
    QTest::sendKeyEvent(QTest::Press, handle, k, text, modifiers);
    XTestInput::hold(XTestInput::kKeyMs);
    QTest::sendKeyEvent(QTest::Release, handle, k, text, modifiers);
    XTestInput::hold(XTestInput::kKeyMs / 2);
}

void TourDriver::type(const QString& text)
{
    QWindow* handle = window().window()->windowHandle();
    if (XTestInput* input = x()) {
        if (!input->type(text))
            throw std::runtime_error("typed text did not reach the client through the X server");
        settle();
        return;
    }
    for (const QChar c : text) {
        // Only a capital letter gets the Shift modifier; a sign such as "!" goes without it, its
        // character carried as the event's text. A line break is not printable, so it is committed
        // like non-Latin text.
        if (c.unicode() < 128 && c.isPrint()) {
            const char ascii = c.toLatin1();
            const Qt::KeyboardModifiers shift = QChar(ascii).isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            stroke(handle, QTest::asciiToKey(ascii), shift, QString(c));
        } else if (QObject* target = QGuiApplication::focusObject()) {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QCoreApplication::sendEvent(target, &e);
            XTestInput::hold(XTestInput::kKeyMs);
        }
    }
    settle();
}

void TourDriver::summary()
{
    const QString notRun = notRun_ > 0 ? QStringLiteral(", %1 groups not run").arg(notRun_) : QString();
    std::fprintf(out_, "tour: %d steps, %d failed%s; pictures in %s\n", steps_, failures_, qPrintable(notRun),
                 qPrintable(folder_));
    std::fflush(out_);
}
