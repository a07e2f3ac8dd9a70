/*
 * Shows the sign-in form, checks what was typed, sends the request and hands the server's answer
 * to SignInOutcome. The table creates the two entry fields when it builds its rows, so code that
 * uses them allows for null. A sign-in leaves through uuLoginAction or, for QQ,
 * handleThirdLoginRegister, and its answer arrives as a notification; isLogining_ ties the two
 * together, so that answers to other screens' requests are ignored. The chosen country, kept as a
 * code and a name that must change together, decides the keyboard, the placeholder and the input
 * rules.
 */
#include "screens/account/LoginViewController.h"

#include "core/AccountRecord.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "app/shell/ScreenCatalogue.h"
#include "screens/account/AccountForm.h"
#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/findpwd/FindPwdViewController.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "screens/account/regist/RegistViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>

using namespace ui;

namespace {

constexpr double kRowHeight = 45;
constexpr double kFooterHeight = 30;
constexpr double kFieldX = 68;
// Kept free between a field and the table's right edge when the table is too narrow for the full
// field width.
constexpr double kFieldRightMargin = 6;
const QColor kFieldGrey = style::secondaryTitle.color();

using Resources::localized;


// The delegate's configuration wins; without a delegate the bundled property list is read. An
// unknown key there gives an empty map, so values looked up in it come out empty rather than
// failing.
QVariantMap configuration(const QString& key)
{
    if (SignInDelegate* d = SignInOutcome::delegate())
        return d->clientConfigurationWithKey(key);
    return Resources::propertyList(QStringLiteral("OEMConfigure")).toMap().value(key).toMap();
}

// The alert of a QQ sign-in's answer, as the other-login screen shows it.
void qqAlert(const QString& text)
{
    auto* alert = new AlertView(QString(), text, nullptr, QString::fromUtf8(QQSignInFlow::kAlertButton));
    alert->show();
}

} // namespace

LoginViewController::LoginViewController() = default;

// The observers added in viewDidLoad capture `this`; if they stayed registered, a later
// notification would call into a destroyed screen.
LoginViewController::~LoginViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

QString LoginViewController::softwareName()
{
    return ReplyValue::text(configuration(QStringLiteral("ios_software_info")).value(QStringLiteral("ios_software_name")));
}

// The outlets have to be bound before viewDidLoad, which uses them without checking for null.
void LoginViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("registBuuton", registBuuton_);
    b.outlet("findPwdButton", findPwdButton_);
    b.outlet("accountLoginButton", accountLoginButton_);
    b.outlet("qqLoginButton", qqLoginButton_);
    b.outlet("bottomTipLabel", bottomTipLabel_);
    b.outlet("mainScrollView", mainScrollView_);
    b.outlet("listTableView", listTableView_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("_countryTextLabel", countryTextLabel_);
    b.outlet("_countryTipImageView", countryTipImageView_);
    b.action("uuLoginAction:", [this](QWidget*) { uuLoginAction(); });
    b.action("findPwdAction:", [this](QWidget*) { findPwdAction(); });
    b.action("registButtonAction:", [this](QWidget*) { registButtonAction(); });
    b.action("qqLoginAction:", [this](QWidget*) { qqLoginAction(); });
}

void LoginViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);

    AccountForm::placeBackground(bgImageView_, view());
    viewProps()->setBackgroundColor(style::cellBackground.color());

    // Registration is offered just when the configured value reads "1"; a missing section or any
    // other value hides the button.
    const QVariantMap registSection = configuration(QStringLiteral("ios_function_register"));
    if (ReplyValue::text(registSection.value(QStringLiteral("ios_function_open"))) == QLatin1String("1")) {
        registBuuton_->setTitle(localized("regist"));
        registBuuton_->setTitleColor(Qt::black);
        registBuuton_->setTitleFont(Font::system(style::typeCaption));
        registBuuton_->setHidden(false);
    } else {
        registBuuton_->setHidden(true);
    }
    findPwdButton_->setTitle(localized("find_pwd"));
    findPwdButton_->setTitleColor(Qt::black);
    findPwdButton_->setTitleFont(Font::system(style::typeCaption));
    accountLoginButton_->setTitle(localized("login"));
    accountLoginButton_->setTitleColor(Qt::white);
    accountLoginButton_->setTitleFont(Font::system(style::typeTitle));

    // Built as the screen always had it, and never placed in the view: the country stays
    // the stored one.
    chooseCountryUnderLineLable_ = new UnderlineUILabel(QRectF(style::windowWidth - 100, 300, 80, 20));
    chooseCountryUnderLineLable_->setTextColor(Qt::white);
    chooseCountryUnderLineLable_->setNormalColor(Qt::white);
    chooseCountryUnderLineLable_->setSelectedColor(Qt::black);
    chooseCountryUnderLineLable_->setBackgroundColor(Qt::transparent);
    chooseCountryUnderLineLable_->setFont(Font::system(style::typeDetail));
    chooseCountryUnderLineLable_->setText(localized("change_country"));
    chooseCountryUnderLineLable_->setDelegate(this);
    // The parent is set for ownership: Qt deletes the label together with the view.
    chooseCountryUnderLineLable_->setParent(view());
    // Qt shows a child along with its parent unless the child was hidden explicitly.
    chooseCountryUnderLineLable_->hide();

    // Both values are replaced even if just one is missing, so that code and name describe the
    // same country. A choice made through setChooseCountry before the view was loaded is kept.
    // This has to come before the table is filled, as the account row picks its placeholder by the
    // code.
    if (chooseCountryCode_.isEmpty() || chooseCountryName_.isEmpty()) {
        chooseCountryCode_ = settings::currentCountryCode.value();
        chooseCountryName_ = settings::currentCountryName.value();
    }

    // The white box behind the two rows.
    const QRectF table = listTableView_->frame();
    whiteBox_ = new View;
    // Two rows of 45 make the box 90 high; it has to grow if numberOfRowsInSection ever returns
    // more.
    whiteBox_->setFrame(19, table.y(), 284, 2 * kRowHeight);
    whiteBox_->setBackgroundColor(Qt::white);
    whiteBox_->setCornerRadius(4);
    mainScrollView_->addSubview(whiteBox_);
    mainScrollView_->addSubview(listTableView_);  // back on top of the box
    listTableView_->setScrollEnabled(false);
    listTableView_->setBackgroundColor(Qt::transparent);
    listTableView_->setSeparatorStyle(SeparatorStyle::None);
    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);
    // Builds the rows, and with them the entry fields, so the data source has to be set by now.
    listTableView_->reloadData();

    bottomTipLabel_->setFont(Font::system(style::typeDetail));
    bottomTipLabel_->setTextColor(Qt::black);
    bottomTipLabel_->setText(localized("login_without_regist"));
    const QRectF tip = bottomTipLabel_->frame();
    QImage dashes(240, 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill the gaps between the dashes would
    // show whatever was there.
    dashes.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is turned into a pixmap below.
        QPainter p(&dashes);
        p.setPen(QPen(style::formLine.color(), 1));
        // Each step of 6 draws 3 and leaves 3 free: dashes start at 0, 6, 12 and so on up to 234,
        // which makes 40 of them across the 240.
        for (int x = 0; x < 240; x += 6)
            p.drawLine(QPointF(x, 1), QPointF(x + 3, 1));
    }
    tempImageView_ = new ImageView(QRectF(40, tip.bottom() + 4, 240, 2));
    tempImageView_->setImage(Image(QPixmap::fromImage(dashes)));
    mainScrollView_->addSubview(tempImageView_);
    const Image qq = Image::named(QStringLiteral("regist_qqReg_btn_down.png"));
    // The button takes half the picture's size and is centred across the window, at the height the
    // layout gave it: a picture of 100 by 100 makes a button of 50 by 50. If the picture can't be
    // loaded, the layout's frame stays.
    if (!qq.isNull()) {
        const QSizeF half = qq.size() / 2;
        qqLoginButton_->setFrame((style::windowWidth - half.width()) / 2, qqLoginButton_->frame().y(), half.width(),
                                 half.height());
    }
    qqLoginButton_->setTitle(QString(""));
    // Called after the dashed line was made, so that the line is hidden too.
    hideQQViews();

    auto* tap = new TapGestureRecognizer(view(), [this](GestureRecognizer& g) {
        if (g.state() != GestureRecognizer::State::Ended)
            return;
        // Taps on the table, the link, a field and any button keep their own meaning. What
        // counts is where the touch began: a press on a field that is let go beside it
        // keeps the field.
        QWidget* began = g.pressTarget() ? g.pressTarget() : view()->childAt(g.locationInView(view()).toPoint());
        // Goes from the touched widget up through its parents, since the touch may land on
        // something inside the table or a button. If none of these is met before the view itself,
        // editing ends.
        for (QWidget* w = began; w && w != view(); w = w->parentWidget())
            if (w == listTableView_ || w == chooseCountryUnderLineLable_ || dynamic_cast<Button*>(w) ||
                dynamic_cast<TextField*>(w))
                return;
        allResignFirstResponse();
    });
    (void)tap;

    // The handlers get each notification of these names, whoever caused it, so they check for
    // themselves whether the answer belongs to this screen.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, notificationNames::phoneLoginFinish,
                       [this](const Notification& n) { receiveLoginData(n.userInfo); });
    center.addObserver(this, notificationNames::thirdLoginFinish,
                       [this](const Notification& n) { receiveThirdLoginData(n.userInfo); });
    center.addObserver(this, notificationNames::updateLoginView, [this](const Notification&) { updateView(); });
}

void LoginViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Needed on each appearance and not just on loading, because findPwdAction shows the bar
    // before it pushes its screen.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    configureAccountField();
    countryTextLabel_->setText(chooseCountryCode_);
    Analytics::event(QStringLiteral("LoginPage_Show_LoginView"));
    hideQQViews();
}

void LoginViewController::updateView() { hideQQViews(); }

// The line is checked because it exists only once viewDidLoad has made it; the button and the
// label come from the layout.
void LoginViewController::hideQQViews()
{
    qqLoginButton_->setHidden(true);
    bottomTipLabel_->setHidden(true);
    if (tempImageView_)
        tempImageView_->setHidden(true);
}

// Before the view is loaded the values are just stored: viewDidLoad leaves them alone if neither
// is empty, and viewWillAppear displays them. Text already typed stays, unlike in selectedCountry.
void LoginViewController::setChooseCountry(const QString& code, const QString& name)
{
    chooseCountryCode_ = code;
    chooseCountryName_ = name;
    if (isViewLoaded()) {
        configureAccountField();
        countryTextLabel_->setText(chooseCountryCode_);
    }
}

// Returns quietly while the table has not built the account row yet; cellForRowAtIndexPath calls
// it again as soon as the field exists. With China's code the account is entered on a number pad,
// with any other code as an email address.
void LoginViewController::configureAccountField()
{
    if (!accountTextField_)
        return;
    if (chooseCountryCode_ == QLatin1String(AccountRecord::kChinaCode)) {
        accountTextField_->setPlaceholder(softwareName() + localized("input_account"));
        accountTextField_->setKeyboardType(KeyboardType::NumberPad);
    } else {
        accountTextField_->setPlaceholder(localized("input_real_email"));
        accountTextField_->setKeyboardType(KeyboardType::EmailAddress);
    }
}

// ---- table ----

int LoginViewController::numberOfRowsInSection(TableView*, int) { return 2; }

double LoginViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return kRowHeight; }

double LoginViewController::heightForFooterInSection(TableView*, int) { return kFooterHeight; }

QWidget* LoginViewController::viewForFooterInSection(TableView*, int)
{
    auto* footer = new View;
    footer->setFrame(0, 0, 284, kFooterHeight);
    footer->setBackgroundColor(Qt::transparent);
    return footer;
}

