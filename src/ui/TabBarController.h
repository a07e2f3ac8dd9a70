#pragma once

#include "ui/ViewController.h"
#include "ui/StyleSheet.h"
#include "ui/Weak.h"

namespace ui {

class Button;

// The row of tab buttons at the bottom of a tab bar controller.
class TabBar : public View {
public:
    static constexpr double kHeight = style::tabBarHeight;
    explicit TabBar(QWidget* parent = nullptr);

    void setItems(const QList<TabBarItem*>& items);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    Button* buttonAt(int index) const { return buttons_.value(index); }
    QColor selectedTintColor() const { return tint_; }
    void setSelectedTintColor(const QColor& c);
    // Called with the tapped index.
    void setOnTap(std::function<void(int)> fn) { onTap_ = std::move(fn); }
    void layoutSubviews() override;

private:
    void refresh();
    QList<TabBarItem*> items_;
    QList<Button*> buttons_;
    int selected_ = -1;
    QColor tint_ = style::accent.color();
    std::function<void(int)> onTap_;
};

class TabBarController;

class TabBarControllerDelegate : public Referent {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController* tabs, ViewController* vc)
    {
        (void)tabs, (void)vc;
        return true;
    }
    virtual void didSelectViewController(TabBarController* tabs, ViewController* vc) { (void)tabs, (void)vc; }
};

// Screens side by side behind a tab bar; one is shown at a time.
class TabBarController : public ViewController {
public:
    TabBarController();

    void setViewControllers(const QList<std::shared_ptr<ViewController>>& vcs);
    QList<std::shared_ptr<ViewController>> viewControllers() const { return tabs_; }
    int selectedIndex() const { return selected_; }
    // Shows tab `index` (another index is ignored); the leaving and coming screens get
    // their appearance calls when the tabs are on screen.
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const { return tabs_.value(selected_).get(); }
    TabBar* tabBar();
    bool isTabBarHidden() const { return barHidden_; }
    void setTabBarHidden(bool hidden);
    void setDelegate(TabBarControllerDelegate* d) { delegate_ = d; }

    void loadView() override;
    bool handleBack() override;

protected:
    QList<ViewController*> appearanceChildren() const override;

private:
    void layoutTabs();
    QList<std::shared_ptr<ViewController>> tabs_;
    int selected_ = -1;
    TabBar* bar_ = nullptr;
    View* content_ = nullptr;
    bool barHidden_ = false;
    Weak<TabBarControllerDelegate> delegate_;
};

} // namespace ui
