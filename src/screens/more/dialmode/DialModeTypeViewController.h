#pragma once

#include "app/navigation/BaseViewController.h"
#include "ui/TableView.h"

// How calls are placed (page 506): call-back, direct, by the network, or asked at each call,
// one section each, the stored mode marked. A choice is stored at once (DialModeFlow) and
// the next call uses it.
class DialModeTypeViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 60;
    static constexpr double kSectionGap = 5;
    static constexpr int kSmartLabelTag = 3001;
    // The tip's label on the note under the modes.
    static constexpr QRectF kTipsFrame{50, 4, 180, 41};

    DialModeTypeViewController();
    ~DialModeTypeViewController() override;

    ui::TableView* tableView() const { return tableView_; }
    // The mark of a mode's row: true when it shows the selected image.
    bool isMarked(int mode) const;

    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void mark(int mode, bool selected);
    ui::TableView* tableView_ = nullptr;
};
