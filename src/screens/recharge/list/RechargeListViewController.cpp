/*
 * Keeps one list of goods on screen and turns a tap, an ad link or the recommend button into a
 * recharge. The stored list passes through goods_, which holds what is drawn, and a list that
 * arrives during a payment waits there until setPaymentUnderWay(false) lets it in. Row taps, ad
 * links and the recommend button meet in doSomethingWithListNode, which records the choice and
 * then tries the store purchase or opens the pay types. Each appearance refreshes the ad button,
 * the daily tip, the table's frame and its header, in an order that matters because the frame
 * depends on the button. Two scheduler timers, one for the tip and one for the promotion line, use
 * 0 to mean not running.
 */
#include "screens/recharge/list/RechargeListViewController.h"

#include "app/shell/ProcessScreens.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/SignInSession.h"
#include "app/views/PavoAdView.h"
#include "app/views/WebsiteViewController.h"
#include "core/AdListInfoCenter.h"
#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "screens/recharge/list/RechargeListTableCell.h"
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

#include <QLoggingCategory>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcRechargeList, "pavo.recharge.list")

using namespace RechargeListFlow;
using Resources::localized;

namespace {

// Both points are centres, not origins. They share the same x, so the tip panel slides straight
// down from above the top edge and back up again.
const QPointF kTipShown(160, 21);
const QPointF kTipHidden(160, -21);

} // namespace

RechargeListViewController::RechargeListViewController() {}

// storeAlive_ is shared, so a copy held elsewhere outlives the screen and reads false from here
// on. The tip timer's callback captures this and must not fire after destruction, which is why
// pending timers are cancelled here.
RechargeListViewController::~RechargeListViewController()
{
    *storeAlive_ = false;
    for (TimerId t : {tipMissTimer_, promotionTimer_})
        if (t)
            Scheduler::shared().cancel(t);
}

std::shared_ptr<RechargeListViewController> RechargeListViewController::sharedInstance()
{
    return ProcessScreens::screen<RechargeListViewController>();
}

// The strings are the names the layout uses, so renaming one here breaks its link to the layout.
// The outlets start as null and viewDidLoad uses them without a check, so binding has to come
// first.
void RechargeListViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("mainScrollView", mainScrollView_);
    bindings.outlet("listTableView", listTableView_);
    bindings.outlet("tipScrollLabelBg", tipScrollLabelBg_);
    bindings.outlet("tipScrollLabel", tipScrollLabel_);
    bindings.outlet("tipGoReachargeBg", tipGoReachargeBg_);
    bindings.outlet("tipGoReachargeLabel", tipGoReachargeLabel_);
    bindings.outlet("goAdwebButton", goAdwebButton_);
    bindings.outlet("recommadView", recommadView_);
    bindings.outlet("recommadBg", recommadBg_);
    bindings.outlet("recommadTextLabel", recommadTextLabel_);
    bindings.outlet("recommadSmallTextLabel", recommadSmallTextLabel_);
    bindings.outlet("recommadButton", recommadButton_);
    bindings.outlet("recommadBigButton", recommadBigButton_);
    bindings.outlet("bgImageView", bgImageView_);
    bindings.outlet("tipLabelMissButton", tipLabelMissButton_);
    bindings.action("goAdWebAction:", [this](QWidget*) { goAdWebAction(); });
    bindings.action("goMoreMoneyAction:", [this](QWidget*) { goMoreMoneyAction(); });
    bindings.action("goSelectPayTypeAction:", [this](QWidget*) { goSelectPayTypeAction(); });
    bindings.action("scrollLabelDisMissAction:", [this](QWidget*) { scrollLabelDisMissAction(); });
}

void RechargeListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    isNeedNavigationBar_ = false;
    // No payment is passed as under way here, so the stored list is offered for immediate use. The
    // product ids are derived from goods_.goods() and not from storage, so they match the drawn
    // rows and must be rebuilt whenever that list changes.
    goods_.offer(storedGoods(), false);
    appProductIDArray_ = productIdsByPrice(goods_.goods());

    viewProps()->setBackgroundColor(style::formBackground.color());
    navigationItem().setBackButtonTitle(QStringLiteral("返回"));

    tipScrollLabel_->setText(settings::rechargeTipText.value());
    tipScrollLabel_->setFont(ui::Font::system(style::typeBody));
    tipScrollLabel_->setTextColor(style::textOnGold.color());
    tipScrollLabel_->setNumberOfLines(0);
    tipScrollLabel_->setBackgroundColor(ui::clearColor());
    tipScrollLabelBg_->setBackgroundColor(style::tipYellow.color());
    tipScrollLabelBg_->setHidden(true);
    // Starting above the edge as well as hidden gives the first showDailyTip its starting point
    // for the slide.
    tipScrollLabelBg_->setCenter(kTipHidden);

    tipGoReachargeBg_->setImage(ui::Image::named(QStringLiteral("recharge_MidTip_Bg.png")));
    tipGoReachargeLabel_->setText(localized("tip_recharge_text"));
    tipGoReachargeLabel_->setTextAlignment(ui::TextAlignment::Center);
    tipGoReachargeLabel_->setFont(ui::Font::system(style::typeRow));
    tipGoReachargeLabel_->setTextColor(ui::rgb(160, 160, 160));
    tipGoReachargeLabel_->setNumberOfLines(0);
    tipGoReachargeLabel_->setHidden(true);

    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);
    // The table does not scroll by itself: layoutTable sets its height from the goods count and
    // mainScrollView_ does the scrolling.
    listTableView_->setScrollEnabled(false);
    listTableView_->setBackgroundColor(ui::clearColor());
    listTableView_->setSeparatorStyle(ui::SeparatorStyle::None);
    observeStorePurchase();
    addSwapFunction();
}

void RechargeListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The flag is false on a normal arrival, so the bar is hidden; only goAdWebAction raises it.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(!isNeedNavigationBar_);
    mainScrollView_->setContentOffset(QPointF(0, 0));
    // This has to run before layoutTable, which reads the button's hidden state and frame to find
    // the table's top.
    showAdButton();
    showDailyTip();
    recommadView_->setHidden(true);
    layoutTable();
    requstBalanceInfo();
    buildTableHeader();
}

void RechargeListViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    WebServerController::sharedInstance().stopRequestWithType(11);
    // goAdWebAction raises this flag before it pushes the web page. Clearing it on the way out
    // means the bar is hidden again when the tab comes back.
    isNeedNavigationBar_ = false;
    stopPromotionLine();
}

// ---- what the screen shows ----

void RechargeListViewController::showAdButton()
{
    QPixmap image;
    const QByteArray bytes = WebServerController::sharedInstance().getImageFromDocumentFile();
    // The tests run in this order because the width means something only after the bytes have
    // decoded. Missing bytes, undecodable bytes or a picture 10 pixels wide or less all leave the
    // button hidden.
    const bool shown = !bytes.isNull() && image.loadFromData(bytes) && image.width() > 10;
    goAdwebButton_->setHidden(!shown);
    if (shown) {
        goAdwebButton_->setBackgroundImage(ui::Image(image), ui::StateNormal);
        goAdwebButton_->setBackgroundImage(ui::Image(image), ui::StateHighlighted);
        goAdwebButton_->setTitle(QString(""), ui::StateNormal);
    }
    // The middle tip's background and text move down to y 60 to make room for the ad button, or
    // back to 0 without it. Their x is kept.
    const double y = shown ? 60 : 0;
    for (ui::AbstractView* v : {ui::viewOf(tipGoReachargeBg_), ui::viewOf(tipGoReachargeLabel_)})
        v->setOrigin(QPointF(v->frame().x(), y));
}

bool RechargeListViewController::isTipShowing() const { return tipScrollLabelBg_ && !tipScrollLabelBg_->isHidden(); }

void RechargeListViewController::showDailyTip()
{
    // A missing or unreadable stored time gives an invalid QDateTime, which is passed on as a null
    // date, meaning that no earlier showing is known.
    const QDateTime last = PublicFunction::getLocalIdDataValue(QLatin1String(kTipShownKey)).toDateTime();
    const QDate today = Clock::shared().now().date();
    if (!isTipDue(last.isValid() ? last.date() : QDate(), today)) {
        // A tip that is no longer due but still on screen, for example after a quick return to the
        // tab, is slid away now instead of waiting for its timer.
        if (isTipShowing())
            doMissTipAction();
        return;
    }
    tipScrollLabelBg_->setHidden(false);
    tipScrollLabel_->setText(settings::rechargeTipText.value());
    ui::Animator::animate(kTipSlideSeconds, [this] { tipScrollLabelBg_->setCenter(kTipShown); });
    // An earlier timer would otherwise dismiss the newly shown tip too soon, and its id would be
    // lost when the new one is stored.
    if (tipMissTimer_)
        Scheduler::shared().cancel(tipMissTimer_);
    // The setting is in seconds and the scheduler takes milliseconds, so 2.5 becomes 2500. Text
    // that is not a number converts to 0, and the tip is then dismissed after no delay.
    const double seconds = settings::rechargeTipShowTime.value().toDouble();
    tipMissTimer_ = Scheduler::shared().after(qint64(seconds * 1000), [this] {
        // The id is cleared first, so that doMissTipAction does not cancel the timer that is just
        // firing.
        tipMissTimer_ = 0;
        doMissTipAction();
    });
    // The time is stored when the tip is shown, not when it is dismissed, and its date is what the
    // next call compares with today.
    PublicFunction::setLocalIdDataValue(Clock::shared().now(), QLatin1String(kTipShownKey));
}

