/*
 * Shows the list it was given as a table and reacts to taps on unused coupons. The caller sets the
 * entries and the type first; loading the view builds the model from them, and the table callbacks
 * then answer from that model. The type is also read again for heights, cell layout and taps, so
 * changing it after loading would not match the rows already built.
 */
#include "screens/recharge/balance/MonthBagViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "screens/recharge/balance/MonthBagCell.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

// The general title stands until the type is set.
MonthBagViewController::MonthBagViewController()
{
    ui::ViewController::setTitle(QString::fromUtf8(MonthBagFlow::kTitle));
}

MonthBagViewController::~MonthBagViewController() = default;

void MonthBagViewController::setOriginalMonthBagType(int type)
{
    originalMonthBagType_ = type;
    // The stack titles a screen it pushes by its title: known before the push.
    ui::ViewController::setTitle(MonthBagFlow::title(type));
}

void MonthBagViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("monthBagTableView", monthBagTableView_);
}

void MonthBagViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    setTitle(MonthBagFlow::title(originalMonthBagType_));
    monthBagTableView_->setBackgroundColor(ui::clearColor());
    monthBagTableView_->setSectionHeaderHeight(0);
    auto* footer = new ui::View(QRectF(0, 0, style::windowWidth, 1));
    footer->setBackgroundColor(ui::clearColor());
    monthBagTableView_->setTableFooterView(footer);
    monthBagTableView_->setDataSource(this);
    monthBagTableView_->setDelegate(this);
    // The model must be filled before the reload, which asks for the counts. Until then the data
    // source reports no sections.
    buildQueryBalanceDataModel();
    monthBagTableView_->reloadData();
    addSwapFunction();
}

void MonthBagViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void MonthBagViewController::buildQueryBalanceDataModel()
{
    monthBagArray_ = MonthBagFlow::build(originalMonthBagArray_, originalMonthBagType_);
}

// Returns null for a path outside the model: the section is checked here, and QList::value gives
// an empty pointer for a row out of range.
std::shared_ptr<MonthBagRowNode> MonthBagViewController::rowAt(const ui::IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= monthBagArray_.size())
        return nullptr;
    return monthBagArray_[indexPath.section]->children.value(indexPath.row);
}

int MonthBagViewController::numberOfSectionsInTableView(ui::TableView*) { return int(monthBagArray_.size()); }

int MonthBagViewController::numberOfRowsInSection(ui::TableView*, int section)
{
    return section >= 0 && section < monthBagArray_.size() ? int(monthBagArray_[section]->children.size()) : 0;
}

double MonthBagViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&)
{
    return MonthBagFlow::rowHeight(originalMonthBagType_);
}

ui::TableViewCell* MonthBagViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // The cast gives null when no cell is waiting for reuse or when it is of another class; a new
    // one is then made as wide as the table is now.
    auto* cell = dynamic_cast<MonthBagCell*>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(MonthBagCell::kReuseIdentifier)));
    if (!cell)
        cell = new MonthBagCell(table->bounds().width());
    // Without a row the cell is returned as it is, since the table still needs a cell.
    if (const auto row = rowAt(indexPath))
        cell->setRow(*row, originalMonthBagType_);
    return cell;
}

void MonthBagViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // Deselecting comes first so that rows which open nothing, such as packages and used coupons,
    // lose their highlight too.
    table->deselectRowAtIndexPath(indexPath, true);
    const auto row = rowAt(indexPath);
    if (!row || !MonthBagFlow::opensCouponPage(*row, originalMonthBagType_))
        return;
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::moreTab), 0, QString());
}
