/*
 * Keeps a stack of screens in a content view below a bar and moves between them. A push, pop or
 * replacement first edits the stack; if the top screen changes, a shared transition then places
 * the coming view, sends the appearance and delegate calls, refreshes the bar, and finishes at
 * once or when the slide ends. The bar knows nothing of the stack: it is handed the top screen's
 * item and a back title, and is filled again when either may have changed. Methods that use the
 * bar or the content view call view() first, because both are created in loadView.
 */
#include "ui/NavigationController.h"

#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/MainThread.h"
#include "ui/StyleSheet.h"

namespace ui {

// ---- NavigationBar -----------------------------------------------------------------------

NavigationBar::NavigationBar(QWidget* parent) : View(parent)
{
    setFrame(QRectF(0, 0, style::windowWidth, kHeight));
    setBackgroundColor(style::accent.color());
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    titleLabel_ = new Label;
    titleLabel_->setFont(Font::boldSystem(20));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
}

// Recolours the back button now on the bar; one made later by showItem takes the stored tint.
void NavigationBar::setTintColor(const QColor& c)
{
    tint_ = c;
    if (back_)
        back_->setTitleColor(c);
    update();
}

void NavigationBar::setBackgroundImage(const Image& image)
{
    image_ = image;
    update();
}

// The image goes over the background colour that the base class paints. Child widgets paint after
// their parent, so the title and buttons stay on top of it.
void NavigationBar::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
    if (!image_.isNull()) {
        QPainter p(this);
        image_.draw(p, bounds());
    }
}

// Swaps the bar's contents for those of the item. The order matters: the old views leave and the
// old back button is disposed of before the new ones are added, so calling it again for the same
// item simply rebuilds the bar. A null item leaves an empty title and no buttons.
void NavigationBar::showItem(NavigationItem* item, const QString& backTitle, std::function<void()> onBack)
{
    // Take the old item's views off the bar (they stay with their item).
    for (QPointer<QWidget>* slot : {&shownTitle_, &shownLeft_, &shownRight_}) {
        // The slots are QPointers, so a view destroyed since the last call reads as null here and
        // is skipped.
        if (*slot) {
            if (AbstractView* v = viewOf(*slot))
                v->removeFromSuperview();
            else
                (*slot)->setParent(nullptr);
        }
        *slot = nullptr;
    }
    if (back_) {
        back_->dispose();
        back_ = nullptr;
    }
    item_ = item;
    if (!item) {
        titleLabel_->setText(QString());
        return;
    }
    shownTitle_ = item->titleView();
    shownLeft_ = item->leftBarButtonItem();
    shownRight_ = item->rightBarButtonItem();
    for (QWidget* w : {shownTitle_.data(), shownLeft_.data(), shownRight_.data()})
        if (w)
            addSubview(w);
    // A null title and an empty one differ: null means there is nothing to go back to and makes no
    // button, while empty makes a button with the default caption.
    if (!shownLeft_ && !backTitle.isNull() && !item->hidesBackButton()) {
        back_ = makeBarButton(QStringLiteral("‹ ") + (backTitle.isEmpty() ? QStringLiteral("返回") : backTitle), onBack);
        back_->setTitleColor(tint_);
        addSubview(back_);
    }
    titleLabel_->setText(item->title());
    titleLabel_->setHidden(shownTitle_ != nullptr);
    layoutSubviews();
}

// Puts the side items 5 points from the edges and gives the title label what is left, keeping it
// centred on the bar and not on the gap between the items.
void NavigationBar::layoutSubviews()
{
    if (!titleLabel_)
        return;  // still being built
    const QRectF b = bounds();
    auto centreY = [&](QWidget* w) {
        AbstractView* v = viewOf(w);
        return v ? (b.height() - v->frame().height()) / 2 : 0.0;
    };
    double leftEdge = 5, rightEdge = b.width() - 5;
    QWidget* left = shownLeft_ ? shownLeft_.data() : back_;
    if (AbstractView* v = viewOf(left)) {
        v->setFrame(QRectF(5, centreY(left), v->frame().width(), v->frame().height()));
        leftEdge = v->frame().right() + 5;
    }
    if (AbstractView* v = viewOf(shownRight_)) {
        v->setFrame(QRectF(b.width() - 5 - v->frame().width(), centreY(shownRight_), v->frame().width(), v->frame().height()));
        rightEdge = v->frame().left() - 5;
    }
    if (AbstractView* v = viewOf(shownTitle_)) {
        // A title view keeps its size, centred in the bar.
        const QSizeF s = v->frame().size();
        v->setFrame(QRectF((b.width() - s.width()) / 2, (b.height() - s.height()) / 2, s.width(), s.height()));
    }
    // The narrower side sets the label's half width, so that it stays centred without running
    // under an item. In a bar 320 wide with a left item 60 wide and no right item, leftEdge is 70
    // and rightEdge 315: half is min(90, 155) = 90, and the label spans 70 to 250. Where the items
    // reach past the centre, half is negative and the label gets zero width.
    const double half = std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2);
    titleLabel_->setFrame(QRectF(b.width() / 2 - std::max(0.0, half), 0, 2 * std::max(0.0, half), b.height()));
}