// Serves both the timer and the user's dismiss button. The panel is hidden only when the slide
// ends, so isTipShowing() stays true during the animation. The completion holds a guarded pointer
// and not this, because the panel may be gone by then.
void RechargeListViewController::doMissTipAction()
{
    if (isTipShowing()) {
        QPointer<ui::View> panel = tipScrollLabelBg_;
        ui::Animator::animate(kTipSlideSeconds, [panel] { panel->setCenter(kTipHidden); }, [panel](bool) {
            if (panel)
                panel->setHidden(true);
        });
    }
    if (tipMissTimer_)
        Scheduler::shared().cancel(tipMissTimer_);
    tipMissTimer_ = 0;
}

void RechargeListViewController::layoutTable()
{
    // Under the recharge ad's button when it shows, so that the rows never cover it.
    const double top = goAdwebButton_->isHidden() ? 0 : goAdwebButton_->frame().bottom();
    // The height follows the drawn goods count, so this must run again whenever goods_ takes a new
    // list. The scroll content ends at the table's bottom edge, which keeps the last row
    // reachable.
    const double height = tableHeight(int(goods_.goods().size()));
    listTableView_->setFrame(QRectF(0, top, kHeaderWidth, height));
    mainScrollView_->setContentSize(QSizeF(kHeaderWidth, listTableView_->frame().bottom()));
}

void RechargeListViewController::buildTableHeader()
{
    // Without an ad strip that has a picture address the method leaves before touching the current
    // header, so the promotion line is built only together with a strip.
    const auto strip = AdListInfoCenter::adInfoListWithType(QString::fromLatin1(kAdSlot));
    if (!strip || strip->data.isEmpty() || strip->data.first()->adImgUrl.isEmpty())
        return;
    const auto promotion = AdListInfoCenter::adInfoListWithType(QString::fromLatin1(kPromotionSlot));
    const bool hasLine = promotion && !promotion->data.isEmpty();
    // The header is 150 high with the strip alone and 190 when the promotion line is added below
    // it.
    auto* header = new ui::View(QRectF(0, 0, kHeaderWidth, kAdStripHeight + (hasLine ? kPromotionHeight : 0)));
    adView_ = new PavoAdView(QRectF(0, 0, listTableView_->frame().width(), kAdStripHeight), QString::fromLatin1(kAdSlot));
    adView_->setBackgroundColor(ui::clearColor());
    header->addSubview(adView_);
    if (promotion && !promotion->data.isEmpty()) {
        QString text = promotion->data.first()->adDesc;
        if (text.isEmpty())
            text = QString::fromUtf8(kDefaultPromotion);
        auto* bar = new ui::View(QRectF(0, kAdStripHeight, kHeaderWidth, kPromotionHeight));
        bar->setBackgroundColor(Qt::black);
        bar->setClipsToBounds(true);
        header->addSubview(bar);
        const QFont font = ui::Font::system(28);
        const double width = ui::TextMetrics::shared().size(text, font, QSizeF(0, kPromotionHeight)).width();
        // The label starts just beyond the bar's right edge and is as wide as its measured text.
        // The bar clips it, so it comes into view only as the ticker moves it.
        showLabel_ = new ui::Label(QRectF(kHeaderWidth, 0, width, kPromotionHeight));
        showLabel_->setText(text);
        showLabel_->setFont(font);
        showLabel_->setTextColor(Qt::white);
        showLabel_->setBackgroundColor(Qt::black);
        bar->addSubview(showLabel_);
        // The running line is the way to the offers it announces.
        moreMoneyButton_ = new ui::Button(QRectF(0, 0, kHeaderWidth, kPromotionHeight));
        // The button is clear and added after the label, so it lies on top and takes taps across
        // the whole bar, wherever the text is at that moment.
        moreMoneyButton_->setBackgroundColor(ui::clearColor());
        moreMoneyButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { goMoreMoneyAction(); });
        bar->addSubview(moreMoneyButton_);
        runPromotionLine();
    } else {
        showLabel_ = nullptr;
        moreMoneyButton_ = nullptr;
        stopPromotionLine();
    }
    listTableView_->setTableHeaderView(header);
    // The rows on screen move under the new header.
    listTableView_->reloadData();
}

