/*
 * Takes the number and password of one prepaid card after another, sends an order for each and
 * counts the accepted ones towards the chosen goods. setContentInfo has to run before the screen
 * appears, since the title, counters, progress and order data all read the choice it keeps. The
 * bar button and the password field's return key both lead to RequestNetStart. Its reply updates
 * payment_, the stored paid amount and the texts, then closes the form or leaves it ready for the
 * next card.
 */
#include "screens/recharge/cards/RechargeInPutViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/AccountRecord.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"

using namespace CardFlow;
using Resources::localized;

namespace {
// The paid amount makes a round trip: setContentInfo reads it and every counted card writes it
// back, so a form opened later carries on from it. The other two keys are only written here.
constexpr char kPaidKey[] = "kNowPayMoneyString";
constexpr char kGoodsKey[] = "kNowSelectGoodId";
constexpr char kPayCodeKey[] = "kNowSelectRechargeType";
} // namespace

RechargeInPutViewController::RechargeInPutViewController() {}

// Has to run before viewDidLoad, which uses the labels and tables without a null check.
void RechargeInPutViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("scrollView", scrollView_);
    bindings.outlet("bgView", bgView_);
    bindings.outlet("tipLabel", tipLabel_);
    bindings.outlet("cardTipLabel", cardTipLabel_);
    bindings.outlet("pwdTipLabel", pwdTipLabel_);
    bindings.outlet("bottomtipLabel", bottomtipLabel_);
    bindings.outlet("cardTableView", cardTableView_);
    bindings.outlet("pwdtableView", pwdtableView_);
}

void RechargeInPutViewController::setContentInfo(const MoneyInfoNode& info)
{
    const int paid = int(PublicFunction::getLocalStringDataValue(QLatin1String(kPaidKey)).toInt());
    moneyInfoObject_.payCodeStr = info.payCodeStr;
    moneyInfoObject_.payKindStr = info.payKindStr;
    moneyInfoObject_.paytypeStr = info.paytypeStr;
    moneyInfoObject_.moneyStr = info.moneyStr;
    moneyInfoObject_.goodIDStr = info.goodIDStr;
    // The goods amount is the integer read from moneyStr, while progressText shows moneyStr
    // itself. Building a new CardPayment drops any amounts held before: goods 300 with "100"
    // stored starts with 200 missing.
    payment_ = CardPayment(int(ReplyValue::integerValue(info.moneyStr)), paid);
    PublicFunction::setLocalDataString(info.goodIDStr, QLatin1String(kGoodsKey));
    PublicFunction::setLocalDataString(info.payCodeStr, QLatin1String(kPayCodeKey));
    // The stack titles a screen it pushes by its title: known before the push.
    const OperatorCardKind kind = operatorCardKind(info.payKindStr);
    if (!kind.titleKey.isEmpty())
        setTitle(Resources::localizedString(kind.titleKey));
}

void RechargeInPutViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    for (ui::Label* l : {tipLabel_, bottomtipLabel_}) {
        l->setTextColor(style::fieldValue.color());
        l->setFont(ui::Font::system(style::typeBody));
        l->setNumberOfLines(0);
    }
    for (ui::Label* l : {cardTipLabel_, pwdTipLabel_}) {
        l->setTextColor(Qt::black);
        l->setFont(ui::Font::system(style::typeBody));
    }
    for (ui::TableView* t : {cardTableView_, pwdtableView_}) {
        // The source and delegate are set before reloadData, because cellForRowAtIndexPath is what
        // creates the two text fields. Both tables share this object and are told apart by
        // pointer.
        t->setDataSource(this);
        t->setDelegate(this);
        t->setScrollEnabled(false);
        t->setBackgroundColor(ui::clearColor());
        t->setSeparatorStyle(ui::SeparatorStyle::None);
        t->reloadData();
    }
    addSwapFunction();
}

void RechargeInPutViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // A new button is made on each appearance and replaces the one in the bar; okButton_ follows
    // the latest.
    ui::Button* ok = PavoCommonFun::createCustomButtonText(QStringLiteral("确定"), ui::Image(), ui::Image());
    ok->setFrame(QRectF(0, 10, 40, 20));
    ok->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { payAction(); });
    okButton_ = ok;
    navigationItem().setRightBarButtonItem(ok);
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(true);

    const OperatorCardKind kind = operatorCardKind(moneyInfoObject_.payKindStr);
    if (!kind.titleKey.isEmpty()) {
        setTitle(Resources::localizedString(kind.titleKey));
        bottomtipLabel_->setText(Resources::localizedString(kind.tipKey));
    }
    // The counters and progress are filled on each appearance rather than at load, so they follow
    // the choice and payment as they stand now.
    refreshCounters();
    refreshProgress();
}

void RechargeInPutViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    if (auto* nav = dynamic_cast<CustomNavigationController*>(navigationController()))
        nav->setIsNeedPopActive(false);
}

// ---- the fields ----

int RechargeInPutViewController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

double RechargeInPutViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return kFieldRowHeight; }

ui::TextField* RechargeInPutViewController::makeField()
{
    auto* field = new ui::TextField(QRectF(10, 0, 300, kFieldRowHeight));
    field->setBackgroundColor(Qt::white);
    field->setBorderStyle(ui::BorderStyle::RoundedRect);
    field->setTextColor(style::fieldValue.color());
    field->setFont(ui::Font::system(style::typeBody));
    field->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    field->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    field->setReturnKeyType(ui::ReturnKeyType::Next);
    field->setDelegate(this);
    // The sender arrives as a plain widget; if the cast fails, textFieldDidChange gets null and
    // returns.
    field->addTarget(ui::ControlEvent::EditingChanged, [this](QWidget* sender) {
        textFieldDidChange(dynamic_cast<ui::TextField*>(sender));
    });
    return field;
}

ui::TableViewCell* RechargeInPutViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath&)
{
    auto* cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("cell"));
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setAccessoryType(ui::CellAccessory::None);
    cell->setBackgroundColor(ui::clearColor());
    ui::TextField* field = makeField();
    cell->contentView()->addSubview(field);
    // Each call builds a new, empty field, so reloading a table discards what was typed in it. The
    // pointers are QPointers, which turn null when their field is destroyed; that is why the other
    // methods test them before use.
    if (table == cardTableView_)
        cardTextField_ = field;
    else
        pwdTextField_ = field;
    return cell;
}

void RechargeInPutViewController::textFieldDidChange(ui::TextField* field)
{
    if (!field)
        return;
    const QString grouped = regroup(field->text());
    // Text already in its groups is left untouched. Regrouping is stable, so a second pass over a
    // text written here would change nothing: "12345" becomes "1234 5", which yields itself.
    if (grouped != field->text())
        field->setText(grouped);
    refreshCounters();
}

