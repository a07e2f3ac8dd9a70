#pragma once

#include "platform/NotificationCenter.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewBase.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace ui {

class NavigationController;
class TabBarController;
class Window;

// The items a screen shows in its navigation bar. The item owns its views (a title view, the
// bar buttons); replacing one deletes the old.
class NavigationItem {
public:
    NavigationItem() = default;
    ~NavigationItem();
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    QString title() const { return title_; }
    void setTitle(const QString& t);
    QWidget* titleView() const { return titleView_; }
    void setTitleView(QWidget* view);
    QWidget* leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(QWidget* view);
    QWidget* rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(QWidget* view);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool on);
    // The title of the back button of the screen pushed over this one (null: the title).
    QString backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(const QString& t) { backTitle_ = t; }

    // Told when something changes (the bar that shows the item).
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    void replace(QPointer<QWidget>& slot, QWidget* view);
    QString title_, backTitle_;
    QPointer<QWidget> titleView_, left_, right_;
    bool hidesBack_ = false;
    std::function<void()> changed_;
};

// A bordered bar button with a title, as the navigation bar's text items.
class Button;
Button* makeBarButton(const QString& title, std::function<void()> action);

// The tab bar's entry of a screen.
struct TabBarItem {
    QString title;
    Image image, selectedImage;
    QString badgeValue;
    int tag = 0;
};

// A screen: a view (from its layout "resources/layouts/<class>.json" or built in loadView),
// the appearance calls, its navigation item, and modal presentation. Screens are shared
// through std::shared_ptr: a navigation stack or a presenter keeps the screens it shows and
// lets them go when they leave (at the next turn, so a screen can close itself safely).
class ViewController : public QObject, public LayoutOwner, public std::enable_shared_from_this<ViewController> {
public:
    // `layoutName` names the layout file; null: the class name when such a file exists.
    explicit ViewController(const QString& layoutName = QString());
    ~ViewController() override;

    // The view, loaded on first use (loadView, then viewDidLoad).
    QWidget* view();
    AbstractView* viewProps() { return viewOf(view()); }
    bool isViewLoaded() const { return !view_.isNull(); }
    // Loads the layout (see LayoutLoader); without one, a plain white 320 x 480 view. A bad
    // layout is a programming error: it is logged and an empty view is used.
    virtual void loadView();
    void setView(QWidget* view);
    QString layoutName() const { return layoutName_; }
    // The error of the last layout load, if any.
    QString layoutError() const { return layoutError_; }
    // Whether the base loadView made the plain page: the screen names no layout, none stands
    // under its class's name, and it builds no view of its own (a screen that forgot its
    // layout file shows an empty page).
    bool plainForWantOfLayout() const { return plainPage_; }

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

    QString title() const { return title_; }
    virtual void setTitle(const QString& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }

    // Containers.
    ViewController* parentViewController() const { return parent_; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    QList<std::shared_ptr<ViewController>> childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // Modal presentation over the whole window: slides up from the bottom (0.35 s) when
    // animated; the completion runs once it has appeared.
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or this screen when it is presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }

    // The desktop's back (Esc, Alt+Left, the mouse's back button): true when handled. The
    // default passes it to the presented screen.
    virtual bool handleBack();

    // Appearance plumbing: containers bracket their children's appearance with these.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // LayoutOwner
    QString layoutClassName() const override;

    // Observes the notification `name` (from `object`; any poster when null) for as long as
    // this screen lives. The handler runs on the main thread: at once when the notification
    // is posted there, at the next turn of the main loop when it comes from another thread
    // (and then only if the screen still lives). The base class removes the observer; a
    // screen may stop earlier with stopObserving.
    void observe(const QString& name, NotificationCenter::Handler handler, const void* object = nullptr);
    void stopObserving(const QString& name);
    // Runs `fn` on the main thread after `ms` milliseconds of the scheduler, unless the screen
    // is gone by then: a delayed step (a pop 2 s after a success notice, say) bound to the
    // screen's life.
    void after(qint64 ms, std::function<void()> fn);

    static constexpr double kModalDuration = 0.35;

protected:
    // The children that share this screen's appearance (the top of a stack, the selected tab).
    virtual QList<ViewController*> appearanceChildren() const { return {}; }

private:
    friend class NavigationController;
    friend class TabBarController;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    QString layoutName_, layoutError_;
    bool plainPage_ = false;
    QPointer<QWidget> view_;
    bool loading_ = false;
    QString title_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    bool hidesBottomBar_ = false;
    ViewController* parent_ = nullptr;
    QList<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    // False from the moment the screen is being destroyed (read on the main thread by the
    // notifications observe() posted there).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps `vc` alive until the next turn of the main loop: the one place where a screen that
// leaves is let go.
void releaseLater(std::shared_ptr<ViewController> vc);

// A picture of a view at its bounds' size (its subviews included), for drag-back and
// transformViewToImage.
QImage snapshotImage(QWidget* view);

} // namespace ui
