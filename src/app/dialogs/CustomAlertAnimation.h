#pragma once

#include "ui/Weak.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace ui {
struct Transform;
}

class CustomAlertAnimation;

// Told when an animation of a CustomAlertAnimation is over; both calls are optional.
class CustomAlertAnimationDelegate : public ui::Referent {
public:
    virtual ~CustomAlertAnimationDelegate() = default;
    virtual void showCustomizedAlertAnimationIsOverWithView(QWidget* view) { (void)view; }
    virtual void dismissCustonmizedAlertAnimationIsOverWithView(QWidget* view) { (void)view; }
};

// Animates a view in with a three-step bounce (0.001 -> 1.1 -> 0.9 -> 1, 0.15 s each) and
// out by fading it (0.15 s), and tells a delegate.
class CustomAlertAnimation {
public:
    static constexpr double kStep = 0.15;

    explicit CustomAlertAnimation(QWidget* view);
    ~CustomAlertAnimation();
    static std::unique_ptr<CustomAlertAnimation> customizedAlertAnimationWithView(QWidget* view);

    // The delegate hears of the show when its last step starts.
    void showAlertAnimation();
    void dismissAlertAnimation();

    QWidget* view() const { return view_; }
    void setView(QWidget* view) { view_ = view; }
    CustomAlertAnimationDelegate* delegate() const { return delegate_; }
    void setDelegate(CustomAlertAnimationDelegate* d) { delegate_ = d; }

    // The transform of the interface's orientation: the desktop window is always upright.
    static ui::Transform orientationTransform();

private:
    QPointer<QWidget> view_;
    ui::Weak<CustomAlertAnimationDelegate> delegate_;
    std::shared_ptr<bool> alive_;
};
