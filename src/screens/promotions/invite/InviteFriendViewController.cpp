/*
 * Shows a two-section table, one row that opens the SMS share and one that displays the terms,
 * between a header with the stored offer and a footer button that pushes the award screen.
 * viewDidLoad builds the section nodes first, then connects the table and reloads it; the table
 * callbacks afterwards read those nodes through rowAt. Rows are told apart by the node's tag,
 * which chooses the cell, the height and the tap's effect. The texts with highlights come from
 * InviteFlow as ranges and become coloured runs on the labels.
 */
#include "screens/promotions/invite/InviteFriendViewController.h"

#include "app/views/CommonShowTextViewController.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/promotions/invite/AwardAmountViewController.h"
#include "screens/promotions/invite/InviteCellView.h"
#include "screens/promotions/invite/InviteFlow.h"
#include "screens/promotions/invite/InviteStyle.h"
#include "screens/promotions/share/PavoShareManager.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"

namespace {

using Resources::localized;

using namespace invite_style;
// The heights enclose the fixed frames built below: the offer label ends at 30 + 60 = 90 of 100,
// the footer's button at 10 + 44 = 54 of 56, and the description label, 80 high from 5, leaves 5
// free in a row of 90.
constexpr double kHeaderHeight = 100;
constexpr double kFooterHeight = 56;
constexpr double kSectionHeaderHeight = 30;
constexpr double kSmsRowHeight = 40;
constexpr double kDescriptionRowHeight = 90;

std::shared_ptr<MoreRowNode> row(int tag, const QString& image, const QString& title)
{
    auto r = std::make_shared<MoreRowNode>();
    r->setTag(tag);
    r->setImageName(image);
    r->setMainTitle(title);
    return r;
}

} // namespace

InviteFriendViewController::InviteFriendViewController()
{
    // Known before the push: the navigation stack titles a screen it pushes by its title.
    setTitle(localized("invite_title"));
}

// Connects tableView_ to the layout's outlet. viewDidLoad uses the pointer without a check, so the
// binding has to come first.
void InviteFriendViewController::bindLayout(ui::LayoutBindings& bindings) { bindings.outlet("_tableView", tableView_); }

// The sections' order matters: heightForFooterInSection and viewForFooterInSection give index 0
// the wide gap. The array is assigned whole, so a second call replaces the rows instead of
// doubling them, but the table needs a reloadData to show them.
void InviteFriendViewController::buildDataModel()
{
    auto sms = std::make_shared<MoreSectionNode>();
    sms->setTitle(localized("invite_title_one"));
    sms->setChild({row(SmsRow, QStringLiteral("invite_sms.png"), localized("invite_sms"))});
    auto terms = std::make_shared<MoreSectionNode>();
    terms->setTitle(localized("invite_title_two"));
    terms->setChild({row(DescriptionRow, QString(), localized("invite_des"))});
    dataModelArray_ = {sms, terms};
}

void InviteFriendViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    tableView_->setBackgroundColor(style::formBackground.color());
    tableView_->setSeparatorStyle(ui::SeparatorStyle::None);
    // Built before the data source is set, so that the first question for sections already finds
    // both.
    buildDataModel();
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setTableHeaderView(makeTableHeader());
    tableView_->setTableFooterView(makeTableFooter());
    tableView_->reloadData();
    setTitle(localized("invite_title"));
}

// The stored title and offer are read once, here; a later change of the settings does not reach
// these labels by itself.
QWidget* InviteFriendViewController::makeTableHeader()
{
    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, kHeaderHeight));
    header->setBackgroundColor(style::formBackground.color());
    headlineLabel_ = new ui::Label(QRectF(15, 10, 300, 20), header);
    headlineLabel_->setNumberOfLines(0);
    headlineLabel_->setText(settings::inviteTitle.value());
    headlineLabel_->setFont(ui::Font::system(style::typeBody));
    headlineLabel_->setTextColor(style::giftCoral.color());
    offerLabel_ = new ui::Label(QRectF(15, 30, 300, 60), header);
    offerLabel_->setNumberOfLines(0);
    const InviteFlow::Marked offer = InviteFlow::offerText();
    offerLabel_->setText(offer.text);
    offerLabel_->setFont(ui::Font::system(style::typeCaption));
    offerLabel_->setTextColor(style::secondaryText.color());
    // The runs are positions in offer.text, so they fit only a label that shows exactly that text.
    offerLabel_->setTextRuns(highlightRuns(offer));
    return header;
}

QWidget* InviteFriendViewController::makeTableFooter()
{
    auto* footer = new ui::View(QRectF(0, 0, style::windowWidth, kFooterHeight));
    footer->setBackgroundColor(style::formBackground.color());
    queryButton_ = new ui::Button(QRectF(20, 10, 280, 44), ui::ButtonType::Custom, footer);
    queryButton_->setTitle(localized("invite_btn_title"));
    queryButton_->setTitleColor(Qt::white);
    queryButton_->setTitleFont(ui::Font::system(style::typeTitle));
    queryButton_->setBackgroundImage(ui::Image::named(QStringLiteral("regist_reg_btn_normal.png")), ui::StateNormal);
    queryButton_->setBackgroundImage(ui::Image::named(QStringLiteral("regist_reg_btn_down.png")), ui::StateHighlighted);
    // The handler holds a plain this, so the button must not outlive the controller.
    queryButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { displayQueryView(); });
    return footer;
}

