/*
 * Runs the step between choosing a goods and paying for it. Each appearance reloads the stored pay
 * types and lays out the table; a tap on a row or its button notes the chosen type in accountInfo_
 * and either opens the card form or sends an order. The order's reply goes through pending_, which
 * decides whether to start the wallet, the plug-in or a web page, to show an error, or to do
 * nothing. Payment results come back by three separate routes and meet in the same success box or,
 * for a page that ended early, in a balance comparison that relies on the reading taken when the
 * payment opened.
 */
#include "screens/recharge/payment/RechargeSelectPayTypeViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/SignInSession.h"
#include "core/AccountRecord.h"
#include "core/ArchivedList.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "platform/WalletService.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/payment/PaymentPageViewController.h"
#include "screens/recharge/payment/SelectPayTypeCell.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

#include <QLoggingCategory>

// The messages under this category come from checkPaymentOfEndedPage and record which of its three
// outcomes was reached.
Q_LOGGING_CATEGORY(lcPayType, "pavo.screens.paytype")

using namespace PayTypeFlow;
using Resources::localized;

namespace {

// Local data entries blanked in viewWillDisappear. The longest name has 22 characters and takes 23
// bytes with its terminator, so it fits the 24 byte rows; a key of more than 23 characters needs a
// wider array.
constexpr char kWorkingKeys[][24] = {"kNowSelectRechargeType", "kNowPayMoneyString", "kNowSelectGoodId"};

// Looks the section up anew on each call, so a configuration that changes while the screen is
// alive is seen at the next use.
QVariantMap section(const char* name) { return SignInSession::clientConfigurationWithKey(QLatin1String(name)); }

} // namespace

RechargeSelectPayTypeViewController::RechargeSelectPayTypeViewController()
{
    // The stack titles a screen it pushes by its title: known before the first push.
    setTitle(localized("select_pay_type"));
}

RechargeSelectPayTypeViewController::~RechargeSelectPayTypeViewController() = default;

void RechargeSelectPayTypeViewController::bindLayout(ui::LayoutBindings& bindings)
{
    // The names must match those in the layout. The methods below use these pointers without a
    // null check, from viewDidLoad on.
    bindings.outlet("scrollView", scrollView_);
    bindings.outlet("HeadView", headView_);
    bindings.outlet("accountLabel", accountLabel_);
    bindings.outlet("phoneLabel", phoneLabel_);
    bindings.outlet("chooseMoneyInfoLabel", chooseMoneyInfoLabel_);
    bindings.outlet("tableViewBg", tableViewBg_);
    bindings.outlet("mainTableView", mainTableView_);
}

// Copies the four goods fields one by one instead of assigning the whole node, which would also
// overwrite the chosen pay kind, type and code. The labels and the footer are not touched here:
// they pick up the new goods when viewWillAppear next runs.
void RechargeSelectPayTypeViewController::setSelectInfo(const MoneyInfoNode& info)
{
    accountInfo_.moneyStr = info.moneyStr;
    accountInfo_.goodIDStr = info.goodIDStr;
    accountInfo_.moneyDescriptStr = info.moneyDescriptStr;
    accountInfo_.moneyNameStr = info.moneyNameStr;
}

