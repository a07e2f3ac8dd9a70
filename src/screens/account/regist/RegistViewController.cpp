/*
 * Runs the screen where a new subscriber registers, by telephone number or by e-mail address. The
 * stored country code decides the mode, and the table rows, the visible footer button and the
 * request sent all follow from it. A tap on a footer button checks the typed text, handleRegister
 * copies it and sends it through that mode's ScreenRequest, and the reply handler fills in how the
 * progress box ends. A phone success pushes the second step after a delay, while an e-mail reply
 * goes through SignInOutcome, whose callback completes the sign-in. The layout has to be bound
 * before viewDidLoad, and viewDidLoad has to run before layoutView, which uses the footer buttons
 * without null checks.
 */
#include "screens/account/regist/RegistViewController.h"

#include "core/AccountRecord.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "screens/account/AccountForm.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/SignInOutcome.h"
#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/other/OtherLoginTypeViewController.h"
#include "screens/account/regist/RegistFlow.h"
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {

constexpr double kFooterHeight = 310;
constexpr double kHeaderHeight = 20;

using Resources::localized;

// The image name is a stem for two pictures: "regist_reg_btn" gives "regist_reg_btn_normal.png" at
// rest and "regist_reg_btn_down.png" while highlighted. Both files have to exist under those names
// for a new stem to work.
Button* footerButton(const QRectF& frame, const QColor& titleColour, const char* image)
{
    auto* b = new Button;
    b->setFrame(frame);
    b->setTitleColor(titleColour);
    b->setTitleFont(Font::system(style::typeTitle));
    b->setBackgroundImage(Image::named(QStringLiteral("%1_normal.png").arg(QLatin1String(image))));
    b->setBackgroundImage(Image::named(QStringLiteral("%1_down.png").arg(QLatin1String(image))), StateHighlighted);
    return b;
}

} // namespace

RegistViewController::RegistViewController()
{
    // The client's stack makes the bar's title from the title a screen has when pushed.
    ViewController::setTitle(localized("regist"));
}

// The observer added in viewDidLoad captures this, so it has to go before the object does, or a
// later notification would call into a destroyed screen.
RegistViewController::~RegistViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

// The mode is worked out from the country code on each call and never stored, so it cannot drift
// from the country. After a change of code, layoutView has to run to bring the table and buttons
// into line.
bool RegistViewController::isPhoneMode() const { return registCountryCode_ == QLatin1String(AccountRecord::kChinaCode); }

// The strings are the names the layout looks up, so they have to match it letter for letter, odd
// spellings included. The outlets are plain pointers that viewDidLoad uses without a null check.
void RegistViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("listTableView", listTableView_);
    b.outlet("mainScrollView", mainScrollView_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("accountLoginButton", accountLoginButton_);
    b.outlet("otherLoginButton", otherLoginButton_);
    b.outlet("present30MiniterLable", present30MiniterLable_);
    b.action("uuLoginAction:", [this](QWidget*) { uuLoginAction(); });
    b.action("activatingAction:", [this](QWidget*) { activatingAction(); });
    b.action("otherLoginAction:", [this](QWidget*) { otherLoginAction(); });
}

// The two buttons share the same place: one covers y 12 to 55, the other 20 to 63. They would
// overlap if both were visible, so layoutView hides one whenever it shows the other.
View* RegistViewController::makeFooter()
{
    auto* footer = AccountForm::box(QRectF(0, 0, style::windowWidth, kFooterHeight), Qt::transparent);
    phoneRegistButton_ = footerButton(QRectF(17, 12, 286, 43), Qt::white, "regist_reg_btn");
    phoneRegistButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { phoneRegisterAction(); });
    emailRegistButton_ = footerButton(QRectF(17, 20, 286, 43), Qt::black, "regist_login_btn");
    emailRegistButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { emailRegisterAction(); });
    footer->addSubview(phoneRegistButton_);
    footer->addSubview(emailRegistButton_);
    return footer;
}

void RegistViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The country is set before the table gets its data source, because the row count and the
    // cells depend on it.
    registCountryCode_ = QString::fromUtf8(AccountRecord::kChinaCode);
    registCountryName_ = QString::fromUtf8(AccountRecord::kChinaName);
    settings::isChinaAccount.setValue(true);
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    viewProps()->setBackgroundColor(Qt::white);

    accountLoginButton_->setTitle(localized("old_account_login"));
    accountLoginButton_->setTitleColor(Qt::white);
    accountLoginButton_->setTitleFont(Font::system(style::typeCaption));
    accountLoginButton_->setHidden(true);
    present30MiniterLable_->setText(QString::fromUtf8(kPromotionText));
    present30MiniterLable_->setFont(Font::system(21));
    present30MiniterLable_->setTextColor(style::giftCoral.color());
    present30MiniterLable_->setHidden(true);
    otherLoginButton_->setTitle(localized("other_login"));
    otherLoginButton_->setTitleColor(Qt::white);
    otherLoginButton_->setTitleFont(Font::system(style::typeCaption));

    listTableView_->setScrollEnabled(false);
    listTableView_->setBackgroundColor(Qt::transparent);
    listTableView_->setSeparatorStyle(SeparatorStyle::None);
    listTableView_->setTableHeaderView(AccountForm::box(QRectF(0, 0, style::windowWidth, kHeaderHeight), Qt::transparent));
    // This call also creates phoneRegistButton_ and emailRegistButton_, so it has to come before
    // the first layoutView.
    listTableView_->setTableFooterView(makeFooter());
    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);

    // Made as the screen always had it, and never placed: the country stays "+86".
    chooseCountryButton_ = new Button;
    chooseCountryButton_->setFrame(205, 57, 98, 35);
    chooseCountryButton_->setTitle(localized("change_country"));
    chooseCountryButton_->setTitleColor(Qt::white);
    chooseCountryButton_->setTitleFont(Font::system(style::typeDetail));
    chooseCountryButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { chooseCountryAction(); });
    // The view becomes the button's parent and so its owner. The explicit hide matters because Qt
    // would otherwise show a child along with its parent.
    chooseCountryButton_->setParent(view());
    chooseCountryButton_->hide();

    AccountForm::endEditingOnTap(view(), listTableView_, [this] { textViewResignFirstResponse(); });

    NotificationCenter::defaultCenter().addObserver(this, notificationNames::updateLoginView,
                                                    [this](const Notification&) { updateView(); });
}

void RegistViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    // Runs on each appearance, so coming back from a pushed screen rebuilds the rows and also
    // counts another page-show event.
    layoutView();
}

// Brings the whole screen into line with the current mode. It can be called repeatedly, but each
// call sends an analytics event.
void RegistViewController::layoutView()
{
    const bool phone = isPhoneMode();
    Analytics::event(phone ? QStringLiteral("RegPage_Show_PhoneRegView") : QStringLiteral("RegPage_Show_EmailRegView"));
    otherLoginButton_->setHidden(true);
    if (phone) {
        emailRegistButton_->setHidden(true);
        phoneRegistButton_->setHidden(false);
        phoneRegistButton_->setTitle(localized("free_receive"));
        listTableView_->setFrame(0, 30, style::windowWidth, 375);
    } else {
        chooseCountryButton_->setHidden(true);
        phoneRegistButton_->setHidden(true);
        emailRegistButton_->setHidden(false);
        emailRegistButton_->setTitle(localized("new_regist"));
        listTableView_->setFrame(0, 190, style::windowWidth, 420);
    }
    // The number of rows and the first row's content differ between the modes, so the cells have
    // to be asked for again after the switch.
    listTableView_->reloadData();
}

void RegistViewController::updateView() { otherLoginButton_->setHidden(true); }

// ---- table ----

int RegistViewController::numberOfRowsInSection(TableView*, int) { return isPhoneMode() ? 1 : 2; }

double RegistViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return AccountForm::kRowHeight; }

