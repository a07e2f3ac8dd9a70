/*
 * Drives the change of the account password from the three entries to the server's answer. A press
 * checks the entries, enciphers them, records the pending change in AccountRecord and sends the
 * request. The reply then settles that record: finished on success, abandoned on a refusal by the
 * server, and left standing when the outcome is unknown. The follow-up step, leaving or returning
 * to the entries, runs after a delay.
 */
#include "screens/account/modifypwd/ModifyPWDViewController.h"

#include "call/CallManager.h"
#include "core/AccountRecord.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "screens/account/SignInOutcome.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModifyPwd, "pavo.screens.account.modifypwd")

using Resources::localized;

namespace {

// The request service's own failure: whether the server heard the change is not known.
constexpr qint64 kTransportFailure = 9999;
const char kNoKey[] = "密码修改失败，请稍后重试";

// Returns a reference to the pointer, so the same function serves setVoiceAccount for writing and
// onSuccess for reading. One value is shared by all instances of the screen.
VoiceAccount*& voiceAccount()
{
    static VoiceAccount* account = nullptr;
    return account;
}

} // namespace

// The account is not owned and must outlive its use here; passing null goes back to CallManager's.
void ModifyPWDViewController::setVoiceAccount(VoiceAccount* account) { voiceAccount() = account; }

ModifyPWDViewController::ModifyPWDViewController() : AccountFormScreen({kRowHeight, 12, 296})
{
    ViewController::setTitle(localized("modify_pwd"));
}

ModifyPWDViewController::~ModifyPWDViewController() = default;

void ModifyPWDViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("modifyPwdTableView", modifyPwdTableView_);
    b.outlet("modifyPwdBtn", modifyPwdBtn_);
    b.action("clickModify:", [this](QWidget*) { clickModify(); });
}

// Builds one of the three password fields. Each edit of any of them runs textFieldDidChange, which
// looks at all three together.
ui::TextField* ModifyPWDViewController::makeField(const char* placeholderKey)
{
    ui::TextField* field = AccountForm::field(
        QRectF(24, 6, 270, 28),
        {localized(placeholderKey), ui::KeyboardType::NumbersAndPunctuation, ui::ReturnKeyType::Done, true}, this);
    field->setFont(ui::Font::system(style::typeDetail));
    field->addTarget(ui::ControlEvent::EditingChanged, [this](QWidget*) { textFieldDidChange(); });
    return field;
}

void ModifyPWDViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    // Starts disabled, as the three fields are empty; textFieldDidChange enables it once each
    // holds 6 characters.
    modifyPwdBtn_->setEnabled(false);
    AccountForm::submitButton(modifyPwdBtn_, localized("modify_pwd_btn_title"));

    oldPwd_ = makeField("modify_pwd_old_pwd");
    newPwd_ = makeField("modify_pwd_new_pwd");
    confirmPwd_ = makeField("modify_pwd_new_confirm_pwd");

    showFields(modifyPwdTableView_, {oldPwd_, newPwd_, confirmPwd_});
    BaseViewController::setTitle(localized("modify_pwd"));
}

void ModifyPWDViewController::viewWillAppear(bool animated)
{
    AccountFormScreen::viewWillAppear(animated);
    // Takes the focus only while the old password is empty, so coming back to a partly filled form
    // does not move the cursor there.
    if (oldPwd_ && oldPwd_->text().isEmpty())
        oldPwd_->becomeFirstResponder();
}

void ModifyPWDViewController::textFieldDidChange()
{
    // Only ever enabled here: the checks cover entries shortened afterwards.
    if (ModifyPwdFlow::buttonEnabled(oldPwd_->text(), newPwd_->text(), confirmPwd_->text()))
        modifyPwdBtn_->setEnabled(true);
}

void ModifyPWDViewController::clickModify()
{
    // The entries are judged afresh at the press: with 6 characters in each the button is enabled,
    // and it stays so if the new password and its repetition are cut to 5, which this check then
    // refuses.
    const ModifyPwdFlow::Problem problem = ModifyPwdFlow::check(oldPwd_->text(), newPwd_->text(), confirmPwd_->text());
    if (!problem.isNull()) {
        // The old password is kept, as these problems concern the new entries.
        if (problem.clearsNewEntries) {
            newPwd_->setText(QString());
            confirmPwd_->setText(QString());
        }
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem.text, QStringLiteral("我知道了"), nullptr);
        return;
    }
    for (ui::TextField* f : {oldPwd_.data(), newPwd_.data(), confirmPwd_.data()})
        f->resignFirstResponder();
    const QString data = ModifyPwdFlow::requestData(oldPwd_->text(), newPwd_->text(), settings::publicKey.value());
    if (data.isNull()) {
        // Without the server key the passwords cannot travel enciphered: nothing is sent.
        qCWarning(lcModifyPwd) << "no server key: the password change is not sent";
        ui::ProgressHUD::showHUDAddedTo(view(), false, QString(), true)
            ->showError(QString::fromUtf8(kNoKey), ModifyPwdFlow::kNoticeSeconds);
        return;
    }
    // A copy of what was sent: the fields may hold something else by the time the reply comes, and
    // the password stored on success must be the one the server received.
    sentNewPassword_ = newPwd_->text();
    // The mark is set before the send. Set afterwards, a stop between the two would leave a
    // changed password on the server with no trace of it here.
    AccountRecord::beginPasswordChange(sentNewPassword_);
    modify_.send(view(), {{QStringLiteral("data"), data}},
                 [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                     receiveDataForModifyPwd(reply, ending);
                 });
}

void ModifyPWDViewController::receiveDataForModifyPwd(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    ending.seconds = ModifyPwdFlow::kNoticeSeconds;
    // Tested before the result code is read, because without a result there is no code to judge.
    if (!reply.hasResult) {
        // What the server did is not known: the mark stays, and the next start signs in with
        // the stored password or the new one, whichever the server accepts.
        return;
    }
    if (reply.result != 0) {
        // Any other non-zero code is the server's refusal, so the old password still holds and the
        // mark is dropped. A transport failure leaves the mark, but the user is led back to the
        // entries in both cases.
        if (reply.result != kTransportFailure)
            AccountRecord::abandonPasswordChange();
        after(ModifyPwdFlow::kFollowUpDelayMs, [this] { onReSetInput(); });
        return;
    }
    // The new password is stored before the delegate's requests below start, so that they do not
    // go out while the old one is still on record.
    AccountRecord::finishPasswordChange(sentNewPassword_);
    after(ModifyPwdFlow::kFollowUpDelayMs, [this] { onSuccess(); });
    // What hangs on the password, asked for again (the template configuration carries it).
    if (SignInDelegate* d = SignInOutcome::delegate()) {
        d->getRecharegeListData();
        d->getTempletConfigure();
        d->getSysMessage();
        d->checkRechargeState();
        d->clearLastAccountInfo();
    }
}

void ModifyPWDViewController::onSuccess()
{
    VoiceAccount* account = voiceAccount() ? voiceAccount() : &CallManager::shareInstance();
    // Unregisters only an account that is registered; with none there is no old registration to
    // drop, and the screen leaves all the same.
    if (account->sp_is_registered())
        account->sp_unregister();
    if (ui::NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void ModifyPWDViewController::onReSetInput()
{
    // Runs after a delay, so the field is tested for null again before it takes the focus.
    if (newPwd_)
        newPwd_->becomeFirstResponder();
}