// Does the work needed once per view: the wallet's return is observed, the fixed captions are
// built, and the table is tied to this object. Whatever depends on the account, the goods or the
// pay types is set again in viewWillAppear, because the screen is kept and shown again.
void RechargeSelectPayTypeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    footViewHeight_ = 30;
    // The wallet program answers by way of the application, not by a callback, so its return
    // address arrives here as a notification.
    observe(notificationNames::alixPayRechargeFinish, [this](const Notification& n) {
        AlixPayRechargeFinish(n.userInfo.value(QStringLiteral("alixpayURL")).toString());
    });

    viewProps()->setBackgroundColor(style::formBackground.color());
    headView_->setBackgroundColor(ui::clearColor());
    // The captions line up with the value labels from the layout, starting at the account label
    // and going down 25 points a row: with y at 10 they sit at 10, 35 and 60. Moving the value
    // labels in the layout to another spacing breaks this alignment.
    const double y = accountLabel_->frame().y();
    const char* captions[] = {"account_t", "phone_number", "tao_can"};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new ui::Label(QRectF(20, y + 25 * i, 60, 25));
        caption->setBackgroundColor(ui::clearColor());
        caption->setTextColor(Qt::black);
        caption->setFont(ui::Font::system(style::typeDetail));
        caption->setText(localized(captions[i]));
        ui::viewOf(accountLabel_->parentWidget())->addSubview(caption);
    }
    // Text colour and font are set in code for the three values so that they match the captions
    // beside them.
    for (ui::Label* value : {accountLabel_, phoneLabel_, chooseMoneyInfoLabel_}) {
        value->setFont(ui::Font::system(style::typeDetail));
        value->setTextColor(style::fieldValue.color());
    }
    accountLabel_->setText(settings::accountId.value());
    chooseMoneyInfoLabel_->setText(accountInfo_.moneyNameStr);

    tableViewBg_->setImage(ui::Image::named(QStringLiteral("recharge_payType_bg.png")).resizable({2, 10, 20, 20}));
    mainTableView_->setDataSource(this);
    mainTableView_->setDelegate(this);
    // The table does not scroll by itself: viewWillAppear makes it tall enough for its rows and
    // footer, and the surrounding scroll view moves it.
    mainTableView_->setScrollEnabled(false);
    mainTableView_->setBackgroundColor(ui::clearColor());
    mainTableView_->setSeparatorStyle(ui::SeparatorStyle::None);
    addSwapFunction();
    setTitle(localized("select_pay_type"));
}

// Refreshes all that may have changed while the screen was away. The order matters: the pay types
// and the footer height must be ready before reloadData, since the table's callbacks read both,
// and the frames are worked out last from the same values.
void RechargeSelectPayTypeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
    scrollView_->setContentOffset(QPointF(0, 0));
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(true);

    accountLabel_->setText(settings::accountId.value());
    const QString phone = settings::mobile.value();
    phoneLabel_->setText(phone.isEmpty() ? localized("no_phone") : phone);
    chooseMoneyInfoLabel_->setText(accountInfo_.moneyNameStr);

    // Replaces the whole list, so a row number kept from before this point may mean another pay
    // type or none; payActionViewIndex checks its index for that reason.
    payTypes_ = ArchivedList::unarchiveAll<PayTypeNode>(settings::rechargePayTypes.value());
    // The footer is 50 points high without a description and grows by the height of the wrapped
    // text. The measuring width of 273 and the font must stay the same as those of the second
    // label in viewForFooterInSection, or the text is cut off or leaves a gap.
    footViewHeight_ = 50;
    if (!accountInfo_.moneyDescriptStr.isEmpty())
        footViewHeight_ += ui::TextMetrics::shared()
                               .size(accountInfo_.moneyDescriptStr, ui::Font::system(style::typeBody), QSizeF(273, 1000))
                               .height();
    mainTableView_->reloadData();

    const double n = payTypes_.size();
    // With three pay types and no description the rows take 129 points, so the table is 50 + 129 +
    // 20 = 199 high and ends at 286, and the scroll content is 476 high. The background image
    // covers the rows alone, not the footer.
    mainTableView_->setFrame(QRectF(1, 87, 318, footViewHeight_ + kRowHeight * n + 20));
    tableViewBg_->setFrame(QRectF(1, 87, 318, kRowHeight * n));
    scrollView_->setContentSize(QSizeF(style::windowWidth, mainTableView_->frame().bottom() + 190));
    setTitle(localized("select_pay_type"));
}

void RechargeSelectPayTypeViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // A web page that went hides the bar as it leaves.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

// Also runs when this screen itself pushes the card form or a payment page. The balance requests
// are left running on purpose of that: the reading begun in openWebPay must still be able to
// arrive while the page is on top.
void RechargeSelectPayTypeViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // An order left waiting is stopped, and no later reply of its type starts anything.
    orderRequest_.cancel();
    pending_.stopped();
    for (const char* key : kWorkingKeys)
        PublicFunction::setLocalDataString(QString(""), QLatin1String(key));
}

void RechargeSelectPayTypeViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    // Undoes the flag set in viewWillAppear. The cast gives null when there is no navigation
    // controller or it is of another class, and then nothing is done.
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(false);
}

// ---- table ----

int RechargeSelectPayTypeViewController::numberOfRowsInSection(ui::TableView*, int) { return int(payTypes_.size()); }

double RechargeSelectPayTypeViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return kRowHeight; }

// Must agree with the height viewForFooterInSection builds with; both read footViewHeight_.
double RechargeSelectPayTypeViewController::heightForFooterInSection(ui::TableView*, int) { return footViewHeight_; }

// Builds a new cell for each request and reuses none, so setPayButton runs once per cell and adds
// a single button.
ui::TableViewCell* RechargeSelectPayTypeViewController::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath)
{
    auto* cell = new SelectPayTypeCell();
    // A row past the end of the list gets a bare cell instead of an out of range read.
    if (indexPath.row >= payTypes_.size())
        return cell;
    const PayTypeNode& type = *payTypes_.at(indexPath.row);
    cell->setIcon(type.leftIconImageName);
    cell->descriptLable()->setText(type.descStr);
    // The button carries the row number, not the pay type; the type is looked up when the tap
    // comes.
    cell->setPayButton(indexPath.row, [this](int row) { payActionViewIndex(row); });
    cell->setLastRow(indexPath.row == payTypes_.size() - 1);
    return cell;
}

// Builds a new footer at each call, and the two label members then point to the newest one. They
// are QPointers, so they turn null when the table deletes an old footer.
QWidget* RechargeSelectPayTypeViewController::viewForFooterInSection(ui::TableView*, int)
{
    auto* footer = new ui::View(QRectF(0, 0, style::windowWidth, footViewHeight_));
    bottomFirstLabel_ = new ui::Label(QRectF(23, 15, 92, 21));
    bottomFirstLabel_->setTextColor(Qt::black);
    bottomFirstLabel_->setFont(ui::Font::system(style::typeBody));
    bottomFirstLabel_->setBackgroundColor(ui::clearColor());
    bottomFirstLabel_->setText(localized("bei_zhu"));
    footer->addSubview(bottomFirstLabel_);
    // Starts 30 points down, level with the second text line, and takes the rest of the footer.
    // For a text 40 points high the footer is 90 and this label 60, which leaves 20 spare.
    bottomSecondLabel_ = new ui::Label(QRectF(23, 30, 273, footViewHeight_ - 30));
    bottomSecondLabel_->setTextColor(style::fieldValue.color());
    bottomSecondLabel_->setFont(ui::Font::system(style::typeBody));
    bottomSecondLabel_->setNumberOfLines(0);
    bottomSecondLabel_->setBackgroundColor(ui::clearColor());
    bottomSecondLabel_->setText(accountInfo_.moneyDescriptStr);
    footer->addSubview(bottomSecondLabel_);
    return footer;
}

void RechargeSelectPayTypeViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    payActionViewIndex(indexPath.row);
}

// ---- choosing a pay type ----

void RechargeSelectPayTypeViewController::payActionViewIndex(int index)
{
    // Reached from the row, from its button and from outside callers, so the index is checked
    // before the list is read.
    if (index < 0 || index >= payTypes_.size())
        return;
    const PayTypeNode& type = *payTypes_.at(index);
    // The choice is stored before the switch because the card form and sendOrder both read it from
    // accountInfo_.
    accountInfo_.payKindStr = type.payKindStr;
    accountInfo_.paytypeStr = type.payTypeStr;
    accountInfo_.payCodeStr = type.descStr;
    const QString event = analyticsEventOfKind(type.payKindStr);
    switch (actionOfKind(type.payKindStr)) {
    case KindAction::OperatorCard:
        Analytics::event(event);
        // A new form for each choice, filled before it is pushed. The member keeps it alive and
        // lets payInputViewController hand it out.
        payInput_ = std::make_shared<RechargeInPutViewController>();
        payInput_->setContentInfo(accountInfo_);
        if (ui::NavigationController* nav = navigationController())
            nav->pushViewController(payInput_, true);
        break;
    case KindAction::WalletOrder:
        // Network type 0 is treated as no connection. Leaving here means that no order is sent,
        // pending_ stays as it was and no analytics event is counted.
        if (PublicFunction::getCurrentPhoneNetType() == 0) {
            showNetErrorAlert();
            return;
        }
        AlixpayRecharge();
        Analytics::event(event);
        break;
    case KindAction::PluginOrder:
        if (PublicFunction::getCurrentPhoneNetType() == 0) {
            showNetErrorAlert();
            return;
        }
        unionRechargeAction(accountInfo_);
        Analytics::event(event);
        break;
    case KindAction::Nothing:
        break;
    }
}

