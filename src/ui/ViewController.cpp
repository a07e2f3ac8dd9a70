/*
 * Runs a screen's life: its view is built on first use, its appearance calls are driven by a small
 * state machine, and it can slide another screen over the window and take it away again. Loading
 * goes from view() through loadView() to viewDidLoad(). Presenting and dismissing both bracket a
 * move of the view between beginAppearanceTransition and endAppearanceTransition, for the moving
 * screen and for the outermost container it covers. Strong pointers keep a screen alive through
 * its animation, releaseLater drops it a turn later, and the shared alive_ flag stops delayed work
 * once the destructor has begun.
 */
#include "ui/ViewController.h"

#include "platform/Scheduler.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/MainThread.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/TypeName.h"
#include "ui/Window.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcScreen, "pavo.ui.screen")

namespace ui {

// ---- NavigationItem ----------------------------------------------------------------------

NavigationItem::~NavigationItem()
{
    // The slots are QPointers, so a view that was already deleted elsewhere reads as null here and
    // the delete does nothing.
    delete titleView_.data();
    delete left_.data();
    delete right_.data();
}

void NavigationItem::replace(QPointer<QWidget>& slot, QWidget* view)
{
    if (slot == view)
        return;
    // The old view leaves the bar at once but is deleted from the event loop, so a bar button may
    // replace itself from its own tap handler. A null `view` simply empties the slot.
    if (slot) {
        if (AbstractView* v = viewOf(slot))
            v->removeFromSuperview();
        slot->deleteLater();
    }
    slot = view;
    // Called after the slot is filled, so a listener that reads the item back sees the new view.
    if (changed_)
        changed_();
}

void NavigationItem::setTitle(const QString& t)
{
    title_ = t;
    if (changed_)
        changed_();
}

void NavigationItem::setTitleView(QWidget* view) { replace(titleView_, view); }
void NavigationItem::setLeftBarButtonItem(QWidget* view) { replace(left_, view); }
void NavigationItem::setRightBarButtonItem(QWidget* view) { replace(right_, view); }

void NavigationItem::setHidesBackButton(bool on)
{
    hidesBack_ = on;
    if (changed_)
        changed_();
}

Button* makeBarButton(const QString& title, std::function<void()> action)
{
    auto* b = new Button(ButtonType::Custom);
    b->setTitle(title);
    b->setTitleFont(Font::boldSystem(13));
    b->setTitleColor(Qt::white);
    b->setBackgroundColor(rgb(255, 255, 255, 0.18));
    b->setCornerRadius(5);
    b->setBorderWidth(1);
    b->setBorderColor(rgb(0, 0, 0, 0.35));
    // The measured width plus 20 points, but at least 50: a width of 42 gives 62, a width of 20
    // gives 50.
    const double w = std::max(50.0, b->sizeThatFits({}).width() + 20);
    b->setFrame(QRectF(0, 0, w, 30));
    if (action)
        b->addTarget(ControlEvent::TouchUpInside, [action](QWidget*) { action(); });
    // The button has no parent yet; the caller owns it until it hands it to a NavigationItem or a
    // superview.
    return b;
}

// ---- ViewController ----------------------------------------------------------------------

ViewController::ViewController(const QString& layoutName) : layoutName_(layoutName) {}

// The flag is cleared first, so notification handlers still queued for the main thread find it
// false and do nothing. Children and the presented screen may outlive this one through other
// shared pointers, so their raw back pointers are cleared.
ViewController::~ViewController()
{
    *alive_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    releaseOutlets();
    for (auto& c : children_)
        c->parent_ = nullptr;
    if (presented_)
        presented_->presenting_ = nullptr;
    if (view_) {
        if (AbstractView* v = viewOf(view_))
            v->removeFromSuperview();
        delete view_.data();
    }
}

// typeid on the object gives its most derived class, so a subclass finds its own layout without
// naming it. This holds only once construction is over.
QString ViewController::layoutClassName() const { return typeName(typeid(*this)); }

void ViewController::observe(const QString& name, NotificationCenter::Handler handler, const void* object)
{
    assertMainThread("ViewController::observe");
    // One shared handler serves the observer and the calls it queues. The closures hold alive_
    // rather than rely on `this`, so the flag can still be read after the screen is gone.
    auto shared = std::make_shared<NotificationCenter::Handler>(std::move(handler));
    NotificationCenter::defaultCenter().addObserver(
        this, name,
        [alive = alive_, shared](const Notification& n) {
            Scheduler& scheduler = Scheduler::shared();
            if (scheduler.isMainThread()) {
                if (*alive)
                    (*shared)(n);
                return;
            }
            scheduler.runOnMain([alive, shared, n] {
                if (*alive)
                    (*shared)(n);
            });
        },
        object);
}

void ViewController::after(qint64 ms, std::function<void()> fn)
{
    // A weak pointer is enough here: lock() fails once the screen is destroyed, and the flag
    // covers the time when its destructor is running.
    Scheduler::shared().after(ms, [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        const auto live = alive.lock();
        if (live && *live && fn)
            fn();
    });
}

void ViewController::stopObserving(const QString& name)
{
    // This ends delivery of later posts only; a handler already queued from another thread still
    // runs if the screen lives.
    NotificationCenter::defaultCenter().removeObserver(this, name);
}

QWidget* ViewController::view()
{
    assertMainThread("ViewController::view");
    // loading_ keeps a loadView that calls view() from starting a second load; such a call gets
    // whatever is set so far, possibly null. If Qt deletes the widget later, view_ turns null and
    // the next call loads again, viewDidLoad included.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // Covers an overridden loadView that set no view.
        if (!view_)
            setView(new View(QRectF(0, 0, style::windowWidth, style::windowHeight)));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* view)
{
    if (view_ == view)
        return;
    // The old view is deleted immediately, so pointers to it or its subviews are invalid after
    // this call.
    if (view_)
        delete view_.data();
    view_ = view;
}

void ViewController::loadView()
{
    // There are three ways to the white page: a layout that fails to load, a named layout that
    // does not exist, and no name with no file under the class name. The first two record
    // layoutError_; only the last sets plainPage_.
    const QString name = layoutName_.isEmpty() ? layoutClassName() : layoutName_;
    if (!LayoutLoader::pathFor(name).isNull()) {
        LayoutLoader::Result r = LayoutLoader::load(name, this);
        if (r.ok()) {
            setView(r.view);
            return;
        }
        layoutError_ = r.error;
        qCWarning(lcScreen).noquote() << r.error;
    } else if (!layoutName_.isEmpty()) {
        layoutError_ = layoutName_ + ".json: no such layout in the package";
        qCWarning(lcScreen).noquote() << layoutError_;
    } else {
        plainPage_ = true;
    }
    auto* v = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    v->setBackgroundColor(Qt::white);
    setView(v);
}

void ViewController::setTitle(const QString& title)
{
    title_ = title;
    navigationItem_.setTitle(title);
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent and the nearest match wins, so a navigation controller never
    // answers itself.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    if (presenting_)  // a presented screen that is no stack itself
        return nullptr;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* tab = dynamic_cast<TabBarController*>(p))
            return tab;
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this)
        return;
    // A child has one parent at a time, so it leaves the old one before joining this one. Adding
    // it twice keeps a single entry.
    if (child->parent_ && child->parent_ != this)
        child->removeFromParentViewController();
    if (!children_.contains(child))
        children_.append(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController()
{
    if (!parent_)
        return;
    ViewController* p = parent_;
    parent_ = nullptr;
    for (int i = 0; i < p->children_.size(); ++i) {
        if (p->children_[i].get() == this) {
            // The parent's list may hold the last reference, so `keep` and releaseLater carry the
            // screen past this call, which may come from its own code.
            auto keep = p->children_.takeAt(i);
            releaseLater(keep);
            break;
        }
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // A transition may be reversed midway: Appearing followed by begin(false) becomes
    // Disappearing, and the end call then gives viewDidDisappear without any viewDidAppear.
    // Repeating the current direction does nothing, for the children too.
    if (appearing && (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)) {
        // Loads the view first, so viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else if (!appearing && (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)) {
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    } else {
        return;
    }
    for (ViewController* c : appearanceChildren())
        c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // Uses the `animated` value stored by the begin call. Without a matching begin nothing is
    // called, so a surplus end is harmless.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (ViewController* c : appearanceChildren())
        c->endAppearanceTransition();
}

bool ViewController::handleBack()
{
    return presented_ && presented_->handleBack();
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion)
{
    assertMainThread("ViewController::presentViewController");
    if (!vc)
        return;
    if (presented_) {  // present from the top of the chain, as the handset does
        presented_->presentViewController(vc, animated, std::move(completion));
        return;
    }
    Window* window = Window::of(view());
    if (!window)
        window = Window::mainWindow();
    if (!window) {
        qCWarning(lcScreen) << "presentViewController: no window";
        return;
    }
    presented_ = vc;
    vc->presenting_ = this;
    QWidget* v = vc->view();
    AbstractView* av = viewOf(v);
    const QRectF full = window->bounds();
    window->presentView(v);
    // Esc goes back in the presented screen (its stack, its cancel), never under it.
    setBackHandler(v, [weak = std::weak_ptr<ViewController>(vc)] {
        auto presented = weak.lock();
        return presented && presented->handleBack();
    });
    // The presenting side (this screen and what contains it) disappears under the new one.
    ViewController* covered = this;
    // Starting from the outermost container lets the appearance calls reach the stack or tabs
    // around this screen through appearanceChildren().
    while (covered->parent_)
        covered = covered->parent_;
    std::weak_ptr<ViewController> coveredRef = covered->weak_from_this();
    vc->beginAppearanceTransition(true, animated);
    covered->beginAppearanceTransition(false, animated);
    // Holding `vc` strongly keeps the screen alive until the animation ends. The covered side is
    // held weakly and is skipped if it has gone.
    auto finish = [vc, coveredRef, completion = std::move(completion)](bool) {
        vc->endAppearanceTransition();
        if (auto c = coveredRef.lock())
            c->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (av) {
        if (animated) {
            // The start position must be set without animation: in a 320 x 480 window the view is
            // put at y = 480, then slides to y = 0.
            Animator::performWithoutAnimation([&] { av->setFrame(full.translated(0, full.height())); });
            Animator::animate(QStringLiteral("presentViewController"), kModalDuration, AnimationOptions{},
                              [&] { av->setFrame(full); }, finish);
            return;
        }
        av->setFrame(full);
    }
    finish(true);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    assertMainThread("ViewController::dismissViewController");
    if (!presented_) {
        if (presenting_)
            presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    std::shared_ptr<ViewController> vc = presented_;
    // The screens above go first and without animation, so their finish steps have run before `vc`
    // itself starts to leave.
    if (vc->presented_) {  // dismiss the whole chain above this screen
        vc->presented_->presenting_ = nullptr;
        vc->dismissViewController(false);
    }
    ViewController* covered = this;
    while (covered->parent_)
        covered = covered->parent_;
    std::weak_ptr<ViewController> coveredRef = covered->weak_from_this();
    std::weak_ptr<ViewController> self = weak_from_this();
    vc->beginAppearanceTransition(false, animated);
    covered->beginAppearanceTransition(true, animated);
    auto finish = [this, self, vc, coveredRef, completion = std::move(completion)](bool) {
        // The view leaves the window before viewDidDisappear runs. view_ is read directly because
        // view() would load a missing view.
        if (AbstractView* av = viewOf(vc->view_))
            av->removeFromSuperview();
        vc->endAppearanceTransition();
        if (auto c = coveredRef.lock())
            c->endAppearanceTransition();
        // `this` may be destroyed during the animation, so `self` is tested before any member is
        // touched. The comparison leaves a different screen in presented_ alone.
        if (!self.expired() && presented_ == vc) {
            presented_.reset();
            vc->presenting_ = nullptr;
        }
        releaseLater(vc);
        if (completion)
            completion();
    };
    AbstractView* av = viewOf(vc->view_);
    if (animated && av) {
        const QRectF f = av->frame();
        Animator::animate(QStringLiteral("dismissViewController"), kModalDuration, AnimationOptions{},
                          [&] { av->setFrame(f.translated(0, f.height())); }, finish);
        return;
    }
    finish(true);
}

void releaseLater(std::shared_ptr<ViewController> vc)
{
    if (!vc)
        return;
    // The closure owns a reference until it runs, so callers still executing inside the screen's
    // methods can return first.
    Scheduler::shared().runOnMain([vc]() mutable { vc.reset(); });
}

QImage snapshotImage(QWidget* view)
{
    if (!view)
        return {};
    // The image is in device pixels: on a display with ratio 2, a 320 x 480 view gives 640 x 960.
    return view->grab().toImage();
}

} // namespace ui
