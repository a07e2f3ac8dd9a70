/*
 * Runs the find-password form on top of the decisions in FindPwdFlow. Loading fixes the kind once
 * and fills the tip, field and button from it. A press then goes through the check, the building
 * of the data and the send, in that order, and the reply either schedules the leaving or keeps the
 * form open.
 */
#include "screens/account/findpwd/FindPwdViewController.h"

#include "core/PublicFunction.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using Resources::localized;
using Kind = FindPwdFlow::Kind;

FindPwdViewController::FindPwdViewController() : AccountFormScreen({kRowHeight, 8, 304})
{
    ViewController::setTitle(localized("find_pwd_title"));
}

FindPwdViewController::~FindPwdViewController() = default;

void FindPwdViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("findPwdViewTableView", findPwdViewTableView_);
    b.outlet("findPwdBtn", findPwdBtn_);
    b.outlet("tipLabel", tipLabel_);
    b.outlet("tipImageView", tipImageView_);
    b.action("clickFindPwd:", [this](QWidget*) { clickFindPwd(); });
}

void FindPwdViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    // The country code must be set before the view loads: a later setCurChooseCountryCode changes
    // neither the kind nor the field.
    findPwdType_ = FindPwdFlow::storedKind(curChooseCountryCode_);
    const FindPwdFlow::Field field = FindPwdFlow::fieldFor(findPwdType_);

    tipLabel_->setText(field.tip);
    tipLabel_->setFont(ui::Font::system(style::typeSmall));
    tipLabel_->setTextColor(Qt::black);

    AccountForm::submitButton(findPwdBtn_, localized("find_pwd_btn_title"));
    findPwdBtn_->setTitle(localized("find_pwd_btn_title"), ui::StateHighlighted);
    findPwdBtn_->setEnabled(field.enabled);

    // The keyboard follows the kind: digits alone are enough for a phone number, while an address
    // needs letters and "@".
    accountTextField_ = AccountForm::field(
        QRectF(20, 6, 264, 28),
        {field.placeholder, field.emailKeyboard ? ui::KeyboardType::EmailAddress : ui::KeyboardType::NumberPad,
         ui::ReturnKeyType::Done},
        this);
    accountTextField_->setFont(ui::Font::system(style::typeDetail));
    accountTextField_->setText(field.text);
    // Field and button share one flag, so with no kind found the user can neither type nor send.
    accountTextField_->setEnabled(field.enabled);

    showFields(findPwdViewTableView_, {accountTextField_});
    BaseViewController::setTitle(localized("find_pwd_title"));
}

void FindPwdViewController::clickFindPwd()
{
    // The QPointer is null before loading and once the field is destroyed; the entry then counts
    // as empty.
    if (accountTextField_)
        accountTextField_->resignFirstResponder();
    const QString entry = accountTextField_ ? accountTextField_->text() : QString();
    // A failed check ends here with a message box; the entry is left as typed so that it can be
    // corrected.
    if (const FindPwdFlow::Problem problem = FindPwdFlow::check(findPwdType_, entry); !problem.isNull()) {
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem.text, problem.button, nullptr);
        return;
    }
    const QString data = FindPwdFlow::requestData(findPwdType_, entry);
    // Null data means Kind::None, which the check lets through: the press ends without a message
    // or a request.
    if (data.isNull())
        return;
    findPwd_.send(view(), {{QStringLiteral("data"), data}},
                  [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                      receiveDataForFindPwd(reply, ending);
                  });
}

void FindPwdViewController::receiveDataForFindPwd(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    // Set before the result is looked at, so the notice lasts equally long for success and
    // failure.
    ending.seconds = FindPwdFlow::kNoticeSeconds;
    // Leaving waits 2000 ms, the same length as the 2.0 s notice. After a failure nothing is
    // scheduled and the form stays for another try.
    if (reply.succeeded())
        after(FindPwdFlow::kLeaveDelayMs, [this] { onSuccess(); });
}

void FindPwdViewController::onSuccess()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
