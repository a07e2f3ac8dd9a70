/*
 * Shows the guides' menu with a cheering card below it and, if the feature switch is on, an ad
 * carousel above it. viewDidLoad builds these parts; viewWillAppear renews the title, the
 * carousel's place and the rows. Menu taps and the display methods meet in openGuide, which looks
 * the tag up in RaidersFlow and pushes a text screen. The carousel's parent widget doubles as the
 * record of whether it is in the table's header.
 */
#include "screens/more/help/RaidersViewController.h"

#include "app/kit/MenuTable.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/shell/SignInSession.h"
#include "app/views/CommonShowTextViewController.h"
#include "app/views/DialExplainItemView.h"
#include "app/views/MoreCellView.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/more/help/RaidersFlow.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

using Resources::localized;

namespace {

// The object name by which the mark is found again in a cell that already has one.
const QString kNewMark = QStringLiteral("raidersNewMark");

QString softwareName()
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

// "主人," and, on the next line, "为%@电话加油吧！" with the software name.
QString cheer(const QString& name) { return QStringLiteral("主人,\n为%1电话加油吧！").arg(name); }

} // namespace

// Fixes the heights for this screen: a footer of 10 and the next header of 10 put 20 between the
// two sections.
class RaidersViewController::Menu : public MenuTable {
public:
    using MenuTable::MenuTable;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView*, int) override { return 10; }
    double heightForFooterInSection(ui::TableView*, int) override { return 10; }
};

RaidersViewController& RaidersViewController::sharedInstance() { return *sharedPointer(); }

// Created at the first call and kept until the program ends. Held by a shared_ptr because the
// navigation stack takes its screens that way.
std::shared_ptr<RaidersViewController> RaidersViewController::sharedPointer()
{
    static const std::shared_ptr<RaidersViewController> instance = std::make_shared<RaidersViewController>();
    return instance;
}

RaidersViewController::RaidersViewController()
{
    ViewController::setTitle(softwareName() + localized("Tabbar_title_Raiders"));
}

// Menu is defined in this source, so the destructor that frees menu_ has to stand after it.
RaidersViewController::~RaidersViewController() = default;

MenuTable* RaidersViewController::menu() const { return menu_.get(); }

void RaidersViewController::bindLayout(ui::LayoutBindings& b) { b.outlet("raidersTableView", raidersTableView_); }

void RaidersViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    raidersTableView_->setBackgroundColor(Qt::transparent);
    raidersTableView_->setSeparatorColor(style::tableSeparator.color());
    menu_ = std::make_unique<Menu>(raidersTableView_);
    // Runs as a row is about to show. Cells are reused, so the mark is made once per cell and
    // found by name afterwards; otherwise marks would pile up.
    menu_->willShowRow = [](MoreCellView* cell, const MoreRowNode& row) {
        auto* mark = cell->contentView()->findChild<ui::ImageView*>(kNewMark);
        if (!mark) {
            mark = new ui::ImageView(cell->contentView());
            mark->setObjectName(kNewMark);
            mark->setImage(ui::Image::named(QStringLiteral("more_new.png")));
            mark->setFrame(QRectF(85, 12, 35, 16));
        }
        // Set for every row shown, not just the suggestions: a cell that carried the mark may come
        // back for another row.
        mark->setHidden(row.tag() != RaidersFlow::kSuggestRow || !settings::feedBackViewNeedNewTip.value());
    };
    menu_->didSelectRow = [this](const MoreRowNode& row) { openGuide(row.tag()); };
    buildDataModel();

    // The encouragement card under the menu.
    auto* footer = new ui::View(QRectF(0, 0, style::windowWidth, 250));
    footer->setBackgroundColor(Qt::transparent);
    auto* card = new DialExplainItemView(QRectF(6, 0, 308, 187), cheer(softwareName()), nullptr);
    card->setObjectName(QStringLiteral("raidersCheerCard"));
    if (card->explanBgView())
        card->explanBgView()->setImage(ui::Image::named(QStringLiteral("explain_item_2.png")));
    footer->addSubview(card);
    auto* gap = new ui::View(QRectF(0, 190, style::windowWidth, 50));
    gap->setBackgroundColor(Qt::transparent);
    footer->addSubview(gap);
    raidersTableView_->setTableFooterView(footer);

    // The carousel exists only if the switch was on at load, so the other methods check the
    // pointer. It starts hidden under view(), which placeCarousel reads as not shown.
    if (settings::showHiddenFunction.value()) {
        adCarouselView_ = new AdCarouselView(QString::fromLatin1(kAdSlot), QRectF(0, 0, style::windowWidth, 60), 2, this, view());
        adCarouselView_->setHidden(true);
        placeCarousel();
    }
}

