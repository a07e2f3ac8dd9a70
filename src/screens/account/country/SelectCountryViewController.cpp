/*
 * Lists the countries by section, marks the opener's current one and hands the chosen one back.
 * The sections come ready from SelectCountryFlow when the view loads, and the table callbacks
 * answer out of that data. A tapped row goes to the delegate as name and "+" code, after which the
 * screen leaves the stack.
 */
#include "screens/account/country/SelectCountryViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "platform/Resources.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {

const QColor kHeaderColour(217, 222, 211);
const QColor kIndexColour = style::accent.color();

// A country row: the name on the left, the code on the right; the name takes what the
// code leaves, so that no long name is cut.
class CountryCell final : public TableViewCell {
public:
    // The identifier has to be the one cellForRowAtIndexPath asks the table for, or no cell would
    // be found for reuse.
    CountryCell() : TableViewCell(CellStyle::Value1, QString::fromLatin1(SelectCountryViewController::kCellIdentifier))
    {
        textLabel()->setFont(Font::system(style::typeRow));
        setSelectionStyle(CellSelectionStyle::Gray);
    }
    void layoutSubviews() override
    {
        // The base layout runs first, because its frames are the starting point here. With a name
        // at x 15 and a code ending at 300, the code gets 244 to 300 and the name a width of 300 -
        // 56 - 15 = 229. The lower limit of 0 keeps a very narrow row from giving a negative
        // width.
        TableViewCell::layoutSubviews();
        const QRectF name = textLabel()->frame();
        const QRectF code = detailTextLabel()->frame();
        constexpr double kCodeWidth = 56;
        const double right = code.right();
        textLabel()->setFrame(QRectF(name.x(), name.y(), std::max(0.0, right - kCodeWidth - name.x()), name.height()));
        detailTextLabel()->setFrame(QRectF(right - kCodeWidth, code.y(), kCodeWidth, code.height()));
    }
};

} // namespace

SelectCountryViewController::SelectCountryViewController()
{
    // The client's stack makes the bar's title from the title a screen has when pushed.
    ViewController::setTitle(Resources::localized("choose_country_title"));
}

void SelectCountryViewController::setDelegate(SelectCountryViewDelegate* delegate) { delegate_ = delegate; }

SelectCountryViewDelegate* SelectCountryViewController::delegate() const { return delegate_; }

void SelectCountryViewController::bindLayout(LayoutBindings& b) { b.outlet("listView", listView_); }

void SelectCountryViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::cellBackground.color());
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    // Filled before reloadData, since the counts, headers and cells are all read from sections_.
    // The first opening in a run pays for building the list; later ones get the finished one.
    sections_ = SelectCountryFlow::sections();
    listView_->setFrame(viewProps()->bounds());
    listView_->setSectionIndexBackgroundColor(Qt::transparent);
    listView_->setSectionIndexColor(kIndexColour);
    listView_->setDataSource(this);
    listView_->setDelegate(this);
    listView_->reloadData();
}

void SelectCountryViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // viewDidLoad does this once per loaded view; repeating it at each appearance brings the bar
    // back if a screen shown in between has hidden it.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void SelectCountryViewController::back()
{
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// ---- table ----

int SelectCountryViewController::numberOfSectionsInTableView(TableView*) { return int(sections_.sectionArray.size()); }

int SelectCountryViewController::numberOfRowsInSection(TableView*, int section)
{
    // value() gives an empty list for a section out of range, so the answer is 0 rows instead of a
    // failed index.
    return int(sections_.sectionArray.value(section).size());
}

double SelectCountryViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return kRowHeight; }

double SelectCountryViewController::heightForHeaderInSection(TableView*, int) { return kHeaderHeight; }

double SelectCountryViewController::heightForFooterInSection(TableView*, int) { return 0; }

QWidget* SelectCountryViewController::viewForHeaderInSection(TableView*, int section)
{
    auto* header = new View;
    header->setFrame(10, 0, style::windowWidth, kHeaderHeight);
    header->setBackgroundColor(kHeaderColour);
    auto* title = new Label(QRectF(10, 0, 310, kHeaderHeight));
    title->setBackgroundColor(Qt::transparent);
    title->setTextColor(Qt::gray);
    title->setFont(Font::system(style::typeBody));
    // The title list runs parallel to sectionArray, so the section number serves both.
    title->setText(sections_.realTitleArray.value(section));
    header->addSubview(title);
    return header;
}

TableViewCell* SelectCountryViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // A reused cell still carries its former row's content, so name, code and accessory are all
    // set again below.
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QString::fromLatin1(kCellIdentifier));
    if (!cell)
        cell = new CountryCell;
    const SelectCountryFlow::Country country = sections_.sectionArray.value(indexPath.section).value(indexPath.row);
    cell->textLabel()->setText(country.name);
    cell->detailTextLabel()->setText(country.areaCode());
    // The None case matters as much as the mark: a reused cell would otherwise keep an old check.
    // The comparison is by code alone, so "+1" marks both the United States and Canada.
    cell->setAccessoryType(SelectCountryFlow::isChosen(country, choosedCountryCode_) ? CellAccessory::Checkmark
                                                                                   : CellAccessory::None);
    return cell;
}

QStringList SelectCountryViewController::sectionIndexTitlesForTableView(TableView*)
{
    // The search symbol stands where the common section would be, which has no letter of its own;
    // the letters follow in section order.
    return QStringList{TableView::kIndexSearch} + sections_.indexTitles();
}

int SelectCountryViewController::sectionForSectionIndexTitle(TableView*, const QString& title, int)
{
    // Goes by the title and ignores the position in the index. The symbol is no section's title,
    // so it yields -1.
    return sections_.sectionOfTitle(title);
}

void SelectCountryViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, false);
    const SelectCountryFlow::Country country = sections_.sectionArray.value(indexPath.section).value(indexPath.row);
    // The delegate hears of the choice before the screen is popped, so the opener already has it
    // when it shows again. Without a delegate the screen just closes.
    if (SelectCountryViewDelegate* d = delegate())
        d->selectedCountry(country.name, country.areaCode());
    // The cast is null for a plain stack as well as for none, so the second branch asks again and
    // pops only if there is a stack.
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->popself();
    else if (NavigationController* plain = navigationController())
        plain->popViewControllerAnimated(true);
}
