/*
 * Shows the subscriber's balance as a short menu and leads on to packages, coupons, tariffs,
 * account details, call costs and recharging. Loading the view reads the feature flags, builds the
 * menu with waiting texts and starts listening for the reply. Each appearance sends a request, and
 * the answer comes back as a notification that refreshView turns into rows. The package and coupon
 * lists from the reply are kept beside the rows, because a tap on one of those rows hands its list
 * to the next screen.
 */
#include "screens/recharge/balance/QueryBalanceViewController.h"

#include "app/kit/MenuTable.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/SignInSession.h"
#include "app/views/MoreCellView.h"
#include "app/views/WebsiteViewController.h"
#include "core/PavoCommonFun.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/common/ScreenLinks.h"
#include "screens/recharge/balance/MonthBagViewController.h"
#include "screens/recharge/tariff/TariffInfoViewController.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBalance, "pavo.balance")

using Resources::localized;

namespace {

const QColor kBackground = style::formBackground.color();
const QColor kTipText(114, 39, 18);
constexpr double kFooterButtonWidth = 133;
constexpr double kFooterButtonHeight = 36;

// The tag is what showWebViewVithTag later uses to tell the buttons apart. The button has no
// parent yet; buildFooter adds it to the footer.
ui::Button* footerButton(const QString& title, const QRectF& frame, int tag)
{
    auto* b = new ui::Button(frame);
    b->setTag(tag);
    b->setTitle(title, ui::StateNormal);
    b->setTitleColor(Qt::black, ui::StateNormal);
    b->setTitleFont(ui::Font::system(style::typeDetail));
    b->setBackgroundImage(ui::Image::named(QStringLiteral("more_btn_normal.png")), ui::StateNormal);
    b->setBackgroundImage(ui::Image::named(QStringLiteral("more_btn_down.png")), ui::StateHighlighted);
    return b;
}

// Names the rows that lead to another screen. It must agree with the tap handler in viewDidLoad,
// or a row would show an arrow and open nothing, or the reverse.
bool detailRow(int tag) { return tag == BalanceFlow::PackagesRow || tag == BalanceFlow::CouponsRow; }

} // namespace

QueryBalanceViewController::QueryBalanceViewController()
{
    // Known before the push: the navigation stack titles a screen it pushes by its title.
    ui::ViewController::setTitle(localized("Query_balance"));
}

QueryBalanceViewController::~QueryBalanceViewController() = default;

// viewDidLoad uses both outlets without a null check, so they have to be bound before it runs.
void QueryBalanceViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("queryBalanceTableView", queryBalanceTableView_);
    bindings.outlet("chargeBtn", chargeBtn_);
    bindings.action("clickCharge:", [this](QWidget*) { clickCharge(); });
}

void QueryBalanceViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(kBackground);
    // The flags are read before anything else is built, because they decide the waiting rows, the
    // footer and its tip, and later the tariff button and the rows made from a reply.
    flags_ = BalanceFlow::Flags::fromEntry(
        ReplyValue::map(SignInSession::clientConfigurationWithKey(QStringLiteral("ios_function_more"))
                            .value(QStringLiteral("ios_query_balance"))));

    queryBalanceTableView_->setBackgroundColor(ui::clearColor());
    queryBalanceTableView_->setRowHeight(kRowHeight);
    queryBalanceTableView_->setSectionHeaderHeight(kHeaderHeight);
    queryBalanceTableView_->setSectionFooterHeight(kFooterHeight);
    // The menu must exist before showRows is called, which hands it the sections.
    menu_ = std::make_unique<MenuTable>(queryBalanceTableView_);
    menu_->willShowRow = [](MoreCellView* cell, const MoreRowNode& row) {
        if (ui::Label* text = cell->textLable()) {
            text->setFont(ui::Font::system(style::typeDetail));
            text->setTextColor(Qt::black);
        }
        const bool opens = detailRow(row.tag());
        // Both outcomes are set explicitly, so a cell that served another kind of row does not
        // keep its arrow or highlight.
        cell->setAccessoryType(opens ? ui::CellAccessory::DisclosureIndicator : ui::CellAccessory::None);
        cell->setSelectionStyle(opens ? ui::CellSelectionStyle::Blue : ui::CellSelectionStyle::None);
    };
    // The lists are read at the moment of the tap, not when the handler is installed, so a tap
    // opens what the latest accepted reply brought.
    menu_->didSelectRow = [this](const MoreRowNode& row) {
        if (row.tag() == BalanceFlow::PackagesRow)
            openMonthBag(monthBagArray_, MonthBagFlow::Packages);
        else if (row.tag() == BalanceFlow::CouponsRow)
            openMonthBag(couponArray_, MonthBagFlow::Coupons);
    };
    showRows(BalanceFlow::waitingRows(flags_));

    if (flags_.ticket)
        buildFooter();

    chargeBtn_->setTitle(localized("recharge"), ui::StateNormal);
    chargeBtn_->setTitleColor(Qt::white, ui::StateNormal);
    chargeBtn_->setTitleFont(ui::Font::system(style::typeTitle));
    chargeBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("more_recharge_normal.png")), ui::StateNormal);
    chargeBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("more_recharge_down.png")), ui::StateHighlighted);

    // Registered while loading, ahead of the first request in viewWillAppear, so that its reply is
    // not missed. A notification without a "result" entry is ignored and the rows stay.
    observe(QString::fromLatin1(BalanceFlow::kReplyNotification), [this](const Notification& n) {
        if (n.userInfo.contains(QStringLiteral("result")))
            refreshView(n.userInfo);
    });

    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    setTitle(localized("Query_balance"));
    addSwapFunction();
}

// Called only when the ticket flag is on, so without it the recharge tip is not built either. The
// right button starts at width - 143, which is its own 133 plus a margin of 10: in a width of 320
// the buttons cover 10 to 143 and 177 to 310.
void QueryBalanceViewController::buildFooter()
{
    const double width = viewProps()->bounds().width();
    auto* footer = new ui::View(QRectF(0, 0, width, kFooterViewHeight));
    footer->setBackgroundColor(ui::clearColor());
    accountDetailButton_ = footerButton(localized("account_detail"), QRectF(10, 5, kFooterButtonWidth, kFooterButtonHeight),
                                        kAccountDetailTag);
    checkCostButton_ = footerButton(localized("check_cost"),
                                    QRectF(width - 143, 5, kFooterButtonWidth, kFooterButtonHeight), kCheckCostTag);
    for (ui::Button* b : {accountDetailButton_, checkCostButton_}) {
        // The button pointer is captured by value because the loop variable is gone when the tap
        // comes; the tag is read at that time.
        b->addTarget(ui::ControlEvent::TouchUpInside, [this, b](QWidget*) { showWebViewVithTag(b->tag()); });
        footer->addSubview(b);
    }

    const QString payInfo = settings::payInfo.value();
    // The tip needs both a stored text and its flag. The buttons above end at 5 + 36 = 41, so the
    // strip, from 50 to 108, does not overlap them.
    if (!payInfo.isEmpty() && flags_.tipsView) {
        auto* strip = new ui::View(QRectF(0, 50, style::windowWidth, 58));
        strip->setBackgroundColor(ui::clearColor());
        strip->setUserInteractionEnabled(true);
        auto* image = new ui::ImageView(QRectF(10, 0, 300, 58));
        image->setImage(ui::Image::named(QStringLiteral("more_tip.png")));
        strip->addSubview(image);
        tipLabel_ = new ui::Label(QRectF(50, 0, 260, 50));
        tipLabel_->setText(payInfo);
        tipLabel_->setNumberOfLines(0);
        tipLabel_->setFont(ui::Font::system(style::typeSmall));
        tipLabel_->setTextColor(kTipText);
        tipLabel_->setBackgroundColor(ui::clearColor());
        tipLabel_->setUserInteractionEnabled(true);
        strip->addSubview(tipLabel_);
        // An invisible button with the same frame as the picture, added last so that it lies over
        // picture and label and a tap anywhere on the tip counts.
        favirationButton_ = new ui::Button(QRectF(10, 0, 300, 58));
        favirationButton_->setTitle(QString(""), ui::StateNormal);
        favirationButton_->setBackgroundColor(ui::clearColor());
        favirationButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { goRechargeView(); });
        strip->addSubview(favirationButton_);
        footer->addSubview(strip);
    }
    queryBalanceTableView_->setTableFooterView(footer);
}

