/*
 * Shows two lists of entries on one table: infoList_ as tiles inside the table's header view, and
 * dataList_ as its rows. viewDidLoad reads both lists, builds the header from the first, then
 * connects the table and reloads it. A tile tap is traced back to its entry by tag and a row tap
 * by section number, and both end in follow(), which calls the page router.
 */
#include "screens/promotions/activities/LastedActivityViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "app/views/MoreCellView.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/promotions/activities/LastedActivityView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {

bool featureSwitch() { return settings::showHiddenFunction.value(); }

// An entry without a target is simply inert: the tap is dropped before the router is called.
void follow(const QString& target, int jumpType)
{
    if (target.isEmpty())
        return;
    ScreenCatalogue::call(shell::localPageJumpWithUrl, target, jumpType, QString());
}

} // namespace

LastedActivityViewController::LastedActivityViewController()
{
}

void LastedActivityViewController::bindLayout(LayoutBindings& bindings)
{
    bindings.outlet("myTable", myTable_);
}

void LastedActivityViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Both lists must be filled before the steps below: buildHeader makes one tile for each entry
    // of infoList_, and the table asks for its section count from dataList_.
    infoList_ = LastedActivityFlow::tileItems(settings::dialActivityInfoList.value(),
                                              featureSwitch());
    dataList_ = LastedActivityFlow::tableItems(
        settings::dialActivityOperatorList.value(), featureSwitch());
    buildHeader();
    myTable_->setBackgroundColor(clearColor());
    myTable_->setSeparatorStyle(SeparatorStyle::None);
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    viewProps()->setBackgroundColor(style::groupedBackground.color());
    myTable_->reloadData();
}

void LastedActivityViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Pushed over the tab bar, whose screens hide the bar: shown here for the way back.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void LastedActivityViewController::buildHeader()
{
    namespace pal = style::screens::activities;
    static const QColor kBackgrounds[] = {style::alert.color(), pal::secondTile, pal::thirdTile, pal::fourthTile};
    const QColor words = pal::tileWords;
    const int n = int(infoList_.size());
    // The tiles' 305 points stand in the middle of the table's width.
    auto* header = new View(QRectF(0, 0, style::windowWidth, LastedActivityFlow::headerHeight(n)));
    header->setBackgroundColor(clearColor());
    // With a window 320 wide the tiles would start at (320 - 305) / 2 = 7.5. The tile frames are
    // relative to this inner view, so they need no offset of their own.
    auto* tiles = new View(QRectF((style::windowWidth - LastedActivityFlow::kHeaderWidth) / 2, 0,
                                  LastedActivityFlow::kHeaderWidth, LastedActivityFlow::headerHeight(n)),
                           header);
    tiles->setBackgroundColor(clearColor());
    for (int i = 0; i < n; ++i) {
        auto* tile = new LastedActivityView(LastedActivityFlow::tileFrame(i), tiles);
        // The tag carries the entry's index, 101 for the first tile; infoItemClicked and tileAt
        // both rely on it.
        tile->setTag(kFirstTileTag + i);
        // There are four backgrounds, so the check keeps the index inside the array; a fifth tile
        // keeps the colours it was made with.
        if (i < 4)
            tile->setBgColor(kBackgrounds[i], words, words);
        if (i == 0) {
            tile->setArrowInfo(Resources::localizedString(QStringLiteral("dial_activity_arrow2")));
            tile->setArrowTips(Resources::localizedString(QStringLiteral("dial_activity_arrow1")));
            tile->setDrawArrow(true);
        }
        tile->titleLabel()->setText(infoList_[i]->itemTitle);
        tile->descLabel()->setText(infoList_[i]->itemDesc);
        tile->addTarget(ControlEvent::TouchUpInside, [this](QWidget* sender) {
            infoItemClicked(dynamic_cast<LastedActivityView*>(sender));
        });
    }
    lastedActivityView_ = header;
    myTable_->setTableHeaderView(header);
}

// Gives null before the header is built, and also when no tile carries the tag.
LastedActivityView* LastedActivityViewController::tileAt(int index) const
{
    return lastedActivityView_ ? dynamic_cast<LastedActivityView*>(viewOf(lastedActivityView_)->viewWithTag(kFirstTileTag + index))
                               : nullptr;
}

void LastedActivityViewController::infoItemClicked(LastedActivityView* tile)
{
    if (!tile)
        return;
    // A tag of 103 gives index 2. The range check below covers a tile whose tag was not set by
    // buildHeader.
    const int index = tile->tag() - kFirstTileTag;
    if (index < 0 || index >= infoList_.size())
        return;
    const LastedActivityItem& item = *infoList_[index];
    // Goes through tileTarget, so a tile with an empty jump target can still lead to its
    // itemNotRechargeUrl.
    follow(LastedActivityFlow::tileTarget(item), item.itemJumpType);
}

// Each entry is a section with a single row, which lets the clear 4-point section header act as
// the gap between rows. Entries are therefore looked up by section, never by row.
int LastedActivityViewController::numberOfSectionsInTableView(TableView*) { return int(dataList_.size()); }

int LastedActivityViewController::numberOfRowsInSection(TableView*, int) { return 1; }

double LastedActivityViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return 60; }

double LastedActivityViewController::heightForHeaderInSection(TableView*, int) { return 4; }

QWidget* LastedActivityViewController::viewForHeaderInSection(TableView*, int)
{
    auto* gap = new View(QRectF(0, 0, style::windowWidth, 4));
    gap->setBackgroundColor(clearColor());
    return gap;
}

TableViewCell* LastedActivityViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // A reused cell still holds another entry's texts, so both labels are written on every call,
    // whether the cell is new or not.
    auto* cell = dynamic_cast<LastedActivityCell*>(table->dequeueReusableCellWithIdentifier(QStringLiteral("lastedCell")));
    if (!cell)
        cell = new LastedActivityCell(CellStyle::Default, QStringLiteral("lastedCell"));
    const LastedActivityItem& item = *dataList_[indexPath.section];
    cell->setBackgroundColor(Qt::white);
    if (cell->lastedTitleLab())
        cell->lastedTitleLab()->setText(item.itemTitle);
    if (cell->lastedDescLab())
        cell->lastedDescLab()->setText(item.itemDesc);
    return cell;
}

void LastedActivityViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section < 0 || indexPath.section >= dataList_.size())
        return;
    const LastedActivityItem& item = *dataList_[indexPath.section];
    // Rows use the jump target alone, without the fallback the tiles have, so a row with an empty
    // one does nothing when tapped.
    follow(item.itemJumpUrl, item.itemJumpType);
}
