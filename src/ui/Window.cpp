#include "ui/Window.h"

#include "platform/HandsetServices.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kMinStageScale = 1;
constexpr double kMaxStageScale = 2;
constexpr double kStageScaleStep = 0.25;
const QColor kStageGround(34, 34, 34);
} // namespace

// The top-level window the handset's window lies in (see Window::placeOnStage). Its QWindow
// is what the desktop shows; the scale is Qt's device-pixel factor of the stage's screen,
// set from the stage's size in the screen's pixels, and the window is centred on it.
class Window::Stage : public QWidget {
public:
    explicit Stage(Window* window) : window_(window)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kStageGround);
        setPalette(pal);
        setFocusPolicy(Qt::NoFocus);
        setFocusProxy(window);
        resize(window->size());
        setMinimumSize(window->size());
    }
    double scale() const { return scale_; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        fit();
    }
    bool event(QEvent* e) override
    {
        // Another screen: its scale is set anew for the stage's size.
        if (e->type() == QEvent::ScreenChangeInternal)
            fit();
        return QWidget::event(e);
    }

private:
    void fit();
    Window* window_;
    double scale_ = 1;
    bool fitting_ = false;
};

void Window::Stage::fit()
{
    QWindow* handle = windowHandle();
    if (!fitting_ && handle && handle->handle() && handle->screen()) {
        fitting_ = true;
        const QSize pixels = handle->handle()->geometry().size();
        const QSizeF points = window_->size();
        double s = std::min(pixels.width() / points.width(), pixels.height() / points.height());
        s = std::clamp(std::floor(s / kStageScaleStep + 1e-9) * kStageScaleStep, kMinStageScale, kMaxStageScale);
        if (std::abs(QHighDpiScaling::factor(handle) - s) > 1e-9) {
            // Qt's factor is the desktop's own (QT_SCALE_FACTOR) times the screen's: the
            // screen's is what makes the product the stage's scale. The desktop's is read
            // under a screen factor of a known value.
            constexpr double kProbe = 2;
            QHighDpiScaling::setScreenFactor(handle->screen(), kProbe);
            const double desktop = QHighDpiScaling::factor(handle) / kProbe;
            QHighDpiScaling::setScreenFactor(handle->screen(), desktop > 0 ? s / desktop : s);
            // Qt takes the stage's size in points anew from its pixels (a resize, at once).
            QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
                handle, handle->handle()->geometry());
            // The widgets learn of their new device pixels, and the whole stage is drawn anew
            // (its size in points may be the same).
            QEvent changed(QEvent::ScreenChangeInternal);
            QCoreApplication::sendEvent(handle, &changed);
            if (QBackingStore* store = backingStore())
                store->resize(size());
            update();
        }
        scale_ = QHighDpiScaling::factor(handle);
        // As small as the window at 1x, at any scale.
        setMinimumSize(QSize(int(std::ceil(points.width() / scale_ - 1e-9)), int(std::ceil(points.height() / scale_ - 1e-9))));
        fitting_ = false;
    }
    window_->move((width() - window_->width()) / 2, (height() - window_->height()) / 2);
}

namespace {
QList<QPointer<Window>>& keyStack()
{
    static QList<QPointer<Window>> s;
    return s;
}
QPointer<Window>& mainRef()
{
    static QPointer<Window> w;
    return w;
}
} // namespace

Window::Window(const QSizeF& size)
{
    setFrame(QRectF(QPointF(0, 0), size));
    setFixedSize(size.toSize());
    setBackgroundColor(Qt::black);
    setFocusPolicy(Qt::StrongFocus);
    if (!mainRef())
        mainRef() = this;
    updateTitle();
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The view with the keys went (a screen slid away with its plate) or gave them up: the
        // top layer holds them (Esc and Enter reach the window), not nobody until a click.
        if (!now && old && Window::of(old) == this)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QWidget* layer = keyLayer();
                    if (!dying_ && layer && !QApplication::focusWidget() && isVisible()) {
                        refocusing_ = true;
                        layer->setFocus(Qt::OtherFocusReason);
                        refocusing_ = false;
                    }
                },
                Qt::QueuedConnection);
        keepFocusInLayer(now);
    });
    // The application badge has no icon to sit on here: the title shows it.
    if (auto* desktop = dynamic_cast<DesktopHandsetServices*>(&HandsetServices::shared())) {
        QPointer<Window> self(this);
        desktop->setBadgeListener([self](int n) {
            if (self && Window::mainWindow() == self)
                self->setBadgeNumber(n);
        });
    }
}