// Runs on every appearance, so coming back from a pushed page asks for the balance again. Nothing
// is awaited here: the answer arrives through the observer set up in viewDidLoad.
void QueryBalanceViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // The rows stay as they are until the reply: the last reply's, or the waiting texts.
    ++requestsSent_;
    WebServerController::sharedInstance().requestHttpServer(0, BalanceFlow::kRequestType, QVariantMap());
    if (flags_.tariff) {
        // A new button is made on each appearance and takes the place of the earlier one as the
        // right bar item, which is where tariffButton looks for it.
        ui::Button* tariff = PavoCommonFun::createCustomButtonText(QString::fromUtf8(kTariffButtonTitle), ui::Image(), ui::Image());
        tariff->setFrame(QRectF(0, 10, 40, 20));
        tariff->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { showTrafficInfoViewController(); });
        navigationItem().setRightBarButtonItem(tariff);
    }
}

// Gives null when there is no right item or when it is not a button. The const_cast is there only
// to reach the navigation item from a const getter; nothing is changed through it.
ui::Button* QueryBalanceViewController::tariffButton() const
{
    return dynamic_cast<ui::Button*>(const_cast<QueryBalanceViewController*>(this)->navigationItem().rightBarButtonItem());
}

// When rebuild returns nothing, the rows and both lists keep their old values together. Otherwise
// the lists are replaced before the rows are shown, even if the row texts turn out to be the same,
// so a tap never opens a list older than the last accepted reply.
void QueryBalanceViewController::refreshView(const QVariantMap& reply)
{
    const std::optional<BalanceFlow::Rebuilt> rebuilt =
        BalanceFlow::rebuild(reply, flags_, settings::accountId.value(), settings::mobile.value());
    if (!rebuilt)
        return;  // a server failure: the rows stay
    // A transport failure shows no package or coupon row, and so opens none.
    monthBagArray_ = rebuilt->packages;
    couponArray_ = rebuilt->coupons;
    showRows(rebuilt->rows);
}

// The parameter hides the method of the same name, hence the explicit this in the comparison. Rows
// are equal only with the same tags and texts in the same order; any difference replaces the whole
// menu with one untitled section.
void QueryBalanceViewController::showRows(const QList<BalanceFlow::RowText>& rows)
{
    // The same rows again (the reply to the balance's return from one of its pages) are left as
    // they are: reloaded, a row the subscriber is pressing at that moment would let the tap go.
    if (rows == this->rows())
        return;
    QList<MenuTable::Row> nodes;
    for (const BalanceFlow::RowText& r : rows)
        nodes << MenuTable::row(r.tag, r.text);
    menu_->setSections({MenuTable::section(QString(""), nodes)});
}

// Reads the rows back from the menu instead of keeping a second copy, joining all sections into
// one list. The check in showRows therefore depends on the menu returning the tags and texts it
// was given. Before the menu exists the list is empty.
QList<BalanceFlow::RowText> QueryBalanceViewController::rows() const
{
    QList<BalanceFlow::RowText> out;
    if (!menu_)
        return out;
    for (const MenuTable::Section& s : menu_->sections())
        for (const MenuTable::Row& r : s->child())
            out << BalanceFlow::RowText{r->tag(), r->mainTitle()};
    return out;
}

// Does nothing for a null screen or when this controller is in no navigation stack; callers are
// not told.
void QueryBalanceViewController::push(const std::shared_ptr<ui::ViewController>& screen, bool animated)
{
    if (!screen)
        return;
    if (auto* nav = navigationController())
        nav->pushViewController(screen, animated);
}

