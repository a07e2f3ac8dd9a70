/*
 * Shows each dial mode as a section holding a single row, so the section index of a tapped row is
 * the mode handed to DialModeFlow. The table is filled once in viewDidLoad; after a choice only
 * the accessory images of the old and the new row are swapped, with no reload. The stored setting
 * decides which mark is drawn first, and the accessory's object name then carries the mark's state
 * for isMarked().
 */
#include "screens/more/dialmode/DialModeTypeViewController.h"

#include "platform/Resources.h"
#include "screens/more/dialmode/DialModeFlow.h"
#include "ui/ImageView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"

using Resources::localized;

namespace {

const QString kSelected = QStringLiteral("more_dialmode_select_cell.png");
const QString kNotSelected = QStringLiteral("more_dialmode_noselect_cell.png");

} // namespace

DialModeTypeViewController::DialModeTypeViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("setup_call_type"));
}

DialModeTypeViewController::~DialModeTypeViewController() = default;

void DialModeTypeViewController::bindLayout(ui::LayoutBindings& b) { b.outlet("tableView", tableView_); }

void DialModeTypeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    tableView_->setScrollEnabled(false);
    tableView_->setRowHeight(kRowHeight);
    // The table asks this object for its sections and cells, so both links are set before
    // reloadData() below.
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);

    auto* footer = new ui::ImageView(QRectF(0, 0, style::windowWidth, 48));
    footer->setImage(ui::Image::named(QStringLiteral("contact_detail_tips_bg.png")));
    // The label is created inside the footer image, so its frame counts from the footer's corner:
    // top 4 plus height 41 ends at 45, within the footer's 48.
    auto* tips = new ui::Label(kTipsFrame, footer);
    tips->setFont(ui::Font::system(style::typeSmall));
    tips->setTextColor(Qt::black);
    tips->setNumberOfLines(0);
    tips->setBackgroundColor(ui::clearColor());
    tips->setText(DialModeFlow::footerText());
    tableView_->setTableFooterView(footer);
    tableView_->reloadData();
}

void DialModeTypeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

int DialModeTypeViewController::numberOfSectionsInTableView(ui::TableView*) { return DialModeFlow::kModeCount; }

int DialModeTypeViewController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

double DialModeTypeViewController::heightForHeaderInSection(ui::TableView*, int) { return kSectionGap; }

double DialModeTypeViewController::heightForFooterInSection(ui::TableView*, int) { return kSectionGap; }

ui::TableViewCell* DialModeTypeViewController::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    const int mode = indexPath.section;
    // value() yields an empty row for a section outside the list, where at() would need a valid
    // index.
    const DialModeFlow::Row row = DialModeFlow::rows().value(mode);
    // A new cell is built on every call instead of reusing one, so the extra label added below for
    // Smart can't turn up in another mode's row.
    auto* cell = new ui::TableViewCell(ui::CellStyle::Subtitle);
    cell->setBackgroundColor(Qt::white);
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->textLabel()->setFont(ui::Font::system(style::typeBody));
    cell->textLabel()->setTextColor(Qt::black);
    cell->textLabel()->setText(row.title);
    cell->detailTextLabel()->setFont(ui::Font::system(style::typeCaption));
    cell->detailTextLabel()->setTextColor(Qt::black);
    cell->detailTextLabel()->setNumberOfLines(0);
    cell->detailTextLabel()->setText(row.subtitle);
    if (mode == DialModeFlow::Smart) {
        // Placed by fixed coordinates beside the title, not measured from it: a longer title in
        // the same font could run under this label, which starts at x 75.
        auto* sub = new ui::Label(QRectF(75, 10, 100, 20));
        sub->setTag(kSmartLabelTag);
        sub->setFont(ui::Font::system(style::typeBody));
        sub->setTextColor(ui::rgb(255, 106, 47));
        sub->setBackgroundColor(ui::clearColor());
        sub->setText(localized("auto_dial_sub"));
        cell->contentView()->addSubview(sub);
    }
    auto* accessory = new ui::ImageView(QRectF(0, 0, 30, 30));
    accessory->setImage(ui::Image::named(mode == DialModeFlow::storedMode() ? kSelected : kNotSelected));
    // The object name mirrors the image because isMarked() compares the name, not the picture.
    // mark() has to change both in the same way.
    accessory->setObjectName(mode == DialModeFlow::storedMode() ? QStringLiteral("selected") : QStringLiteral("notSelected"));
    cell->setAccessoryView(accessory);
    return cell;
}

void DialModeTypeViewController::mark(int mode, bool selected)
{
    // The row is always 0 because each mode has its own section. When the table gives no cell, or
    // the accessory is no image view, nothing is changed; a cell built later takes its mark from
    // the stored mode.
    ui::TableViewCell* cell = tableView_->cellForRowAtIndexPath({mode, 0});
    if (auto* image = cell ? dynamic_cast<ui::ImageView*>(cell->accessoryView()) : nullptr) {
        image->setImage(ui::Image::named(selected ? kSelected : kNotSelected));
        image->setObjectName(selected ? QStringLiteral("selected") : QStringLiteral("notSelected"));
    }
}

bool DialModeTypeViewController::isMarked(int mode) const
{
    ui::TableViewCell* cell = tableView_ ? tableView_->cellForRowAtIndexPath({mode, 0}) : nullptr;
    return cell && cell->accessoryView() && cell->accessoryView()->objectName() == QLatin1String("selected");
}

void DialModeTypeViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // Read before choose(), which overwrites the stored mode. With 0 stored and section 2 tapped,
    // choose() stores 2, then row 2 gets the mark and row 0 loses it. Read afterwards, this would
    // be 2 as well and the new mark would be cleared again.
    const int before = DialModeFlow::storedMode();
    // Tapping the mode already stored ends here, so its mark stays and no event is logged.
    if (!DialModeFlow::choose(indexPath.section))
        return;
    mark(indexPath.section, true);
    mark(before, false);
}
