/*
 * Plays mouse and keyboard input into the X server over a second connection, separate from Qt's
 * own, and waits until the application has received it. Button and key requests go through send(),
 * which compares the running count delivered_, raised by the event filter, with the count it
 * expects. Pointer calls first translate window points to root coordinates in moveTo(); typed text
 * and named keys end in stroke(), which finds a key code or borrows the spare one. Since waiting
 * means running the event loop, application code runs inside these calls.
 */
#include "XTestInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's event-type macros collide with Qt's event names.
#undef KeyPress
#undef KeyRelease

#include <algorithm>
#include <cstdlib>

namespace {

// How long the application may take to receive what the server sent it.
constexpr int kDeliveryMs = 3000;

// Letters map to their lower-case keysyms, so Qt::Key_C gives XK_c and a capital needs Shift among
// the modifiers. A key outside the ranges and the list gives NoSymbol, which key() turns into
// false.
unsigned long keysymOf(Qt::Key key)
{
    // This test has to precede the ASCII range below, which contains the letters too and would
    // return their capitals.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<unsigned long>(key);  // Latin-1 keysyms are their code points
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    default: return NoSymbol;
    }
}

// The keys held down for modifiers, in the order they go down.
QList<unsigned long> modifierKeys(Qt::KeyboardModifiers modifiers)
{
    QList<unsigned long> held;
    if (modifiers & Qt::ControlModifier)
        held << XK_Control_L;
    if (modifiers & Qt::AltModifier)
        held << XK_Alt_L;
    if (modifiers & Qt::MetaModifier)
        held << XK_Super_L;
    if (modifiers & Qt::ShiftModifier)
        held << XK_Shift_L;
    return held;
}

// The event types that count as a delivery for send(). Pointer motion is left out, so moveTo()
// expects none. A double click's second press reaches the window as a plain press too, so
// MouseButtonDblClick needs no entry.
bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// X numbers the buttons 1 left, 2 middle, 3 right; 4 to 7 are wheel directions, which is why Back
// is 8. A button not listed goes out as 1.
unsigned buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return 3;
    case Qt::MiddleButton: return 2;
    case Qt::BackButton: return 8;
    default: return 1;
    }
}

} // namespace

// Holds the Xlib state so that the header needs no X11 includes. It owns the connection and closes
// it.
struct XTestInput::Impl {
    Display* dpy = nullptr;
    int spare = 0;  // a key code with no symbols, for characters the keyboard lacks
    ~Impl()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
};

std::unique_ptr<XTestInput> XTestInput::open(QString* why)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        *why = QStringLiteral("the application does not run on X (platform %1)").arg(QGuiApplication::platformName());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->dpy = XOpenDisplay(nullptr);
    if (!impl->dpy) {
        *why = QStringLiteral("cannot open the X display %1").arg(QString::fromLocal8Bit(std::getenv("DISPLAY")));
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(impl->dpy, &eventBase, &errorBase, &major, &minor)) {
        *why = QStringLiteral("the X server has no XTest extension");
        return nullptr;
    }
    // A stroke is held for tens of milliseconds, but a loaded machine can stall the client
    // past the server's repeat delay between the press and the release: the server would
    // then repeat the key. The server is the tour's or the test's own, so repeat is off.
    XAutoRepeatOff(impl->dpy);
    // Xlib buffers requests; the sync makes sure the server has acted on the repeat setting before
    // the first key is sent.
    XSync(impl->dpy, False);
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(impl->dpy, &minCode, &maxCode);
    // The table holds perCode symbols for each key code, starting at minCode: with minCode 8 and
    // perCode 7, code 10 occupies entries 14 to 20. The search runs down from the highest code and
    // takes the first one whose entries are all empty. If there is none, spare stays 0 and
    // stroke() refuses characters the keyboard lacks.
    if (KeySym* map = XGetKeyboardMapping(impl->dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode)) {
        for (int code = maxCode; code >= minCode && !impl->spare; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty &= map[(code - minCode) * perCode + i] == NoSymbol;
            if (empty)
                impl->spare = code;
        }
        XFree(map);
    }
    auto input = std::unique_ptr<XTestInput>(new XTestInput(std::move(impl)));
    // Installed on the application object, the filter sees events for the main thread's objects,
    // whichever window they go to.
    QCoreApplication::instance()->installEventFilter(input.get());
    return input;
}

XTestInput::XTestInput(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

XTestInput::~XTestInput()
{
    // The application object may already be gone when this object is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool XTestInput::eventFilter(QObject* watched, QEvent* event)
{
    // Each event of the server reaches the application's window once, before its widgets.
    if (watched->isWindowType() && isInput(event->type()))
        ++delivered_;
    // Only counts; returning false lets the event go on to its receiver.
    return false;
}

// processEvents() can return before its time limit when nothing is pending, hence the loop. The
// limit is kept at 1 or more because the clock may pass ms between the loop's test and the call.
// With ms at 0 or below no events are processed.
void XTestInput::hold(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, ms - clock.elapsed())));
}

