/*
 * Runs a two-row menu whose rows start two separate ways into an account. The QQ row goes from
 * qqLoginAction through the sign-in's delegate calls to thirdLoginRequest_. The SMS row goes from
 * the operator check through a number request, the message composer and a pause to poll_, which
 * sends simRegisterRequest_. Both hand their reply to SignInOutcome::handleReply and, on success,
 * reach OnLoginSuccess. They share hud_, the one progress box the screen keeps, and the country
 * fields; the SMS steps also pass the number on through settings::moPhoneNumber.
 */
#include "screens/account/other/OtherLoginTypeViewController.h"

#include "app/views/DialExplainItemView.h"
#include "app/views/MoreRowNode.h"
#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/DeviceInfo.h"
#include "platform/Resources.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/other/OtherLoginCellViewCell.h"
#include "screens/account/qq/QQSignInFlow.h"
#include "ui/AlertView.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"

using namespace ui;
using Resources::localized;

namespace {
const QColor kScreenGrey(243, 243, 243);
} // namespace

// The country is China until the setters replace it. The poll's callbacks send the request, tell
// whether there is a network and turn the box into an error; they capture this directly, which
// works because poll_ is a member and goes with the screen.
OtherLoginTypeViewController::OtherLoginTypeViewController()
    : otherRegistCountryCode_(QString::fromUtf8(AccountRecord::kChinaCode)),
      otherRegistCountryName_(QString::fromUtf8(AccountRecord::kChinaName)),
      poll_({[this] { handleAutoRegMo(); }, [] { return DeviceInfo::shared().network() != NetworkKind::None; },
             [this] {
                 // hud_ turns null once its box is destroyed, so the error appears only in a box
                 // that still exists.
                 if (hud_)
                     hud_->showError(localized("auto_reg_error"), 1.0, ui::ProgressHUD::Stay::Named);
             }})
{
}

OtherLoginTypeViewController::~OtherLoginTypeViewController()
{
    // The timer belongs to the shared scheduler, not to this screen, so it would otherwise still
    // fire after the screen has gone.
    if (pauseTimer_)
        Scheduler::shared().cancel(pauseTimer_);
    // The sign-in was given this screen as delegate and presenter, so it goes while the other
    // members still exist.
    qq_.reset();
    // A box this screen put over its stack leaves with it.
    if (hud_ && !hud_->isHiding())
        hud_->hide(false);
}

void OtherLoginTypeViewController::bindLayout(LayoutBindings& b) { b.outlet("listView", listView_); }

void OtherLoginTypeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(kScreenGrey);
    setTitle(OtherLoginFlow::brandName(LoginViewController::softwareName()));

    buildMenu();
    // listView_ is used without a null test: bindLayout must have filled the outlet by now.
    listView_->setFrame(0, 0, style::windowWidth, 150);
    listView_->setScrollEnabled(false);
    listView_->setBackgroundColor(clearColor());
    listView_->setSeparatorStyle(SeparatorStyle::None);
    listView_->setDataSource(this);
    listView_->setDelegate(this);
    listView_->reloadData();

    // The tip card, in the middle of the room between the table and the foot of the screen.
    const double top = listView_->frame().bottom();
    // With the table ending at 150 and the room at 460 - 44 = 416, 266 are left; the card takes
    // 187, so it starts at 150 + 79 / 2 = 189.5.
    const double bottom = 460 - 44;
    tipView_ = new DialExplainItemView(QRectF(6, top + (bottom - top - 187) / 2, 308, 187),
                                       OtherLoginFlow::tipText(LoginViewController::softwareName()), nullptr);
    tipView_->setBackgroundColor(clearColor());
    tipView_->explanBgView()->setImage(Image::named(QStringLiteral("explain_item_2.png")));
    viewProps()->addSubview(tipView_);

    // Only this request is sent with a host view for a box of its own; the other two pass nullptr
    // and rely on hud_.
    getNumberRequest_.setProgressText(localized("data_input"));
}

void OtherLoginTypeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void OtherLoginTypeViewController::buildMenu()
{
    // The tag, not the position, decides what a tap does, so rows can be reordered without
    // touching didSelectRowAtIndexPath.
    auto row = [](int tag, const char* title, const char* subtitle) {
        auto r = std::make_shared<MoreRowNode>();
        r->setTag(tag);
        r->setMainTitle(QString::fromUtf8(title));
        r->setSubTitle(QString::fromUtf8(subtitle));
        return r;
    };
    auto section = std::make_shared<MoreSectionNode>();
    section->setTitle(QStringLiteral("其他领取话费方式"));
    section->setChild({row(OtherLoginFlow::kQQRowTag, "QQ", "领取0.1元话费"),
                       row(OtherLoginFlow::kSmsRowTag, "发送短信", "领取0.6元话费")});
    dataArray_ = {section};
}

// ---- table ----

int OtherLoginTypeViewController::numberOfSectionsInTableView(TableView*) { return int(dataArray_.size()); }

// A section past the end has no rows: with the single section built here, section 1 gives 0.
int OtherLoginTypeViewController::numberOfRowsInSection(TableView*, int section)
{
    return section < dataArray_.size() ? int(dataArray_[section]->child().size()) : 0;
}

TableViewCell* OtherLoginTypeViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The cast gives null both when there is no cell to reuse and when the reused one is of
    // another type; either way a new cell is made.
    auto* cell = dynamic_cast<OtherLoginCellViewCell*>(table->dequeueReusableCellWithIdentifier(QStringLiteral("cell")));
    if (!cell)
        cell = new OtherLoginCellViewCell(QStringLiteral("cell"));
    const auto& node = dataArray_[indexPath.section]->child()[indexPath.row];
    // Both labels are set each time, because a reused cell still carries the texts of its former
    // row.
    cell->mainLabel()->setText(node->mainTitle());
    cell->subLabel()->setText(node->subTitle());
    return cell;
}

double OtherLoginTypeViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return OtherLoginCellViewCell::kHeight;
}

double OtherLoginTypeViewController::heightForHeaderInSection(TableView*, int) { return kHeaderHeight; }

QWidget* OtherLoginTypeViewController::viewForHeaderInSection(TableView*, int section)
{
    auto* header = new View(QRectF(0, 0, style::windowWidth, kHeaderHeight));
    header->setBackgroundColor(kScreenGrey);
    auto* title = new Label(QRectF(30, 5, 300, 20), header);
    title->setFont(Font::system(style::typeRow));
    title->setTextColor(Qt::black);
    title->setBackgroundColor(clearColor());
    // value() gives a null pointer for an index out of range, so such a section gets an empty
    // title instead of a bad access.
    title->setText(dataArray_.value(section) ? dataArray_[section]->title() : QString());
    // The line covers 28 to 29, just inside the header's height of 30.
    auto* line = new View(QRectF(0, 28, style::windowWidth, 1), header);
    line->setBackgroundColor(style::listRule.color());
    return header;
}

void OtherLoginTypeViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // Deselected before the action runs, so the row is not left highlighted under whatever the
    // action puts over the screen.
    table->deselectRowAtIndexPath(indexPath, false);
    // There is no range check: the index path has to come from the rows this class reported to the
    // table.
    const int tag = dataArray_[indexPath.section]->child()[indexPath.row]->tag();
    if (tag == OtherLoginFlow::kQQRowTag)
        qqLoginAction();
    else if (tag == OtherLoginFlow::kSmsRowTag)
        handleAutoReg();
}

// ---- boxes ----

QWidget* OtherLoginTypeViewController::hudHost()
{
    // A box placed on the navigation controller's view lies outside this screen's own view, which
    // is why the destructor has to hide it. The screen's own view serves when there is no stack.
    NavigationController* nav = navigationController();
    return nav ? nav->view() : view();
}

ProgressHUD* OtherLoginTypeViewController::showProgress(const QString& text)
{
    // The earlier box is closed before hud_ is overwritten; otherwise nothing here could reach it
    // any more to hide it.
    endProgress();
    hud_ = ProgressHUD::showHUDAddedTo(hudHost(), true, text, true);
    return hud_;
}

void OtherLoginTypeViewController::endProgress()
{
    // A box already on its way out is left to finish, but the pointer is dropped in either case,
    // so the next step starts without one.
    if (hud_ && !hud_->isHiding())
        hud_->hide(false);
    hud_ = nullptr;
}