// Runs at each appearance, not once: a bar hidden by another screen comes back, and a new rules
// button takes the place of the earlier one.
void InviteFriendViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    ui::Button* rules = PavoCommonFun::createCustomButtonText(QString::fromUtf8(kRuleTitle), ui::Image(), ui::Image());
    rules->setFrame(0, 10, 40, 20);
    rules->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { showRuleView(); });
    navigationItem().setRightBarButtonItem(rules);
}

void InviteFriendViewController::showRuleView()
{
    auto rules = std::make_shared<CommonShowTextViewController>();
    rules->setTitle(localized("Award_rule"), QString(), settings::inviteRule.value(),
                    QString::fromUtf8(kInviteNow), QStringLiteral("517"), 1);
    rules->setBackFlag(true);
    if (auto* nav = navigationController())
        nav->pushViewController(rules, true);
}

void InviteFriendViewController::displayQueryView()
{
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<AwardAmountViewController>(), true);
}

void InviteFriendViewController::showOtherInviteWay() { PavoShareManager::shareInstance().shareWithShowType(1, this); }

// ---- the table ----

std::shared_ptr<MoreRowNode> InviteFriendViewController::rowAt(const ui::IndexPath& indexPath) const
{
    // The section is checked by hand because QList's operator[] must not get an index out of
    // range; value() covers the row, giving null for a row that does not exist. Callers have to
    // test for null.
    if (indexPath.section < 0 || indexPath.section >= dataModelArray_.size())
        return nullptr;
    return dataModelArray_[indexPath.section]->child().value(indexPath.row);
}

int InviteFriendViewController::numberOfSectionsInTableView(ui::TableView*) { return int(dataModelArray_.size()); }

int InviteFriendViewController::numberOfRowsInSection(ui::TableView*, int section)
{
    return section >= 0 && section < dataModelArray_.size() ? int(dataModelArray_[section]->child().size()) : 0;
}

ui::TableViewCell* InviteFriendViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    const std::shared_ptr<MoreRowNode> node = rowAt(indexPath);
    // Two reuse identifiers keep the kinds apart, so a cell with the long text label is not handed
    // out for an icon row.
    if (node && node->tag() == DescriptionRow) {
        auto* cell = table->dequeueReusableCellWithIdentifier(QString::fromLatin1(kDescriptionCell));
        if (!cell)
            cell = new ui::TableViewCell(ui::CellStyle::Default, QString::fromLatin1(kDescriptionCell));
        cell->setAccessoryType(ui::CellAccessory::None);
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        // A reused cell already has its label, found by object name; making another one would
        // stack the texts. Only the text and its runs are set anew each time.
        auto* text = dynamic_cast<ui::Label*>(cell->contentView()->findChild<ui::Label*>(QStringLiteral("inviteDescription")));
        if (!text) {
            text = new ui::Label(QRectF(15, 5, 290, 80), cell->contentView());
            text->setObjectName(QStringLiteral("inviteDescription"));
            text->setNumberOfLines(0);
            text->setFont(ui::Font::system(style::typeDetail));
            text->setTextColor(style::darkText.color());
        }
        const InviteFlow::Marked marked = InviteFlow::descriptionText(node->mainTitle());
        text->setText(marked.text);
        text->setTextRuns(highlightRuns(marked));
        return cell;
    }
    // The cast gives null both for an empty queue and for a cell of another class, and either way
    // a new cell is made.
    auto* cell = dynamic_cast<InviteCellView*>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(InviteCellView::kReuseIdentifier)));
    if (!cell)
        cell = new InviteCellView;
    if (node) {
        cell->textLable()->setText(node->mainTitle());
        cell->iconView()->setImage(ui::Image::named(node->imageName()));
    }
    cell->tipsImgView()->setHidden(true);
    cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    return cell;
}

double InviteFriendViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    const std::shared_ptr<MoreRowNode> node = rowAt(indexPath);
    return node && node->tag() == DescriptionRow ? kDescriptionRowHeight : kSmsRowHeight;
}

double InviteFriendViewController::heightForHeaderInSection(ui::TableView*, int) { return kSectionHeaderHeight; }

// Must agree with the view's height in viewForFooterInSection: 20 between the two sections, 1
// below the last.
double InviteFriendViewController::heightForFooterInSection(ui::TableView*, int section) { return section == 0 ? 20 : 1; }

// Makes a new view at each call; a section outside the model gets an empty title.
QWidget* InviteFriendViewController::viewForHeaderInSection(ui::TableView*, int section)
{
    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, kSectionHeaderHeight));
    header->setBackgroundColor(style::screens::invite::band);
    auto* title = new ui::Label(QRectF(15, 5, 300, 20), header);
    title->setText(section >= 0 && section < dataModelArray_.size() ? dataModelArray_[section]->title() : QString());
    title->setFont(ui::Font::system(style::typeDetail));
    title->setTextColor(Qt::white);
    return header;
}

QWidget* InviteFriendViewController::viewForFooterInSection(ui::TableView*, int section)
{
    auto* gap = new ui::View(QRectF(0, 0, style::windowWidth, section == 0 ? 20 : 1));
    gap->setBackgroundColor(style::formBackground.color());
    return gap;
}

void InviteFriendViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // Deselected before the lookup, so the row does not stay marked whichever kind was tapped.
    table->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<MoreRowNode> node = rowAt(indexPath);
    if (node && node->tag() == SmsRow)
        PavoShareManager::shareInstance().shareSMS(this, QString(""));
}
