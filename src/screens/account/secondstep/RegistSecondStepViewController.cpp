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

constexpr double kBoxX = 18;
constexpr double kBoxWidth = 287;

using Resources::localized;

} // namespace

RegistSecondStepViewController::RegistSecondStepViewController() : login_(RegistFlow::kLoginType)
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
    b.action("uuLoginAction:", [this](QWidget*) { uuLoginAction(); });
    b.action("backRegistAction:", [this](QWidget*) { backRegistAction(); });
}

void RegistSecondStepViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    viewProps()->setBackgroundColor(Qt::white);
    const Window* window = Window::of(view());
    const bool tall = window && window->height() >= 568;
    const double height = tall ? 568 : 480;
    bgImageView_->setImage(Image::named(tall ? QStringLiteral("reg_bg_os5.png") : QStringLiteral("reg_bg.png")));
    bgImageView_->setFrame(0, 0, 320, height);
    mainScrollView_->setFrame(0, 0, 320, height);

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

    // The white box behind the two rows, under the table.
    View* box = AccountForm::box(QRectF(kBoxX, listTableView_->frame().y(), kBoxWidth, 2 * AccountForm::kRowHeight), Qt::white);
    box->setCornerRadius(4);
    mainScrollView_->addSubview(box);
    mainScrollView_->addSubview(listTableView_);
    listTableView_->setScrollEnabled(false);
    listTableView_->setBackgroundColor(Qt::transparent);
    listTableView_->setSeparatorStyle(SeparatorStyle::None);
    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);
    listTableView_->reloadData();

    AccountForm::endEditingOnTap(view(), listTableView_, [this] { allResignFirstResponse(); });
}

void RegistSecondStepViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

// ---- table ----

int RegistSecondStepViewController::numberOfRowsInSection(TableView*, int) { return 2; }

double RegistSecondStepViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return AccountForm::kRowHeight; }

TableViewCell* RegistSecondStepViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const bool account = indexPath.row == 0;
    auto* cell = new TableViewCell(CellStyle::Default);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    cell->contentView()->addSubview(AccountForm::box(QRectF(kBoxX, 0, kBoxWidth, AccountForm::kRowHeight), Qt::white));
    cell->contentView()->addSubview(AccountForm::title(QRectF(30, 10, 60, 25), account ? "account" : "pwd"));
    QPointer<TextField>& slot = account ? accountTextField_ : pwdTextField_;
    if (!slot) {
        if (account) {
            slot = AccountForm::field(QRectF(68, 12, 230, 25),
                                      {localized("china_regist_place"), KeyboardType::NumberPad, ReturnKeyType::Done}, this);
            const QString mobile = settings::mobile.value();
            if (!mobile.isEmpty())
                slot->setText(mobile);
        } else {
            slot = AccountForm::field(QRectF(68, 12, 230, 25),
                                      {localized("input_get_pwd"), KeyboardType::NumbersAndPunctuation, ReturnKeyType::Done, true},
                                      this);
        }
    }
    cell->contentView()->addSubview(slot);
    cell->contentView()->addSubview(
        AccountForm::box(QRectF(kBoxX, AccountForm::kRowHeight - 0.5, kBoxWidth, 0.5), AccountForm::kLineGrey));
    return cell;
}

// ---- editing ----

void RegistSecondStepViewController::textFieldDidBeginEditing(TextField*)
{
    if (mainScrollView_->contentOffset().y() != kEditingOffset)
        mainScrollView_->setContentOffset(QPointF(0, kEditingOffset), true);
}

bool RegistSecondStepViewController::textFieldShouldReturn(TextField*)
{
    accountLoginButton_->pressAsDefault();
    return true;
}

void RegistSecondStepViewController::allResignFirstResponse()
{
    if (accountTextField_)
        accountTextField_->resignFirstResponder();
    if (pwdTextField_)
        pwdTextField_->resignFirstResponder();
    mainScrollView_->setContentOffset(QPointF(0, 0), false);
}

QWidget* RegistSecondStepViewController::hudHost()
{
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

// ---- login ----

void RegistSecondStepViewController::uuLoginAction()
{
    Analytics::event(QStringLiteral("RegSecondPage_Click_loginBtn"));
    AccountRecord::removeSignInKeys();
    const QString account = accountTextField_ ? accountTextField_->text() : QString();
    const QString password = pwdTextField_ ? pwdTextField_->text() : QString();
    const QString problem = RegistFlow::secondStepProblem(account, password, LoginViewController::softwareName());
    if (!problem.isNull()) {
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem, localized("me_know"), nullptr);
        return;
    }
    allResignFirstResponse();
    typedPassword_ = password;
    login_.send(hudHost(), {{QStringLiteral("data"), AccountRecord::loginRequestData(account, password)}},
                [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) { receiveLoginData(reply.map, ending); });
}

void RegistSecondStepViewController::receiveLoginData(const QVariantMap& reply, ScreenRequest::Ending& ending)
{
    const SignInInput input{QString::fromUtf8(AccountRecord::kChinaCode), QString::fromUtf8(AccountRecord::kChinaName),
                            typedPassword_, QString(), QString()};
    typedPassword_.clear();
    std::weak_ptr<int> alive = life_;
    const auto result = SignInOutcome::handleReply(SignInEntry::RegistrationSecondStep, reply, input, nullptr, [this, alive] {
        if (alive.lock())
            LoginSuccess();
    });
    const SignInOutcome::Notice notice = SignInOutcome::notice(SignInEntry::RegistrationSecondStep, reply, result);
    ending.success = notice.success;
    ending.text = notice.text;
    ending.seconds = notice.seconds;
}

void RegistSecondStepViewController::LoginSuccess()
{
    SignInOutcome::complete(SignInEntry::RegistrationSecondStep, navigationController());
}

void RegistSecondStepViewController::backRegistAction()
{
    Analytics::event(QStringLiteral("RegTwoPage_click_BackBtn"));
    allResignFirstResponse();
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