void RechargeSelectPayTypeViewController::AlixpayRecharge()
{
    sendOrder(walletOrderData(settings::accountId.value(), accountInfo_.payKindStr, accountInfo_.paytypeStr,
                              accountInfo_.goodIDStr));
}

void RechargeSelectPayTypeViewController::unionRechargeAction(const MoneyInfoNode& info)
{
    sendOrder(walletOrderData(settings::accountId.value(), info.payKindStr, info.paytypeStr, info.goodIDStr));
}

// Prefers the navigation controller's view, so the progress display belongs to the whole stack;
// without a controller the screen's own view serves.
QWidget* RechargeSelectPayTypeViewController::progressView()
{
    ui::NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

void RechargeSelectPayTypeViewController::sendOrder(const QString& data)
{
    // The kind is noted before the request goes out, since the reply is read according to it in
    // receiveRechargeData.
    pending_.sent(accountInfo_.payKindStr);
    orderRequest_.send(progressView(), {{QStringLiteral("data"), data}},
                       [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                           receiveRechargeData(reply, ending);
                       });
}

void RechargeSelectPayTypeViewController::showNetErrorAlert()
{
    showAlert(kNetErrorTag, QString(), localized("net_error"), localized("me_know"));
}

// ---- the order's answer ----

void RechargeSelectPayTypeViewController::receiveRechargeData(const ScreenRequest::Reply& reply,
                                                              ScreenRequest::Ending& ending)
{
    // Takes the reply together with the kind noted in sendOrder and turns it into one action with
    // its values. The ending is the request's own closing message: each case either silences it or
    // fills in an error.
    const OrderReply order = pending_.take(reply.map);
    auto dismiss = [&ending] {
        ending.silent = true;
    };
    switch (order.action) {
    case OrderReply::Ignore:
        dismiss();
        break;
    case OrderReply::ShowError:
        ending.success = false;
        ending.text = order.text;
        ending.seconds = kErrorSeconds;
        break;
    case OrderReply::StartPlugin:
        // Silenced first, because requestUnionPay may turn the message on again when the plug-in
        // cannot start. Swapping the two lines would hide that error.
        dismiss();
        requestUnionPay(order.value, ending);
        break;
    case OrderReply::StartWallet:
        // Stored before the call: requestAlixPayWithBackUrl reads the order number from the
        // member, not from an argument.
        orderNO_ = order.orderId;
        requestAlixPayWithBackUrl(order.value, ending);
        break;
    case OrderReply::OpenWebPage:
        dismiss();
        if (!order.value.isEmpty())
            openWebPay(order.value, order.orderId);
        break;
    }
}

void RechargeSelectPayTypeViewController::requestAlixPayWithBackUrl(const QString& notifyUrl,
                                                                    ScreenRequest::Ending& ending)
{
    ending.silent = true;
    // Without an order number there is nothing to pay, so the person is told to submit again and
    // the wallet is not started.
    if (orderNO_.isEmpty()) {
        showAlert(0, localized("tip"), QString::fromUtf8(kOrderFailedText), localized("sure"));
        return;
    }
    // Dropping the earlier payment's object first means that AlixPayRechargeFinish ignores a late
    // wallet return if no new object is made below.
    alixPayObject_.reset();
    const QVariantMap alipay = section("ios_alipay_info");
    const QVariantMap software = section("ios_software_info");
    if (alipay.isEmpty() || software.isEmpty())
        return;
    alixPayObject_ = std::make_unique<AlixPayOb>();
    auto text = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toString(); };
    const int answer = alixPayObject_->requestAlixPay(
        walletAmount(accountInfo_.moneyStr), text(software, "ios_software_brandid"), orderNO_, notifyUrl,
        text(alipay, "ios_alipay_private_key"), text(alipay, "ios_alipay_seller"), text(alipay, "ios_alipay_partner"));
    // A missing wallet gets an alert whose button opens the download address. A refusal is shown
    // through the request's own message for kErrorSeconds. Other answers leave the ending silent,
    // and the result comes later through AlixPayRechargeFinish.
    if (answer == WalletService::NotInstalled) {
        showAlert(kNoWalletTag, localized("tip"), localized("no_alixpay"), localized("sure"));
    } else if (answer == WalletService::Refused) {
        ending.silent = false;
        ending.success = false;
        ending.text = localized("alixpay_error");
        ending.seconds = kErrorSeconds;
    }
}