Window::Window(Window* host, double level) : host_(host), level_(level)
{
    if (host)
        setFrame(host->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

Window::~Window()
{
    // The widget's own destructor moves the focus, and the layers going with the window hide:
    // no longer this window's business.
    dying_ = true;
    disconnect(focusWatch_);
    // The stage goes with the window (off it first: the stage would delete its child).
    if (QWidget* stage = stage_) {
        setParent(nullptr);
        delete stage;
    }
    keyStack().removeAll(QPointer<Window>(this));
    if (mainRef() == this)
        mainRef() = nullptr;
    // The root screen keeps its view; only the stacks it shows are let go with the window.
    if (root_ && root_->isViewLoaded())
        if (AbstractView* v = viewOf(root_->view()))
            v->removeFromSuperview();
}

Window* Window::mainWindow() { return mainRef(); }

void Window::placeOnStage()
{
    if (host_ || stage_)
        return;
    // A new stage starts at the scale the desktop gave the screen (its own device pixels,
    // 1 on most), not at what an earlier stage left.
    static const double desktopScale = QGuiApplication::primaryScreen()
                                           ? QHighDpiScaling::factor(QGuiApplication::primaryScreen())
                                           : 1.0;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && QHighDpiScaling::factor(screen) != desktopScale)
        QHighDpiScaling::setScreenFactor(screen, desktopScale);
    const bool shown = isVisible();
    stage_ = new Stage(this);
    setParent(stage_);
    move(0, 0);
    updateTitle();
    if (shown)
        setVisible(true);
}

QWidget* Window::stage() const { return stage_; }

double Window::stageScale() const { return stage_ ? stage_->scale() : 1.0; }

void Window::setVisible(bool visible)
{
    View::setVisible(visible);
    if (stage_)
        stage_->setVisible(visible);
}

Window* Window::keyWindow()
{
    auto& s = keyStack();
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        Window* w = s[i];
        if (w && (w->host_ ? w->isVisibleTo(w->host_) : true))
            return w;
    }
    return mainRef();
}

Window* Window::of(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (auto* win = dynamic_cast<Window*>(const_cast<QWidget*>(w)); win && !win->host_)
            return win;
    }
    return nullptr;
}