TableViewCell* LoginViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    auto* cell = new TableViewCell(CellStyle::Default);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    auto* title = new Label(QRectF(30, 0, 60, kRowHeight));
    title->setFont(Font::system(style::typeBody));
    title->setTextColor(kFieldGrey);
    title->setBackgroundColor(Qt::transparent);
    title->setText(localized(indexPath.row == 0 ? "account" : "pwd"));
    cell->contentView()->addSubview(title);

    // A reference to the member, so the assignment below stores the new field there. The cell is
    // new on each call, but a field that still exists is reused; one that was deleted reads as
    // null and is made again, empty.
    QPointer<TextField>& slot = indexPath.row == 0 ? accountTextField_ : pwdTextField_;
    if (!slot) {
        slot = new TextField;
        // The field ends inside the row's white box, so that its clear button is whole.
        const double rowWidth = listTableView_->frame().width();
        // The width is 230 unless the table is too narrow for it: at a table width of 284, 284 -
        // 68 - 6 leaves 210.
        slot->setFrame(kFieldX, 13, std::min(230.0, rowWidth - kFieldX - kFieldRightMargin), 21);
        slot->setFont(Font::system(style::typeBody));
        slot->setTextColor(kFieldGrey);
        slot->setClearButtonMode(ClearButtonMode::WhileEditing);
        slot->setDelegate(this);
        if (indexPath.row == 0) {
            slot->setReturnKeyType(ReturnKeyType::Next);
        } else {
            slot->setSecureTextEntry(true);
            slot->setPlaceholder(localized("input_pwd"));
            slot->setKeyboardType(KeyboardType::NumbersAndPunctuation);
            slot->setReturnKeyType(ReturnKeyType::Done);
        }
    }
    cell->contentView()->addSubview(slot);
    // The field has to be in its slot before configureAccountField can set it up. The line fills
    // the last half unit of the row, from 44.5 to 45, and so parts it from the password row.
    if (indexPath.row == 0) {
        configureAccountField();
        auto* line = new View;
        line->setFrame(0, kRowHeight - 0.5, 284, 0.5);
        line->setBackgroundColor(style::formLine.color());
        cell->contentView()->addSubview(line);
    }
    return cell;
}

void LoginViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
}

// ---- editing ----

bool LoginViewController::textFieldShouldReturn(TextField*)
{
    // Return in either field tries to sign in; if the password is still empty, inputProblem's text
    // asks for it.
    uuLoginAction();
    return true;
}

void LoginViewController::allResignFirstResponse()
{
    if (accountTextField_)
        accountTextField_->resignFirstResponder();
    if (pwdTextField_)
        pwdTextField_->resignFirstResponder();
}

// ---- login ----

QString LoginViewController::inputProblem(const QString& account, const QString& password) const
{
    // Here the country is told by its name, while configureAccountField and uuLoginAction go by
    // the code, so a country change has to set both.
    const bool china = chooseCountryName_ == QString::fromUtf8(AccountRecord::kChinaName);
    if (account.isEmpty())
        return china ? localized("please_putin") + softwareName() + localized("input_account") : localized("input_email_tip");
    if (china) {
        static const QRegularExpression elevenDigits(QStringLiteral("^\\d{11}$"));
        // Eleven characters are taken for a phone number and must all be digits: 1234567890a is
        // refused. Other lengths are left for the server to judge unless they contain an @, so
        // 12345 passes here.
        if (account.size() == 11) {
            if (!elevenDigits.match(account).hasMatch())
                return localized("input_legal_phone");
        } else if (account.contains(QLatin1Char('@'))) {
            return Resources::fillTemplate(localized("input_right_china_account"), {softwareName()});
        }
    } else if (!account.contains(QLatin1Char('@'))) {
        return localized("input_right_email");
    }
    if (password.isEmpty())
        return localized("input_pwd");
    // Both limits are allowed: 6 and 16 characters pass, 5 and 17 do not.
    if (password.size() < 6 || password.size() > 16)
        return localized("input_right_pwd");
    // A null string means that nothing is wrong. uuLoginAction tests isNull, so a text that is
    // empty but not null would still count as a problem.
    return QString();
}

void LoginViewController::showMessage(const QString& text)
{
    PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), text, localized("me_know"), nullptr);
}

