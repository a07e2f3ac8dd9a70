/*
 * Fills a table with the rows AssistantFlow decides and pushes the page behind a tapped row. The
 * rows are fixed when the view loads, while their values are read again at each appearance. The ad
 * carousel becomes the table's header once it has ads; from then on the navigation controller is
 * given its area while the screen shows, so that drags there page the ads, and the area is
 * withdrawn when the screen disappears.
 */
#include "screens/recharge/assistant/AssistantViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/WebsiteViewController.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/common/AssistantCell.h"
#include "screens/common/ScreenLinks.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TypeName.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAssistant, "pavo.assistant")

using Resources::localized;
using Row = AssistantFlow::Row;

AssistantViewController::AssistantViewController()
{
    ui::ViewController::setTitle(localized("dial_assistant_title"));
}

AssistantViewController::~AssistantViewController() = default;

// The table must be bound before viewDidLoad runs, as that method uses it straight away.
void AssistantViewController::bindLayout(ui::LayoutBindings& b) { b.outlet("assistantTable", assistantTable_); }

void AssistantViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    assistantTable_->setBackgroundColor(ui::clearColor());
    assistantTable_->setRowHeight(AssistantCell::kRowHeight);
    assistantTable_->setSectionHeaderHeight(0);
    // Read once, before the table gets its data source, so row counts and taps work from the same
    // list. A switch changed later shows only in a newly loaded screen.
    rows_ = AssistantFlow::rows(settings::showHiddenFunction.value());
    assistantTable_->setDataSource(this);
    assistantTable_->setDelegate(this);

    // The carousel waits hidden in the view until it has ads; then the table takes it.
    adCarouselView_ = new AdCarouselView(QString::fromLatin1(AssistantFlow::kAdSlot),
                                         QRectF(0, 0, style::windowWidth, AssistantFlow::kCarouselHeight),
                                         AssistantFlow::kCarouselShowType, this, view());
    // Covers ads that are there from the start. A notification sent from inside the carousel's
    // constructor would be ignored, because adCarouselView_ is not assigned until the constructor
    // returns.
    if (!adCarouselView_->isHidden())
        assistantTable_->setTableHeaderView(adCarouselView_);
    addSwapFunction();
}

void AssistantViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    setTitle(localized("dial_assistant_title"));
    navigationItem().setBackButtonTitle(QString(""));
    // The international code may have changed on a page opened from here, so the values are
    // fetched again on the way back.
    assistantTable_->reloadData();
    // viewDidDisappear emptied the area, so it has to be set anew at each appearance.
    if (assistantTable_->tableHeaderView())
        ignoreDragsOnCarousel();
}

void AssistantViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    // The area is kept by the navigation controller, not by this screen; left in place it would
    // still apply on the next page.
    setIgnoredDragRect(QRectF());
}

void AssistantViewController::setIgnoredDragRect(const QRectF& rect)
{
    // Does nothing without a navigation controller, or with one of another type, since the cast
    // then gives null.
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIngroRect(rect);
}


void AssistantViewController::AdCarouselViewDataChanged(AdCarouselView* carousel)
{
    // Before the member is assigned, or for any other carousel, the notification is ignored.
    if (carousel == adCarouselView_)
        adCarouselDataChangedInMain();
}

void AssistantViewController::adCarouselDataChangedInMain()
{
    // A header once set stays, even when the carousel empties later.
    if (!assistantTable_ || !adCarouselView_ || adCarouselView_->isHidden() || assistantTable_->tableHeaderView())
        return;
    // Reached at most once while the header stays set, since the test above returns for a table
    // that has one.
    assistantTable_->setTableHeaderView(adCarouselView_);
    // Ads can arrive while another page is in front. The area is then left alone, and
    // viewWillAppear sets it when this screen returns.
    if (isVisible())
        ignoreDragsOnCarousel();
}

