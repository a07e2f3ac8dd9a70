#pragma once

#include "app/navigation/BaseViewController.h"

#include <memory>

class MenuTable;
namespace ui {
class TableView;
}

// The account menu of a signed-in subscriber: the account section (its id in the title; the
// bound phone, or "unbound") for an account of China, and the security section (change the
// password, recover it). Each row pushes the screen it names; the menu is rebuilt every time
// the screen comes into view, so a number bound meanwhile shows at once.
class PersonalCenterViewController : public BaseViewController {
public:
    PersonalCenterViewController();
    ~PersonalCenterViewController() override;

    ui::TableView* personalCenterTableView() const { return personalCenterTableView_; }
    MenuTable* menu() const;

    void buildPersonalCenterDataModel();
    void showBindPhoneView();
    void showModifyPwdView();
    void showFindPwdView();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    class Menu;

    ui::TableView* personalCenterTableView_ = nullptr;
    std::unique_ptr<Menu> menu_;
};