void OtherLoginTypeViewController::alert(const QString& text, const QString& title, const QString& button)
{
    // A null button text selects the default; an empty but non-null text would be passed on as it
    // is.
    auto* a = new AlertView(title, text, nullptr, button.isNull() ? QString::fromUtf8(QQSignInFlow::kAlertButton) : button);
    a->show();
}

// ---- QQ login ----

void OtherLoginTypeViewController::qqLoginAction()
{
    Analytics::event(QStringLiteral("RegPage_Click_QQLoginBtn"));
    // A new sign-in for each attempt; the one before goes with its page and its answers.
    qq_ = std::make_unique<QQSignIn>(QQSignInFlow::config(), this, this);
    qq_->authorize(QQSignInFlow::loginPermissions());
}

void OtherLoginTypeViewController::qqSignInDidLogin()
{
    // A login without a token counts as failed: nothing is stored and no request follows.
    if (!qq_ || qq_->accessToken().isEmpty()) {
        alert(QString::fromUtf8(QQSignInFlow::kEmptyTokenText));
        return;
    }
    // Stores the authorisation before the user information is asked for, so it is kept even if
    // that answer fails.
    QQSignInFlow::storeAuthorization(*qq_);
    qq_->getUserInfo();
    showProgress(localized("third_login"));
}

void OtherLoginTypeViewController::qqSignInDidNotLogin(bool cancelled) { alert(QQSignInFlow::notLoggedInText(cancelled)); }

void OtherLoginTypeViewController::qqSignInDidNotNetWork() { alert(QString::fromUtf8(QQSignInFlow::kNoNetworkText)); }

void OtherLoginTypeViewController::qqSignInGetUserInfoResponse(const QQUserInfoResponse& response)
{
    // The nickname is optional. A non-zero retCode leaves nickName_ as it was, and the
    // registration request goes out all the same, since it needs only the open id and the token.
    if (response.retCode == 0)
        nickName_ = QQSignInFlow::nicknameOf(response);
    handleThirdLoginRegister();
}

void OtherLoginTypeViewController::handleThirdLoginRegister()
{
    if (!qq_)
        return;
    // The box shown by qqSignInDidLogin is reused; a new one is made only if that one is gone.
    if (!hud_)
        showProgress(localized("third_login"));
    // The box is the screen's own (the sign-in ends it); the helper keeps the reply ours.
    thirdLoginRequest_.send(nullptr, {{QStringLiteral("data"), QQSignInFlow::loginData(qq_->openId(), qq_->accessToken())}},
                            [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) {
                                // No success test is made here: handleReply judges the map.
                                receiveThirdLoginData(reply.map);
                            });
}

void OtherLoginTypeViewController::receiveThirdLoginData(const QVariantMap& reply)
{
    const SignInInput input{otherRegistCountryCode_, otherRegistCountryName_, QString(), QString(), nickName_};
    // The success callback holds a weak reference to life_ and tests it before touching this, so
    // it does nothing if it is called after the screen was destroyed.
    std::weak_ptr<int> alive = life_;
    const auto result = SignInOutcome::handleReply(SignInEntry::OtherLoginQQ, reply, input, hud_, [this, alive] {
        if (alive.lock())
            OnLoginSuccess(SignInEntry::OtherLoginQQ);
    });
    // A reply the server could not make readable must not leave the box holding the window.
    if (result == SignInOutcome::Result::NoResult && hud_)
        hud_->showError(localized(SignInOutcome::kFailureTextKey), SignInOutcome::kFailureSeconds);
}

void OtherLoginTypeViewController::OnLoginSuccess(SignInEntry entry) { SignInOutcome::complete(entry, navigationController()); }

// ---- SIM auto-registration ----

void OtherLoginTypeViewController::handleAutoReg()
{
    // An empty operator text ends the attempt with an alert before any request is sent.
    if (PublicFunction::getSIMOperators().isEmpty()) {
        alert(localized("auto_reg_sim_error"), localized("register"), localized("sure"));
        return;
    }
    handleAutoRegister();
}

void OtherLoginTypeViewController::handleAutoRegister()
{
    // A new attempt: whatever the last one left running stops.
    poll_.stop();
    // A pause left from an earlier SMS would otherwise start the poll while the new attempt is
    // still waiting for its number.
    if (pauseTimer_)
        Scheduler::shared().cancel(pauseTimer_);
    pauseTimer_ = 0;
    getNumberRequest_.send(hudHost(), {}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
        receiveMoRegisterGetNumData(reply, ending);
    }, 1);
}