void AssistantViewController::ignoreDragsOnCarousel()
{
    // Where the carousel is in the navigation controller's view: a drag that starts on it
    // pages the ads.
    auto* nav = dynamic_cast<CustomNavigationController*>(navigationController());
    // The carousel's bounds are in its own coordinates and must be converted to those of the
    // navigation controller's view.
    if (nav && adCarouselView_)
        nav->setIngroRect(adCarouselView_->convertRect(adCarouselView_->bounds(), nav->view()));
}

int AssistantViewController::numberOfRowsInSection(ui::TableView*, int) { return int(rows_.size()); }

double AssistantViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AssistantCell::kRowHeight; }

AssistantCell* AssistantViewController::cellOf(Row row) const
{
    // The place is searched for because it varies: CityCode is at 1 with the switch off and at 2
    // with it on. A row that is not offered gives -1, and so null; callers must also expect null
    // when the table has no cell for it.
    const int at = int(rows_.indexOf(row));
    return at < 0 || !assistantTable_ ? nullptr : dynamic_cast<AssistantCell*>(assistantTable_->cellForRowAtIndexPath({0, at}));
}

ui::TableViewCell* AssistantViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    auto* cell = dynamic_cast<AssistantCell*>(
        table->dequeueReusableCellWithIdentifier(ui::typeName<AssistantCell>()));
    if (!cell)
        cell = new AssistantCell();
    if (!cell->describeLabel())
        return cell;  // its layout failed to load (logged)
    // value() gives the default Row, Balance, for an index outside the list, where operator[]
    // would require a valid one.
    const Row row = rows_.value(indexPath.row);
    cell->describeLabel()->setText(localized(AssistantFlow::key(row)));
    cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    // This cell type also has a switch, an icon and a tips mark that the hub does not use.
    // Visibility is set on every pass because a reused cell keeps its earlier state.
    cell->valueSwitch()->setHidden(true);
    cell->iconView()->setHidden(true);
    cell->tipsIcon()->setHidden(true);
    cell->defaultValueLabel()->setHidden(false);
    cell->defaultValueLabel()->setText(AssistantFlow::value(row, settings::accountId.value()));
    cell->placeValueAfterTitle();
    return cell;
}

void AssistantViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // The range is tested first because operator[] needs a valid index.
    if (indexPath.row >= 0 && indexPath.row < rows_.size())
        open(rows_[indexPath.row]);
}

void AssistantViewController::open(Row row)
{
    ui::NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Makes a web page with its title and address already set before it is pushed; the title is a
    // string-table key.
    auto web = [](const char* title, const QString& url) {
        auto screen = std::make_shared<WebsiteViewController>();
        screen->setTitle(localized(title), url);
        return screen;
    };
    switch (row) {
    case Row::Balance:
        nav->pushViewController(std::make_shared<QueryBalanceViewController>(), true);
        break;
    case Row::Fee:
        nav->pushViewController(web("dial_assistant_fee", settings::feeUrl.value()), true);
        break;
    case Row::CityCode:
        // The warning belongs to the outer test: it is logged when no page is linked under this
        // name. A linked maker that returns null pushes nothing and logs nothing.
        if (const auto make = ScreenCatalogue::linked(links::cityCodeZone)) {
            if (auto zone = make())
                nav->pushViewController(zone, true);
        } else {
            qCWarning(lcAssistant) << "assistant: no default-code page";
        }
        break;
    case Row::Tariff: {
        // Counted before the page is chosen, so a tap counts the same for the web page and the
        // packaged one.
        Analytics::event(QString::fromLatin1(AssistantFlow::kTariffEvent));
        const QString tariff = settings::tariffWebUrl.value();
        // A tariff address from the settings wins; an empty one leads to the packaged page.
        if (!tariff.isEmpty())
            nav->pushViewController(web("tariff_info", tariff), true);
        else
            nav->pushViewController(std::make_shared<TariffInfoViewController>(), true);
        break;
    }
    case Row::Offers:
        // When the catalogue makes no screen for the link, the tap has no effect beyond
        // deselecting the row.
        if (auto offers = ScreenCatalogue::make(links::offers))
            nav->pushViewController(offers, true);
        break;
    }
}
