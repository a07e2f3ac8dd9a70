/*
 * Runs the first step of changing the bound number: two fields, one button, one request and a
 * delayed move to the second step. Each edit decides the button's state from the text the field is
 * about to hold. A press checks the number, remembers it in sentNumber_ and sends the request; a
 * successful reply schedules onSuccess, which hands the remembered number to the next screen.
 */
#include "screens/account/bindphone/BindPhoneStepOneViewController.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/account/AccountForm.h"
#include "screens/account/bindphone/BindPhoneStepTwoViewController.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

using Resources::localized;

namespace {

QString edited(const QString& text, int location, int length, const QString& replacement)
{
    // Works on a copy, because replace() changes the string in place. With "138", location 3,
    // length 0 and replacement "0" it gives "1380".
    return QString(text).replace(location, length, replacement);
}

} // namespace

BindPhoneStepOneViewController::BindPhoneStepOneViewController() : AccountFormScreen({kRowHeight, 12, 296})
{
    ViewController::setTitle(localized("modiy_bind_number_title1"));
}

BindPhoneStepOneViewController::~BindPhoneStepOneViewController() = default;

void BindPhoneStepOneViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("bindPhoneStepOneTableView", table_);
    b.outlet("getVerifyNOBtn", getVerifyNOBtn_);
    b.outlet("bindPhoneTip", bindPhoneTip_);
    b.action("clickGetVerifyNO:", [this](QWidget*) { clickGetVerifyNO(); });
}

void BindPhoneStepOneViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());

    auto* header = new ui::View(QRectF(0, 0, style::windowWidth, 30));
    header->setBackgroundColor(Qt::transparent);
    header_ = AccountForm::headerLine(header, 4);
    const QString bound = settings::mobile.value();
    header_->setText(bound.isEmpty() ? localized("bind_phone_sub_title") : localized("bind_phone_section_title") + bound);

    AccountForm::submitButton(getVerifyNOBtn_, localized("bind_phone_btn_title"));
    // Both fields start empty, so the button starts disabled; shouldChangeCharactersInRange
    // enables it later.
    getVerifyNOBtn_->setEnabled(false);

    bindPhoneTip_->setText(settings::bindPhoneTip.value());
    bindPhoneTip_->setFont(ui::Font::system(style::typeCaption));
    bindPhoneTip_->setTextColor(Qt::black);

    number_ = AccountForm::field(QRectF(25, 6, 260, 28),
                                 {QStringLiteral("请输入新手机号"), ui::KeyboardType::NumberPad, ui::ReturnKeyType::Next}, this);
    number_->setTag(kNumberFieldTag);
    password_ = AccountForm::field(QRectF(25, 6, 260, 28),
                                   {QStringLiteral("请输入密码"), ui::KeyboardType::Default, ui::ReturnKeyType::Done, true}, this);
    password_->setTag(kPasswordFieldTag);

    table_->setTableHeaderView(header);
    showFields(table_, {number_, password_});
    BaseViewController::setTitle(localized("modiy_bind_number_title1"));
}

bool BindPhoneStepOneViewController::shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                                                   const QString& replacement)
{
    // The field still holds its old text during this call, so the rules are applied to what it
    // would become.
    const QString proposed = edited(field->text(), location, length, replacement);
    if (field == number_) {
        // A twelfth character is refused before the button is touched, so its state still fits the
        // unchanged text.
        if (!BindPhoneFlow::numberEditAllowed(proposed))
            return false;
        getVerifyNOBtn_->setEnabled(BindPhoneFlow::stepOneButtonEnabled(proposed, password_->text()));
    } else if (field == password_) {
        // The other field gives its current text and this one its proposed text: with 11
        // characters in the number field, the sixth password character enables the button as it is
        // typed.
        getVerifyNOBtn_->setEnabled(BindPhoneFlow::stepOneButtonEnabled(number_->text(), proposed));
    }
    return true;
}

void BindPhoneStepOneViewController::clickGetVerifyNO()
{
    Analytics::event(QStringLiteral("BindPhone_click_sendVerifyNO"));
    const QString number = number_->text();
    if (const QString problem = BindPhoneFlow::stepOneProblem(number, settings::mobile.value()); !problem.isNull()) {
        PublicFunction::ShowMessageBox(kMessageBoxTag, QString(), problem, localized("me_know"), nullptr);
        return;
    }
    number_->resignFirstResponder();
    password_->resignFirstResponder();
    // Remembered because the field may change before onSuccess runs, and the second step has to
    // work with the number this request was sent for.
    sentNumber_ = number;
    ui::NavigationController* nav = navigationController();
    code_.send(nav ? nav->view() : view(), {{QStringLiteral("data"), BindPhoneFlow::codeRequestData(password_->text(), number)}},
               [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                   receiveDataForGetVerifyNO(reply, ending);
               });
}

void BindPhoneStepOneViewController::receiveDataForGetVerifyNO(const ScreenRequest::Reply& reply,
                                                               ScreenRequest::Ending& ending)
{
    // Set before the branch, so the notice of a failure stays for two seconds as well.
    ending.seconds = BindPhoneFlow::kNoticeSeconds;
    // The delay of 2000 ms matches the notice's 2.0 s, so the next screen comes as the notice
    // ends. A failure schedules nothing and leaves the form as it is for another try.
    if (reply.succeeded())
        after(BindPhoneFlow::kFollowUpDelayMs, [this] { onSuccess(); });
}

void BindPhoneStepOneViewController::onSuccess()
{
    auto second = std::make_shared<BindPhoneStepTwoViewController>();
    // Given before the push, so the number is in place when the second screen loads its view.
    second->setBindNewPhone(sentNumber_);
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(second, true);
}
