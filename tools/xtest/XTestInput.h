#pragma once
// A person's mouse and keyboard on the X server the application runs on (Qt's xcb
// platform), through the server's test extension (XTest): the pointer moves, a button is
// pressed, held for the time a person holds it and let go; keys go down and up; text is
// typed key by key (characters the keyboard has no key for get a spare key mapped to them,
// as X tools do). Each event goes to the server, which delivers it to whichever window it
// would deliver a person's input to; the call returns once the application has taken it
// (bounded: false when it never arrived).
//
// Times are real: while a button or key is held the application runs. The server's key
// repeat is switched off (the server is the tour's or the test's own): a stalled client
// must not turn one stroke into several.

#include <QObject>
#include <QPointF>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class QImage;
class QSize;
class QWindow;

class XTestInput : public QObject {
public:
    // On the application's own X display; null (with why) when the application does not
    // run on X or the server has no test extension.
    static std::unique_ptr<XTestInput> open(QString* why);
    ~XTestInput() override;

    // The ordinary length of a click and of a key stroke, in milliseconds.
    static constexpr int kClickMs = 80;
    static constexpr int kKeyMs = 40;

    // Pointer, at points of `window` (through the server's idea of where the window is).
    bool moveTo(QWindow* window, const QPointF& point);
    bool press(QWindow* window, const QPointF& point, Qt::MouseButton button = Qt::LeftButton);
    bool release(Qt::MouseButton button = Qt::LeftButton);
    bool click(QWindow* window, const QPointF& point, int holdMs = kClickMs, Qt::MouseButton button = Qt::LeftButton);
    bool doubleClick(QWindow* window, const QPointF& point);
    // Press at `from`, moves in `steps` over `ms`, release at `to`.
    bool drag(QWindow* window, const QPointF& from, const QPointF& to, int steps = 10, int ms = 200);
    // Wheel notches at the point, with the modifiers held: on the vertical wheel positive
    // scrolls the content up (the wheel turned away); on the side wheel (a tilt wheel's
    // buttons) positive shows what lies to the left.
    bool wheel(QWindow* window, const QPointF& point, int notches, Qt::Orientation orientation = Qt::Vertical,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // A key with modifiers held around it.
    bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int holdMs = kKeyMs);
    // Text, one key stroke per character.
    bool type(const QString& text, int holdMs = kKeyMs);

    // The window's size forced on it, in the server's pixels, as a window manager or a
    // person dragging its corner does (size hints are not asked); waits until the
    // application has taken the new size. False when it never did.
    bool resizeWindow(QWindow* window, const QSize& pixels);
    // What the server shows of the window's area now (its pixels on the screen, whatever
    // drew them), or a null image.
    QImage screenPicture(QWindow* window);

    // Lets the application run for `ms` of real time.
    static void hold(int ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    explicit XTestInput(std::unique_ptr<Impl> impl);
    bool send(const std::function<void()>& request, int expected);
    bool keysym(unsigned long sym, bool down);
    bool stroke(unsigned long sym, bool shift, int holdMs);
    std::unique_ptr<Impl> d;
    int delivered_ = 0;
};
