/*
 * Draws the rows chosen by DialSetFlow in one kind of reusable cell and routes taps and switch
 * changes from them. rows_ is taken once in viewDidLoad and translates between table positions and
 * settings everywhere else, so positions must never be treated as fixed. The values are read from
 * the settings whenever a cell is filled, and the reload in viewWillAppear is what brings in
 * changes made on the pages pushed from here. A switch is recognised by the tag its cell was last
 * given, not by its row.
 */
#include "screens/more/dialset/DialSetViewController.h"

#include "app/kit/RowActions.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/common/AssistantCell.h"
#include "screens/more/display/DisplayPhoneFlow.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/zone/DefaultZoneViewController.h"
#include "ui/NavigationController.h"
#include "ui/TypeName.h"

using Resources::localized;
using Row = DialSetFlow::Row;

DialSetViewController::DialSetViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("dial_setup_title"));
}

DialSetViewController::~DialSetViewController() = default;

void DialSetViewController::bindLayout(ui::LayoutBindings& b) { b.outlet("assistantTable", assistantTable_); }

void DialSetViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Filled before the data source is set, because the row count and the cells both come from
    // this list.
    rows_ = DialSetFlow::rows();
    assistantTable_->setBackgroundColor(ui::clearColor());
    assistantTable_->setRowHeight(AssistantCell::kRowHeight);
    assistantTable_->setSectionHeaderHeight(0);
    assistantTable_->setDataSource(this);
    assistantTable_->setDelegate(this);
}

void DialSetViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    navigationItem().setBackButtonTitle(QString(""));
    // Runs on the first appearance and on each return from a pushed page, so a newly chosen mode
    // or area code shows. It also puts the caller-number switch back to its stored position after
    // a tap on it opened its page.
    assistantTable_->reloadData();
}

void DialSetViewController::push(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
}

int DialSetViewController::numberOfRowsInSection(ui::TableView*, int) { return int(rows_.size()); }

AssistantCell* DialSetViewController::cellOf(Row row) const
{
    // The position depends on the account: with CallType, DefaultZone and KeySound listed,
    // KeySound is at 2 and DisplayPhone gives -1, hence nullptr. The result is also null when the
    // table has no cell there.
    const int at = int(rows_.indexOf(row));
    return at < 0 || !assistantTable_ ? nullptr : dynamic_cast<AssistantCell*>(assistantTable_->cellForRowAtIndexPath({0, at}));
}

ui::TableViewCell* DialSetViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    auto* cell = dynamic_cast<AssistantCell*>(table->dequeueReusableCellWithIdentifier(ui::typeName<AssistantCell>()));
    if (!cell) {
        cell = new AssistantCell();
        // Connected only when the cell is created. Doing it on reuse as well would add another
        // handler each time, and one change of the key-sound switch would then toggle the setting
        // more than once.
        if (ui::Switch* s = cell->valueSwitch())
            s->addTarget(ui::ControlEvent::ValueChanged, [this, s](QWidget*) { aSwitchValueChangedInCell(s); });
    }
    if (!cell->describeLabel())
        return cell;  // its layout failed to load (logged)
    const Row row = rows_.value(indexPath.row);
    cell->describeLabel()->setText(DialSetFlow::title(row));
    cell->iconView()->setHidden(true);
    cell->tipsIcon()->setHidden(true);
    ui::Switch* s = cell->valueSwitch();
    ui::Label* value = cell->defaultValueLabel();
    // A reused cell may have served a different row, so each case sets the accessory, the switch's
    // visibility and the value label's visibility, even where a new cell might already be right.
    switch (row) {
    case Row::DisplayPhone:
        cell->setAccessoryType(ui::CellAccessory::None);
        s->setHidden(false);
        // aSwitchValueChangedInCell() tells the two switches apart by this tag alone, so it has to
        // be set again whenever the cell is filled.
        s->setTag(DialSetFlow::kDisplaySwitchTag);
        s->setOn(DialSetFlow::displaySwitchOn(
            PublicFunction::getLocalStringDataValue(QString::fromLatin1(DisplayPhoneFlow::kStoredType))));
        value->setHidden(false);
        value->setText(QString(""));
        break;
    case Row::CallType:
        cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
        s->setHidden(true);
        value->setHidden(false);
        value->setText(DialSetFlow::callTypeText(settings::dialModeType.value()));
        break;
    case Row::DefaultZone:
        cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
        s->setHidden(true);
        value->setHidden(false);
        value->setText(DialSetFlow::zoneText());
        break;
    case Row::KeySound:
        cell->setAccessoryType(ui::CellAccessory::None);
        s->setHidden(false);
        s->setTag(DialSetFlow::kKeySoundSwitchTag);
        s->setOn(DialSetFlow::keySoundOn());
        value->setHidden(true);
        break;
    }
    // Only the two rows that open a page when tapped show a selection; the other two are worked
    // through their switches.
    cell->setSelectionStyle(row == Row::CallType || row == Row::DefaultZone ? ui::CellSelectionStyle::Gray
                                                                            : ui::CellSelectionStyle::None);
    // Comes after the title and value are set, since the value's place depends on the title.
    cell->placeValueAfterTitle();
    return cell;
}

void DialSetViewController::aSwitchValueChangedInCell(ui::Switch* sender)
{
    if (sender->tag() == DialSetFlow::kKeySoundSwitchTag) {
        // The stored value is flipped, not copied from the switch, and the switch is then set to
        // the result. If the two had drifted apart, the setting wins.
        sender->setOn(DialSetFlow::toggleKeySound());
    } else if (sender->tag() == DialSetFlow::kDisplaySwitchTag) {
        // The switch only opens the page; its position is drawn again from the stored state.
        push(std::make_shared<DisplayPhoneViewController>());
    }
}

void DialSetViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // Keeps at() below within the list.
    if (indexPath.row < 0 || indexPath.row >= rows_.size())
        return;
    // Keyed by the setting and not by the position, so the table holds whichever rows the account
    // has. The area-code row has no event name.
    static const RowAction<DialSetViewController> actions[] = {
        {int(Row::CallType), "DialAssistant_click_callTypeSet", &DialSetViewController::showCallTypeView},
        {int(Row::DefaultZone), nullptr, &DialSetViewController::showDefaultZoneView},
    };
    runRowAction(*this, actions, int(rows_.at(indexPath.row)));
}

void DialSetViewController::showCallTypeView() { push(std::make_shared<DialModeTypeViewController>()); }

void DialSetViewController::showDefaultZoneView()
{
    auto zone = std::make_shared<DefaultZoneViewController>();
    // Set before the push, so the page has it by the time it loads.
    zone->setIsSetCityCode(false);
    push(zone);
}
