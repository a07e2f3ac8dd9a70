/*
 * Runs a themed navigation stack whose top screen can be dragged right to go back. Each push first
 * stores a picture of the screen being left; a drag shows the last picture under the moving view,
 * beneath a black mask that fades. Pops and trims keep the pictures in step with the stack, so the
 * last one belongs to the screen a pop reveals. Touches pass from the recognizer through
 * paningGestureReceive to panGesture, which moves the view and pops only when its closing
 * animation ends. The back button goes through popself instead.
 */
#include "app/navigation/CustomNavigationController.h"

#include "platform/NotificationCenter.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {
// The right end of a drag: offsets are clamped to it, and a completed drag animates to it before
// the pop.
constexpr double kMaxX = style::windowWidth;

// The drag-back pan, which lets a touch go at once when it cannot go back from where it
// starts (one screen, drag-back off, the excluded area), and a drag that sets off up or down
// rather than sideways: such a touch stays with the views under it (a list scrolls, a slider
// slides, a wheel of times turns) instead of being taken by the pan.
class DragBackRecognizer : public PanGestureRecognizer {
public:
    DragBackRecognizer(QWidget* view, Action action, std::function<bool(const QPointF&)> mayBegin)
        : PanGestureRecognizer(view, std::move(action)), mayBegin_(std::move(mayBegin))
    {
    }

protected:
    // The question is asked at every press, before the base class sees the touch. A refused touch
    // is never handed to the base press, so no pan starts from it.
    void pressed(const QPointF& pos) override
    {
        if (!mayBegin_(pos)) {
            tracking_ = false;
            return;
        }
        PanGestureRecognizer::pressed(pos);
    }
    void moved(const QPointF& pos) override
    {
        const QPointF d = pos - start_;
        // Direction is judged only while the pan is still undecided and the touch has left the
        // slop radius. A move of (3, 12) past that radius is dropped as vertical; (12, 3) goes on
        // to the base class, and so does an exact diagonal, because the comparison is strict. Once
        // the pan has begun, vertical movement no longer stops it.
        if (state() == State::Possible && std::hypot(d.x(), d.y()) > kSlop && std::abs(d.y()) > std::abs(d.x())) {
            tracking_ = false;
            return;
        }
        PanGestureRecognizer::moved(pos);
    }

private:
    std::function<bool(const QPointF&)> mayBegin_;
};
} // namespace

QColor CustomNavigationController::barColor() { return style::accent.color(); }
QColor CustomNavigationController::tintColor() { return style::cellBackground.color(); }

void CustomNavigationController::applyTheme(NavigationBar* bar)
{
    if (!bar)
        return;
    bar->setTintColor(tintColor());
    bar->setBarTintColor(barColor());
    bar->setBackgroundImage(Image::filled(barColor(), QSizeF(1, 1)));
}

CustomNavigationController::CustomNavigationController(const std::shared_ptr<ViewController>& root)
    : NavigationController(root)
{
    // The root comes in through the constructor and not through pushViewController, so its title
    // label has to be made here.
    if (root && !root->title().isEmpty())
        root->navigationItem().setTitleView(createTitleView(root->title()));
}

CustomNavigationController::~CustomNavigationController()
{
    // The drag's background lives in the superview of the controller's view.
    if (backgroundView_)
        delete backgroundView_.data();
}

void CustomNavigationController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    applyTheme(navigationBar());
    // The conditions are read at each press, so a change to canDragBack_ or ingroRect_ counts from
    // the next touch. An empty ingroRect_ excludes nothing; otherwise it is compared in the
    // coordinates of this controller's view.
    new DragBackRecognizer(
        view(), [this](GestureRecognizer& g) { paningGestureReceive(g); },
        [this](const QPointF& inView) {
            return viewControllers().size() >= 2 && canDragBack_ &&
                   (ingroRect_.isEmpty() || !ingroRect_.contains(inView));
        });
}

Label* CustomNavigationController::createTitleView(const QString& text)
{
    auto* label = new Label(QRectF(60, 0, 200, 44));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(clearColor());
    label->setTextColor(Qt::white);
    label->setFont(Font::named(QStringLiteral("STHeitiSC-Medium"), 20));
    label->setText(text);
    return label;
}

Button* CustomNavigationController::createBackButton(const QString& text)
{
    Q_UNUSED(text);  // the picture says "back"; the text is not shown
    // The button's handler can outlive the controller, so it checks the guarded pointer before it
    // uses the captured this.
    QPointer<QObject> self(this);
    return makeBackButton([this, self] {
        if (self)
            popself();
    });
}