// The indicator is put on the navigation stack's view, or on the screen's own view when there is
// no stack. Showing it and finding it again both go through here, since a lookup on another view
// would miss it.
QWidget* LoginViewController::hudHost()
{
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

void LoginViewController::uuLoginAction()
{
    // Happens before the input is checked, so the stored sign-in keys are gone even if the attempt
    // stops at a message.
    AccountRecord::removeSignInKeys();
    const QString account = accountTextField_ ? accountTextField_->text() : QString();
    const QString password = pwdTextField_ ? pwdTextField_->text() : QString();
    const QString problem = inputProblem(account, password);
    if (!problem.isNull()) {
        showMessage(problem);
        return;
    }
    allResignFirstResponse();
    ProgressHUD::showHUDAddedTo(hudHost(), true, localized("logining"), true);
    const bool china = chooseCountryCode_ == QLatin1String(AccountRecord::kChinaCode);
    Analytics::event(china ? QStringLiteral("LoginPage_Click_PhoneLoginBtn") : QStringLiteral("LoginPage_Click_EmailLoginBtn"));
    // Kept because the reply is handled later, when the field may hold something else. It is set,
    // like the flag after it, before the request goes out, so that both are ready whenever the
    // answer comes.
    typedPassword_ = password;
    isLogining_ = true;
    WebServerController::sharedInstance().requestHttpServer(
        0, 7,
        {{QStringLiteral("data"), AccountRecord::loginRequestData(account, password)}});
}

void LoginViewController::receiveLoginData(const QVariantMap& reply)
{
    if (!isLogining_)
        return;  // another screen's request, or the delegate's re-login
    // Cleared before the reply is handled, so a second notification for the same attempt is
    // ignored.
    isLogining_ = false;
    const SignInInput input{chooseCountryCode_, chooseCountryName_, typedPassword_, QString(), QString()};
    // The callback may run after the screen is gone. The weak pointer does not keep life_ alive,
    // so lock() then gives null and LoginSuccess is not called on a destroyed object.
    std::weak_ptr<int> alive = life_;
    // Looked up before the reply is handled, and null if no indicator is up; the check further
    // down allows for that.
    ProgressHUD* hud = ProgressHUD::HUDForView(hudHost());
    const auto result = SignInOutcome::handleReply(SignInEntry::AccountLogin, reply, input, hud, [this, alive] {
        if (alive.lock())
            LoginSuccess(SignInEntry::AccountLogin);
    });
    // The password is needed just for this reply and is dropped whatever the result was.
    typedPassword_.clear();
    // A reply the server could not make readable must not leave the blocking indicator up.
    if (result == SignInOutcome::Result::NoResult && hud)
        hud->showError(localized(SignInOutcome::kFailureTextKey), SignInOutcome::kFailureSeconds);
}

// Without a navigation stack the answer is false, so a third-party login reply is then ignored.
bool LoginViewController::isTopOfStack()
{
    NavigationController* nav = navigationController();
    return nav && nav->topViewController() == this;
}

void LoginViewController::receiveThirdLoginData(const QVariantMap& reply)
{
    // The flag alone is not enough here: a reply that arrives while another screen lies on top of
    // this one is left alone.
    if (!isLogining_ || !isTopOfStack())
        return;
    isLogining_ = false;
    // A QQ sign-in has no typed password, so that place stays empty; the nickname goes along
    // instead.
    const SignInInput input{chooseCountryCode_, chooseCountryName_, QString(), QString(), nickName_};
    std::weak_ptr<int> alive = life_;
    ProgressHUD* hud = ProgressHUD::HUDForView(hudHost());
    const auto result = SignInOutcome::handleReply(SignInEntry::LoginScreenQQ, reply, input, hud, [this, alive] {
        if (alive.lock())
            LoginSuccess(SignInEntry::LoginScreenQQ);
    });
    // After a successful sign-in this screen takes no further third-party login replies; a failed
    // one keeps the observer, so another attempt can still be answered.
    if (result == SignInOutcome::Result::SignedIn)
        NotificationCenter::defaultCenter().removeObserver(this, notificationNames::thirdLoginFinish);
    // A reply the server could not make readable must not leave the blocking indicator up.
    if (result == SignInOutcome::Result::NoResult && hud)
        hud->showError(localized(SignInOutcome::kFailureTextKey), SignInOutcome::kFailureSeconds);
}

void LoginViewController::LoginSuccess(SignInEntry entry) { SignInOutcome::complete(entry, navigationController()); }

// ---- other actions ----

void LoginViewController::findPwdAction()
{
    Analytics::event(QStringLiteral("LoginPage_Click_FindPwdBtn"));
    allResignFirstResponse();
    NavigationController* nav = navigationController();
    auto screen = ScreenCatalogue::make<FindPwdViewController>();
    // The catalogue's pointer is cast to reach the setter for the country. If the cast fails, the
    // screen is still pushed, just without the code.
    if (auto find = std::dynamic_pointer_cast<FindPwdViewController>(screen))
        find->setCurChooseCountryCode(chooseCountryCode());
    if (screen && nav) {
        // This screen hides the bar, so it is brought back before the push; viewWillAppear hides
        // it again on the return.
        nav->setNavigationBarHidden(false, false);
        nav->pushViewController(screen, true);
    }
}

void LoginViewController::registButtonAction()
{
    Analytics::event(QStringLiteral("LoginPage_Click_BackRegBtn"));
    allResignFirstResponse();
    NavigationController* nav = navigationController();
    if (nav)
        if (auto screen = ScreenCatalogue::make<RegistViewController>())
            nav->pushViewController(screen, true);
}

void LoginViewController::chooseCountryAction()
{
    Analytics::event(QStringLiteral("LoginPage_Click_ChangeCountryBtn"));
    allResignFirstResponse();
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto screen = ScreenCatalogue::make<SelectCountryViewController>();
    if (auto list = std::dynamic_pointer_cast<SelectCountryViewController>(screen)) {
        // The list is told the current code and given this screen as its delegate, so the choice
        // comes back through selectedCountry. Both are set before the push.
        list->setChoosedCountryCode(chooseCountryCode());
        list->setDelegate(this);
    }
    if (screen)
        nav->pushViewController(screen, true);
}

// Both fields are emptied, because what counts as an account changes with the country: a phone
// number typed for China would be no email address elsewhere. The country label is used unchecked,
// so the view has to be loaded by then.
void LoginViewController::selectedCountry(const QString& name, const QString& areaCode)
{
    chooseCountryName_ = name;
    chooseCountryCode_ = areaCode;
    if (accountTextField_)
        accountTextField_->setText(QString());
    if (pwdTextField_)
        pwdTextField_->setText(QString());
    configureAccountField();
    countryTextLabel_->setText(chooseCountryCode_);
}

void LoginViewController::myLabel(UnderlineUILabel*, int) { chooseCountryAction(); }

void LoginViewController::qqLoginAction()
{
    Analytics::event(QStringLiteral("LoginPage_Click_QQLoginBtn"));
    allResignFirstResponse();
}

// ---- QQ login: the answers of a sign-in the screen was given ----

void LoginViewController::qqSignInDidLogin()
{
    // An answer without a token can't be used for signing in, so it ends in an alert before
    // anything is stored.
    if (!qq_ || qq_->accessToken().isEmpty()) {
        qqAlert(QString::fromUtf8(QQSignInFlow::kEmptyTokenText));
        return;
    }
    QQSignInFlow::storeAuthorization(*qq_);
    // The sign-in goes on in qqSignInGetUserInfoResponse once the user's details arrive; the
    // indicator covers the wait.
    qq_->getUserInfo();
    ProgressHUD::showHUDAddedTo(hudHost(), true, localized("third_login"), true);
}

void LoginViewController::qqSignInDidNotLogin(bool cancelled)
{
    qqAlert(QQSignInFlow::notLoggedInText(cancelled));
}

void LoginViewController::qqSignInDidNotNetWork() { qqAlert(QString::fromUtf8(QQSignInFlow::kNoNetworkText)); }

void LoginViewController::qqSignInGetUserInfoResponse(const QQUserInfoResponse& response)
{
    // The nickname is optional: if the query fails, nickName_ keeps the value it had and the login
    // continues all the same.
    if (response.retCode == 0)
        nickName_ = QQSignInFlow::nicknameOf(response);
    handleThirdLoginRegister();
}

void LoginViewController::handleThirdLoginRegister()
{
    if (!qq_)
        return;
    // qqSignInDidLogin has normally put the indicator up already; a second one is not laid over
    // it.
    if (!ProgressHUD::HUDForView(hudHost()))
        ProgressHUD::showHUDAddedTo(hudHost(), true, localized("third_login"), true);
    // Without this flag receiveThirdLoginData would drop the answer to the request below.
    isLogining_ = true;
    WebServerController::sharedInstance().requestHttpServer(
        0, 31, {{QStringLiteral("data"), QQSignInFlow::loginData(qq_->openId(), qq_->accessToken())}});
}
