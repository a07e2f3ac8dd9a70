#pragma once
// The driver of the client's scripted tour: steps run one after the other on the real
// client's window, each followed by a picture of the window (a PNG in the tour's folder)
// and a line with its outcome. On an X server (the client on Qt's xcb platform) input is a
// person's: it goes to the X server through its test extension, with clicks and key
// strokes of ordinary length, and reaches the client as the server delivers it; elsewhere
// (the offscreen platform) it goes through the window's QWindow, with the same press and key
// lengths while the client runs (input faster than a hand lands on views still in motion,
// which take no touches). Time is the real time of the running client (its timers, HTTP
// replies and call engine run while the driver waits).
//
// Steps files use it as `template <typename TourDriver> ...(TourDriver& tour)`: step(),
// tap(), key(), type(), settle(), finishAnimations(), waitUntil(), wait(), window() and
// tabs() are what they may count on.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdio>
#include <functional>
#include <memory>

class PavoTabBarController;
class QWidget;
class QWindow;
class XTestInput;
namespace ui {
class Window;
}

class TourDriver {
public:
    // Where the client's window and tab bar are: asked anew at each use, since the client
    // may build them after the driver exists. `out` receives one line per step.
    struct Client {
        std::function<ui::Window*()> window;
        std::function<PavoTabBarController*()> tabs;
    };

    TourDriver(Client client, QString folder, std::FILE* out = stdout);
    virtual ~TourDriver();
    TourDriver(const TourDriver&) = delete;
    TourDriver& operator=(const TourDriver&) = delete;

    // Runs `body`; it returns whether the step did what it should, and when not, says why
    // in `*why`. An exception thrown by the body fails the step with its text. Then the
    // picture "NN-name.png" and the line "step NN name: ok|FAILED (why)". False when the
    // step failed.
    bool step(const QString& name, const std::function<bool(QString* why)>& body);
    // For steps that decided already: the outcome is the line's text either way. Every step
    // ends here: a driver that tells its steps otherwise overrides it.
    virtual bool step(const QString& name, bool ok, const QString& outcome);
    // Steps that were not run at all, for the reason the line gives ("tour: <why>"): they
    // make the exit status non-zero as a failed step does.
    void notRun(int groups, const QString& why);

    // A driver that only lists the steps, on no client: each step's name is taken down and the
    // step counts as done, its body not run (nor a line printed nor a picture taken); a
    // table's rows run whatever their conditions say (StepTable.h), so that the list holds
    // every step of the tables in the order the tour runs them.
    void listStepsOnly() { listing_ = true; }
    bool listsOnly() const { return listing_; }
    QStringList listed() const { return listed_; }

    // Input, in window points.
    void tap(QWidget* view);
    void tap(const QPointF& windowPoint);
    // A finger drawn from `from` to `to` in `steps` moves (a swipe).
    void swipe(const QPointF& from, const QPointF& to, int steps = 8);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Key clicks for Latin text, input-method commits for the rest.
    void type(const QString& text);

    // Delivers the client's posted events and main-thread work without waiting for time.
    void settle();
    // Ends every running animation at once, then settles.
    void finishAnimations();
    // Runs the client until `done` holds or `realMs` of real time passed; whether it held.
    bool waitUntil(const std::function<bool()>& done, int realMs);
    // Caps every wait at `ms` (a tour on nothing, where nothing comes however long one waits).
    void setWaitLimit(int ms) { waitLimit_ = ms; }
    // Runs the client for `ms` of real time.
    void wait(int ms);

    // Whether input goes through the X server (XTest); the reason when not.
    bool throughX();
    QString inputPath() const { return inputPath_; }

    // The client's window (the driver fails the step when there is none yet).
    ui::Window& window();
    PavoTabBarController* tabs();

    QString folder() const { return folder_; }
    int steps() const { return steps_; }
    int failures() const { return failures_; }
    int groupsNotRun() const { return notRun_; }
    // The tour's exit status: 0 when every step did what it should, else 1.
    int exitStatus() const { return failures_ == 0 && notRun_ == 0 && steps_ > 0 ? 0 : 1; }
    // The final line: "tour: N steps, M failed[, K groups not run]; pictures in FOLDER".
    void summary();

private:
    QString savePicture(const QString& name);
    // A key pressed, held and let go on the window (the offscreen platform), with `text`.
    void stroke(QWindow* handle, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text);
    // A point of the client's window on the desktop's window the client shows it on.

    QPointF onStage(const QPointF& windowPoint);
    // The X server's input once the client's window is on it, else null.
    XTestInput* x();

    Client client_;
    std::unique_ptr<XTestInput> x_;
    bool xTried_ = false;
    QString inputPath_;
    QString folder_;
    std::FILE* out_;
    int steps_ = 0;
    int failures_ = 0;
    int notRun_ = 0;
    int waitLimit_ = -1;
    bool listing_ = false;
    QStringList listed_;
};
