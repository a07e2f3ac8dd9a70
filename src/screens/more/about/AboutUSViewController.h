#pragma once

#include "app/navigation/BaseViewController.h"
#include "ui/TableView.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The client's version and copyright line, and two customer-service rows: one that offers a
// call to customer service (through the client, or the desktop's telephone program where one
// is registered), one that copies the service's QQ number.
class AboutUSViewController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 40;
    static constexpr int kServiceRow = 0;
    static constexpr int kQQRow = 1;

    AboutUSViewController();

    ui::Label* versionLbl() const { return versionLbl_; }
    ui::Label* companyName() const { return companyName_; }
    ui::Label* companyTime() const { return companyTime_; }
    ui::TableView* tableView() const { return tableView_; }

    void callCustomerService();
    void copyQQNumber();
    // The texts of the two rows.
    static QString serviceRowText();
    static QString qqRowText();

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    ui::Label* versionLbl_ = nullptr;
    ui::Label* companyName_ = nullptr;
    ui::Label* companyTime_ = nullptr;
    ui::TableView* tableView_ = nullptr;
};