Button* CustomNavigationController::makeBackButton(std::function<void()> action)
{
    const Image normal = Image::named(QStringLiteral("backNormal.png"));
    auto* button = new Button(ButtonType::Custom);
    // The button takes half the picture's size: a picture of 100 by 60 gives a frame of 50 by 30.
    button->setFrame(QRectF(QPointF(0, 0), normal.size() / 2));
    button->setBackgroundImage(normal, StateNormal);
    button->setBackgroundImage(Image::named(QStringLiteral("backDown.png")), StateHighlighted);
    button->setTitleColor(Qt::white, StateNormal);
    button->setTitleColor(rgb(5, 55, 34), StateHighlighted);
    button->setTitleFont(Font::named(QStringLiteral("STHeitiSC-Light"), 15));
    // The action is called without a check, so callers must pass a non-empty function; calling an
    // empty std::function throws.
    button->addTarget(ControlEvent::TouchUpInside, [action = std::move(action)](QWidget*) { action(); });
    return button;
}

// Only ever shortens the list, from its end, because pictures are stored bottom screen first. With
// 3 screens and 5 pictures, keep is 2 and the last three go. The lower bound of 0 covers an empty
// stack, where the size less one would be negative.
void CustomNavigationController::trimScreenShots()
{
    // One picture per screen below the top: pops to the root and the like drop the rest.
    const qsizetype keep = std::max<qsizetype>(0, viewControllers().size() - 1);
    while (screenShotsList_.size() > keep)
        screenShotsList_.removeLast();
}

void CustomNavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated)
{
    if (!vc || viewControllers().contains(vc))
        return;
    // Leftover pictures must go before the new one is appended, or they would lie between it and
    // the pictures of the screens below. The capture in turn has to come before the base push,
    // while the screen being left is still the one showing.
    trimScreenShots();
    const QImage shot = capture();
    if (!shot.isNull())
        screenShotsList_.append(shot);
    NavigationController::pushViewController(vc, animated);
    // A screen that titled itself while it loaded (a BaseViewController's setTitle in
    // viewDidLoad) keeps that title.
    if (!vc->title().isEmpty() || !vc->navigationItem().titleView())
        vc->navigationItem().setTitleView(createTitleView(vc->title()));
    // Checked after the base push, so the new screen is already counted: the first screen of a
    // stack gets no back button. A screen that brought its own left item keeps it.
    if (!vc->navigationItem().leftBarButtonItem() && viewControllers().size() >= 2 && isNeedBackButton_)
        vc->navigationItem().setLeftBarButtonItem(createBackButton(vc->title()));
}

std::shared_ptr<ViewController> CustomNavigationController::popViewControllerAnimated(bool animated)
{
    if (!screenShotsList_.isEmpty())
        screenShotsList_.removeLast();
    // Any pop withdraws a pending isNotBack_, so the next completed drag pops instead of posting
    // the notification.
    isNotBack_ = false;
    auto popped = NavigationController::popViewControllerAnimated(animated);
    // Needs the shortened stack, so it follows the base pop. From 3 screens and 2 pictures, one
    // picture is removed above, 2 screens remain and the trim finds nothing more to drop.
    trimScreenShots();
    return popped;
}

// The first match wins: a custom delegate takes the tap over entirely and nothing is popped here,
// then the slide from the left, then the standard animated pop.
void CustomNavigationController::popself()
{
    if (customDelegate_) {
        customDelegate_->backButtonAction();
        return;
    }
    if (isNeedPopActive_) {
        slideFromLeft();
        return;
    }
    popViewControllerAnimated(true);
}

void CustomNavigationController::slideFromLeft()
{
    if (viewControllers().size() < 2)
        return;
    AbstractView* nav = viewProps();
    QWidget* parent = nav ? nav->superview() : nullptr;
    // The slide needs a toolkit view around the stack to hold the leaving picture; without one the
    // screen is popped with no animation.
    if (!parent || !viewOf(parent)) {
        popViewControllerAnimated(false);
        return;
    }
    // The leaving screen as a picture that moves out to the right while the stack, already
    // popped, comes in from the left.
    const QRectF frame = nav->frame();
    auto* leaving = new ImageView(frame);
    // Captured before the pop below, since afterwards the view shows the screen underneath.
    leaving->setImage(Image(QPixmap::fromImage(capture())));
    viewOf(parent)->insertSubviewAbove(leaving, view());
    popViewControllerAnimated(false);
    // Sets the starting position without animating it. For a frame at 0 with width 320, the stack
    // then runs from -320 to 0 while the picture runs from 0 to 320.
    Animator::performWithoutAnimation([&] { nav->setFrame(frame.translated(-frame.width(), 0)); });
    QPointer<ImageView> guard(leaving);
    AnimationOptions opts;
    opts.curve = Curve::EaseInOut;
    Animator::animate(QStringLiteral("popActive"), kPopActiveDuration, opts,
                      [&] {
                          nav->setFrame(frame);
                          leaving->setFrame(frame.translated(frame.width(), 0));
                      },
                      [guard](bool) {
                          if (guard)
                              guard->dispose();
                      });
}

