#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/promotions/activities/LastedActivityFlow.h"
#include "ui/TableView.h"

class LastedActivityView;

// The latest activities: coloured tiles, two a row, for the current activities, and a list
// of further entries under them; each leads to a page through the page router. The entries
// come from the stored lists or the built-in ones, read once when the screen loads.
class LastedActivityViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr int kFirstTileTag = 101;

    LastedActivityViewController();

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void infoItemClicked(LastedActivityView* tile);

    ui::TableView* myTable() const { return myTable_; }
    const LastedActivityFlow::Items& infoList() const { return infoList_; }
    const LastedActivityFlow::Items& dataList() const { return dataList_; }
    QWidget* lastedActivityView() const { return lastedActivityView_; }
    LastedActivityView* tileAt(int index) const;

    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void buildHeader();

    ui::TableView* myTable_ = nullptr;
    LastedActivityFlow::Items infoList_, dataList_;
    QWidget* lastedActivityView_ = nullptr;
};
