/*
 * Runs the settings page: it builds the table from SetupFlow's decisions, fills the cells and
 * carries out what a tap asks for. Rows are rebuilt on load and on each appearance, and showRow()
 * then adds the version label, the new mark or the lock switch to a cell. A change of the lock
 * passes through a recharge check, a password dialog and a SecretPwdViewController, whose result
 * comes back to verifyPwdDidFinish(), where it is stored. Logging out and the recharge offer both
 * go through tagged alerts answered in one handler.
 */
#include "screens/more/setup/SetupViewController.h"

#include "screens/more/about/AboutUSViewController.h"

#include "app/kit/RowActions.h"
#include "app/shell/SignInSession.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/MoreCellView.h"
#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/secret/SecretPwdFlow.h"
#include "screens/more/setup/SetupFlow.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSetup, "pavo.screens.setup")

using Resources::localized;

namespace {

// A tag without a case gets an empty title, so a tag added to SetupFlow::rows() needs a case here
// as well, and an entry in selectRow() if it reacts to a tap.
QString rowTitle(int tag)
{
    switch (tag) {
    case SetupFlow::kDisplayPhoneRow: return localized("setup_display_phone");
    case SetupFlow::kCallTypeRow: return localized("setup_call_type");
    case SetupFlow::kSecretPwdRow: return localized("setup_secret_pwd");
    case SetupFlow::kCheckVersionRow: return localized("setup_check_version");
    case SetupFlow::kAboutRow: return localized("setup_about_us");
    case SetupFlow::kWebsiteRow: return QString::fromUtf8(SetupViewController::kWebsiteTitle);
    default: return QString();
    }
}

// A view of the cell's content by tag, made the first time a row needs it; rows that do not
// use it hide it (cells are reused).
template <typename View>
View* extraOf(MoreCellView* cell, int tag, const std::function<View*()>& make)
{
    // The cast also checks the type: a view that carries the tag but is not a View counts as not
    // found.
    if (auto* found = dynamic_cast<View*>(cell->contentView()->viewWithTag(tag)))
        return found;
    View* made = make();
    made->setTag(tag);
    cell->contentView()->addSubview(made);
    return made;
}

void hideExtra(MoreCellView* cell, int tag)
{
    // A cell that never needed this extra has no such view, and nothing is created just to hide
    // it.
    if (QWidget* w = cell->contentView()->viewWithTag(tag))
        w->setHidden(true);
}

} // namespace

// The settings table: one section under a 10-point header with a 1-point footer.
class SetupViewController::Menu final : public MenuTable {
public:
    using MenuTable::MenuTable;
    double heightForHeaderInSection(ui::TableView*, int) override { return 10; }
    double heightForFooterInSection(ui::TableView*, int) override { return 1; }
};

MenuTable* SetupViewController::menu() const { return menu_.get(); }

SetupViewController::SetupViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("Setup"));
}

SetupViewController::~SetupViewController()
{
    // The dialog has this page as its delegate, so it must not stay open after the page is gone.
    if (passwordDialog_)
        passwordDialog_->hideAlertView();
}

void SetupViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("setupTableView", setupTableView_);
    b.outlet("logoutBtn", logoutBtn_);
    b.action("clickLogout:", [this](QWidget*) { clickLogout(); });
}

void SetupViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Read once per load. buildRows() works from this copy on later appearances too, while it
    // reads the account values afresh.
    moreInfo_ = SignInSession::clientConfigurationWithKey(QStringLiteral("ios_function_more"));
    logoutBtn_->setTitle(localized("Logout"), ui::StateNormal);
    // Logout is a button outside the table, so its switch is applied here and plays no part in
    // SetupFlow::rows().
    logoutBtn_->setHidden(!SetupFlow::switches(moreInfo_).appLogout);
    viewProps()->setBackgroundColor(style::formBackground.color());
    setupTableView_->setScrollEnabled(false);
    menu_ = std::make_unique<Menu>(setupTableView_);
    menu_->setRowHeight(kRowHeight);
    // Both callbacks are in place before buildRows() supplies the first rows, which need showRow()
    // for their extras.
    menu_->willShowRow = [this](MoreCellView* cell, const MoreRowNode& row) { showRow(cell, row); };
    menu_->didSelectRow = [this](const MoreRowNode& row) { selectRow(row); };
    buildRows();
}

void SetupViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // The account may have changed while another screen was on top: once a mobile number is
    // stored, for instance, the caller-number row can appear.
    buildRows();
}

void SetupViewController::buildRows()
{
    SetupFlow::Account account;
    account.isChina = settings::isChinaAccount.value();
    account.mobile = settings::mobile.value();
    account.signedIn = AccountRecord::isSignedIn();
    QList<MenuTable::Row> rows;
    // The tags arrive in display order, so a signed-in account that is not Chinese, with only the
    // about switch on, gets 20002 and then 20005.
    for (int tag : SetupFlow::rows(SetupFlow::switches(moreInfo_), account))
        rows << MenuTable::row(tag, rowTitle(tag));
    // The section stands even without a row.
    menu_->setSections({MenuTable::section(QString(""), rows)});
}

