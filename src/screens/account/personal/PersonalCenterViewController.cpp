/*
 * Shows a menu of account rows and pushes a screen for the one tapped. viewDidLoad styles the
 * table, lays the Menu over it and installs the callbacks; viewWillAppear then fills the menu from
 * PersonalCenterFlow::model. A tap goes through didSelectRow to runRowAction, which picks the show
 * method by the row's tag. The tags are therefore the link between the model and the actions, and
 * the two must agree.
 */
#include "screens/account/personal/PersonalCenterViewController.h"

#include "app/kit/MenuTable.h"
#include "app/kit/RowActions.h"
#include "app/shell/SignInSession.h"
#include "app/views/MoreCellView.h"
#include "platform/Resources.h"
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/modifypwd/ModifyPWDViewController.h"
#include "screens/account/personal/PersonalCenterFlow.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

using Resources::localized;

namespace {

constexpr double kRowHeight = 40;
// Used both for the height told to the table and for the header view itself, so the two cannot
// drift apart.
constexpr double kHeaderHeight = 35;

// A configuration without the name gives an empty string, and the section title is then filled
// with that.
QString softwareName()
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

} // namespace

// The menu's look: 40-point rows with the subtitle at the right, section titles in a
// 16-point label over each section.
class PersonalCenterViewController::Menu : public MenuTable {
public:
    using MenuTable::MenuTable;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView*, int) override { return kHeaderHeight; }
    // No room between sections; the tip below the menu is the table's own footer, not a section's.
    double heightForFooterInSection(ui::TableView*, int) override { return 0; }
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override
    {
        auto* header = new ui::View(QRectF(0, 0, style::windowWidth, kHeaderHeight));
        header->setBackgroundColor(Qt::transparent);
        auto* label = new ui::Label(QRectF(15, 12, 300, 20), header);
        label->setBackgroundColor(Qt::transparent);
        label->setFont(ui::Font::system(style::typeRow));
        label->setTextColor(Qt::black);
        // Asks the MenuTable for the title, so the label shows what setSections was given.
        label->setText(titleForHeaderInSection(table, section));
        return header;
    }
};

PersonalCenterViewController::PersonalCenterViewController()
{
    // The plain title is there from construction; BaseViewController::setTitle follows in
    // viewDidLoad and at each appearance.
    ViewController::setTitle(localized("Personal_center"));
}

// Defined here because destroying the unique_ptr needs the full Menu class, which the header only
// declares.
PersonalCenterViewController::~PersonalCenterViewController() = default;

// Null until viewDidLoad has run. The conversion to MenuTable also needs the full class, so it
// cannot move to the header.
MenuTable* PersonalCenterViewController::menu() const { return menu_.get(); }

void PersonalCenterViewController::bindLayout(ui::LayoutBindings& b)
{
    // viewDidLoad uses this pointer without a null test, so the outlet has to be bound before it.
    b.outlet("personalCenterTableView", personalCenterTableView_);
}

void PersonalCenterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    personalCenterTableView_->setBackgroundColor(Qt::transparent);
    personalCenterTableView_->setScrollEnabled(false);

    // The tip under the menu: why a bound phone helps.
    auto* footer = new ui::View(QRectF(0, 0, style::windowWidth, 200));
    footer->setBackgroundColor(Qt::transparent);
    auto* tipBackground = new ui::ImageView(footer);
    tipBackground->setFrame(QRectF(0, 20, style::windowWidth, 48));
    tipBackground->setImage(ui::Image::named(QStringLiteral("contact_detail_tips_bg.png")));
    // Placed relative to the tip background: 13 + 21 = 34 fits within its height of 48, and in the
    // footer the text runs from 33 to 54.
    auto* tip = new ui::Label(QRectF(20, 13, 280, 21), tipBackground);
    tip->setObjectName(QStringLiteral("personalCenterTip"));
    tip->setBackgroundColor(Qt::transparent);
    tip->setFont(ui::Font::system(style::typeDetail));
    tip->setTextColor(Qt::black);
    tip->setTextAlignment(ui::TextAlignment::Center);
    tip->setNumberOfLines(0);
    tip->setText(localized("personal_center_tip"));
    personalCenterTableView_->setTableFooterView(footer);

    // The menu is created empty; its sections come with viewWillAppear, by which time both
    // callbacks are in place.
    menu_ = std::make_unique<Menu>(personalCenterTableView_);
    menu_->willShowRow = [](MoreCellView* cell, const MoreRowNode& row) {
        if (ui::Label* sub = cell->subTextLable()) {
            // The subtitle ends at 95 + 165 = 260, and right alignment sets the text against that
            // edge.
            sub->setFrame(QRectF(95, 12, 165, 16));  // clear of the row's arrow
            sub->setTextAlignment(ui::TextAlignment::Right);
            sub->setTextColor(style::secondaryText.color());
            sub->setText(row.subTitle());
        }
    };
    menu_->didSelectRow = [this](const MoreRowNode& row) {
        // Static, so the table is built once and shared by all instances; the member pointers are
        // applied to *this in the call below. A new row in the model needs an entry here with the
        // same tag.
        static const RowAction<PersonalCenterViewController> actions[] = {
            {PersonalCenterFlow::kBindPhoneRow, "PersonalCenter_click_bindPhone", &PersonalCenterViewController::showBindPhoneView},
            {PersonalCenterFlow::kModifyPwdRow, "PersonalCenter_click_modifyPwd", &PersonalCenterViewController::showModifyPwdView},
            {PersonalCenterFlow::kFindPwdRow, "PersonalCenter_click_findPwd", &PersonalCenterViewController::showFindPwdView},
        };
        runRowAction(*this, actions, row.tag());
    };
    BaseViewController::setTitle(localized("Personal_center"));
    addSwapFunction();
}

void PersonalCenterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    // Rebuilt at each appearance because the screens pushed from here can change what the menu
    // shows.
    buildPersonalCenterDataModel();
    BaseViewController::setTitle(localized("Personal_center"));
}

void PersonalCenterViewController::buildPersonalCenterDataModel()
{
    QList<MenuTable::Section> sections;
    for (const PersonalCenterFlow::Section& s : PersonalCenterFlow::model(softwareName())) {
        QList<MenuTable::Row> rows;
        for (const PersonalCenterFlow::Row& r : s.rows)
            rows << MenuTable::row(r.tag, r.title, r.subTitle);
        sections << MenuTable::section(s.title, rows);
    }
    // The method is public and may be called before viewDidLoad has made the menu; the sections
    // are then simply dropped.
    if (menu_)
        menu_->setSections(sections);
}

void PersonalCenterViewController::showBindPhoneView()
{
    // Without a navigation controller the tap has no effect; the other two show methods behave the
    // same way.
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(std::make_shared<BindPhoneStepOneViewController>(), true);
}

void PersonalCenterViewController::showModifyPwdView()
{
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(std::make_shared<ModifyPWDViewController>(), true);
}

void PersonalCenterViewController::showFindPwdView()
{
    // No country is handed over: the screen names the account by what is stored.
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(std::make_shared<FindPwdViewController>(), true);
}