// Each call builds a new cell, but the text fields are kept in members and put into the new cell
// if they still exist. The QPointers turn null when a field is destroyed, for instance together
// with an old cell, and then a fresh field is made.
TableViewCell* RegistViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    const bool phone = isPhoneMode();
    auto* cell = new TableViewCell(CellStyle::Default);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    View* box = AccountForm::box(QRectF(19, 0, 284, AccountForm::kRowHeight), Qt::white);
    box->setCornerRadius(5);
    box->setBorderWidth(style::rimWidth);
    box->setBorderColor(style::formLine.color());
    cell->contentView()->addSubview(box);
    if (indexPath.row == 0) {
        // Phone mode has no row title; e-mail mode's title takes the row's left, so the
        // field starts after it.
        const AccountForm::FieldStyle style =
            phone ? AccountForm::FieldStyle{localized("china_regist_place"), KeyboardType::NumberPad, ReturnKeyType::Done}
                  : AccountForm::FieldStyle{localized("input_real_email"), KeyboardType::EmailAddress, ReturnKeyType::Next};
        // The white box spans x 19 to 303. The phone field runs from 30 to 280 and the e-mail
        // field from 68 to 298, so both stay inside it.
        const QRectF frame = phone ? QRectF(30, 12, 250, 21) : QRectF(68, 12, 230, 21);
        if (!accountTextField_)
            accountTextField_ = AccountForm::field(frame, style, this);
        // A field that survived from the other mode still has that mode's frame, placeholder and
        // keyboard, so all of them are set again even when the field is not new.
        accountTextField_->setFrame(frame);
        accountTextField_->setPlaceholder(style.placeholder);
        accountTextField_->setKeyboardType(style.keyboard);
        accountTextField_->setReturnKeyType(style.returnKey);
        if (!phone)
            cell->contentView()->addSubview(AccountForm::title(QRectF(30, 0, 60, AccountForm::kRowHeight), "account"));
        cell->contentView()->addSubview(accountTextField_);
    } else {
        // Row 1 exists in e-mail mode alone, so this field stays null until that mode has been
        // shown. Code that reads it has to check first.
        if (!pwdTextField_)
            pwdTextField_ = AccountForm::field(
                QRectF(68, 12, 230, 21),
                {localized("set_pwd"), KeyboardType::NumbersAndPunctuation, ReturnKeyType::Done, true}, this);
        cell->contentView()->addSubview(AccountForm::title(QRectF(30, 0, 60, AccountForm::kRowHeight), "pwd"));
        cell->contentView()->addSubview(pwdTextField_);
    }
    // Draws a line between rows but not under the last one. With two rows, row 0 gives 1 < 2 and
    // gets a line, row 1 gives 2 < 2 and gets none; the single phone row gives 1 < 1 and gets
    // none.
    if (indexPath.row + 1 < numberOfRowsInSection(table, indexPath.section))
        cell->contentView()->addSubview(
            AccountForm::box(QRectF(19, AccountForm::kRowHeight - 0.5, 284, 0.5), style::formLine.color()));
    return cell;
}

void RegistViewController::textViewResignFirstResponse()
{
    if (accountTextField_)
        accountTextField_->resignFirstResponder();
    if (pwdTextField_)
        pwdTextField_->resignFirstResponder();
}

// ---- registering ----

void RegistViewController::showMessage(const QString& text)
{
    PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), text, localized("me_know"), nullptr);
}

// Prefers the navigation stack's view, so the progress box does not hang on this screen's own
// view. The tour looks for the box on the stack's view too.
QWidget* RegistViewController::hudHost()
{
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

void RegistViewController::phoneRegisterAction()
{
    Analytics::event(QStringLiteral("RegPage_Click_FreeRegBtn"));
    const QString number = accountTextField_ ? accountTextField_->text() : QString();
    // A null string means the number passed. The test is isNull, not isEmpty, so an empty but
    // non-null string would count as a problem and stop the registration.
    if (const QString problem = RegistFlow::phoneProblem(number); !problem.isNull()) {
        showMessage(problem);
        return;
    }
    textViewResignFirstResponse();
    handleRegister();
}

void RegistViewController::emailRegisterAction()
{
    Analytics::event(QStringLiteral("RegPage_Click_EmailRegBtn"));
    const QString address = accountTextField_ ? accountTextField_->text() : QString();
    const QString password = pwdTextField_ ? pwdTextField_->text() : QString();
    // Same convention as for the phone number: null means both values are acceptable. The fields
    // keep focus on a problem, so the user can correct them at once.
    if (const QString problem = RegistFlow::emailProblem(address, password); !problem.isNull()) {
        showMessage(problem);
        return;
    }
    textViewResignFirstResponse();
    handleRegister();
}

// Does no checking of its own; the two button actions do that before calling it. The typed values
// are copied because the reply handlers need what was sent, and the fields may have changed by the
// time the reply comes.
void RegistViewController::handleRegister()
{
    typedAccount_ = accountTextField_ ? accountTextField_->text() : QString();
    typedPassword_ = pwdTextField_ ? pwdTextField_->text() : QString();
    if (isPhoneMode()) {
        phoneRegist_.send(hudHost(), {{QStringLiteral("data"), RegistFlow::phoneRegisterData(typedAccount_)}},
                          [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                              recieveRegistData(reply.map, ending);
                          });
        return;
    }
    const QString data = RegistFlow::emailRegisterData(typedAccount_, typedPassword_, settings::publicKey.value());
    if (data.isNull()) {
        // Without the server key the password cannot travel enciphered: nothing is sent.
        ProgressHUD::showHUDAddedTo(hudHost(), false, QString(), true)->showError(localized("regist_fail"),
                                                                                   RegistFlow::kFailureSeconds);
        return;
    }
    emailRegist_.send(hudHost(), {{QStringLiteral("data"), data}},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                          recieveEmailRegistData(reply.map, ending);
                      });
}