void RechargeSelectPayTypeViewController::requestUnionPay(const QString& bankOrderId, ScreenRequest::Ending& ending)
{
    if (bankOrderId.isEmpty()) {
        showAlert(0, QStringLiteral("提示"), QStringLiteral("tn值为空"), QStringLiteral("确定"));
        return;
    }
    // shared_from_this needs the screen to be owned by a shared_ptr. The plug-in is handed a weak
    // pointer, so a running payment does not keep the screen alive.
    const auto self = std::dynamic_pointer_cast<RechargeSelectPayTypeViewController>(shared_from_this());
    const std::weak_ptr<CardPaymentPluginDelegate> delegate = self;
    if (!CardPaymentPlugin::shared().startPay(bankOrderId, QString::fromLatin1(kPluginMode), this, delegate)) {
        ending.silent = false;
        ending.success = false;
        ending.text = QString::fromUtf8(kPluginMissingText);
        ending.seconds = kErrorSeconds;
        return;
    }
    // Reached only after the plug-in has started, so a failed start does not cost a balance
    // request.
    takeBalanceBefore();
}

// Acts on success and on a page that ended early. Other results, such as a cancel, change nothing
// and show nothing.
void RechargeSelectPayTypeViewController::paymentResult(const QString& result)
{
    if (result == QLatin1String(CardPaymentPlugin::kSuccess))
        showRechargeSuccessBox();
    else if (result == QLatin1String(PaymentPageViewController::kEnded))
        checkPaymentOfEndedPage();
}

void RechargeSelectPayTypeViewController::openWebPay(const QString& url, const QString& orderId)
{
    // The page's handler holds the screen weakly: if the screen is gone when the result comes, the
    // result is dropped instead of reaching a dead object.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    PaymentPageViewController::Order order{QStringLiteral("epay"), QLatin1String(PayTypeFlow::kWebPayOrderTag), orderId};
    auto page = std::make_shared<PaymentPageViewController>(std::move(order), [weak](const QString& result) {
        if (auto self = std::dynamic_pointer_cast<RechargeSelectPayTypeViewController>(weak.lock()))
            self->webPayFinished(result);
    });
    page->setTitle(QString::fromUtf8(kWebPayTitle), url);
    // Asked before the page is pushed, so the reading is begun before the person can pay there.
    takeBalanceBefore();
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(page, true);
}

void RechargeSelectPayTypeViewController::webPayFinished(const QString& result)
{
    if (result == QLatin1String(CardPaymentPlugin::kSuccess))
        showRechargeSuccessBox();
    else if (result == QLatin1String(PaymentPageViewController::kEnded))
        checkPaymentOfEndedPage();
}

// Clears the old reading before asking for a new one. If the new one fails, centsBefore_ stays
// empty and the later check says the balance is unknown, instead of comparing with the reading of
// an earlier payment.
void RechargeSelectPayTypeViewController::takeBalanceBefore()
{
    // Quietly, while the page opens: only a page that ends before its return needs it.
    centsBefore_.reset();
    balanceBefore_.send(nullptr, {}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) {
        centsBefore_ = balanceCentsOf(reply.map);
    });
}

