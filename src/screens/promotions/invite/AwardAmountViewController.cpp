/*
 * Asks for the invitation award whenever the screen has appeared and puts the answer into the
 * money label. viewDidLoad sets the fixed texts and the querying notice once; viewDidAppear sends
 * the request, and its reply goes through refreshView, where InviteFlow turns it into a text and
 * the length of its leading number. Since only refreshView changes the amount afterwards, a return
 * to the screen keeps the earlier one in view until the new reply is read.
 */
#include "screens/promotions/invite/AwardAmountViewController.h"

#include "platform/Resources.h"
#include "screens/promotions/invite/InviteStyle.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"

namespace {

using Resources::localized;

using namespace invite_style;
// The amount's digits use this size through a text run, while the rest of the label keeps
// kMoneySize.
constexpr double kMoneyNumberSize = 30;
constexpr double kMoneySize = 14;

// Text and highlights come from the same marked value, so the runs' positions fit the text; the
// given colour is the label's base colour, with the runs set on top.
void showMarked(ui::Label* label, const InviteFlow::Marked& marked, const QColor& colour)
{
    label->setText(marked.text);
    label->setFont(ui::Font::system(style::typeCaption));
    label->setTextColor(colour);
    label->setTextRuns(highlightRuns(marked));
}

} // namespace

AwardAmountViewController::AwardAmountViewController()
{
    // Known before the push: the navigation stack titles a screen it pushes by its title.
    setTitle(localized("award_title"));
}

// The pointers are null until the layout has filled them, and viewDidLoad uses them without a
// check, so binding has to come first.
void AwardAmountViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("topLbl", topLbl_);
    bindings.outlet("moneyLbl", moneyLbl_);
    bindings.outlet("praiseTipLbl", praiseTipLbl_);
    bindings.outlet("praiseTitleLbl", praiseTitleLbl_);
    bindings.outlet("praiseTopLbl", praiseTopLbl_);
    bindings.outlet("praiseMidLbl", praiseMidLbl_);
    bindings.outlet("praiseBottomLbl", praiseBottomLbl_);
    bindings.outlet("awardBtn", awardBtn_);
    bindings.action("clickShareBtn:", [this](QWidget*) { clickShareBtn(); });
}

void AwardAmountViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    setTitle(localized("award_title"));
    topLbl_->setFont(ui::Font::system(style::typeDetail));
    topLbl_->setTextColor(style::darkText.color());
    moneyLbl_->setFont(ui::Font::system(kMoneySize));
    moneyLbl_->setTextColor(style::screens::invite::moneyRed);
    moneyLbl_->setText(QString::fromUtf8(InviteFlow::kQuerying));
    praiseTipLbl_->setFont(ui::Font::system(style::typeCaption));
    praiseTipLbl_->setTextColor(style::secondaryText.color());
    praiseTitleLbl_->setFont(ui::Font::system(24));
    praiseTitleLbl_->setTextColor(style::giftCoral.color());
    showMarked(praiseTopLbl_, InviteFlow::praiseText(QStringLiteral("award_top_text"), QStringLiteral("kAwardPariseNum")),
               style::darkText.color());
    showMarked(praiseMidLbl_, InviteFlow::praiseText(QStringLiteral("award_mid_text"), QStringLiteral("kAwardPariseDate")),
               style::secondaryText.color());
    praiseBottomLbl_->setText(localized("award_bottom_text"));
    praiseBottomLbl_->setFont(ui::Font::system(style::typeCaption));
    praiseBottomLbl_->setTextColor(style::secondaryText.color());
    awardBtn_->setTitle(localized("award_btn_title"));
    awardBtn_->setTitleColor(Qt::white);
    awardBtn_->setTitleFont(ui::Font::system(style::typeTitle));
}

void AwardAmountViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void AwardAmountViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // No progress box: the money label says "正在查询" until the answer comes.
    awardRequest_.send(nullptr, {}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) { refreshView(reply.map); });
}

void AwardAmountViewController::refreshView(const QVariantMap& reply)
{
    const std::optional<InviteFlow::Award> award = InviteFlow::awardOfReply(reply);
    // A reply that yields no award leaves the label as it was, be it the querying notice or an
    // earlier amount.
    if (!award)
        return;
    moneyLbl_->setFont(ui::Font::system(kMoneySize));
    moneyLbl_->setTextColor(style::screens::invite::moneyRed);
    moneyLbl_->setText(award->text);
    QList<ui::TextRun> runs;
    // For "12.50元" with a numberLength of 5, the run covers "12.50" from position 0 and the unit
    // after it stays small. A text without a leading number has length 0 and gets no run.
    if (award->numberLength > 0) {
        ui::TextRun number;
        number.start = 0;
        number.length = award->numberLength;
        number.font = ui::Font::system(kMoneyNumberSize);
        number.hasFont = true;
        runs << number;
    }
    // Set even when the list is empty, so that the large run of an earlier amount does not stay on
    // a text that has no number.
    moneyLbl_->setTextRuns(runs);
}