// The values left in ending decide how the request's own box closes: with an error text for one
// second, or at once and without text.
void OtherLoginTypeViewController::receiveMoRegisterGetNumData(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    if (!reply.succeeded()) {
        ending.success = false;
        ending.text = localized("auto_reg_error");
        ending.seconds = 1.0;
        return;
    }
    // The box only closes; the composer follows.
    ending.success = true;
    ending.text = QString();
    ending.seconds = 0;
    // The number has to be stored before autoRegSendSMS, which takes the recipient from this
    // setting and not from an argument.
    settings::moPhoneNumber.setValue(ReplyValue::text(reply.map.value(QStringLiteral("number"))));
    autoRegSendSMS();
}

void OtherLoginTypeViewController::autoRegSendSMS()
{
    if (!MessageComposeViewController::canSendText()) {
        PublicFunction::ShowMessageBox(1, QString(), localized("device_cannot_sendmsg"), localized("me_know"), nullptr);
        return;
    }
    composer_ = std::make_shared<MessageComposeViewController>();
    composer_->setRecipients({settings::moPhoneNumber.value()});
    // The body is the same session id that handleAutoRegMo later sends, which lets the platform
    // match the SMS with the request.
    composer_->setBody(settings::moPhoneSid.value());
    composer_->setMessageComposeDelegate(this);
    presentViewController(composer_, false);
}

void OtherLoginTypeViewController::messageComposeViewControllerDidFinishWithResult(MessageComposeViewController* controller,
                                                                                   MessageComposeResult result)
{
    // The delegate is cleared first, so no second result can arrive while the composer is being
    // dismissed.
    controller->setMessageComposeDelegate(nullptr);
    switch (result) {
    case MessageComposeResult::Sent:
    // A message handed off is treated like a sent one; the poll then settles whether the platform
    // has received it.
    case MessageComposeResult::HandedOff: {
        showProgress(localized("auto_reg_info"));
        // The platform needs a moment for the SMS; the screen waits without holding the loop.
        std::weak_ptr<int> alive = life_;
        pauseTimer_ = Scheduler::shared().after(OtherLoginFlow::kPauseAfterSmsMs, [this, alive] {
            if (!alive.lock())
                return;
            // Zeroed before the poll starts, so a later attempt does not try to cancel a timer
            // that has already fired.
            pauseTimer_ = 0;
            poll_.start();
        });
        break;
    }
    case MessageComposeResult::Failed:
        PublicFunction::ShowMessageBox(1, QString(), localized("auot_reg_send_sms_error"), localized("me_know"), nullptr);
        break;
    // Neither result starts the poll; the attempt ends without a message.
    case MessageComposeResult::Cancelled:
    case MessageComposeResult::Copied:
        break;
    }
    dismissViewController(true);
    // This may destroy the object behind controller, so it comes last and nothing uses controller
    // afterwards.
    composer_.reset();
}

// The poll's send callback. It brings up no box of its own; the one shown after the SMS stays in
// place between tries.
void OtherLoginTypeViewController::handleAutoRegMo()
{
    simRegisterRequest_.send(nullptr, {{QStringLiteral("data"), OtherLoginFlow::simRegisterData(settings::moPhoneSid.value())}},
                             [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) { receiveMoRegisterData(reply); });
}

void OtherLoginTypeViewController::receiveMoRegisterData(const ScreenRequest::Reply& reply)
{
    if (!reply.succeeded()) {
        // The poll has to hear of each reply, failed ones too. The box is left alone here, because
        // the error text belongs to the poll's own callback.
        poll_.replied(false);
        return;
    }
    // Reported before the outcome is handled, since a success can lead away from this screen.
    poll_.replied(true);
    const SignInInput input{otherRegistCountryCode_, otherRegistCountryName_, QString(), QString(), QString()};
    std::weak_ptr<int> alive = life_;
    SignInOutcome::handleReply(SignInEntry::SimRegistration, reply.map, input, hud_, [this, alive] {
        if (alive.lock())
            OnLoginSuccess(SignInEntry::SimRegistration);
    });
}