// The line runs from the right edge out at the left in 20 s, over and over, on a ticker of
// its own while the tab shows.
void RechargeListViewController::runPromotionLine()
{
    // Stopping first keeps a single ticker; a second one would move the label at double speed, and
    // the first one's id would be lost.
    stopPromotionLine();
    if (!showLabel_)
        return;
    const double width = showLabel_->frame().width();
    // One pass covers the bar's width plus the text's width. If these add up to 500, the step is
    // 500 * 40 / 20000 = 1 per tick, and 500 ticks of 40 ms make the 20 seconds.
    const double step = (kHeaderWidth + width) * kPromotionTickMs / (kPromotionSeconds * 1000);
    showLabel_->setOrigin(QPointF(kHeaderWidth, 0));
    // The callback holds a guarded pointer to this label and does not use this. Once the label is
    // deleted, for instance with its header, a late tick does nothing.
    promotionTimer_ = Scheduler::shared().every(kPromotionTickMs, [label = showLabel_, width, step] {
        if (!label)
            return;
        const double x = label->frame().x() - step;
        // The line jumps back to the right edge only when x is below -width, that is, when the
        // text has left the bar completely.
        label->setOrigin(QPointF(x < -width ? kHeaderWidth : x, 0));
    });
}

void RechargeListViewController::stopPromotionLine()
{
    if (promotionTimer_)
        Scheduler::shared().cancel(promotionTimer_);
    promotionTimer_ = 0;
}

void RechargeListViewController::ReloadView()
{
    // A list that comes while a purchase is under way waits for its end.
    if (!goods_.offer(storedGoods(), paymentUnderWay_)) {
        // The setting records that a newer list is waiting. setPaymentUnderWay clears it once that
        // list has been taken over.
        settings::needReloadRechargeData.setValue(true);
        return;
    }
    appProductIDArray_ = productIdsByPrice(goods_.goods());
    // The goods and product ids are updated even before the view exists; only the layout and the
    // redraw need the bound outlets.
    if (isViewLoaded()) {
        layoutTable();
        listTableView_->reloadData();
    }
}

// Call it with true when a purchase starts and with false on every way out of it, because until
// then the table ignores taps and new lists stay waiting. The table pointer is checked since the
// call may come before the layout is bound. When the end of the payment brings in a waiting list,
// the same steps follow as in ReloadView: ids, frame, then rows.
void RechargeListViewController::setPaymentUnderWay(bool on)
{
    paymentUnderWay_ = on;
    if (listTableView_)
        listTableView_->setUserInteractionEnabled(!on);
    if (!on && goods_.paymentEnded()) {
        settings::needReloadRechargeData.setValue(false);
        appProductIDArray_ = productIdsByPrice(goods_.goods());
        if (isViewLoaded()) {
            layoutTable();
            listTableView_->reloadData();
        }
    }
}

// ---- table ----

int RechargeListViewController::numberOfRowsInSection(ui::TableView*, int) { return rowCount(int(goods_.goods().size())); }

double RechargeListViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return kRowHeight; }

double RechargeListViewController::heightForHeaderInSection(ui::TableView*, int) { return kSectionGap; }

double RechargeListViewController::heightForFooterInSection(ui::TableView*, int) { return kSectionGap; }

QWidget* RechargeListViewController::viewForHeaderInSection(ui::TableView*, int) { return new ui::View(); }

QWidget* RechargeListViewController::viewForFooterInSection(ui::TableView*, int) { return new ui::View(); }

ui::TableViewCell* RechargeListViewController::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    auto* cell = new RechargeListTableCell();
    if (indexPath.row == 0) {
        cell->leftImageView()->setImage(ui::Image::named(QStringLiteral("SsRechargeCard.png")));
        const QString name = SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
                                 .value(QStringLiteral("ios_software_name"))
                                 .toString();
        cell->rightDesView()->setText(Resources::fillTemplate(QString::fromUtf8(kBrandCardFormat), {name}));
        cell->fillRowWithName();
        return cell;
    }
    // goodsOfRow takes the table's row number, in which row 0 is the brand card, so do not
    // subtract one here. If no goods belong to the row, the cell is returned blank.
    const auto goods = goods_.goodsOfRow(indexPath.row);
    if (!goods)
        return cell;
    cell->leftImageView()->setImage(ui::Image::named(QStringLiteral("recharge_common.png")));
    cell->leftTextLabel()->setText(Resources::fillTemplate(QString::fromUtf8(kPriceFormat), {goods->priceNumStr}));
    cell->rightDesView()->setText(goods->nameStr);
    cell->rightMiniterView()->setText(goods->minuteStr);
    if (goods->minuteStr.isEmpty())
        cell->fillRowWithName();
    return cell;
}

void RechargeListViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // The event is sent before the rows are told apart, so taps on the brand card are counted too.
    Analytics::event(QStringLiteral("RechargeForRechargePackage"));
    if (indexPath.row == 0) {
        openBrandCard();
        return;
    }
    // The row of the list on screen: a list that came meanwhile waits until it is drawn.
    if (const auto goods = goods_.goodsOfRow(indexPath.row))
        doSomethingWithListNode(choiceCopy(*goods));
}

// ---- choices ----

void RechargeListViewController::doSomethingWithListNode(const std::shared_ptr<RechargeCellNode>& node)
{
    if (!node)
        return;
    // The choice is stored before the branches because both ways on use it: startStorePurchase
    // receives it and openPayTypes hands it to the next screen.
    seletedMoneyInfo_ = moneyInfoOf(*node);
    if (isStoreGoods(*node)) {
        Analytics::event(QStringLiteral("RechargePage_Click_AppstoreBtn"));
        // If the store purchase does not take the choice, control falls through to the pay types,
        // so store goods can end up there as well.
        if (startStorePurchase(seletedMoneyInfo_))
            return;
    } else {
        Analytics::event(QStringLiteral("RechargePage_Click_UnAppstoreBtn"));
    }
    openPayTypes();
}

void RechargeListViewController::openPayTypes()
{
    // The pay type screen is created on first use and then kept, so each new choice must be set on
    // it again before it is shown.
    if (!selectPayType_)
        selectPayType_ = std::make_shared<RechargeSelectPayTypeViewController>();
    selectPayType_->setSelectInfo(seletedMoneyInfo_);
    ui::NavigationController* nav = navigationController();
    // If the pay type screen is already on top, only its choice is replaced; pushing the same
    // controller again would put it on the stack twice.
    if (nav && nav->topViewController() != selectPayType_.get())
        nav->pushViewController(selectPayType_, true);
}

void RechargeListViewController::openBrandCard()
{
    auto card = std::make_shared<SSCardRechargeViewController>();
    card->setTitle(localized("rechargeCard_title"));
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(card, true);
}

void RechargeListViewController::buildAndRunAdViewRecharge(const QVariantMap& goods)
{
    // The link is matched against the stored list, not the drawn one, so it also works before the
    // view has loaded. What goes on to the purchase is the entry found there, not the link's own
    // map.
    const auto listed = goodsOfAdLink(goods, storedGoods());
    if (!listed) {
        qCInfo(lcRechargeList) << "an ad link for goods the platform does not list: nothing to pay for";
        return;
    }
    doSomethingWithListNode(listed);
}

void RechargeListViewController::goSelectPayTypeAction()
{
    Analytics::event(QStringLiteral("RechargePage_Click_CommendBtn"));
    // The recommended goods are simply the first of the drawn list. With an empty list the tap is
    // counted but nothing opens.
    if (!goods_.goods().isEmpty())
        doSomethingWithListNode(choiceCopy(*goods_.goods().first()));
}

ui::Button* RechargeListViewController::moreMoneyButton() const { return moreMoneyButton_; }

void RechargeListViewController::goMoreMoneyAction()
{
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::offers), 0, QString());
}

void RechargeListViewController::goAdWebAction()
{
    Analytics::event(QStringLiteral("RechargePage_Click_AdWeb"));
    const auto ad = ArchivedList::unarchive<RechargeCellNode>(
        settings::rechargeAdViewInfo.value().toByteArray());
    // The ad opens only if the archived entry could be read and its jumpFlag is exactly "y"; in
    // any other case the tap ends here.
    if (!ad || ad->jumpFlag != QLatin1String("y"))
        return;
    const QString link = adPageLink(ad->jumpURL, settings::accountId.value(), settings::mobile.value(),
                                    settings::phoneType.value(), settings::version.value());
    auto web = std::make_shared<WebsiteViewController>();
    web->setTitle(localized("send_phone_withMoney"), link);
    if (ui::NavigationController* nav = navigationController()) {
        // The web page needs the navigation bar that this tab hides, so the bar is shown before
        // the push. The flag stays up until viewWillDisappear lowers it.
        isNeedNavigationBar_ = true;
        nav->setNavigationBarHidden(false);
        nav->pushViewController(web, true);
    }
}