void SetupViewController::showRow(MoreCellView* cell, const MoreRowNode& row)
{
    cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
    // All extras are hidden first and each row then shows its own again; otherwise a cell last
    // used for the version row would carry its label into another row.
    for (int tag : {kVersionLabelTag, kNewMarkTag, kSecretSwitchTag})
        hideExtra(cell, tag);
    if (row.tag() == SetupFlow::kCheckVersionRow) {
        auto* label = extraOf<ui::Label>(cell, kVersionLabelTag, [cell] {
            auto* l = new ui::Label(QRectF(225, 7, 55, 28));
            l->setBackgroundColor(ui::clearColor());
            l->setTextAlignment(ui::TextAlignment::Right);
            if (cell->subTextLable())
                l->setFont(cell->subTextLable()->font());
            l->setTextColor(style::rowTitle.color());
            return l;
        });
        const SetupFlow::Version v = SetupFlow::version(settings::version.value(), settings::updateVersion.value());
        // Kept for checkVersion(), so that a tap acts on the same answer the row displays.
        bNewVersionFlag_ = v.isNewer;
        label->setText(v.shown);
        label->setHidden(false);
        if (v.isNewer) {
            auto* mark = extraOf<ui::ImageView>(cell, kNewMarkTag, [] {
                return new ui::ImageView(QRectF(120, 11, 35, 16));
            });
            mark->setImage(ui::Image::named(QStringLiteral("more_new.png")));
            mark->setHidden(false);
        }
    } else if (row.tag() == SetupFlow::kSecretPwdRow) {
        // This row is worked by its switch and not by a tap, so it shows neither a selection nor
        // an accessory.
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        cell->setAccessoryType(ui::CellAccessory::None);
        auto* lock = extraOf<ui::Switch>(cell, kSecretSwitchTag, [this] {
            auto* s = new ui::Switch(QPointF(240, 5));
            // The handler is attached where the switch is made, so it is added once per switch
            // however often the cell is shown again. It passes the switch along, which spares
            // verifyUserPwd() the search.
            s->addTarget(ui::ControlEvent::ValueChanged, [this, s](QWidget*) { verifyUserPwd(s); });
            return s;
        });
        // The stored state decides on every showing, so a change that was abandoned halfway does
        // not survive a rebuild of the row.
        lock->setOn(SecretPwdFlow::isLocked(SecretPwdFlow::accountId()));
        lock->setHidden(false);
    }
}

// Finds the switch through the table instead of keeping a pointer to it. The result is null before
// the menu exists, when the lock row has no cell, or when the switch is hidden; callers have to
// check.
ui::Switch* SetupViewController::secretSwitch()
{
    MoreCellView* cell = menu_ ? menu_->cellOfTag(SetupFlow::kSecretPwdRow) : nullptr;
    auto* s = cell ? dynamic_cast<ui::Switch*>(cell->contentView()->viewWithTag(kSecretSwitchTag)) : nullptr;
    return s && !s->isHidden() ? s : nullptr;
}

void SetupViewController::selectRow(const MoreRowNode& row)
{
    // The lock row has no entry because its switch does the work. The website row passes no event
    // name.
    static const RowAction<SetupViewController> actions[] = {
        {SetupFlow::kDisplayPhoneRow, "Setup_click_displayPhone", &SetupViewController::showDisplayPhoneView},
        {SetupFlow::kCallTypeRow, "Setup_click_DialMode", &SetupViewController::showDialModeView},
        {SetupFlow::kCheckVersionRow, "Setup_click_checkVersion", &SetupViewController::checkVersion},
        {SetupFlow::kAboutRow, "Setup_click_aboutUS", &SetupViewController::showAboutView},
        {SetupFlow::kWebsiteRow, nullptr, &SetupViewController::openWebsite},
    };
    runRowAction(*this, actions, row.tag());
}

void SetupViewController::showAboutView() { push(ScreenCatalogue::make<AboutUSViewController>()); }

void SetupViewController::openWebsite()
{
    ScreenCatalogue::call(shell::localPageJumpWithUrl, QString::fromLatin1(pageCodes::website), 0, QString());
}

void SetupViewController::push(const std::shared_ptr<ui::ViewController>& screen)
{
    // Without a screen or a navigation controller the request is dropped silently.
    if (screen && navigationController())
        navigationController()->pushViewController(screen, true);
}

void SetupViewController::showDisplayPhoneView() { push(std::make_shared<DisplayPhoneViewController>()); }

void SetupViewController::showDialModeView() { push(std::make_shared<DialModeTypeViewController>()); }

void SetupViewController::checkVersion()
{
    // The flag was set when showRow() last filled the version row. A newer version leads to the
    // update view, otherwise an alert says there is none.
    if (bNewVersionFlag_) {
        ScreenCatalogue::call(shell::displayUpdateView);
        return;
    }
    auto* alert = new ui::AlertView(localized("setup_update"), localized("setup_no_new_version"), nullptr, localized("sure"));
    alert->show();
}

