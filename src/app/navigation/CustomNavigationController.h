#pragma once

#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/Weak.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>

namespace ui {
class Button;
class Label;
} // namespace ui

// Takes over the back button of a CustomNavigationController: being set as its
// customDelegate means answering backButtonAction.
class CustomNavigaionBarDelegate : public ui::Referent {
public:
    virtual ~CustomNavigaionBarDelegate() = default;
    virtual void backButtonAction() = 0;
};

// The client's navigation stack: its title label and back button on every pushed screen,
// the theme colours, and going back by dragging the top screen to the right over a
// screenshot of the screen below (taken at each push).
class CustomNavigationController : public ui::NavigationController {
public:
    // Posted instead of a pop when a completed drag-back meets isNotBack.
    static constexpr const char* kNavigationControllerBack = "NavigationControllerBack";
    static constexpr double kDragThreshold = 160;   // a longer drag pops
    static constexpr double kDragAnimation = 0.3;   // seconds, the drag's spring
    static constexpr double kPopActiveDuration = 0.4;

    explicit CustomNavigationController(const std::shared_ptr<ui::ViewController>& root = nullptr);
    ~CustomNavigationController() override;

    // ---- properties ----
    bool isNeedPopActive() const { return isNeedPopActive_; }
    void setIsNeedPopActive(bool on) { isNeedPopActive_ = on; }
    bool isNeedBackButton() const { return isNeedBackButton_; }
    void setIsNeedBackButton(bool on) { isNeedBackButton_ = on; }
    bool canDragBack() const { return canDragBack_; }
    void setCanDragBack(bool on) { canDragBack_ = on; }
    // One-shot: the next completed drag-back posts kNavigationControllerBack instead of
    // popping. Any pop clears it.
    bool isNotBack() const { return isNotBack_; }
    void setIsNotBack(bool on) { isNotBack_ = on; }
    // Area of the controller's view where a drag does not start going back; empty: none.
    QRectF ingroRect() const { return ingroRect_; }
    void setIngroRect(const QRectF& r) { ingroRect_ = r; }
    bool isMoving() const { return isMoving_; }
    CustomNavigaionBarDelegate* customDelegate() const { return customDelegate_; }
    void setCustomDelegate(CustomNavigaionBarDelegate* d) { customDelegate_ = d; }
    // One picture per screen below the top one (the last is the screen under the top).
    QList<QImage> screenShotsList() const { return screenShotsList_; }
    // A screen that turns to a second face of its own (a contact's call history) adds a
    // picture of its first face, so that a drag-back shows it, and drops it on turning back.
    void addScreenShot(const QImage& shot)
    {
        if (!shot.isNull())
            screenShotsList_.append(shot);
    }
    void removeLastScreenShot()
    {
        if (!screenShotsList_.isEmpty())
            screenShotsList_.removeLast();
    }

    // ---- stack ----
    void pushViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated) override;
    std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override;

    // A centred white title label (60, 0, 200, 44), "STHeitiSC-Medium" 20 pt.
    static ui::Label* createTitleView(const QString& text);
    // The back button, half the size of "backNormal.png" (the text is not shown); it calls
    // popself on this controller.
    ui::Button* createBackButton(const QString& text);
    // The same button (the picture says "‹ 返回") for a screen that goes back its own way.
    static ui::Button* makeBackButton(std::function<void()> action);
    // The back button's action: the custom delegate when there is one; else a pop, with
    // the push-from-left slide when isNeedPopActive.
    void popself();

    // ---- drag-back ----
    // The drag step: the view at x (clamped to 0..320), the screenshot below scaled by
    // x / 6400 + 0.95, the black mask at alpha 0.4 - x / 800.
    void moveViewWithX(double x);
    // The pan gesture's action.
    void paningGestureReceive(ui::GestureRecognizer& gesture);
    // The same with the state and the touch: in the window and in the controller's view.
    void panGesture(ui::GestureRecognizer::State state, const QPointF& inWindow, const QPointF& inView);

    // Created at the first drag; below the controller's view, hidden outside drags.
    ui::View* backgroundView() const { return backgroundView_; }
    ui::ImageView* lastScreenShotView() const { return lastScreenShotView_; }
    ui::View* blackMask() const { return blackMask_; }

    void viewDidLoad() override;

    // Theme colours of every navigation bar of the client.
    static QColor barColor();   // the brand blue
    static QColor tintColor();  // RGB (245, 245, 245)
    static void applyTheme(ui::NavigationBar* bar);

private:
    void trimScreenShots();
    void slideFromLeft();
    bool isNeedPopActive_ = false;
    bool isNeedBackButton_ = true;
    bool canDragBack_ = true;
    bool isNotBack_ = false;
    bool isMoving_ = false;
    QRectF ingroRect_;
    QList<QImage> screenShotsList_;
    QPointF startTouch_;
    QPointer<ui::View> backgroundView_;
    QPointer<ui::ImageView> lastScreenShotView_;
    QPointer<ui::View> blackMask_;
    ui::Weak<CustomNavigaionBarDelegate> customDelegate_;
};