// Issues the request, then runs the application until `expected` more input events have arrived,
// or gives up after kDeliveryMs. With `expected` 0 it only runs the pending events once and
// returns true.
bool XTestInput::send(const std::function<void()>& request, int expected)
{
    // Taken before the request, as the count is cumulative: with 7 delivered and 1 expected, the
    // wait ends at 8.
    const int target = delivered_ + expected;
    request();
    // Pushes the request out and waits for the server to process it; the resulting event still has
    // to arrive over Qt's connection.
    XSync(d->dpy, False);
    QElapsedTimer clock;
    clock.start();
    while (delivered_ < target) {
        if (clock.elapsed() > kDeliveryMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

// Scales the point to pixels and lets the server add the window's position: at ratio 2, (10.5, 20)
// becomes (21, 40) within the window. True means the request was made, not that the application
// saw the motion.
bool XTestInput::moveTo(QWindow* window, const QPointF& point)
{
    if (!window)
        return false;
    const qreal ratio = window->devicePixelRatio();
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(d->dpy);
    if (!XTranslateCoordinates(d->dpy, Window(window->winId()), root, int(point.x() * ratio), int(point.y() * ratio), &x,
                               &y, &child))
        return false;
    send([&] { XTestFakeMotionEvent(d->dpy, -1, x, y, CurrentTime); }, 0);
    return true;
}

// The server delivers a button to the window under the pointer, so the pointer has to be moved
// first.
bool XTestInput::press(QWindow* window, const QPointF& point, Qt::MouseButton button)
{
    if (!moveTo(window, point))
        return false;
    return send([&] { XTestFakeButtonEvent(d->dpy, buttonOf(button), True, CurrentTime); }, 1);
}

bool XTestInput::release(Qt::MouseButton button)
{
    return send([&] { XTestFakeButtonEvent(d->dpy, buttonOf(button), False, CurrentTime); }, 1);
}

// The release is sent even when the press failed, so that the button isn't left down.
bool XTestInput::click(QWindow* window, const QPointF& point, int holdMs, Qt::MouseButton button)
{
    const bool down = press(window, point, button);
    hold(holdMs);
    const bool up = release(button);
    return down && up;
}

// The second press follows the first by about 120 ms, 60 held and 60 between, which must stay
// below Qt's double-click interval to count as one gesture.
bool XTestInput::doubleClick(QWindow* window, const QPointF& point)
{
    const bool first = click(window, point, 60);
    hold(60);
    const bool second = click(window, point, 60);
    return first && second;
}

bool XTestInput::drag(QWindow* window, const QPointF& from, const QPointF& to, int steps, int ms)
{
    if (!press(window, from))
        return false;
    // At least one step, since the count divides both the time and the distance. With 10 steps
    // over 200 ms, each move follows a 20 ms pause and covers a tenth of the way; the last lands
    // exactly on `to`.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        hold(ms / steps);
        moveTo(window, from + (to - from) * (double(i) / steps));
    }
    return release();
}

bool XTestInput::wheel(QWindow* window, const QPointF& point, int notches, Qt::Orientation orientation,
                       Qt::KeyboardModifiers modifiers)
{
    if (!moveTo(window, point))
        return false;
    // X reports wheels as buttons: 4 up, 5 down, 6 left, 7 right. So -3 vertical notches become
    // three press and release pairs of button 5.
    const unsigned button = orientation == Qt::Vertical ? (notches > 0 ? 4 : 5) : (notches > 0 ? 6 : 7);
    const QList<unsigned long> held = modifierKeys(modifiers);
    bool ok = true;
    for (unsigned long m : held)
        ok &= keysym(m, true);
    for (int i = 0; i < std::abs(notches); ++i) {
        // A notch is a press and a release of its button; Qt makes one wheel event of it.
        ok &= send(
            [&] {
                XTestFakeButtonEvent(d->dpy, button, True, CurrentTime);
                XTestFakeButtonEvent(d->dpy, button, False, CurrentTime);
            },
            1);
        hold(30);
    }
    // Released in reverse order, and also after a failed notch, so that modifiers don't stay down
    // for later input.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        ok &= keysym(*it, false);
    return ok;
}

// Moves one key down or up, without adding Shift; false without sending anything when no key
// carries the symbol.
bool XTestInput::keysym(unsigned long sym, bool down)
{
    const KeyCode code = XKeysymToKeycode(d->dpy, sym);
    if (!code)
        return false;
    return send([&] { XTestFakeKeyEvent(d->dpy, code, down ? True : False, CurrentTime); }, 1);
}

// Presses and releases the key for one symbol. For 'A' the key's plain level holds 'a' and its
// shifted level 'A', so Shift is added; for 'a' it isn't.
bool XTestInput::stroke(unsigned long sym, bool shift, int holdMs)
{
    KeyCode code = XKeysymToKeycode(d->dpy, sym);
    if (code) {
        // A symbol on the shifted level of its key needs Shift held.
        shift |= XkbKeycodeToKeysym(d->dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(d->dpy, code, 0, 1) == sym;
    } else {
        if (!d->spare)
            return false;
        // Both levels get the symbol, so it comes out the same with or without Shift. The spare
        // key is remapped anew for each such character.
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(d->dpy, d->spare, 2, syms, 1);
        XSync(d->dpy, False);
        hold(20);  // the application reloads its keymap (the server told it)
        code = KeyCode(d->spare);
    }
    bool ok = true;
    if (shift)
        ok &= keysym(XK_Shift_L, true);
    ok &= send([&] { XTestFakeKeyEvent(d->dpy, code, True, CurrentTime); }, 1);
    hold(holdMs);
    ok &= send([&] { XTestFakeKeyEvent(d->dpy, code, False, CurrentTime); }, 1);
    if (shift)
        ok &= keysym(XK_Shift_L, false);
    return ok;
}

bool XTestInput::key(Qt::Key key, Qt::KeyboardModifiers modifiers, int holdMs)
{
    const unsigned long sym = keysymOf(key);
    if (sym == NoSymbol)
        return false;
    // Backtab has the same keysym as Tab; the added Shift is what tells them apart.
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    const QList<unsigned long> held = modifierKeys(modifiers);
    bool ok = true;
    for (unsigned long m : held)
        ok &= keysym(m, true);
    // Shift is passed as false because the modifiers are already held here; stroke() still adds it
    // for a symbol on a shifted level.
    ok &= stroke(sym, false, holdMs);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        ok &= keysym(*it, false);
    return ok;
}

bool XTestInput::type(const QString& text, int holdMs)
{
    bool ok = true;
    // Going by code points makes a surrogate pair one stroke. Beyond Latin-1 the keysym is the
    // code point plus 0x01000000, so U+20AC becomes 0x010020AC. A failed character makes the
    // result false, but the rest is still typed.
    for (const uint c : text.toUcs4()) {
        if (c == '\n')
            ok &= stroke(XK_Return, false, holdMs);
        else if (c >= 0x20 && c <= 0xff)
            ok &= stroke(c, false, holdMs);  // Latin-1 keysyms are their code points
        else
            ok &= stroke(0x01000000ul | c, false, holdMs);
        hold(holdMs / 2);
    }
    return ok;
}

bool XTestInput::resizeWindow(QWindow* window, const QSize& pixels)
{
    if (!window || pixels.isEmpty())
        return false;
    XResizeWindow(d->dpy, Window(window->winId()), unsigned(pixels.width()), unsigned(pixels.height()));
    XSync(d->dpy, False);
    QElapsedTimer clock;
    clock.start();
    // Qt's size is in device-independent units, so it is scaled before comparing: 400 x 300 at
    // ratio 2 matches 800 x 600.
    while ((QSizeF(window->size()) * window->devicePixelRatio()).toSize() != pixels) {
        if (clock.elapsed() > kDeliveryMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    // The new size's first frame.
    hold(100);
    return true;
}

QImage XTestInput::screenPicture(QWindow* window)
{
    if (!window)
        return {};
    XSync(d->dpy, False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d->dpy, Window(window->winId()), &a))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(d->dpy);
    if (!XTranslateCoordinates(d->dpy, Window(window->winId()), root, 0, 0, &x, &y, &child))
        return {};
    // The part of the window that lies on the screen.
    const int w = std::min(a.width, DisplayWidth(d->dpy, DefaultScreen(d->dpy)) - x);
    // On a 1280 pixel wide screen, a 320 wide window at x 1100 is cut to 180 columns. One that
    // starts left of or above the screen gives a null image, as XGetImage fails for an area
    // outside the root window.
    const int h = std::min(a.height, DisplayHeight(d->dpy, DefaultScreen(d->dpy)) - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0)
        return {};
    // Read from the root window, so that anything lying over the window is in the picture too.
    XImage* xi = XGetImage(d->dpy, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!xi)
        return {};
    QImage out(w, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned long p = XGetPixel(xi, col, row);
            // The shifts expect 8-bit channels with red at bit 16, green at bit 8 and blue at bit
            // 0.
            out.setPixel(col, row, qRgb(int((p & xi->red_mask) >> 16), int((p & xi->green_mask) >> 8), int(p & xi->blue_mask)));
        }
    XDestroyImage(xi);
    return out;
}
