#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/recharge/balance/MonthBagFlow.h"
#include "ui/TableView.h"

#include <QVariantList>

#include <memory>

// The packages or the coupons of the wallet reply, one entry per section (the balance
// screen gives the list and the type before the push): a package's name, period and
// minutes left; a coupon's name, period, condition and whether it was used. A tap on an
// unused coupon opens the page router's "400". The model is built once, when the view loads.
class MonthBagViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
public:
    MonthBagViewController();
    ~MonthBagViewController() override;

    const QVariantList& originalMonthBagArray() const { return originalMonthBagArray_; }
    void setOriginalMonthBagArray(const QVariantList& entries) { originalMonthBagArray_ = entries; }
    int originalMonthBagType() const { return originalMonthBagType_; }
    void setOriginalMonthBagType(int type);

    void buildQueryBalanceDataModel();
    const QList<std::shared_ptr<MonthBagSectionNode>>& model() const { return monthBagArray_; }
    ui::TableView* monthBagTableView() const { return monthBagTableView_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Table
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<MonthBagRowNode> rowAt(const ui::IndexPath& indexPath) const;

    QVariantList originalMonthBagArray_;
    int originalMonthBagType_ = MonthBagFlow::Packages;
    QList<std::shared_ptr<MonthBagSectionNode>> monthBagArray_;
    ui::TableView* monthBagTableView_ = nullptr;
};
