/*
 * Signs a newly registered subscriber in with a number and a password. The layout binding supplies
 * the buttons, the table and the scroll view, and viewDidLoad then builds the two text fields on
 * them. A tap on login checks the fields, sends the request through login_ and passes the reply to
 * SignInOutcome, which gets LoginSuccess as its callback. The typed password is held in
 * typedPassword_ only between the sending and the reply.
 */
#include "screens/account/secondstep/RegistSecondStepViewController.h"

#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/regist/RegistFlow.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Left edge and width of the box, handed to the form base class: 18 + 287 puts its right edge at
// 305.
constexpr double kBoxX = 18;
constexpr double kBoxWidth = 287;

using Resources::localized;

} // namespace

RegistSecondStepViewController::RegistSecondStepViewController()
    : AccountFormScreen({AccountForm::kRowHeight, kBoxX, kBoxWidth}, Bar::Hidden), login_(RegistFlow::kLoginType)
{
    login_.setProgressText(localized("logining"));
}

RegistSecondStepViewController::~RegistSecondStepViewController() = default;

void RegistSecondStepViewController::bindLayout(LayoutBindings& b)
{
    b.outlet("accountLoginButton", accountLoginButton_);
    b.outlet("backRegistButton", backRegistButton_);
    b.outlet("listTableView", listTableView_);
    b.outlet("mainScrollView", mainScrollView_);
    b.outlet("bgImageView", bgImageView_);
    // The lambdas hold a bare pointer to this screen, so the bindings must not be called after it
    // is destroyed.
    b.action("uuLoginAction:", [this](QWidget*) { uuLoginAction(); });
    b.action("backRegistAction:", [this](QWidget*) { backRegistAction(); });
}

void RegistSecondStepViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    viewProps()->setBackgroundColor(Qt::white);
    // Comes before the scroll view is sized, because the height it returns is also the scroll
    // view's height.
    const double height = AccountForm::placeBackground(bgImageView_, view());
    mainScrollView_->setFrame(0, 0, style::windowWidth, height);

    backRegistButton_->setTitle(localized("regist"));
    backRegistButton_->setTitleColor(Qt::black);
    backRegistButton_->setTitleFont(Font::system(style::typeCaption));
    backRegistButton_->setBackgroundImage(Image::named(QStringLiteral("regist_common_btn_normal.png")));
    backRegistButton_->setBackgroundImage(Image::named(QStringLiteral("regist_common_btn_down.png")), StateHighlighted);
    accountLoginButton_->setTitle(localized("login"));
    accountLoginButton_->setTitleColor(Qt::white);
    accountLoginButton_->setTitleFont(Font::system(style::typeTitle));
    accountLoginButton_->setBackgroundImage(Image::named(QStringLiteral("regist_login_btn_normal.png")));
    accountLoginButton_->setBackgroundImage(Image::named(QStringLiteral("regist_login_btn_down.png")), StateHighlighted);

    accountTextField_ = AccountForm::field(
        QRectF(68, 12, 230, 25), {localized("china_regist_place"), KeyboardType::NumberPad, ReturnKeyType::Done}, this);
    // With no stored number the field stays empty and shows its placeholder.
    if (const QString mobile = settings::mobile.value(); !mobile.isEmpty())
        accountTextField_->setText(mobile);
    // The rectangle is the same as the account field's: each field is placed in a row of its own,
    // so the two do not overlap.
    pwdTextField_ = AccountForm::field(
        QRectF(68, 12, 230, 25),
        {localized("input_get_pwd"), KeyboardType::NumbersAndPunctuation, ReturnKeyType::Done, true}, this);
    showFieldsOnCard(mainScrollView_, listTableView_, {{accountTextField_, "account"}, {pwdTextField_, "pwd"}});
}

void RegistSecondStepViewController::allResignFirstResponse() { endEditing(); }

// The progress box goes on the navigation controller's view, so it belongs to the whole stack and
// not to this screen alone; off a stack, the screen's own view takes it.
QWidget* RegistSecondStepViewController::hudHost()
{
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

// ---- login ----

void RegistSecondStepViewController::uuLoginAction()
{
    Analytics::event(QStringLiteral("RegSecondPage_Click_loginBtn"));
    // Runs before the fields are checked, so a tap that is refused below has removed the stored
    // sign-in keys as well.
    AccountRecord::removeSignInKeys();
    // The fields exist only once viewDidLoad has run; until then both values are empty strings.
    const QString account = accountTextField_ ? accountTextField_->text() : QString();
    const QString password = pwdTextField_ ? pwdTextField_->text() : QString();
    const QString problem = RegistFlow::secondStepProblem(account, password, LoginViewController::softwareName());
    // A null string means that the fields passed. The test is isNull and not isEmpty, so an empty
    // but non-null text would still stop the login.
    if (!problem.isNull()) {
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem, localized("me_know"), nullptr);
        return;
    }
    allResignFirstResponse();
    // Stored before the request is sent, so that it is in place however soon receiveLoginData
    // runs.
    typedPassword_ = password;
    login_.send(hudHost(), {{QStringLiteral("data"), AccountRecord::loginRequestData(account, password)}},
                [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) { receiveLoginData(reply.map, ending); });
}

void RegistSecondStepViewController::receiveLoginData(const QVariantMap& reply, ScreenRequest::Ending& ending)
{
    // This form has no country choice, so the sign-in is recorded with the fixed China code and
    // name.
    const SignInInput input{QString::fromUtf8(AccountRecord::kChinaCode), QString::fromUtf8(AccountRecord::kChinaName),
                            typedPassword_, QString(), QString()};
    // The copy in input is made first; clearing the member earlier would pass on an empty
    // password. It is cleared whatever the reply says, and another attempt reads the field again.
    typedPassword_.clear();
    // The callback may run after this screen is gone. It holds only a weak reference to life_, so
    // it does not keep the screen alive, and it tests that reference before it touches the screen.
    std::weak_ptr<int> alive = life_;
    const auto result = SignInOutcome::handleReply(SignInEntry::RegistrationSecondStep, reply, input, nullptr, [this, alive] {
        if (alive.lock())
            LoginSuccess();
    });
    const SignInOutcome::Notice notice = SignInOutcome::notice(SignInEntry::RegistrationSecondStep, reply, result);
    // The reply handler returns nothing; the outcome goes back to the request through ending, with
    // the text and how long it lasts.
    ending.success = notice.success;
    ending.text = notice.text;
    ending.seconds = notice.seconds;
}

void RegistSecondStepViewController::LoginSuccess()
{
    // Uses the same entry value as the reply and notice calls, so that all three treat this as one
    // kind of sign-in.
    SignInOutcome::complete(SignInEntry::RegistrationSecondStep, navigationController());
}

void RegistSecondStepViewController::backRegistAction()
{
    Analytics::event(QStringLiteral("RegTwoPage_click_BackBtn"));
    // Ends editing while the fields are still on screen, before the pop takes them away.
    allResignFirstResponse();
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
