/*
 * Runs one screen in two modes, setting a code or verifying it, with viewType_ choosing the panel,
 * field and button. Each edit passes shouldChangeCharactersInRange, then textFieldDidChange
 * enables the button at four characters. The button leads to setPwd or verifyPwd, which leave
 * storing, comparing and waiting to SecretPwdFlow and finish through a delayed step on timers_.
 * While resetting_ is on, after a refusal, typing and verifying are both blocked.
 */
#include "screens/more/secret/SecretPwdViewController.h"

#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/more/secret/SecretPwdFlow.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"

using Resources::localized;

namespace {

// What a box shows of the characters it was given: a dot each, never the characters.
QString masked(const QString& text) { return QString(text.size(), QChar(0x25CF)); }

} // namespace

SecretPwdViewController::SecretPwdViewController()
{
    // The title the navigation bar shows.
    ui::ViewController::setTitle(localized("set_secret_pwd_title"));
}

SecretPwdViewController::~SecretPwdViewController() = default;

// The title changes at once, but viewDidLoad wires the field and button of one mode only. A change
// after loading would make modeField name a field without this delegate or handler.
void SecretPwdViewController::setViewType(int type)
{
    viewType_ = type;
    ui::ViewController::setTitle(localized(type == VerifyMode ? "verify_secret_pwd_title" : "set_secret_pwd_title"));
}

// Binds the outlets of both modes, whichever is used; until then modeField and modeButton give
// null.
void SecretPwdViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("tipLabel", tipLabel_);
    b.outlet("setSecretPwdView", setSecretPwdView_);
    b.outlet("setSecretPwdTextField", setSecretPwdTextField_);
    b.outlet("setSecretPwdBtn", setSecretPwdBtn_);
    b.outlet("verifySecretPwdView", verifySecretPwdView_);
    b.outlet("trueTextField", trueTextField_);
    b.outlet("verifySecretPwdBtn", verifySecretPwdBtn_);
    b.action("setPwd:", [this](QWidget*) { setPwd(); });
    b.action("verifyPwd:", [this](QWidget*) { verifyPwd(); });
}

void SecretPwdViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Both panels are hidden first, so just the mode's own one shows, however the layout starts.
    setSecretPwdView_->setHidden(true);
    verifySecretPwdView_->setHidden(true);
    const bool verify = viewType_ == VerifyMode;
    tipLabel_->setText(localized(verify ? "verify_secret_pwd_tip" : "set_secret_pwd_tip"));
    if (verify) {
        verifySecretPwdView_->setHidden(false);
        trueTextField_->setTag(kVerifyFieldTag);
        // The custom back button tells the delegate before the screen leaves.
        const ui::Image normal = ui::Image::named(QStringLiteral("backNormal.png"));
        auto* back = new ui::Button(ui::ButtonType::Custom);
        back->setFrame(QRectF(QPointF(0, 0), normal.size() / 2));
        back->setBackgroundImage(normal, ui::StateNormal);
        back->setBackgroundImage(ui::Image::named(QStringLiteral("backDown.png")), ui::StateHighlighted);
        // Only verify mode gets this button, so leaving set mode does not report to the delegate
        // through backToExit.
        back->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { backToExit(); });
        navigationItem().setLeftBarButtonItem(back);
        clearBoxes();
    } else {
        setSecretPwdView_->setHidden(false);
        setSecretPwdTextField_->setTag(kSetFieldTag);
        setSecretPwdTextField_->setPlaceholder(localized("set_secret_pwd_text_tip"));
    }
    ui::TextField* field = modeField();
    field->setDelegate(this);
    field->addTarget(ui::ControlEvent::EditingChanged, [this, field](QWidget*) { textFieldDidChange(field); });
    modeButton()->setTitle(localized("sure"), ui::StateNormal);
    // The entry must reach four characters before textFieldDidChange enables it.
    modeButton()->setEnabled(false);
}

void SecretPwdViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    modeField()->becomeFirstResponder();
}

ui::TextField* SecretPwdViewController::modeField() const
{
    return viewType_ == VerifyMode ? trueTextField_ : setSecretPwdTextField_;
}

ui::Button* SecretPwdViewController::modeButton() const
{
    return viewType_ == VerifyMode ? verifySecretPwdBtn_ : setSecretPwdBtn_;
}

// Empty before the layout is bound, then four entries for tags 10000 to 10003. A tag without a
// label gives a null entry, which keeps the index equal to the place in the code, so callers test
// each one.
QList<ui::Label*> SecretPwdViewController::boxes() const
{
    QList<ui::Label*> out;
    if (!verifySecretPwdView_)
        return out;
    for (int i = 0; i < SecretPwdFlow::kCodeLength; ++i)
        out << dynamic_cast<ui::Label*>(verifySecretPwdView_->viewWithTag(kFirstBoxTag + i));
    return out;
}