// ---- NavigationController ----------------------------------------------------------------

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root)
{
    if (root) {
        stack_.append(root);
        addChildViewController(root);
    }
}

NavigationController::~NavigationController() = default;

void NavigationController::loadView()
{
    auto* v = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    v->setBackgroundColor(Qt::white);
    v->setClipsToBounds(true);
    content_ = new View(QRectF(0, NavigationBar::kHeight, style::windowWidth, style::windowHeight - NavigationBar::kHeight));
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->addSubview(content_);
    // Added after the content view, so the bar lies above it.
    bar_ = new NavigationBar;
    v->addSubview(bar_);
    setView(v);
}

// Shows a screen that was on the stack before the view was loaded, such as the constructor's root.
// No transition runs for it.
void NavigationController::viewDidLoad()
{
    if (ViewController* top = topViewController()) {
        AbstractView* tv = viewOf(top->view());
        content_->addSubview(top->view());
        tv->setFrame(content_->bounds());
        tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    }
    updateBar();
}

NavigationBar* NavigationController::navigationBar()
{
    view();
    return bar_;
}

// The area for screens: the whole view when the bar is hidden, otherwise the view less the bar's
// height at the top. Reads view_ directly, so asking does not load the view; the window's size
// stands in until there is one.
QRectF NavigationController::contentFrame() const
{
    AbstractView* v = viewOf(view_);
    const QRectF b = v ? v->bounds() : QRectF(0, 0, style::windowWidth, style::windowHeight);
    return barHidden_ ? b : b.adjusted(0, NavigationBar::kHeight, 0, 0);
}

void NavigationController::layoutContent()
{
    if (!content_)
        return;
    content_->setFrame(contentFrame());
}

// Slides the bar between y = 0 and just above the top edge, and resizes the content with it.
void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    view();
    if (barHidden_ == hidden)
        return;
    barHidden_ = hidden;
    const QRectF barFrame(0, hidden ? -NavigationBar::kHeight : 0, bar_->frame().width(), NavigationBar::kHeight);
    auto apply = [&] {
        bar_->setFrame(barFrame);
        layoutContent();
    };
    if (animated) {
        // The bar must be visible before it slides in, whereas on the way out it is hidden only
        // once the slide has ended.
        if (!hidden)
            bar_->setHidden(false);
        Animator::animate(QStringLiteral("navigationBar"), 0.2, AnimationOptions{}, apply, [this, hidden](bool) {
            // A later call may have reversed the choice while this slide ran; the check keeps this
            // completion from overriding it.
            if (barHidden_ == hidden)
                bar_->setHidden(hidden);
        });
    } else {
        apply();
        bar_->setHidden(hidden);
    }
}

void NavigationController::updateBar()
{
    if (!bar_)
        return;
    ViewController* top = topViewController();
    QString backTitle;
    // The back button is named after the screen below: its own back title if set, else its title.
    // If both are null the title becomes empty, not null, so that showItem still makes a button.
    if (stack_.size() > 1) {
        ViewController* below = stack_[stack_.size() - 2].get();
        backTitle = below->navigationItem().backButtonTitle().isNull() ? below->navigationItem().title()
                                                                        : below->navigationItem().backButtonTitle();
        if (backTitle.isNull())
            backTitle = QStringLiteral("");
    }
    // Listeners are cleared through the whole stack before the top gets one, so a title change on
    // a covered screen does not rebuild the bar.
    for (auto& vc : stack_)
        vc->navigationItem().setChangeListener({});
    if (top) {
        QPointer<NavigationController> self(this);
        top->navigationItem().setChangeListener([self] {
            if (self)
                self->updateBar();
        });
    }
    bar_->showItem(top ? &top->navigationItem() : nullptr, backTitle, [this] { popViewControllerAnimated(true); });
}

