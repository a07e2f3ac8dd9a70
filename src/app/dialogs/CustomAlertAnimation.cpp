/*
 * Scales a view in through a chain of animations, each started from the completion of the one
 * before, and fades it out in one step. Each completion of the show looks the view up again
 * through a QPointer, so the chain stops, and the delegate hears nothing, if the view has gone. A
 * shared flag tells the callbacks whether this object still exists.
 */
#include "app/dialogs/CustomAlertAnimation.h"

#include "ui/Animator.h"

using namespace ui;

CustomAlertAnimation::CustomAlertAnimation(QWidget* view) : view_(view), alive_(std::make_shared<bool>(true)) {}

CustomAlertAnimation::~CustomAlertAnimation() { *alive_ = false; }

std::unique_ptr<CustomAlertAnimation> CustomAlertAnimation::customizedAlertAnimationWithView(QWidget* view)
{
    return std::make_unique<CustomAlertAnimation>(view);
}

Transform CustomAlertAnimation::orientationTransform() { return Transform::identity(); }

void CustomAlertAnimation::showAlertAnimation()
{
    AbstractView* v = viewOf(view_);
    if (!v)
        return;
    const Transform base = orientationTransform();
    Animator::performWithoutAnimation([&] { v->setTransform(base.scaled(0.001, 0.001)); });
    std::weak_ptr<bool> alive = alive_;
    QPointer<QWidget> target = view_;
    Animator::animate(kStep, [&] { v->setTransform(base.scaled(1.1, 1.1)); }, [this, alive, target, base](bool) {
        AbstractView* v = viewOf(target);
        if (!v)
            return;
        Animator::animate(kStep, [&] { v->setTransform(base.scaled(0.9, 0.9)); }, [this, alive, target, base](bool) {
            AbstractView* v = viewOf(target);
            if (!v)
                return;
            Animator::animate(kStep, [&] { v->setTransform(base); });
            // The flag is tested before delegate_, because reading delegate_ goes through this,
            // which may be destroyed by now.
            if (!alive.expired() && *alive.lock() && delegate_)
                delegate_->showCustomizedAlertAnimationIsOverWithView(target);
        });
    });
}

void CustomAlertAnimation::dismissAlertAnimation()
{
    AbstractView* v = viewOf(view_);
    if (!v)
        return;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QWidget> target = view_;
    Animator::animate(kStep, [&] { v->setAlpha(0); }, [this, alive, target](bool) {
        // If the view was deleted during the fade, target is null here and the delegate is told
        // all the same.
        if (!alive.expired() && *alive.lock() && delegate_)
            delegate_->dismissCustonmizedAlertAnimationIsOverWithView(target);
    });
}