void RechargeSelectPayTypeViewController::checkPaymentOfEndedPage()
{
    balanceAfter_.setProgressText(QString::fromUtf8(kCheckingPaymentText));
    balanceAfter_.send(progressView(), {}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
        ending.silent = true;
        const std::optional<qint64> now = balanceCentsOf(reply.map);
        // Only what is known: how far the balance moved, never that this payment arrived
        // (another credit moves it as well). Never a "try again", which could pay twice.
        QString message = QString::fromUtf8(kUnknownAfterPageEndedText);
        // Both readings are needed for any statement about the balance. With 1000 cents before and
        // 6000 now, the rise is 5000 and the message names it; without a rise the text chosen
        // above stays.
        if (!centsBefore_ || !now) {
            qCInfo(lcPayType) << "the balance could not be read" << (now ? "as the page opened" : "after the page ended");
            message = QString::fromUtf8(kCheckFailedAfterPageEndedText);
        } else if (const std::optional<qint64> rise = balanceRise(centsBefore_, now)) {
            qCInfo(lcPayType) << "the balance rose by" << *rise << "cents while the ended page was open";
            // The configuration tells whether the balance page has a details entry; the message
            // sends the person there only when the flag is "1", and otherwise to the page itself.
            const QVariantMap balancePage = ReplyValue::map(section("ios_function_more").value(QStringLiteral("ios_query_balance")));
            const bool details = balancePage.value(QStringLiteral("ios_balance_ticket")).toString() == QLatin1String("1");
            message = QString::fromUtf8(kBalanceRoseAfterPageEndedText)
                          .arg(yuanOf(*rise), ReplyValue::text(reply.map.value(QStringLiteral("balance"))).trimmed(),
                               QString::fromUtf8(details ? kBalanceDetailsPlace : kBalancePlace));
        } else {
            qCInfo(lcPayType) << "the ended page's payment is not seen in the balance";
        }
        ui::AlertView::showTagged(kPageEndedTag, localized("tip"), message, this, localized("me_know"),
                                  {localized("Query_balance")});
        // A reading serves one check. The next payment takes its own.
        centsBefore_.reset();
    });
}

void RechargeSelectPayTypeViewController::AlixPayRechargeFinish(const QString& url)
{
    // No object means that no wallet payment was begun here, so the return is not for this screen.
    if (!alixPayObject_)
        return;
    const QString publicKey = section("ios_alipay_info").value(QStringLiteral("ios_alipay_public_key")).toString();
    // Success is recognised by comparing display text. The wallet object must return this same
    // localized string, so changing the key on one side alone would stop the success box from
    // appearing.
    if (alixPayObject_->handleOpenAppWithURL(url, publicKey) == localized("recharge_suucess_tip"))
        showRechargeSuccessBox();
}

// ---- boxes ----

void RechargeSelectPayTypeViewController::showRechargeSuccessBox(const QString& message)
{
    // The account is marked before the box opens, so the mark does not depend on which button is
    // pressed.
    AccountRecord::markRecharged();
    ui::AlertView::showTagged(kSuccessTag, localized("tip"),
                              message.isEmpty() ? localized("recharge_suucess_tip") : message, this,
                              localized("do_nothing"), {localized("Query_balance")});
}

void RechargeSelectPayTypeViewController::showAlert(int tag, const QString& title, const QString& message,
                                                    const QString& button)
{
    ui::AlertView::showTagged(tag, title, message, this, button);
}

// Tells the boxes apart by tag. In the no-wallet box button 0 is the sole button and opens the
// download; in the success and ended-page boxes button 1 is the balance query and button 0 merely
// closes. The other alerts need no action.
void RechargeSelectPayTypeViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    if (alert->tag() == kNoWalletTag && buttonIndex == 0) {
        PavoApplication::shared().openURL(QUrl(WalletService::shared().downloadURL()));
    } else if ((alert->tag() == kSuccessTag || alert->tag() == kPageEndedTag) && buttonIndex == 1) {
        ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::balance), 0, QString());
    }
}