bool Window::isTall(const QWidget* view)
{
    const Window* w = of(view);
    return w && style::isTallHeight(w->bounds().height());
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc)
{
    if (root_ == vc)
        return;
    const bool onScreen = isVisible();
    if (root_) {
        if (onScreen)
            root_->beginAppearanceTransition(false, false);
        if (AbstractView* v = viewOf(root_->view()))
            v->removeFromSuperview();
        if (onScreen)
            root_->endAppearanceTransition();
        releaseLater(root_);
    }
    root_ = vc;
    if (!vc)
        return;
    QWidget* v = vc->view();
    addSubview(v);
    if (AbstractView* av = viewOf(v)) {
        av->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        av->setFrame(bounds());
    }
    restack();
    if (onScreen) {
        vc->beginAppearanceTransition(true, false);
        vc->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible()
{
    if (host_) {
        host_->addOverlay(this, level_);
        setFrame(host_->bounds());
    }
    const bool wasVisible = isVisible();
    setHidden(false);
    show();
    makeKeyWindow();
    if (!wasVisible && root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyWindow()
{
    auto& s = keyStack();
    s.removeAll(QPointer<Window>(this));
    s.append(this);
    if (host_)
        setFocus(Qt::OtherFocusReason);
    else
        activateWindow();
}

void Window::resignKeyWindow()
{
    keyStack().removeAll(QPointer<Window>(this));
    if (host_)
        setHidden(true);
}

void Window::addOverlay(QWidget* view, double level)
{
    if (!view)
        return;
    for (int i = 0; i < overlays_.size(); ++i)
        if (overlays_[i].first == view)
            overlays_.removeAt(i--);
    overlays_.append({view, level});
    addSubview(view);
    restack();
    if (dynamic_cast<OverlayKeyHandler*>(view))
        watchLayer(view);
}

void Window::presentView(QWidget* view)
{
    if (!view)
        return;
    presented_.removeAll(QPointer<QWidget>(view));
    presented_.append(view);
    addSubview(view);
    restack();
    watchLayer(view);
}

// ---- the keyboard's layer ----

QWidget* Window::keyLayer() const
{
    for (QWidget* w : overlays())
        if (dynamic_cast<OverlayKeyHandler*>(w))
            return w;
    for (int i = int(presented_.size()) - 1; i >= 0; --i)
        if (QWidget* p = presented_[i]; p && p->parentWidget() == this && p->isVisible())
            return p;
    if (root_ && root_->isViewLoaded())
        return root_->view();
    return nullptr;
}

QWidget* Window::layerOf(QWidget* view) const
{
    QWidget* w = view;
    while (w && w->parentWidget() != this)
        w = w->parentWidget();
    return w;
}

void Window::watchLayer(QWidget* view)
{
    view->removeEventFilter(this);
    view->installEventFilter(this);
    connect(view, &QObject::destroyed, &layerWatch_, [this] { refocusSoon(); });
    if (isVisible() && view->isVisible())
        focusLayer(view);
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (dying_)
        return View::eventFilter(watched, event);
    // A layer that shows or hides hands the keyboard on.
    if (watched != this && (event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        auto* layer = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (event->type() == QEvent::Hide && layer && focus && (focus == layer || layer->isAncestorOf(focus)))
            focusLayer(keyLayer());  // at once: the next key must not reach the hidden layer
        refocusSoon();
    }
    return View::eventFilter(watched, event);
}

void Window::refocusSoon()
{
    if (refocusPosted_)
        return;
    refocusPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refocusPosted_ = false;
            QWidget* layer = keyLayer();
            QWidget* focus = QApplication::focusWidget();
            if (layer && (!focus || Window::of(focus) != this || (focus != this && layerOf(focus) != layer)))
                focusLayer(layer);
        },
        Qt::QueuedConnection);
}

void Window::focusLayer(QWidget* layer)
{
    if (!layer || host_)
        return;
    // The layer's own last focus (a view may take it while the window is not yet active,
    // when no focus change is told), unless one was noted since.
    QWidget* target = layer;
    if (QWidget* last = layer->focusWidget(); last && last != layer && layer->isAncestorOf(last) &&
                                              last->isVisibleTo(this) && last->isEnabled())
        target = last;
    for (const auto& [l, f] : layerFocus_)
        if (l == layer && f && f->isVisibleTo(this) && f->isEnabled() && (f == layer || layer->isAncestorOf(f)))
            target = f;
    refocusing_ = true;
    target->setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
}

void Window::keepFocusInLayer(QWidget* now)
{
    if (host_ || refocusing_ || !now || now == this || Window::of(now) != this)
        return;
    QWidget* owner = layerOf(now);
    if (!owner)
        return;
    // The layer itself holds the keys only for want of a field: what a field of the layer
    // had stays noted.
    if (now != owner) {
        bool noted = false;
        for (auto& [l, f] : layerFocus_)
            if (l == owner)
                f = now, noted = true;
        layerFocus_.removeIf([](const auto& e) { return e.first.isNull(); });
        if (!noted)
            layerFocus_.append(std::make_pair(QPointer<QWidget>(owner), QPointer<QWidget>(now)));
    }
    QWidget* layer = keyLayer();
    if (!layer || owner == layer)
        return;
    // A covered view took the focus: it gets it back when its layer is on top again.
    focusLayer(layer);
}

bool Window::focusNextPrevChild(bool next)
{
    if (dying_)
        return View::focusNextPrevChild(next);
    QWidget* layer = host_ ? nullptr : keyLayer();
    if (!layer)
        return View::focusNextPrevChild(next);
    // Qt asks for the next field when the one with the keys is being hidden (its screen
    // covered or gone): that is no Tab of a person's, and a field given the keys as if by
    // Tab has its text selected for the next key to replace. The keys go back to the layer.
    if (QWidget* focus = QApplication::focusWidget();
        focus && focus != this && !focus->isVisible() && layer->isVisible()) {
        focusLayer(layer);
        return true;
    }
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (layer->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    // Qt's chain is the order in which the fields found their parents (a table's cells are
    // filled in whatever order it asks for them): Tab goes down the layer as a person reads
    // it instead, top to bottom, a line left to right.
    std::stable_sort(chain.begin(), chain.end(), [layer](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(layer, QPoint(0, 0));
        const QPoint pb = b->mapTo(layer, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    if (chain.isEmpty()) {
        // Nothing to tab to: the keys stay with the layer (Esc and Enter reach the window).
        if (QWidget* focus = QApplication::focusWidget(); !focus || (focus != layer && !layer->isAncestorOf(focus)))
            focusLayer(layer);
        return true;
    }
    int at = int(chain.indexOf(QApplication::focusWidget()));
    // A field that ended its editing (Enter) left the keys with the layer: Tab goes on from
    // that field, as it would have from inside it.
    if (at < 0)
        for (const auto& [l, f] : layerFocus_)
            if (l == layer && f)
                at = int(chain.indexOf(f.data()));
    const int n = int(chain.size());
    const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Window::restack()
{
    if (root_ && root_->isViewLoaded())
        root_->view()->lower();
    for (auto& p : presented_)
        if (p && p->parentWidget() == this)
            p->raise();
    // Overlays by level, equal levels in the order they came.
    QList<std::pair<QPointer<QWidget>, double>> sorted = overlays_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (auto& [w, level] : sorted)
        if (w && w->parentWidget() == this)
            w->raise();
}

QList<QWidget*> Window::overlays() const
{
    QList<QWidget*> out;
    const QObjectList kids = children();
    for (int i = int(kids.size()) - 1; i >= 0; --i) {
        auto* w = qobject_cast<QWidget*>(kids[i]);
        if (!w || !w->isVisible())
            continue;
        for (const auto& [o, level] : overlays_)
            if (o == w)
                out.append(w);
    }
    return out;
}

namespace {

class BackHandler : public QObject {
public:
    BackHandler(QWidget* view, std::function<bool()> back) : QObject(view), back_(std::move(back)) {}
    bool back() const { return back_ && back_(); }

private:
    std::function<bool()> back_;
};

BackHandler* backHandlerOf(const QWidget* view)
{
    if (view)
        for (QObject* child : view->children())
            if (auto* h = dynamic_cast<BackHandler*>(child))
                return h;
    return nullptr;
}

// The topmost view on screen inside `view` that answers Esc: later children lie over earlier
// ones and over their parent.
QWidget* topBackView(QWidget* view, const QWidget* layer)
{
    const QObjectList kids = view->children();
    for (int i = int(kids.size()) - 1; i >= 0; --i)
        if (auto* child = qobject_cast<QWidget*>(kids[i]); child && !child->isWindow() && child->isVisible())
            if (QWidget* found = topBackView(child, layer))
                return found;
    if (view != layer && (backHandlerOf(view) || dynamic_cast<OverlayKeyHandler*>(view)))
        return view;
    return nullptr;
}

} // namespace

void setBackHandler(QWidget* view, std::function<bool()> back)
{
    if (!view)
        return;
    delete backHandlerOf(view);
    if (back)
        new BackHandler(view, std::move(back));
}

void closeOnBack(QWidget* panel, std::function<void()> close)
{
    setBackHandler(panel, [close = std::move(close)] {
        if (close)
            close();
        return true;
    });
}

bool Window::handleBack()
{
    for (QWidget* w : overlays())
        if (auto* h = dynamic_cast<OverlayKeyHandler*>(w); h && h->overlayBack())
            return true;
    QWidget* layer = keyLayer();
    if (!layer)
        return root_ && root_->handleBack();
    // What the screen with the keys laid over its own content closes first, the topmost first.
    if (QWidget* panel = topBackView(layer, layer)) {
        if (BackHandler* h = backHandlerOf(panel))
            return h->back();
        return dynamic_cast<OverlayKeyHandler*>(panel)->overlayBack();
    }
    // A view presented over the window answers for everything under it: Esc never reaches
    // the screens it covers.
    if (!root_ || !root_->isViewLoaded() || layer != root_->view()) {
        BackHandler* h = backHandlerOf(layer);
        return h && h->back();
    }
    return root_->handleBack();
}

bool Window::handleAccept()
{
    for (QWidget* w : overlays())
        if (auto* h = dynamic_cast<OverlayKeyHandler*>(w); h && h->overlayAccept())
            return true;
    return false;
}

void Window::setTitleBase(const QString& title)
{
    titleBase_ = title;
    updateTitle();
}

void Window::setBadgeNumber(int n)
{
    badge_ = n;
    updateTitle();
}

void Window::updateTitle()
{
    if (host_)
        return;
    const QString title = badge_ > 0 ? QStringLiteral("%1 (%2)").arg(titleBase_).arg(badge_) : titleBase_;
    setWindowTitle(title);
    if (stage_)
        stage_->setWindowTitle(title);
}

void Window::layoutSubviews()
{
    if (root_ && root_->isViewLoaded())
        if (AbstractView* v = viewOf(root_->view()))
            v->setFrame(bounds());
}

void Window::closeEvent(QCloseEvent* e)
{
    View::closeEvent(e);
    if (e->isAccepted() && stage_ && stage_->isVisible())
        stage_->close();
}

void Window::keyPressEvent(QKeyEvent* e)
{
    const bool back = e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier)) ||
                      e->key() == Qt::Key_Back;
    if (back) {
        handleBack();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && handleAccept()) {
        e->accept();
        return;
    }
    // Media keys stand in for the headset's remote-control buttons.
    using RC = HandsetServices::RemoteControlEvent;
    static const QHash<int, RC> media = {{Qt::Key_MediaPlay, RC::Play},        {Qt::Key_MediaPause, RC::Pause},
                                         {Qt::Key_MediaTogglePlayPause, RC::TogglePlayPause},
                                         {Qt::Key_MediaStop, RC::Stop},        {Qt::Key_MediaNext, RC::NextTrack},
                                         {Qt::Key_MediaPrevious, RC::PreviousTrack}};
    if (media.contains(e->key())) {
        HandsetServices::shared().remoteControlReceived(media.value(e->key()));
        e->accept();
        return;
    }
    View::keyPressEvent(e);
}

void Window::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::BackButton) {
        handleBack();
        e->accept();
        return;
    }
    View::mousePressEvent(e);
}

} // namespace ui