bool RechargeInPutViewController::textFieldShouldReturn(ui::TextField* field)
{
    // The card's number leads on to its password; the password recharges once both hold
    // text, and otherwise only ends the editing.
    if (field == cardTextField_) {
        // The two fields sit in separate tables, so the move from one to the other is made by
        // hand.
        if (pwdTextField_)
            pwdTextField_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (field == pwdTextField_) {
        if (cardTextField_ && !cardTextField_->text().isEmpty() && !pwdTextField_->text().isEmpty())
            RequestNetStart();
        else
            field->resignFirstResponder();
    }
    return true;
}

void RechargeInPutViewController::refreshCounters()
{
    const QString& kind = moneyInfoObject_.payKindStr;
    cardTipLabel_->setText(counterText(kind, CardField::Number, cardTextField_ ? cardTextField_->text() : QString()));
    pwdTipLabel_->setText(counterText(kind, CardField::Password, pwdTextField_ ? pwdTextField_->text() : QString()));
}

void RechargeInPutViewController::refreshProgress()
{
    tipLabel_->setText(progressText(moneyInfoObject_.moneyStr, payment_.goods(), payment_.paid()));
}

// ---- sending ----

void RechargeInPutViewController::payAction()
{
    Analytics::event(operatorCardKind(moneyInfoObject_.payKindStr).okEvent);
    RequestNetStart();
}

void RechargeInPutViewController::showInputMessage(const QString& key)
{
    ui::AlertView::showTagged(kInputTag, QString(), Resources::localizedString(key), nullptr, localized("me_know"));
}

void RechargeInPutViewController::RequestNetStart()
{
    // Editing ends before the checks, so neither a message nor the request starts with a field
    // still focused.
    for (ui::TextField* f : {cardTextField_.data(), pwdTextField_.data()})
        if (f)
            f->clearFocus();
    const QString card = withoutSpaces(cardTextField_ ? cardTextField_->text() : QString());
    const QString password = withoutSpaces(pwdTextField_ ? pwdTextField_->text() : QString());
    // The number is checked before the password, so one message shows at a time, and nothing is
    // sent until both hold text. The checks use the bare texts, the same ones that go into the
    // order.
    if (card.isEmpty()) {
        showInputMessage(QStringLiteral("input_card_number"));
        return;
    }
    if (password.isEmpty()) {
        showInputMessage(QStringLiteral("input_card_pwd"));
        return;
    }
    const QString data = PayTypeFlow::orderData(settings::accountId.value(), moneyInfoObject_.paytypeStr,
                                                moneyInfoObject_.goodIDStr, QString::fromLatin1(kOperatorCardSource),
                                                card, password);
    ui::NavigationController* nav = navigationController();
    // The request is given the navigation controller's view when there is one, and the form's own
    // view otherwise.
    cardRequest_.send(nav ? nav->view() : view(), {{QStringLiteral("data"), data}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                          receiveUnAppRechargeData(reply, ending);
                      });
}

void RechargeInPutViewController::receiveUnAppRechargeData(const ScreenRequest::Reply& reply,
                                                          ScreenRequest::Ending& ending)
{
    // A reply that comes while another screen lies over this one is not this screen's.
    ui::NavigationController* nav = navigationController();
    if (!nav || nav->topViewController() != this) {
        ending.silent = true;
        return;
    }
    if (!reply.succeeded()) {
        // A refused card leaves both fields and the paid amount as they were, so the person can
        // correct the text and send it again.
        ending.seconds = kErrorSeconds;
        return;
    }
    ending.silent = true;
    const bool covered = payment_.accept();
    // Stored after accept(), so a covered goods writes "0" and the next form starts from nothing.
    // With goods 300, the first card stores "100", the second "200" and the third "0". Storing
    // before accept() would lag one card behind.
    PublicFunction::setLocalDataString(QString::number(payment_.paid()), QLatin1String(kPaidKey));
    for (ui::TextField* f : {cardTextField_.data(), pwdTextField_.data()})
        if (f)
            f->setText(QString());
    // The fields were emptied from code just above, so the counters are brought up to date here
    // without relying on an editing event. The progress then shows the amounts accept() left
    // behind, which are both 0 once the goods is covered.
    refreshCounters();
    refreshProgress();
    AccountRecord::markRecharged();
    // Shown for every accepted card, whether or not the goods is covered, which is why the ending
    // above is silent. It comes before the pop, while the form is still on the stack.
    showSuccessBox();
    if (covered) {
        nav->popViewControllerAnimated(true);
    } else {
        // More cards are needed, so the form stays and scrolls back to its top for the next one.
        scrollView_->setContentOffset(QPointF(0, 0));
    }
}

// The box outlives the form when the form closes itself: its buttons need nothing of it.
void RechargeInPutViewController::showSuccessBox()
{
    auto* alert = new ui::AlertView(localized("tip"), localized("recharge_suucess_tip"), nullptr, localized("do_nothing"),
                                    {localized("Query_balance")});
    alert->setTag(kSuccessTag);
    // The handler captures nothing, so it may run after the form is gone. Index 1 opens the
    // balance page; any other index just closes the box.
    alert->setOnClick([](int index) {
        if (index != 1)
            return;
        ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::balance), 0, QString());
    });
    alert->show();
}