void RaidersViewController::placeCarousel()
{
    if (!adCarouselView_)
        return;
    const bool shows = carouselShows();
    // A parent other than view() means the carousel is in the header. If it is there and may show,
    // or is not and may not, nothing changes, so repeated calls do not rebuild the header.
    if (shows == (adCarouselView_->parentWidget() != view()))
        return;
    if (!shows) {
        // Out of the header before the table lets the header go.
        adCarouselView_->setParent(view());
        // Under view() the carousel would lie over the top of the screen, so it is hidden while
        // out of the header.
        adCarouselView_->setHidden(true);
        raidersTableView_->setTableHeaderView(nullptr);
        return;
    }
    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, 60));
    header->setObjectName(QStringLiteral("raidersCarouselHeader"));
    header->addSubview(adCarouselView_);
    adCarouselView_->setFrame(QRectF(0, 0, style::windowWidth, 60));
    // Undoes the hiding from viewDidLoad or from an earlier removal.
    adCarouselView_->setHidden(false);
    raidersTableView_->setTableHeaderView(header);
}

void RaidersViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    const QString title = softwareName() + localized("Tabbar_title_Raiders");
    // Inside the tabs the bar shows the tab controller's navigation item, so the title goes there
    // and buttons left on it are removed. Otherwise the screen sets its own title.
    if (ui::ViewController* tabs = tabBarController()) {
        tabs->navigationItem().setLeftBarButtonItem(nullptr);
        tabs->navigationItem().setRightBarButtonItem(nullptr);
        tabs->navigationItem().setTitleView(CustomNavigationController::createTitleView(title));
    } else {
        BaseViewController::setTitle(title);
    }
    // The carousel may have gained or lost its ads while the screen was away, and the reload
    // checks the new mark again.
    placeCarousel();
    menu_->reload();
}

bool RaidersViewController::carouselShows() const { return adCarouselView_ && adCarouselView_->isCanShowAd(); }

// A call made while the carousel is still being constructed is ignored, as adCarouselView_ is not
// set yet; viewDidLoad places it right afterwards.
void RaidersViewController::AdCarouselViewDataChanged(AdCarouselView* carousel)
{
    if (carousel == adCarouselView_ && raidersTableView_)
        placeCarousel();
}

// Turns RaidersFlow's rows into the menu's, tags unchanged, so that didSelectRow can pass a tag
// straight to openGuide.
void RaidersViewController::buildDataModel()
{
    QList<MenuTable::Section> sections;
    for (const QList<RaidersFlow::Row>& s : RaidersFlow::model(settings::showHiddenFunction.value())) {
        QList<MenuTable::Row> rows;
        for (const RaidersFlow::Row& r : s)
            rows << MenuTable::row(r.tag, r.title);
        sections << MenuTable::section(QString(), rows);
    }
    menu_->setSections(sections);
}

void RaidersViewController::openGuide(int tag)
{
    const auto guide = RaidersFlow::guideFor(tag, settings::showHiddenFunction.value());
    if (!guide)
        return;
    // Opening the suggestions uses up the new mark. The setting is changed first and the menu
    // reloaded at the end, so willShowRow then hides the mark.
    if (tag == RaidersFlow::kSuggestRow)
        settings::feedBackViewNeedNewTip.setValue(false);
    auto screen = std::make_shared<CommonShowTextViewController>();
    screen->setTitle(guide->title, guide->filePath, guide->content, guide->buttonTitle, guide->buttonPage, guide->type);
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(screen, true);
    if (tag == RaidersFlow::kSuggestRow)
        menu_->reload();
}

// These open a guide without a tap on the menu. They share openGuide, so the suggestions clear the
// new mark this way as well.
void RaidersViewController::displayTariffInfoViewController() { openGuide(RaidersFlow::kTariffRow); }
void RaidersViewController::displayUseInfoViewController() { openGuide(RaidersFlow::kUseRow); }
void RaidersViewController::displayRechargeInfoViewController() { openGuide(RaidersFlow::kRechargeRow); }
void RaidersViewController::displayAwardRuleViewController() { openGuide(RaidersFlow::kAwardRuleRow); }
void RaidersViewController::displaySuggestViewController() { openGuide(RaidersFlow::kSuggestRow); }
