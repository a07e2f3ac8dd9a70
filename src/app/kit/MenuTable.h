#pragma once

#include "app/views/MoreRowNode.h"
#include "ui/TableView.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class MoreCellView;

// The table of a settings-style screen over the menu nodes: its sections (MoreSectionNode)
// in order, each with its title as the header and its rows (MoreRowNode) as MoreCellView
// cells showing the row's title, its subtitle and its picture. The screen builds the nodes
// and answers by the row's tag:
//
//   menu_ = std::make_unique<MenuTable>(table);
//   menu_->willShowRow = [this](MoreCellView* cell, const MoreRowNode& row) {
//       if (row.tag() == kBalanceRow)
//           cell->subTextLable()->setText(balanceText());
//   };
//   menu_->didSelectRow = [this](const MoreRowNode& row) { open(row.tag()); };
//   menu_->setSections({MenuTable::section(localized("account"), {MenuTable::row(kBalanceRow, localized("balance"))})});
//
// The menu is the table's data source and delegate while both live; a tapped row is
// deselected before the screen hears of it.
class MenuTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using Row = std::shared_ptr<MoreRowNode>;
    using Section = std::shared_ptr<MoreSectionNode>;

    explicit MenuTable(ui::TableView* table);
    ~MenuTable() override;
    MenuTable(const MenuTable&) = delete;
    MenuTable& operator=(const MenuTable&) = delete;

    // Replaces the sections and reloads the table.
    void setSections(QList<Section> sections);
    const QList<Section>& sections() const { return sections_; }
    // Shows the rows again (after the screen changed a node or what willShowRow reads).
    void reload();
    ui::TableView* table() const { return table_; }

    Row rowAt(const ui::IndexPath& indexPath) const;
    std::optional<ui::IndexPath> indexPathOfTag(int tag) const;
    // The cell that shows the row of a tag, while it is on screen.
    MoreCellView* cellOfTag(int tag) const;

    // The screen's say: what a row's cell shows besides its node (a badge, a value, an
    // accessory), and what a tap on a row does.
    std::function<void(MoreCellView* cell, const MoreRowNode& row)> willShowRow;
    std::function<void(const MoreRowNode& row)> didSelectRow;
    // Row height (44 unless set).
    void setRowHeight(double height);

    static Row row(int tag, const QString& title, const QString& subTitle = QString(), const QString& imageName = QString());
    static Section section(const QString& title, QList<Row> rows);

    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::TableView* table, int section) override;
    bool canEditRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    QPointer<ui::TableView> table_;
    QList<Section> sections_;
};
