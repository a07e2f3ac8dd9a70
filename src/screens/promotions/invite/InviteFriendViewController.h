/*
 * Holds the friend invitation screen's state and its table callbacks in one class: the controller
 * is the data source and the delegate of its own table. The table arrives through bindLayout, the
 * model, the labels and the button through viewDidLoad, so the accessors give null or an empty
 * list before those calls. Inside, callbacks turn an index path into a node with rowAt.
 */
#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/MoreRowNode.h"
#include "ui/TableView.h"

#include <QList>

#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

// Inviting friends (page 517): the server's offer over a table of the ways to invite (SMS,
// through the share manager) and the invitation's terms, "规则" leading to the rules and
// the footer's button to the award money earned so far.
class InviteFriendViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    // Stored as the node's tag and compared when a cell, a height or a tap is handled, so that a
    // row keeps its behaviour wherever it stands in the model.
    enum RowTag { SmsRow = 1, DescriptionRow = 6 };
    static constexpr char kRuleTitle[] = "规则";
    static constexpr char kInviteNow[] = "立即邀请";
    static constexpr char kDescriptionCell[] = "desCell";

    InviteFriendViewController();

    void buildDataModel();
    void showRuleView();
    void displayQueryView();
    void showOtherInviteWay();

    ui::TableView* tableView() const { return tableView_; }
    const QList<std::shared_ptr<MoreSectionNode>>& dataModel() const { return dataModelArray_; }
    ui::Button* queryButton() const { return queryButton_; }
    ui::Label* headlineLabel() const { return headlineLabel_; }
    ui::Label* offerLabel() const { return offerLabel_; }

    // The table.
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return false; }
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    QWidget* viewForFooterInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Null for a section or row outside the model.
    std::shared_ptr<MoreRowNode> rowAt(const ui::IndexPath& indexPath) const;
    QWidget* makeTableHeader();
    QWidget* makeTableFooter();

    ui::TableView* tableView_ = nullptr;
    // The outer index is the table's section; each section's child list holds its rows.
    QList<std::shared_ptr<MoreSectionNode>> dataModelArray_;
    ui::Button* queryButton_ = nullptr;
    // Set by makeTableHeader; a second call would point both labels at the new header's.
    ui::Label* headlineLabel_ = nullptr;
    ui::Label* offerLabel_ = nullptr;
};
