#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/more/dialset/DialSetFlow.h"
#include "ui/Switch.h"
#include "ui/TableView.h"

class AssistantCell;

// The settings that affect dialling, opened by the dial plate's assistant key: the
// caller-number display (its switch opens the switch page), the dial mode, the default area
// code and the key sound, the only setting changed here. The rows are fixed when the page
// loads; their values are drawn again at every appearance.
class DialSetViewController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    DialSetViewController();
    ~DialSetViewController() override;

    // Every row's switch.
    void aSwitchValueChangedInCell(ui::Switch* sender);

    QList<DialSetFlow::Row> rows() const { return rows_; }
    ui::TableView* assistantTable() const { return assistantTable_; }
    AssistantCell* cellOf(DialSetFlow::Row row) const;

    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void push(const std::shared_ptr<ui::ViewController>& screen);
    void showCallTypeView();
    void showDefaultZoneView();
    QList<DialSetFlow::Row> rows_;
    ui::TableView* assistantTable_ = nullptr;
};