ViewController* NavigationController::visibleViewController() const
{
    if (presentedViewController())
        return presentedViewController();
    return topViewController();
}

// While a transition runs it sends the appearance calls to both screens itself, so no child is
// listed here that could get them a second time.
QList<ViewController*> NavigationController::appearanceChildren() const
{
    if (transitioning_ || stack_.isEmpty())
        return {};
    return {stack_.last().get()};
}

// Ignores a null screen and one already on the stack. On an empty stack there is no screen to
// leave, so transition shows the new one without a slide.
void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated)
{
    assertMainThread("NavigationController::pushViewController");
    if (!vc || stack_.contains(vc))
        return;
    view();
    std::shared_ptr<ViewController> from = stack_.isEmpty() ? nullptr : stack_.last();
    stack_.append(vc);
    addChildViewController(vc);
    transition(from, vc, true, animated, kSlideDuration, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    return popViewController(animated, kSlideDuration);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated, double duration)
{
    assertMainThread("NavigationController::popViewController");
    if (stack_.size() < 2)
        return nullptr;
    view();
    // The top leaves the stack before the transition starts, because updateBar and the completion
    // both take the stack's last screen as the one to show.
    std::shared_ptr<ViewController> top = stack_.takeLast();
    transition(top, stack_.last(), false, animated, duration, {top});
    return top;
}

QList<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (stack_.size() < 2)
        return {};
    return popToViewController(stack_.first().get(), animated);
}

// Pops all screens above the target in one slide, from the old top straight to the target. With A,
// B, C, D and target B, index is 1, the result is C, D and the stack keeps A, B; only D and B are
// seen moving. A target that is missing or already on top gives an empty list.
QList<std::shared_ptr<ViewController>> NavigationController::popToViewController(ViewController* target, bool animated)
{
    int index = -1;
    for (int i = 0; i < stack_.size(); ++i)
        if (stack_[i].get() == target)
            index = i;
    if (index < 0 || index == stack_.size() - 1)
        return {};
    view();
    std::shared_ptr<ViewController> top = stack_.last();
    QList<std::shared_ptr<ViewController>> popped = stack_.mid(index + 1);
    stack_ = stack_.mid(0, index + 1);
    transition(top, stack_.last(), false, animated, kSlideDuration, popped);
    return popped;
}