// Fills in the ending for success and failure alike, since the progress box takes its text and
// duration from it. A failure stops there, leaving nothing stored and the user on this screen.
void RegistViewController::recieveRegistData(const QVariantMap& reply, ScreenRequest::Ending& ending)
{
    const RegistFlow::Reply r = RegistFlow::phoneRegisterReply(reply);
    ending.success = r.kind == RegistFlow::Reply::Kind::Succeeded;
    ending.text = r.text;
    ending.seconds = r.seconds;
    if (!ending.success)
        return;
    // Stored before the second step is scheduled, because that screen is created without arguments
    // and is handed nothing about the number here.
    RegistFlow::storePhoneRegistration(registCountryCode_, registCountryName_, typedAccount_);
    // life_ dies with this screen, so after that lock() returns null and the delayed call does
    // nothing. Without the check, leaving during the delay would make it use a destroyed object.
    std::weak_ptr<int> alive = life_;
    Scheduler::shared().after(RegistFlow::kSecondStepDelayMs, [this, alive] {
        if (alive.lock())
            onRegisterSuccess();
    });
}

void RegistViewController::onRegisterSuccess() { push(std::make_shared<RegistSecondStepViewController>()); }

void RegistViewController::recieveEmailRegistData(const QVariantMap& reply, ScreenRequest::Ending& ending)
{
    // The password comes before the account in this initialiser. Both are strings, so swapping
    // them would still compile.
    const SignInInput input{registCountryCode_, registCountryName_, typedPassword_, typedAccount_, QString()};
    // Cleared once input holds its own copy, so the member does not keep the password after the
    // reply. Moving this line up would hand an empty password to the sign-in.
    typedPassword_.clear();
    std::weak_ptr<int> alive = life_;
    const auto result = SignInOutcome::handleReply(SignInEntry::EmailRegistration, reply, input, nullptr, [this, alive] {
        if (alive.lock())
            OnLoginSuccess();
    });
    const SignInOutcome::Notice notice = SignInOutcome::notice(SignInEntry::EmailRegistration, reply, result);
    ending.success = notice.success;
    // A reply without a result gets this screen's own failure text; the other outcomes keep the
    // notice's. Success and duration come from the notice in either case.
    ending.text = result == SignInOutcome::Result::NoResult ? localized("regist_fail") : notice.text;
    ending.seconds = notice.seconds;
}

void RegistViewController::OnLoginSuccess()
{
    SignInOutcome::complete(SignInEntry::EmailRegistration, navigationController());
}

// ---- other ways on ----

void RegistViewController::push(const std::shared_ptr<ViewController>& screen)
{
    // Without a navigation stack the screen is silently dropped, and it is freed once the caller's
    // pointer goes.
    NavigationController* nav = navigationController();
    if (screen && nav)
        nav->pushViewController(screen, true);
}

void RegistViewController::chooseCountryAction()
{
    Analytics::event(QStringLiteral("RegPage_Click_ChangeCountryBtn"));
    textViewResignFirstResponse();
    auto list = std::make_shared<SelectCountryViewController>();
    // Passes on the current code so the list knows the present choice. The answer comes back
    // through selectedCountry, for which this screen is the delegate.
    list->setChoosedCountryCode(registCountryCode_);
    list->setDelegate(this);
    push(list);
}

// Both values are set before layoutView, which reads the mode from the code. A code other than
// China's, such as "+852", makes isPhoneMode false: the table then has two rows, starts at y 190
// and shows the e-mail button.
void RegistViewController::selectedCountry(const QString& name, const QString& areaCode)
{
    registCountryName_ = name;
    registCountryCode_ = areaCode;
    layoutView();
}

void RegistViewController::uuLoginAction() { push(std::make_shared<LoginViewController>()); }

// Despite its name, this opens nothing: it leaves the screen by popping the top of the stack.
void RegistViewController::activatingAction()
{
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void RegistViewController::otherLoginAction()
{
    NavigationController* nav = navigationController();
    auto screen = std::make_shared<OtherLoginTypeViewController>();
    if (!nav)
        return;
    // The country is handed over before the push, so the new screen already has it when it is
    // shown.
    screen->setOtherRegistCountryCode(registCountryCode_);
    screen->setOtherRegistCountryName(registCountryName_);
    nav->setNavigationBarHidden(false, false);
    nav->pushViewController(screen, true);
}
