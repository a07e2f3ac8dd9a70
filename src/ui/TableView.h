#pragma once

#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"
#include "ui/Weak.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace ui {

class TableView;

// Where the rows come from. Section and row numbers start at 0.
class TableViewDataSource : public Referent {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* table) { (void)table; return 1; }
    virtual int numberOfRowsInSection(TableView* table, int section) = 0;
    // A cell for the row: take one from dequeueReusableCellWithIdentifier or make a new one.
    virtual TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView* table, int section) { (void)table, (void)section; return {}; }
    virtual QString titleForFooterInSection(TableView* table, int section) { (void)table, (void)section; return {}; }
    // The section index along the right edge; TableView::kIndexSearch draws the search symbol.
    virtual QStringList sectionIndexTitlesForTableView(TableView* table) { (void)table; return {}; }
    // The section an index title jumps to; -1 jumps nowhere (the screen scrolls itself).
    virtual int sectionForSectionIndexTitle(TableView* table, const QString& title, int index)
    {
        (void)table, (void)title;
        return index;
    }
    virtual bool canEditRowAtIndexPath(TableView* table, const IndexPath& indexPath) { (void)table, (void)indexPath; return true; }
    // The delete button of a row was pressed: change the model, then deleteRowsAtIndexPaths.
    virtual void commitEditingStyle(TableView* table, CellEditingStyle style, const IndexPath& indexPath)
    {
        (void)table, (void)style, (void)indexPath;
    }
};

// How rows look and what taps do. Heights of -1 mean the table's own.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView* table, const IndexPath& indexPath) { (void)table, (void)indexPath; return -1; }
    virtual double heightForHeaderInSection(TableView* table, int section) { (void)table, (void)section; return -1; }
    virtual double heightForFooterInSection(TableView* table, int section) { (void)table, (void)section; return -1; }
    // A header or footer view; the table owns what it gets and deletes it on reload.
    virtual QWidget* viewForHeaderInSection(TableView* table, int section) { (void)table, (void)section; return nullptr; }
    virtual QWidget* viewForFooterInSection(TableView* table, int section) { (void)table, (void)section; return nullptr; }
    // The row to select instead (an invalid path selects nothing).
    virtual IndexPath willSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) { (void)table; return indexPath; }
    virtual void didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) { (void)table, (void)indexPath; }
    virtual void didDeselectRowAtIndexPath(TableView* table, const IndexPath& indexPath) { (void)table, (void)indexPath; }
    virtual CellEditingStyle editingStyleForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
    {
        (void)table, (void)indexPath;
        return CellEditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButton(TableView* table, const IndexPath& indexPath)
    {
        (void)table, (void)indexPath;
        return QStringLiteral("删除");
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView* table, const IndexPath& indexPath)
    {
        (void)table, (void)indexPath;
    }
    virtual void willDisplayCell(TableView* table, TableViewCell* cell, const IndexPath& indexPath)
    {
        (void)table, (void)cell, (void)indexPath;
    }
};

enum class TableStyle { Plain, Grouped };
enum class RowAnimation { None, Fade, Automatic };
enum class ScrollPosition { None, Top, Middle, Bottom };
enum class SeparatorStyle { None, SingleLine };

// Rows in sections on a scroll view. Only the rows on screen have cells: a cell that
// scrolls out goes to the reuse queue of its identifier, so a table of 50,000 rows costs
// what one of 50 does. Plain tables keep the current section's header at the top.
class TableView : public ScrollView {
public:
    static const QString kIndexSearch;  // "{search}"
    static constexpr double kIndexWidth = 24;

    explicit TableView(TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);
    TableView(const QRectF& frame, TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    TableStyle style() const { return style_; }
    void setDataSource(TableViewDataSource* ds);
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* d);
    TableViewDelegate* tableDelegate() const { return delegate_; }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h);
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle s);
    QColor separatorColor() const { return separatorColour_; }
    void setSeparatorColor(const QColor& c);
    QWidget* tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(QWidget* view);  // the table owns it
    QWidget* tableFooterView() const { return tableFooter_; }
    void setTableFooterView(QWidget* view);
    void setSectionIndexColor(const QColor& c);
    void setSectionIndexBackgroundColor(const QColor& c);
    void setSectionIndexTrackingBackgroundColor(const QColor& c);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }

    void reloadData();
    void reloadSections(const QList<int>& sections, RowAnimation animation = RowAnimation::None);
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation = RowAnimation::None);
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation = RowAnimation::None);
    // The data source has already dropped the rows. Fade: the rows fade out (0.3 s) while
    // the rows below move up.
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation = RowAnimation::Automatic);

    TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    IndexPath indexPathForRowAtPoint(const QPointF& contentPoint) const;
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    QRectF rectForSection(int section) const;
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    QWidget* headerViewForSection(int section) const;

    IndexPath indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    // Cells the table holds (on screen and waiting for reuse): stays small however long the table.
    int cellCount() const;
    // The index titles shown now, and a touch on the index at `y` (in the table's points).
    QStringList sectionIndexTitles() const { return indexTitles_; }
    void touchSectionIndex(double y);

    // For the cells.
    void cellPressed(TableViewCell* cell);
    void cellReleased(TableViewCell* cell, bool inside);
    void accessoryTapped(TableViewCell* cell);
    void deleteControlTapped(TableViewCell* cell);
    void deleteConfirmed(TableViewCell* cell);

    void layoutSubviews() override;

protected:
    void contentOffsetChanged() override;
    void touchTakenByDrag() override;

private:
    struct Section {
        double top = 0;             // header top
        double headerHeight = 0;
        std::vector<double> rowTop; // row tops; one more entry for the end of the last row
        double footerHeight = 0;
        double bottom() const { return rowTop.back() + footerHeight; }
    };
    void computeLayout();
    void placeVisibleCells();
    void updateVisible();
    TableViewCell* makeCell(const IndexPath& ip);
    void recycle(TableViewCell* cell);
    void dropHeaders();
    QWidget* makeHeader(int section, bool footer);
    double rowHeightAt(const IndexPath& ip) const;
    void layoutIndex();
    void hideDeleteConfirmation();

    TableStyle style_;
    Weak<TableViewDataSource> dataSource_;
    Weak<TableViewDelegate> delegate_;
    double rowHeight_ = style::rowHeight, headerHeight_ = 22, footerHeight_ = 0;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    QColor separatorColour_ = QColor(224, 224, 224);
    QPointer<QWidget> tableHeader_, tableFooter_;
    std::vector<Section> sections_;
    QMap<IndexPath, TableViewCell*> visible_;
    QHash<QString, QList<TableViewCell*>> reuse_;
    QList<QPointer<TableViewCell>> leaving_;  // fading out after a delete
    QHash<int, QPointer<QWidget>> headers_, footers_;
    IndexPath selected_ = IndexPath::invalid();
    IndexPath pressed_ = IndexPath::invalid();
    IndexPath confirming_ = IndexPath::invalid();
    bool editing_ = false;
    bool allowsSelection_ = true, allowsSelectionDuringEditing_ = false;
    QStringList indexTitles_;
    View* index_ = nullptr;
    QColor indexColour_ = QColor(90, 90, 90), indexBackground_ = clearColor(), indexTracking_ = QColor(0, 0, 0, 40);
    bool inUpdate_ = false;
    friend class SectionIndexView;
};

} // namespace ui
