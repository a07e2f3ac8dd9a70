#pragma once

#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

namespace ui {

class Button;

// The bar on top of a navigation stack: the top screen's title (or title view), its left
// and right bar items, and a back button when the screen has no left item.
class NavigationBar : public View {
public:
    static constexpr double kHeight = style::navigationBarHeight;
    explicit NavigationBar(QWidget* parent = nullptr);

    QColor barTintColor() const { return backgroundColor(); }
    void setBarTintColor(const QColor& c) { setBackgroundColor(c); }
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& c);
    void setBackgroundImage(const Image& image);
    Image backgroundImage() const { return image_; }

    // Shows `item`; `backTitle` non-null adds a back button (when the item has no left item
    // and does not hide it) that calls `onBack`.
    void showItem(NavigationItem* item, const QString& backTitle, std::function<void()> onBack);
    Label* titleLabel() const { return titleLabel_; }
    Button* backButton() const { return back_; }
    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    NavigationItem* item_ = nullptr;
    QPointer<QWidget> shownTitle_, shownLeft_, shownRight_;
    Label* titleLabel_ = nullptr;
    Button* back_ = nullptr;
    QColor tint_ = Qt::white;
    Image image_;
};

class NavigationController;

class NavigationControllerDelegate : public Referent {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController* nav, ViewController* vc, bool animated)
    {
        (void)nav, (void)vc, (void)animated;
    }
    virtual void didShowViewController(NavigationController* nav, ViewController* vc, bool animated)
    {
        (void)nav, (void)vc, (void)animated;
    }
};

// A stack of screens under a navigation bar. Push slides the new screen in from the right,
// pop slides the top one out to the right (0.35 s, or the duration given); the appearance
// calls come in the handset's order (the leaving screen's will-disappear, the coming
// screen's will-appear, then both did- calls when the slide ends). Taps wait while a slide
// runs. Screens leaving the stack are released at the next turn.
class NavigationController : public ViewController {
public:
    static constexpr double kSlideDuration = 0.35;

    explicit NavigationController(const std::shared_ptr<ViewController>& root = nullptr);
    ~NavigationController() override;

    virtual void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // A pop whose slide lasts `duration` seconds (ease in and out).
    std::shared_ptr<ViewController> popViewController(bool animated, double duration);
    QList<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    QList<std::shared_ptr<ViewController>> popToViewController(ViewController* vc, bool animated);
    void setViewControllers(const QList<std::shared_ptr<ViewController>>& vcs, bool animated);
    QList<std::shared_ptr<ViewController>> viewControllers() const { return stack_; }
    ViewController* topViewController() const { return stack_.isEmpty() ? nullptr : stack_.last().get(); }
    // The presented screen when there is one, else the top one.
    ViewController* visibleViewController() const;
    bool isTransitioning() const { return transitioning_; }

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    void setDelegate(NavigationControllerDelegate* d) { delegate_ = d; }

    // A picture of the stack's view (what drag-back shows of the screen below).
    QImage capture();

    void loadView() override;
    void viewDidLoad() override;
    // Back: the top screen's left bar item (its own back button) when it has one and the
    // stack is deeper than its root, else a pop; at the root, nothing (false).
    bool handleBack() override;

protected:
    QList<ViewController*> appearanceChildren() const override;
    void layoutContent();
    QRectF contentFrame() const;
    void updateBar();

private:
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to, bool push,
                    bool animated, double duration, QList<std::shared_ptr<ViewController>> released);
    QList<std::shared_ptr<ViewController>> stack_;
    NavigationBar* bar_ = nullptr;
    View* content_ = nullptr;
    bool barHidden_ = false;
    bool transitioning_ = false;
    Weak<NavigationControllerDelegate> delegate_;
};

} // namespace ui