// ---- logout ----

void SetupViewController::clickLogout()
{
    // The cancel button is the one Esc presses: it must not log out.
    ui::AlertView::showTagged(kLogoutAlertTag, QString(), localized("logout_tip"), this, localized("logout_right_btn"),
                              {localized("logout_left_btn")});
}

void SetupViewController::onLogOut()
{
    // The sequence pops this page: it stays alive until the sequence is done.
    const auto keep = shared_from_this();
    ScreenCatalogue::call(shell::logOut);
}

void SetupViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    // The tag tells the two alerts apart. Index 1 is the button listed after the cancel button;
    // any other index leaves things as they are.
    if (alert->tag() == kLogoutAlertTag && buttonIndex == 1) {
        onLogOut();
    } else if (alert->tag() == kRechargeAlertTag && buttonIndex == 1) {
        Analytics::event(QStringLiteral("SecretPwd_click_charge"));
        // Popping to the root can release the navigation stack's hold on this page, so this
        // reference keeps it alive until the method returns.
        const auto keep = shared_from_this();
        if (auto* nav = navigationController())
            nav->popToRootViewControllerAnimated(false);
        ScreenCatalogue::call(shell::selectTab, 2);
    }
}

// ---- the privacy lock ----

void SetupViewController::verifyUserPwd(ui::Switch* sender)
{
    Analytics::event(QStringLiteral("Setup_click_secretpwd"));
    // Called without a sender, it falls back to the visible switch, which may be null.
    ui::Switch* lock = sender ? sender : secretSwitch();
    // The switch has already flipped when this runs, so isOn() is the state the user wants. Only
    // turning the lock on requires a recharged account; turning it off goes straight to the
    // password.
    if (lock && lock->isOn() && !settings::isRechargedAccount.value()) {
        lock->setOn(false);
        ui::AlertView::showTagged(kRechargeAlertTag, localized("secret_alert_view_title"),
                                  localized("secret_alert_view_content"), this, localized("secret_alert_view_btn_one"),
                                  {localized("secret_alert_view_btn_two")});
        return;
    }
    // The state before the tap is the opposite of the present one: a switch now on gives false,
    // and cancelling the dialog puts it back to off.
    switchWasOn_ = lock ? !lock->isOn() : false;
    // An earlier dialog is closed before its pointer is replaced, so no second one is left on
    // screen.
    if (passwordDialog_)
        passwordDialog_->hideAlertView();
    passwordDialog_ = CustomAlertView::initLoginWithDelegate(this, settings::accountId.value(),
                                                             QString::fromUtf8(kPasswordDialogTitle), QStringLiteral("确定"));
    passwordDialog_->show();
}

void SetupViewController::leftBtnPressedWithinalertView(CustomAlertView* alertView)
{
    // The change was not confirmed, so the switch returns to the state noted in verifyUserPwd().
    // Nothing has been stored by then.
    if (ui::Switch* lock = secretSwitch())
        lock->setOn(switchWasOn_);
    alertView->hideAlertView();
}

void SetupViewController::rightBtnPressedWithinalertView(CustomAlertView* alertView)
{
    ui::TextField* field = alertView->textField();
    const QString typed = field ? field->text() : QString();
    const QString password = settings::accountPassword.value();
    // An empty stored password matches nothing; without this test an empty field would pass when
    // no password is stored.
    if (!password.isEmpty() && typed == password) {
        alertView->hideAlertView();
        handleSecretPwd();
        return;
    }
    // After a wrong entry the dialog stays open with an empty field, so the user can try again or
    // cancel.
    if (field) {
        field->resignFirstResponder();
        field->setText(QString());
    }
    ui::ProgressHUD::showHUDAddedTo(alertView, true)->showError(QString::fromUtf8(kWrongPasswordText), 0.5,
                                                            ui::ProgressHUD::Stay::Named);
}

void SetupViewController::handleSecretPwd()
{
    ui::Switch* lock = secretSwitch();
    if (!lock)
        return;
    auto screen = std::make_shared<SecretPwdViewController>();
    // The switch still shows the wanted state here: on opens the screen in SetMode, off in
    // VerifyMode.
    screen->setViewType(lock->isOn() ? SecretPwdViewController::SetMode : SecretPwdViewController::VerifyMode);
    screen->setDelegate(this);
    push(screen);
}

void SetupViewController::verifyPwdDidFinish(bool success, SecretPwdViewController* view)
{
    // Success stores the account as not locked and failure stores it as locked. The switch is not
    // touched here; showRow() picks up the stored value when the rows are built again.
    SecretPwdFlow::setLocked(SecretPwdFlow::accountId(), !success);
    // Only a success closes the screen, and the pop goes through that screen's own navigation
    // controller.
    if (success && view && view->navigationController())
        view->navigationController()->popViewControllerAnimated(true);
}
