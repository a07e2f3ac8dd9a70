/*
 * Serves a table view from a list of section nodes and passes row taps on to the screen.
 * setSections() replaces the list and reloads, after which the table's questions about counts,
 * headers and cells are answered from sections_. Rows carry integer tags, so a screen can look up
 * a row or its cell without knowing its position. A null section counts as one without rows or
 * title.
 */
#include "app/kit/MenuTable.h"

#include "app/views/MoreCellView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {
const QString kCellId = QStringLiteral("MenuTableCell");
}

MenuTable::MenuTable(ui::TableView* table) : table_(table)
{
    if (table_) {
        table_->setDataSource(this);
        table_->setDelegate(this);
    }
}

MenuTable::~MenuTable() = default;

void MenuTable::setSections(QList<Section> sections)
{
    sections_ = std::move(sections);
    reload();
}

void MenuTable::reload()
{
    if (table_)
        table_->reloadData();
}

void MenuTable::setRowHeight(double height)
{
    if (table_)
        table_->setRowHeight(height);
}

// Returns null for a negative or too large index and for a null section, so callers test the
// result instead of checking ranges themselves.
MenuTable::Row MenuTable::rowAt(const ui::IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= sections_.size() || !sections_[indexPath.section])
        return nullptr;
    const auto& rows = sections_[indexPath.section]->child();
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return nullptr;
    return rows[indexPath.row];
}

// Searches in display order and returns the first match: if tag 7 is at section 0, row 2 and again
// at section 1, row 0, the result is {0, 2}. Null sections are skipped but keep their number, so
// the path agrees with the table's own numbering.
std::optional<ui::IndexPath> MenuTable::indexPathOfTag(int tag) const
{
    for (int s = 0; s < sections_.size(); ++s) {
        if (!sections_[s])
            continue;
        const auto& rows = sections_[s]->child();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r] && rows[r]->tag() == tag)
                return ui::IndexPath{s, r};
    }
    return std::nullopt;
}

MoreCellView* MenuTable::cellOfTag(int tag) const
{
    const auto at = indexPathOfTag(tag);
    if (!at || !table_)
        return nullptr;
    // The cast also yields null when the table has no cell to give for that path.
    return dynamic_cast<MoreCellView*>(table_->cellForRowAtIndexPath(*at));
}

MenuTable::Row MenuTable::row(int tag, const QString& title, const QString& subTitle, const QString& imageName)
{
    auto node = std::make_shared<MoreRowNode>();
    node->setTag(tag);
    node->setMainTitle(title);
    node->setSubTitle(subTitle);
    node->setImageName(imageName);
    return node;
}

MenuTable::Section MenuTable::section(const QString& title, QList<Row> rows)
{
    auto node = std::make_shared<MoreSectionNode>();
    node->setTitle(title);
    node->setChild(rows);
    return node;
}

int MenuTable::numberOfSectionsInTableView(ui::TableView*) { return int(sections_.size()); }

int MenuTable::numberOfRowsInSection(ui::TableView*, int section)
{
    if (section < 0 || section >= sections_.size() || !sections_[section])
        return 0;
    return int(sections_[section]->child().size());
}

ui::TableViewCell* MenuTable::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // A reused cell still shows its former row, so the title, subtitle, tips image, icon and
    // accessory are all set again below.
    auto* cell = dynamic_cast<MoreCellView*>(table->dequeueReusableCellWithIdentifier(kCellId));
    if (!cell)
        cell = new MoreCellView(ui::CellStyle::Default, kCellId);
    const Row node = rowAt(indexPath);
    // An unfilled cell is returned rather than null, so the table still receives one.
    if (!node)
        return cell;
    if (cell->textLable())
        cell->textLable()->setText(node->mainTitle());
    if (cell->subTextLable())
        cell->subTextLable()->setText(node->subTitle());
    if (cell->tipsImgView())
        cell->tipsImgView()->setHidden(true);
    // A row without an image name gets an empty image, which clears the icon of the row shown
    // before.
    if (cell->imageView())
        cell->imageView()->setImage(node->imageName().isEmpty() ? ui::Image() : ui::Image::named(node->imageName()));
    cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    // Runs after the defaults, so the screen can override them, for example by showing the tips
    // image again.
    if (willShowRow)
        willShowRow(cell, *node);
    return cell;
}

QString MenuTable::titleForHeaderInSection(ui::TableView*, int section)
{
    if (section < 0 || section >= sections_.size() || !sections_[section])
        return QString();
    return sections_[section]->title();
}

bool MenuTable::canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return false; }

void MenuTable::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // The selection is cleared even when there is no node or no handler for the row.
    table->deselectRowAtIndexPath(indexPath, true);
    // A copy: the screen may replace the sections while it answers.
    const Row node = rowAt(indexPath);
    if (node && didSelectRow)
        didSelectRow(*node);
}
