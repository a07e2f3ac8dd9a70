/*
 * Shows the stored earn-credit entries as a table inside a scrolling page, with a rules panel that
 * can be opened over it. The entries are read once, when the view loads, and their count then
 * fixes the frames of the list, the picture and the button. Content size and shade height follow
 * from the same count on each appearance. The layout must be bound before the view loads, because
 * loading uses the bound views without checking them. Opening and closing the rules goes through
 * one helper that keeps panel and shade in step.
 */
#include "screens/recharge/earncredit/MakeTelePhoneFareViewController.h"

#include "core/PavoCommonFun.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/recharge/earncredit/MakeTelePhoneCellViewCell.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using Resources::localized;
namespace Flow = MakeTelePhoneFareFlow;
// kWidth is a plain number in the flow header, and the frames and the content width are built on
// it. If the style sheet's window width changes, the build stops here instead of the list being
// drawn too narrow or too wide.
static_assert(Flow::kWidth == style::windowWidth, "the list spans the window");

namespace {
// What is seen below the navigation bar: the window without the status and navigation bars.
constexpr double kVisibleHeight = style::windowHeight - style::statusBarHeight - style::navigationBarHeight;
} // namespace

MakeTelePhoneFareViewController::MakeTelePhoneFareViewController()
{
    ui::ViewController::setTitle(localized("MakeCalls"));
}

MakeTelePhoneFareViewController::~MakeTelePhoneFareViewController() = default;

// The view pointers are null until this has run. The strings are the names the layout knows the
// views and actions by, so a rename has to be made on both sides.
void MakeTelePhoneFareViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("scrollView", scrollView_);
    b.outlet("listView", listView_);
    b.outlet("bottomTipView", bottomTipView_);
    b.outlet("goOtherButton", goOtherButton_);
    b.outlet("rewardRulesView", rewardRulesView_);
    b.outlet("rewardRulesbgView", rewardRulesbgView_);
    b.outlet("rewardRulesBgImageView", rewardRulesBgImageView_);
    b.outlet("rewardRulesTitleLableView", rewardRulesTitleLableView_);
    b.outlet("rewardRulesTextLableView", rewardRulesTextLableView_);
    b.outlet("rewardRulesTextMainLableView", rewardRulesTextMainLableView_);
    b.outlet("rewardRulesCloseImageView", rewardRulesCloseImageView_);
    b.outlet("rewardRulesCloseButton", rewardRulesCloseButton_);
    b.action("goOtherButtonAction:", [this](QWidget*) { goOtherButtonAction(); });
    b.action("closeRewardRulesButtonAction:", [this](QWidget*) { closeRewardRulesButtonAction(); });
}

void MakeTelePhoneFareViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Read before the table gets its data source, since row count and cells come from entries_. It
    // is not read again while the page lives, so a list stored later shows only on a new page.
    entries_ = Flow::storedList();
    listView_->setSeparatorStyle(ui::SeparatorStyle::None);
    // The list is given its full height below and scrollView_ scrolls the page as a whole, so the
    // table must not scroll by itself.
    listView_->setScrollEnabled(false);
    listView_->setSectionHeaderHeight(0);
    listView_->setDataSource(this);
    listView_->setDelegate(this);

    // The setting has to be read here, before viewWillAppear sets it to false; otherwise the panel
    // would never open by itself.
    showRules(settings::needShowRewardRules.value());
    // Esc closes the open rules, as their close button does, before it leaves the page.
    ui::closeOnBack(rewardRulesView_, [this] { closeRewardRulesButtonAction(); });
    // The inset edges keep their size while the middle stretches, so the panel's border is not
    // distorted.
    rewardRulesBgImageView_->setImage(
        ui::Image::named(QStringLiteral("rewardRulesBg.png")).resizable(ui::EdgeInsets{40, 50, 40, 10}));
    rewardRulesTitleLableView_->setText(QString::fromUtf8(Flow::kRulesTitle));
    rewardRulesTitleLableView_->setTextColor(Qt::white);
    rewardRulesTitleLableView_->setFont(ui::Font::system(style::typeNavigationTitle));
    rewardRulesTextLableView_->setFont(ui::Font::named(QStringLiteral("STHeitiSC-Light"), 15));
    rewardRulesTextLableView_->setNumberOfLines(0);
    rewardRulesTextLableView_->setTextColor(QColor(69, 69, 69));
    rewardRulesTextLableView_->setText(Flow::rulesText(settings::callBackTariff.value(), settings::validTime.value()));
    rewardRulesTextMainLableView_->setFont(ui::Font::named(QStringLiteral("STHeitiSC-Light"), 15));
    rewardRulesTextMainLableView_->setNumberOfLines(0);
    rewardRulesTextMainLableView_->setTextColor(QColor(10, 115, 197));
    rewardRulesTextMainLableView_->setText(QString::fromUtf8(Flow::kRulesMainText));

    const int n = int(entries_.size());
    listView_->setFrame(Flow::listFrame(n));
    bottomTipView_->setFrame(Flow::bottomTipFrame(n));
    // The button takes the picture's exact frame, which makes the whole picture the place to tap.
    // Move both together.
    goOtherButton_->setFrame(Flow::bottomTipFrame(n));

    // The rules open again from the bar.
    rewardRulesShowButton_ = PavoCommonFun::createCustomButtonText(QString::fromUtf8(kRulesButtonTitle), ui::Image(), ui::Image());
    rewardRulesShowButton_->setFrame(QRectF(0, 10, 40, 20));
    rewardRulesShowButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { showRewardRulesButtonAction(); });
    navigationItem().setRightBarButtonItem(rewardRulesShowButton_);
    listView_->reloadData();
    addSwapFunction();
}

void MakeTelePhoneFareViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // The panel opens by itself once.
    settings::needShowRewardRules.setValue(false);
    // For 2 entries the content is 176 + 46 + 10 = 232 high. The shade takes the larger of this
    // and kVisibleHeight, so a short list still leaves no uncovered strip below it.
    const double content = Flow::contentHeight(int(entries_.size()));
    scrollView_->setContentSize(QSizeF(Flow::kWidth, content));
    rewardRulesbgView_->setFrame(QRectF(0, 0, Flow::kWidth, Flow::shadeHeight(content, kVisibleHeight)));
    setTitle(localized("MakeCalls"));
}

void MakeTelePhoneFareViewController::showRules(bool shown)
{
    rewardRulesView_->setHidden(!shown);
    rewardRulesbgView_->setHidden(!shown);
}

// False as long as the layout has not bound the panel, so it may be asked before the view is
// loaded.
bool MakeTelePhoneFareViewController::rulesShown() const { return rewardRulesView_ && !rewardRulesView_->isHidden(); }

void MakeTelePhoneFareViewController::showRewardRulesButtonAction() { showRules(true); }

void MakeTelePhoneFareViewController::closeRewardRulesButtonAction() { showRules(false); }

// Does nothing when the page is not inside a navigation controller.
void MakeTelePhoneFareViewController::goOtherButtonAction()
{
    if (auto* nav = navigationController())
        nav->popToRootViewControllerAnimated(false);
}

int MakeTelePhoneFareViewController::numberOfRowsInSection(ui::TableView*, int) { return int(entries_.size()); }

double MakeTelePhoneFareViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&)
{
    return Flow::kRowHeight;
}

ui::TableViewCell* MakeTelePhoneFareViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // The cast gives null both when there is no cell to reuse and when the reused one is of
    // another class; a new cell is made in either case.
    auto* cell = dynamic_cast<MakeTelePhoneCellViewCell*>(
        table->dequeueReusableCellWithIdentifier(QString::fromLatin1(MakeTelePhoneCellViewCell::kReuseIdentifier)));
    if (!cell)
        cell = new MakeTelePhoneCellViewCell();
    // The row is checked against entries_ and the pointer against null before the entry is
    // dereferenced; a cell is returned even when there is no entry to show.
    if (indexPath.row >= 0 && indexPath.row < entries_.size() && entries_[indexPath.row])
        cell->setEntry(*entries_[indexPath.row]);
    return cell;
}

// A tap only takes the selection off again; the rows lead nowhere.
void MakeTelePhoneFareViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
}