void SecretPwdViewController::clearBoxes()
{
    for (ui::Label* label : boxes())
        if (label)
            label->setText(QString(""));
}

// ---- typing ----

bool SecretPwdViewController::shouldChangeCharactersInRange(ui::TextField* field, int location, int,
                                                            const QString& replacement)
{
    if (field != modeField())
        return true;
    // Keeps the refused code as it is, boxes included, until dismissErrorView empties it.
    if (resetting_)
        return false;
    // Tested before the box is touched, so a refused edit changes no dots. With "1" typed, a paste
    // of "234" at place 1 puts three dots in the second box and leaves the last two empty.
    if (!SecretPwdFlow::acceptsEditAt(location))
        return false;
    // The box of the edit's place shows what the edit brings (nothing for a deletion), a
    // paste of several characters included.
    if (viewType_ == VerifyMode)
        if (ui::Label* box = boxes().value(location))
            box->setText(masked(replacement));
    return true;
}

void SecretPwdViewController::textFieldDidChange(ui::TextField* field)
{
    // Judges the whole text after the edit: five characters pasted at the start are taken, but the
    // button stays off.
    if (field == modeField())
        modeButton()->setEnabled(SecretPwdFlow::isComplete(field->text()));
}

// ---- set ----

void SecretPwdViewController::setPwd()
{
    Analytics::event(QString::fromLatin1(SecretPwdFlow::kOkEvent));
    const QString accountId = SecretPwdFlow::accountId();
    if (!SecretPwdFlow::isComplete(setSecretPwdTextField_->text()) || accountId.isEmpty())
        return;
    if (!SecretPwdFlow::setCode(accountId, setSecretPwdTextField_->text()))
        return;
    setSecretPwdTextField_->resignFirstResponder();
    // Prevents a second tap during the delay from storing again and queuing another pop.
    setSecretPwdBtn_->setEnabled(false);
    ui::ProgressHUD::showHUDAddedTo(view(), true, QString::fromUtf8(SecretPwdFlow::kSetText));
    timers_.after(kLeaveDelayMs, [this] {
        ui::ProgressHUD::hideHUDForView(view(), true);
        if (auto* nav = navigationController())
            nav->popViewControllerAnimated(true);
    });
}

// ---- verify ----

void SecretPwdViewController::verifyPwd()
{
    Analytics::event(QString::fromLatin1(SecretPwdFlow::kOkEvent));
    // A repeated send during the notice would otherwise count the same code as another failure.
    if (resetting_)
        return;
    const QString accountId = SecretPwdFlow::accountId();
    // Read before verify, because a wait about to end could be 0 if read after a Waiting verdict,
    // and the wrong-code text would show instead. A Wrong verdict reads it afresh: the fifth wrong
    // code starts with 0 here and then shows one minute.
    const qint64 waiting = SecretPwdFlow::waitMs(accountId);
    const SecretPwdFlow::Verdict verdict = SecretPwdFlow::verify(accountId, trueTextField_->text());
    trueTextField_->resignFirstResponder();
    if (verdict == SecretPwdFlow::Verdict::Matched) {
        report(true);
        return;
    }
    const qint64 wait = verdict == SecretPwdFlow::Verdict::Waiting ? waiting : SecretPwdFlow::waitMs(accountId);
    const QString text = wait > 0 ? SecretPwdFlow::waitText(wait) : QString::fromUtf8(SecretPwdFlow::kWrongText);
    resetting_ = true;
    verifySecretPwdBtn_->setEnabled(false);
    // A wrong code's notice stays its half second; the wait, a longer text, until it is read.
    ui::ProgressHUD* box = ui::ProgressHUD::showHUDAddedTo(view(), true);
    if (wait > 0)
        box->showError(text);
    else
        box->showError(text, kErrorSeconds, ui::ProgressHUD::Stay::Named);
    // The reset has its own timer, so the field is usable again after 500 ms even if the longer
    // wait notice is still up.
    timers_.after(kResetDelayMs, [this] { dismissErrorView(); });
}

void SecretPwdViewController::dismissErrorView()
{
    resetting_ = false;
    trueTextField_->setText(QString());
    trueTextField_->becomeFirstResponder();
    clearBoxes();
    verifySecretPwdBtn_->setEnabled(false);
    // Reported last, when the screen is ready for another try, since the delegate may act on the
    // screen in this call.
    report(false);
}

void SecretPwdViewController::report(bool success)
{
    if (SecretPwdVidwControllerDelegate* d = delegate_)
        d->verifyPwdDidFinish(success, this);
}

void SecretPwdViewController::backToExit()
{
    // Cancelled first, or a pending dismissErrorView could take the focus back and report a second
    // failure while the screen leaves.
    timers_.cancelAll();
    report(false);
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
