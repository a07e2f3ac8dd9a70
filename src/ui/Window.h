#pragma once

#include "ui/StyleSheet.h"
#include "ui/ViewController.h"

#include <QPointer>

namespace ui {

// A view laid over a window that answers the desktop's keys while it is on top: Esc
// (back / cancel) and Enter (the default button).
class OverlayKeyHandler {
public:
    virtual ~OverlayKeyHandler() = default;
    virtual bool overlayBack() { return false; }
    virtual bool overlayAccept() { return false; }
};

// What Esc (the desktop's back) does while `view` is on screen and nothing above it takes the
// key: `back` runs and answers whether it went back. A panel, picker, pop-up or keypad that a
// screen lays over its own content closes so before the screen itself goes back; a view
// presented over the window (the login stack, the call screen) answers for everything under
// it. The handler goes with the view.
void setBackHandler(QWidget* view, std::function<bool()> back);
// The same for a panel that closes on Esc.
void closeOnBack(QWidget* panel, std::function<void()> close);

// The application window (320 points wide, 480 or 568 high), or a second window laid over
// it at a higher level (a tip window that takes the keys while it is key). Its root
// screen fills it; modal screens lie above the root; overlays (alerts, progress boxes,
// menus, second windows) lie above everything, ordered by level.
//
// Esc, Alt+Left and the mouse's back button go back: the topmost overlay that answers keys
// (an alert's cancel button), else the topmost panel with a back handler in the layer that
// has the keys (see setBackHandler), else that layer: a view presented over the window by
// its own handler (nothing under it goes back), the root screen by its handleBack (a
// presented screen, a stack's back button). Enter presses the topmost overlay's default
// button.
//
// The keyboard belongs to the top layer: the topmost overlay that answers keys (an alert,
// a sheet, a tip window), else the last presented view (the login stack), else the root
// screen. Nothing under it gets a key: focus given to a covered view (a screen appearing
// under the login stack focuses its dial plate) is noted for that layer and kept on the top
// layer; Tab and Shift-Tab go round the top layer's fields only; when a layer goes, the
// focus the layer under it had comes back to it.
class Window : public View, public OverlayKeyHandler {
public:
    enum Level : int { LevelNormal = 0, LevelStatusBar = 1000, LevelAlert = 2000 };

    explicit Window(const QSizeF& size = QSizeF(style::windowWidth, style::windowHeight));  // a top-level window
    Window(Window* host, double level);                       // a window over `host`
    ~Window() override;

    static Window* mainWindow();
    static Window* keyWindow();
    static Window* of(const QWidget* view);  // the application window a view is in
    static bool isTall(const QWidget* view); // the view is in a tall screen's window

    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    ViewController* rootViewController() const { return root_.get(); }
    // Shows the window and makes it key: a second window goes over its host.
    void makeKeyAndVisible();
    void makeKeyWindow();
    // Gives the keys back to the window below; a second window also leaves the screen.
    void resignKeyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }
    double windowLevel() const { return level_; }

    void addOverlay(QWidget* view, double level);
    void presentView(QWidget* view);
    // Overlays on screen, the topmost first.
    QList<QWidget*> overlays() const;

    bool handleBack();
    bool handleAccept();
    // The view that has the keyboard's layer now (see above).
    QWidget* keyLayer() const;
    bool overlayBack() override { return handleBack(); }
    bool overlayAccept() override { return handleAccept(); }

    // On the desktop the window may lie on a stage: a top-level window of its own that a
    // person may make larger. The stage scales the handset's screen with it, by the smaller
    // of its sides, from 1x to 2x in quarters, through Qt's own device pixels (texts are
    // drawn anew and the pictures' @2x forms used, so nothing is blurred), and keeps it
    // centred on a dark ground. The window keeps its size in points: the screens lay out
    // as on the handset, and a click lands on the control it lands on at 1x. The stage is
    // the window's window(): its QWindow is the one the desktop shows; map a point of
    // this window to it with mapTo(window(), ...).
    void placeOnStage();
    QWidget* stage() const;
    // The stage's scale now (1 when the window lies on none).
    double stageScale() const;

    void setVisible(bool visible) override;

    // The window title shows the application badge: "Pavo (3)".
    void setTitleBase(const QString& title);
    void setBadgeNumber(int n);
    int badgeNumber() const { return badge_; }

    void layoutSubviews() override;

protected:
    // Closing the window closes its stage (the desktop's window) with it.
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Stage;
    void restack();
    void watchLayer(QWidget* view);
    void keepFocusInLayer(QWidget* now);
    void focusLayer(QWidget* layer);
    void refocusSoon();
    QWidget* layerOf(QWidget* view) const;
    void updateTitle();
    std::shared_ptr<ViewController> root_;
    Window* host_ = nullptr;
    double level_ = LevelNormal;
    QList<std::pair<QPointer<QWidget>, double>> overlays_;
    QList<QPointer<QWidget>> presented_;
    QPointer<Stage> stage_;
    QString titleBase_ = QStringLiteral("Pavo");
    int badge_ = 0;
    // The focus each layer had last, for when it is the top layer again.
    QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> layerFocus_;
    QMetaObject::Connection focusWatch_;
    // What hears the layers go. A member, it goes right after this window's own destructor and
    // before the widget's, which deletes the layers: their going never reaches a window that is
    // no longer one.
    QObject layerWatch_;
    bool refocusing_ = false;
    bool refocusPosted_ = false;
    bool dying_ = false;
};

} // namespace ui