// Places the whole drag scene for one offset, both for live moves and inside the closing
// animations. Clamping keeps a drag to the left at 0. The picture grows as the mask fades: x = 0
// gives scale 0.95 and alpha 0.4, x = 160 gives 0.975 and 0.2, x = 320 gives 1.0 and 0.
void CustomNavigationController::moveViewWithX(double x)
{
    x = std::clamp(x, 0.0, kMaxX);
    if (AbstractView* nav = viewProps()) {
        QRectF f = nav->frame();
        f.moveLeft(x);
        nav->setFrame(f);
    }
    const double scale = x / 6400 + 0.95;
    if (lastScreenShotView_)
        lastScreenShotView_->setTransform(Transform::scale(scale));
    if (blackMask_)
        blackMask_->setAlpha(0.4 - x / 800);
}

void CustomNavigationController::paningGestureReceive(GestureRecognizer& gesture)
{
    // Where the touch is on the window the stack lies in (the view itself moves).
    QWidget* window = Window::of(view());
    // Outside a toolkit window the top-level widget serves as the fixed frame of reference.
    if (!window)
        window = view()->window();
    panGesture(gesture.state(), gesture.locationInView(window), gesture.locationInView(view()));
}

void CustomNavigationController::panGesture(GestureRecognizer::State state, const QPointF& inWindow,
                                            const QPointF& inView)
{
    using State = GestureRecognizer::State;
    if (viewControllers().size() < 2 || !canDragBack_)
        return;
    const double x = inWindow.x();
    AbstractView* nav = viewProps();

    if (state == State::Began) {
        // The excluded area only stops a drag from starting; a drag under way is followed
        // to its end wherever the touch goes, so the screen is never left half moved.
        if (!ingroRect_.isEmpty() && ingroRect_.contains(inView))
            return;
        isMoving_ = true;
        startTouch_ = inWindow;
        QWidget* parent = nav ? nav->superview() : nullptr;
        // The background and its mask are built on the first drag and then kept, hidden between
        // drags. They go below the stack's view in its superview, so moving that view uncovers
        // them.
        if (!backgroundView_ && parent && viewOf(parent)) {
            const QSizeF size = nav->frame().size();
            backgroundView_ = new View(QRectF(QPointF(0, 0), size));
            viewOf(parent)->insertSubviewBelow(backgroundView_, view());
            blackMask_ = new View(QRectF(QPointF(0, 0), size));
            blackMask_->setBackgroundColor(Qt::black);
            backgroundView_->addSubview(blackMask_);
        }
        // With no background the drag still works, since isMoving_ is already set and
        // moveViewWithX skips the missing picture and mask.
        if (!backgroundView_)
            return;
        backgroundView_->setHidden(false);
        if (lastScreenShotView_)
            lastScreenShotView_->dispose();
        // A new picture view for each drag starts without the scale the last drag left on its
        // predecessor. It goes below the mask so that the mask darkens it.
        lastScreenShotView_ = new ImageView(backgroundView_->bounds());
        if (!screenShotsList_.isEmpty())
            lastScreenShotView_->setImage(Image(QPixmap::fromImage(screenShotsList_.last())));
        backgroundView_->insertSubviewBelow(lastScreenShotView_, blackMask_);
        return;
    }
    // A drag refused at its start does not set isMoving_, so its later events stop here.
    if (!isMoving_)
        return;

    // The distance must exceed the threshold; a release exactly at it slides back.
    if (state == State::Ended && x - startTouch_.x() > kDragThreshold) {
        QPointer<CustomNavigationController> self(this);
        Animator::animate(kDragAnimation, [this] { moveViewWithX(kMaxX); }, [self](bool) {
            if (!self)
                return;
            // isNotBack_ works once: it is cleared and the notification replaces the pop, leaving
            // the stack as it is.
            if (self->isNotBack_) {
                self->isNotBack_ = false;
                NotificationCenter::defaultCenter().post(QString::fromLatin1(kNavigationControllerBack));
            } else {
                self->popViewControllerAnimated(false);
            }
            // The view returns to 0 only after the pop, when it already holds the revealed screen,
            // and the background is hidden last; the reverse order would bring the dragged screen
            // back into sight.
            if (AbstractView* v = self->viewProps()) {
                QRectF f = v->frame();
                f.moveLeft(0);
                v->setFrame(f);
            }
            self->isMoving_ = false;
            if (self->backgroundView_)
                self->backgroundView_->setHidden(true);
        });
        return;
    }
    // A short or cancelled drag returns to 0 and leaves both the stack and the stored pictures
    // untouched.
    if (state == State::Ended || state == State::Cancelled) {
        QPointer<CustomNavigationController> self(this);
        Animator::animate(kDragAnimation, [this] { moveViewWithX(0); }, [self](bool) {
            if (!self)
                return;
            self->isMoving_ = false;
            if (self->backgroundView_)
                self->backgroundView_->setHidden(true);
        });
        return;
    }
    // The view follows the distance from the starting touch, not the touch itself: starting at 20
    // and now at 120, it stands at 100.
    moveViewWithX(x - startTouch_.x());
}