// Replaces the stack; an empty list is ignored. Screens absent from the new list are released, and
// a new top comes in as a push, even if it was lower in the old stack.
void NavigationController::setViewControllers(const QList<std::shared_ptr<ViewController>>& vcs, bool animated)
{
    if (vcs.isEmpty())
        return;
    view();
    std::shared_ptr<ViewController> from = stack_.isEmpty() ? nullptr : stack_.last();
    QList<std::shared_ptr<ViewController>> released;
    for (auto& old : stack_)
        if (!vcs.contains(old))
            released.append(old);
    stack_ = vcs;
    for (auto& vc : stack_)
        addChildViewController(vc);
    // With the same screen on top nothing slides, but the screen below may differ, and with it the
    // back title.
    if (from == stack_.last()) {
        updateBar();
        for (auto& r : released)
            r->removeFromParentViewController();
        return;
    }
    transition(from, stack_.last(), true, animated, kSlideDuration, released);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                      bool push, bool animated, double duration,
                                      QList<std::shared_ptr<ViewController>> released)
{
    // Appearance calls are sent only if the stack itself is showing or about to. The value is
    // captured for the completion, so each begin call is matched by an end call.
    const bool onScreen = isVisible() || appearance_ == Appearance::Appearing;
    if (delegate_)
        delegate_->willShowViewController(this, to.get(), animated);
    AbstractView* tv = viewOf(to->view());
    AbstractView* fv = from ? viewOf(from->view()) : nullptr;
    tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // A pushed view goes above the old one and covers it; on a pop the coming view goes
    // underneath, to be uncovered.
    if (push || !fv)
        content_->addSubview(to->view());
    else
        content_->insertSubviewBelow(to->view(), from->view());
    Animator::performWithoutAnimation([&] { tv->setFrame(content_->bounds()); });

    // Set before the appearance calls, so that appearanceChildren is already empty while they run.
    transitioning_ = true;
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    updateBar();
    // The new screen may show or hide the bar as it appears: the slide is measured in the
    // content as that leaves it, so that the screen slides in at the size it rests at.
    const QRectF b = content_->bounds();
    Animator::performWithoutAnimation([&] { tv->setFrame(b); });

    // The completion can outlive the controller, so it checks this pointer before touching any
    // member. The controller must be owned by a shared_ptr: otherwise the pointer is expired from
    // the start and the completion does nothing. Capturing from, to and released keeps those
    // screens alive until the slide ends.
    std::weak_ptr<ViewController> self = weak_from_this();
    auto finish = [this, self, from, to, onScreen, animated, released](bool) {
        if (self.expired())
            return;
        // Only the top screen's view stays in the stack's view.
        if (from && from.get() != topViewController()) {
            // Uses view_, not view(), so that a view is not loaded just to be removed. Its frame
            // is reset because the slide left it shifted.
            if (AbstractView* v = viewOf(from->view_)) {
                v->removeFromSuperview();
                Animator::performWithoutAnimation([&] { v->setFrame(content_->bounds()); });
            }
        }
        // The bar may have come or gone while the screens slid (the new screen shows or
        // hides it as it appears): the top screen fills the content as it is now.
        if (to.get() == topViewController()) {
            if (AbstractView* v = viewOf(to->view_))
                Animator::performWithoutAnimation([&] { v->setFrame(content_->bounds()); });
        }
        // Cleared before the calls below, so that a did-appear or delegate handler finds the stack
        // at rest and may start another transition.
        transitioning_ = false;
        AbstractView* nav = viewOf(view_);
        if (nav)
            nav->setUserInteractionEnabled(true);
        if (onScreen) {
            if (from)
                from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        for (auto& r : released)
            r->removeFromParentViewController();
        if (delegate_)
            delegate_->didShowViewController(this, to.get(), animated);
    };

    // Without a slide everything is finished before the caller gets control back.
    if (!animated || !fv) {
        finish(true);
        return;
    }
    AbstractView* nav = viewOf(view_);
    nav->setUserInteractionEnabled(false);
    const double w = b.width();
    Animator::performWithoutAnimation([&] {
        // The upper screen travels the full width and the lower one 30% of it. At width 320, a
        // push brings the new view from x = 320 to 0 while the old one moves from 0 to -96; a pop
        // runs the same paths backwards.
        tv->setFrame(b.translated(push ? w : -w * 0.3, 0));
        fv->setFrame(b);
    });
    AnimationOptions opts;
    opts.curve = Curve::EaseInOut;
    Animator::animate(push ? QStringLiteral("pushViewController") : QStringLiteral("popViewController"), duration, opts,
                      [&] {
                          tv->setFrame(b);
                          fv->setFrame(b.translated(push ? -w * 0.3 : w, 0));
                      },
                      finish);
}

QImage NavigationController::capture() { return snapshotImage(view()); }

// Offers the back step to the base class, then to the top screen, and only then acts on the stack.
// During a slide it is swallowed, so that a second press cannot pop another screen.
bool NavigationController::handleBack()
{
    if (ViewController::handleBack())
        return true;
    if (transitioning_)
        return true;
    ViewController* top = topViewController();
    if (top && top->handleBack())
        return true;
    // A stack's root has nowhere to go back to, unless the stack is presented: then its own
    // left item (a close or cancel button) is the way back.
    if (!top || (stack_.size() < 2 && !presentingViewController()))
        return false;
    // The left item stands in for the back button, so it is triggered as if tapped and its own
    // action decides what happens. A left item that is not a button falls through to the pop.
    if (auto* left = qobject_cast<QAbstractButton*>(top->navigationItem().leftBarButtonItem())) {
        if (auto* b = dynamic_cast<Button*>(left)) {
            b->sendActions(ControlEvent::TouchUpInside);
            return true;
        }
        left->click();
        return true;
    }
    // Reached by a presented root without a left button: there is nothing to pop, so the caller is
    // told the step was not handled.
    if (stack_.size() < 2)
        return false;
    popViewControllerAnimated(true);
    return true;
}

} // namespace ui