// The list and the type are set before the push because the screen builds its model once, when its
// view loads, and takes its title from the type.
void QueryBalanceViewController::openMonthBag(const QVariantList& entries, int type)
{
    auto bag = std::make_shared<MonthBagViewController>();
    bag->setOriginalMonthBagArray(entries);
    bag->setOriginalMonthBagType(type);
    push(bag);
}

// A tariff address in the settings wins and opens as a web page; with an empty one the app's own
// tariff screen is shown. The event is recorded in both cases.
void QueryBalanceViewController::showTrafficInfoViewController()
{
    Analytics::event(QStringLiteral("QueryBalance_click_tariff"));
    const QString tariffUrl = settings::tariffWebUrl.value();
    if (!tariffUrl.isEmpty()) {
        auto web = std::make_shared<WebsiteViewController>();
        web->setTitle(localized("tariff_info"), tariffUrl);
        push(web);
        return;
    }
    push(std::make_shared<TariffInfoViewController>());
}

// Account details open at once, while call costs may first ask for the privacy code. A tag that is
// neither of the two does nothing.
void QueryBalanceViewController::showWebViewVithTag(int tag)
{
    if (tag == kAccountDetailTag) {
        Analytics::event(QStringLiteral("QueryBalance_click_paymentDetail"));
        auto web = std::make_shared<WebsiteViewController>();
        web->setTitle(localized("account_detail"), PavoCommonFun::getAccountDetailUrl());
        push(web);
    } else if (tag == kCheckCostTag) {
        Analytics::event(QStringLiteral("QueryBalance_click_calllist"));
        // With the lock off the page opens directly; with it on, the only way to openCallCosts is
        // through verifyPwdDidFinish.
        if (!ScreenCatalogue::call(links::secretPwdLockOn)) {
            openCallCosts();
            return;
        }
        const auto verify = ScreenCatalogue::linked(links::verifySecretPwd);
        if (!verify) {
            // Without the privacy screen in this build the locked page stays closed.
            qCWarning(lcBalance) << "balance: no privacy-code screen; the call costs stay closed";
            return;
        }
        // The code screen may report after this screen has gone, so the callback holds a weak
        // pointer and does nothing if it can't be locked. A strong one would let the callback keep
        // this screen alive. The cast is needed because shared_from_this is held here as the base
        // class. It also requires this controller to be owned by a shared_ptr.
        std::weak_ptr<ui::ViewController> self = shared_from_this();
        push(verify([self](bool success, ui::ViewController* screen) {
            if (auto me = std::dynamic_pointer_cast<QueryBalanceViewController>(self.lock()))
                me->verifyPwdDidFinish(success, screen);
        }));
    }
}

// A failed check leaves the stack untouched. After a success the code screen is removed before the
// web page is pushed, so going back from the costs leads here and not to the code screen again.
void QueryBalanceViewController::verifyPwdDidFinish(bool success, ui::ViewController* view)
{
    if (!success)
        return;
    if (ui::NavigationController* nav = view ? view->navigationController() : nullptr) {
        // Popped only while it is on top, as a pop removes whichever screen is there. It is not
        // animated because another push follows immediately.
        if (nav->topViewController() == view)
            nav->popViewControllerAnimated(false);
    }
    openCallCosts();
}

// Has no lock check of its own, so a new caller must do the check in showWebViewVithTag first.
void QueryBalanceViewController::openCallCosts()
{
    auto web = std::make_shared<WebsiteViewController>();
    web->setTitle(localized("check_cost"), PavoCommonFun::getCallLogUrl());
    push(web);
}

// Does the same as goRechargeView except for the event recorded, which keeps taps on the button
// and on the tip apart in the statistics.
void QueryBalanceViewController::clickCharge()
{
    Analytics::event(QStringLiteral("QueryBalance_click_charge"));
    selectRechargeTab();
}

void QueryBalanceViewController::goRechargeView()
{
    Analytics::event(QStringLiteral("QueryBalance_click_tips"));
    selectRechargeTab();
}

// Recharging is a tab of its own, so this asks the shell to switch tabs instead of pushing a
// screen here.
void QueryBalanceViewController::selectRechargeTab()
{
    ScreenCatalogue::call(shell::selectTab, kRechargeTab);
}
